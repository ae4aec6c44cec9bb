/*
 * Loads the store identifiers from a JSON resource, caches them, and builds the address of a store
 * page from them. Parse turns text into settings, Get loads on first use and keeps the result, and
 * Set or Reload replaces or empties that cache. Missing or malformed input ends as empty fields,
 * which StorePageUrl answers with an empty address when it needs them.
 */
#include "game/meta/StoreLinks.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "engine/content/Content.h"
#include "engine/core/JsonLimits.h"
#include "engine/core/Log.h"

namespace tb {
namespace {

std::optional<StoreSettings>& Current() {
    static std::optional<StoreSettings> s;
    return s;
}

std::string TrimSlashes(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

StoreSettings StoreSettings::Parse(std::string_view jsonText) {
    StoreSettings s;
    // Text that json_limits::Check objects to becomes a JSON null, so it lands in the same branch
    // below as text that fails to parse.
    auto j = json_limits::Check(jsonText).empty() ? nlohmann::json::parse(jsonText, nullptr, false) : nlohmann::json();
    if (j.is_discarded() || !j.is_object()) {
        log::Warning("store settings: not a JSON object; store links are off");
        return s;
    }
    auto text = [&j](const char* key, std::string& out) {
        auto it = j.find(key);
        if (it != j.end() && it->is_string()) out = it->get<std::string>();
    };
    text("packageName", s.packageName);
    text("androidStoreUrl", s.androidStoreUrl);
    text("iosStoreHost", s.iosStoreHost);
    text("packageNameIOS", s.packageNameIOS);
    return s;
}

const StoreSettings& StoreSettings::Get() {
    auto& s = Current();
    if (!s) {
        auto text = LoadText("store");
        if (!text) {
            log::Warning("store settings: no resource 'store'; store links are off");
            // Empty settings are cached too, so the resource is not looked up again until Reload.
            s = StoreSettings{};
        } else {
            s = Parse(*text);
        }
    }
    return *s;
}

void StoreSettings::Set(StoreSettings settings) { Current() = std::move(settings); }
void StoreSettings::Reload() { Current().reset(); }

std::string StorePageUrl(PlatformType platform, const StoreSettings& settings) {
    if (platform == PlatformType::IOS) {
        std::string id = settings.packageNameIOS;
        std::string host = TrimSlashes(settings.iosStoreHost);
        if (id.empty() || host.empty()) return {};
        // An identifier "123" becomes "id123", while "id123" stays as it is.
        if (id.find("id") == std::string::npos) id = "id" + id;
        return "itms-apps://" + host + "/app/" + id;
    }
    std::string base = TrimSlashes(settings.androidStoreUrl);
    if (settings.packageName.empty() || base.empty()) return {};
    return base + "/store/apps/details?id=" + settings.packageName;
}

}  // namespace tb
