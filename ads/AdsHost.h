#pragma once
// What the ads stack needs from the rest of the game, in one place: the
// running platform, the live configuration, the save document, analytics,
// the session and boot state, the loading-ads curtain, resource texts and web
// fetches. Each entry has a working default; the app and tests replace them.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ads/AdTypes.h"

namespace tb {

class ConfigureIntegration;
struct AdsSettingConfig;

// Identifiers from the configuration's mediation sections for the running
// platform; empty texts leave the settings asset's values in place.
struct NetworkKeyOverrides {
    std::string sdkKey;
    std::string banner;
    std::string interstitial;
    std::string rewarded;
    std::string appOpen;
};

// One analytics parameter as the ads stack sends it (int, float or text).
struct AdEventParameter {
    std::string key;
    std::variant<int, float, std::string> value;
};

// What the ads policy reads from the session controller of the play scene.
struct SessionState {
    bool isShowInterIngame = false;
    bool isPlayChallenge = false;
    int levelCurrent = 0;
    int timePlayLevelCount = 0;
};

struct AdsHost {
    static AdsHost& Get();
    // Back to the defaults (tests).
    static void Reset();

    bool iosBuild = false;
    // The live configuration; null before the boot object made it.
    std::function<const ConfigureIntegration*()> configuration;
    std::function<NetworkKeyOverrides(SupportedAdvertisers)> configuredKeys;
    // A packed text resource by name ("AdSettingsData"); nullopt when absent.
    std::function<std::optional<std::string>(std::string_view)> loadResource;
    // Fetches the text at an address ("http..." or "file..."); the callback
    // gets nullopt on failure.
    std::function<void(const std::string& url, std::function<void(std::optional<std::string>)>)> fetchText;

    // Save document: the saved level, the app-open count and the ad counters.
    std::function<int()> savedLevel;
    std::function<int()> sessionOpen;
    std::function<int(std::string_view counterKey)> addToCounter;  // returns the new value

    // Analytics.
    std::function<void(std::string_view name, const std::vector<AdEventParameter>&)> logEvent;
    std::function<void(int adsCount, float timeDelay)> userProperty_Viewads;
    std::function<void(const std::string& platform, const std::string& adType, const AdPaidData&)> logAdRevenue;
    std::function<bool()> internetStatus;

    // Scene state: the session controller (nullopt when the play scene has
    // none), whether the loading scene is up, and when the boot object started
    // (seconds of real time).
    std::function<std::optional<SessionState>()> session;
    std::function<bool()> loadingScenePresent;
    std::function<double()> timeStartFirstScene;

    // The loading-ads curtain of the UI controller.
    std::function<void(bool show)> setCurtain;
    std::function<bool()> curtainActive;
};

// The ads switches and timings of the live configuration, read at the moment
// of each decision (all off and 0 before the configuration exists).
const AdsSettingConfig& CurrentAdsSettings();

}  // namespace tb
