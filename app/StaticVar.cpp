/*
 * Parses integer lists, loads text resources, reports the platform and offers small maths and
 * scene helpers. The text loader, content root and platform override sit in function-local statics
 * that setters replace, so a change affects only the calls made after it. Pieces that are not
 * integers are skipped, and a missing text comes back empty with a logged error.
 */
#include "app/StaticVar.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"

#ifndef TB_PLATFORM_IOS
#define TB_PLATFORM_IOS 0
#endif

namespace tb {
namespace {

std::string MakeTutorialKey() {
    std::string s;
    for (int k = 0; k < StaticVar::tutorialFlagCount; ++k) {
        if (k) s += ',';
        s += '0';
    }
    return s;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::optional<int> ParseInt32(std::string_view s) {
    if (s.empty()) return std::nullopt;
    bool negative = false;
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Stops long digit runs before the 64-bit value can overflow. The limit is one above the
        // int maximum because the sign is applied later: -2147483648 passes, while a positive
        // 2147483648 gets through here and is refused after the loop.
        if (value > std::int64_t{std::numeric_limits<int>::max()} + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(value);
}

// A function-local static is built on first use, so the slot is ready even when called during
// another file's static initialisation. An empty loader means the content folder is read.
StaticVar::TextLoader& LoaderSlot() {
    static StaticVar::TextLoader loader;
    return loader;
}

std::string& RootSlot() {
    static std::string root = "content";
    return root;
}

std::optional<std::string> ReadFile(const std::filesystem::path& p) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec)) return std::nullopt;
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::optional<std::string> LoadFromContentFolder(std::string_view path) {
    // Resource names come from the game itself; still never leave the folder.
    const std::filesystem::path rel{std::string(path)};
    if (path.empty() || rel.is_absolute()) return std::nullopt;
    for (const auto& part : rel)
        if (part == "..") return std::nullopt;
    const std::filesystem::path base = std::filesystem::path(RootSlot()) / rel;
    // The order decides when several files share a name: for "a/b", b.json wins over b.txt, and
    // the bare name comes last.
    for (const char* ext : {".json", ".txt", ""})
        if (auto text = ReadFile(base.string() + ext)) return text;
    return std::nullopt;
}

}  // namespace

const std::string StaticVar::tutorialKey = MakeTutorialKey();

namespace {
std::optional<PlatformType>& PlatformOverride() {
    static std::optional<PlatformType> p;
    return p;
}
}  // namespace

PlatformType StaticVar::GetPlatform() {
    if (PlatformOverride()) return *PlatformOverride();
    return TB_PLATFORM_IOS ? PlatformType::IOS : PlatformType::Android;
}

void StaticVar::PlayAsPlatform(std::optional<PlatformType> platform) { PlatformOverride() = platform; }

// Pieces that do not parse are dropped without a placeholder, so "1, x,3" split at "," gives {1,
// 3} and later values move to lower indexes. A trailing separator adds nothing.
std::vector<int> StaticVar::getListByString(std::optional<std::string_view> s, std::string_view stringSplit) {
    std::vector<int> out;
    if (!s || s->empty()) return out;
    auto take = [&](std::string_view piece) {
        if (auto v = ParseInt32(Trim(piece))) out.push_back(*v);
    };
    // An empty separator is found at position 0 and removes nothing, so the loop below would never
    // end; the whole text is taken as one number instead.
    if (stringSplit.empty()) {
        take(*s);
        return out;
    }
    std::string_view rest = *s;
    for (;;) {
        const auto at = rest.find(stringSplit);
        if (at == std::string_view::npos) {
            take(rest);
            return out;
        }
        take(rest.substr(0, at));
        rest.remove_prefix(at + stringSplit.size());
    }
}

bool StaticVar::IsInt(std::string_view s) { return ParseInt32(s).has_value(); }

int StaticVar::totalArrayValue(const std::vector<int>& arr) {
    std::int64_t sum = 0;
    for (int v : arr) sum += v;
    // Clamping waits until the whole 64-bit sum is known, so the order of elements does not
    // matter: int maximum, 1, -1 gives exactly the maximum.
    if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(sum);
}

std::string StaticVar::loadText(std::string_view path) {
    std::optional<std::string> text;
    try {
        // An installed loader replaces the folder entirely; when it returns nothing, the folder is
        // not tried as a fallback.
        text = LoaderSlot() ? LoaderSlot()(path) : LoadFromContentFolder(path);
    } catch (const std::exception& e) {
        log::Error("loadText " + std::string(path) + ": " + e.what());
        return {};
    }
    if (!text) {
        log::Error("loadText: no text resource \"" + std::string(path) + "\"");
        return {};
    }
    return std::move(*text);
}

void StaticVar::SetTextLoader(TextLoader loader) { LoaderSlot() = std::move(loader); }

void StaticVar::SetContentRoot(std::string root) { RootSlot() = std::move(root); }

// Turns from the x axis towards the y axis for positive degrees: (1, 0) by 90 becomes about (0,
// 1).
glm::vec2 StaticVar::Rotate(glm::vec2 v, float degrees) {
    const float theta = degrees * 0.017453292f;
    const float c = std::cos(theta), s = std::sin(theta);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

void StaticVar::setActiveChildTransform(Transform* t_Parent, std::string_view nameChild) {
    if (!t_Parent) {
        log::Error("setActiveChildTransform: no parent");
        return;
    }
    for (int k = 0; k < t_Parent->childCount(); ++k) {
        GameObject* child = t_Parent->GetChild(k)->gameObject();
        // Direct children sharing the name are all switched on, and a name that matches none
        // switches every child off.
        child->SetActive(child->name() == nameChild);
    }
}

int StaticVar::getRandom(int count) {
    const int r = Random::Range(0, 10000);
    // A count of 0 returns the raw draw, which also avoids a division by zero. Otherwise the
    // remainder is used: a draw of 9 with count 7 gives 2.
    return count == 0 ? r : r % count;
}

}  // namespace tb
