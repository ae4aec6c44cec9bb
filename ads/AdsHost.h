#pragma once
// What the ads stack needs from the rest of the game, in one place: the
// running platform, the configuration's network keys, resource texts and web
// fetches. Each entry has a working default; the app and tests replace them.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ads/AdTypes.h"

namespace tb {

// Identifiers from the configuration's mediation sections for the running
// platform; empty texts leave the settings asset's values in place.
struct NetworkKeyOverrides {
    std::string sdkKey;
    std::string banner;
    std::string interstitial;
    std::string rewarded;
    std::string appOpen;
};

struct AdsHost {
    static AdsHost& Get();
    // Back to the defaults (tests).
    static void Reset();

    bool iosBuild = false;
    std::function<NetworkKeyOverrides(SupportedAdvertisers)> configuredKeys;
    // A packed text resource by name ("AdSettingsData"); nullopt when absent.
    std::function<std::optional<std::string>(std::string_view)> loadResource;
    // Fetches the text at an address ("http..." or "file..."); the callback
    // gets nullopt on failure.
    std::function<void(const std::string& url, std::function<void(std::optional<std::string>)>)> fetchText;
};

}  // namespace tb
