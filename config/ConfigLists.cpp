/*
 * Reads lists that configuration stores as plain text. Level lists and threshold lists share one
 * splitter, then part ways: the first compare raw text, the second trim and parse numbers. Weapon
 * offers are a JSON array instead, checked against the size limits before parsing and then
 * filtered element by element.
 */
#include "config/ConfigLists.h"

#include <charconv>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/JsonLimits.h"
#include "engine/core/Log.h"

namespace tb {
namespace {

// Passes f each piece between separators, empty ones included: "3--5" gives "3", "" and "5", and
// empty text gives one empty piece. The pieces are views into text.
template <class F>
void ForEachItem(std::string_view text, std::string_view sep, F&& f) {
    // An empty separator means one item, the whole text. Without this case find would match at
    // start every time and the loop would not end.
    if (sep.empty()) {
        f(text);
        return;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(sep, start);
        if (at == std::string_view::npos) {
            f(text.substr(start));
            return;
        }
        f(text.substr(start, at - start));
        start = at + sep.size();
    }
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Accepts an optional sign followed by digits only, so "+" and "5.0" fail. out is written only on
// success.
bool ParseInt32(std::string_view s, int& out) {
    if (s.empty()) return false;
    std::string_view digits = s;
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return false;
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    std::int64_t value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        // Stops long before 64 bits overflow. The bound is one above the int maximum so that
        // -2147483648 gets through; the check after negation refuses +2147483648.
        if (value > std::int64_t(std::numeric_limits<int>::max()) + 1) return false;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(value);
    return true;
}

}  // namespace

// The comparison is by text, so for level 3 the list "3-5" matches, while "03-5" and "13" do not.
bool LevelListContains(std::string_view list, int levelNumber) {
    const std::string wanted = std::to_string(levelNumber);
    bool found = false;
    ForEachItem(list, "-", [&](std::string_view item) {
        if (item == wanted) found = true;
    });
    return found;
}

// Keeps order and duplicates: "3- 5-x-5" gives 3, 5, 5. With "-" as separator a minus sign is
// consumed by the split, so "-5" gives 5.
std::vector<int> ParseIntList(std::string_view text, std::string_view separator) {
    std::vector<int> out;
    if (text.empty()) return out;
    ForEachItem(text, separator, [&](std::string_view item) {
        int value = 0;
        if (ParseInt32(Trim(item), value)) out.push_back(value);
    });
    return out;
}

bool IsInt(std::string_view text) {
    int ignored = 0;
    return ParseInt32(text, ignored);
}

bool IsCrossAdsDomainSet(std::string_view domain) {
    return !domain.empty() && domain != "null" && domain != "Null" && domain.find("http") != std::string_view::npos;
}

std::vector<WeaponOffer> WeaponOffersForLevel(std::string_view dataWeaponsAdsPanel, int levelIndex) {
    std::vector<WeaponOffer> out;
    if (Trim(dataWeaponsAdsPanel).empty()) return out;
    // Check returns an empty text when the input is within limits. Refused input becomes null and
    // malformed input a discarded value, so both end in the warning below.
    const auto doc = json_limits::Check(dataWeaponsAdsPanel).empty()
                         ? nlohmann::json::parse(dataWeaponsAdsPanel, nullptr, false)
                         : nlohmann::json();
    if (!doc.is_array()) {
        log::Warning("dataWeaponsAdsPanel is not a JSON array; no weapon offers");
        return out;
    }
    auto intOf = [](const nlohmann::json& e, const char* key) -> int {
        const auto it = e.find(key);
        if (it == e.end() || !it->is_number()) return 0;
        const double v = it->get<double>();
        // Converting a double outside the int range is undefined, so the range is tested first.
        // Fractions are cut: 2.9 gives 2.
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return 0;
        return static_cast<int>(v);
    };
    auto textOf = [](const nlohmann::json& e, const char* key) -> std::string {
        const auto it = e.find(key);
        if (it == e.end() || !it->is_string()) return {};
        return std::string(Trim(it->get_ref<const std::string&>()));
    };
    for (const auto& element : doc) {
        if (!element.is_object()) continue;
        const auto status = element.find("Status");
        // Only a JSON true enables an element; 1 or the text "true" does not.
        if (status == element.end() || !status->is_boolean() || !status->get<bool>()) continue;
        // A missing or non-numeric Level reads as 0, so such an element counts for the first
        // level.
        if (intOf(element, "Level") != levelIndex) continue;
        out.push_back({textOf(element, "Weapon_1"), intOf(element, "Weapon_1_Value")});
        out.push_back({textOf(element, "Weapon_2"), intOf(element, "Weapon_2_Value")});
    }
    return out;
}

}  // namespace tb
