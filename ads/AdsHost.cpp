/*
 * Supplies the default callbacks through which the ads stack reaches configuration, save data,
 * analytics, scene state and the loading curtain. The table is one shared object, built on the
 * first AdsHost::Get() and changed in place by whoever replaces an entry. Its callbacks look up
 * their sources when they run, so the table can be built before a live configuration exists, and
 * CurrentAdsSettings() follows the same route to the current switches. The platform flag is the
 * exception: it is worked out once, when the table is built.
 */
#include "ads/AdsHost.h"

#include <fstream>
#include <sstream>

#include "analytics/AppsflyerAnalytist.h"
#include "analytics/EventLog.h"
#include "analytics/FirebaseAnalytist.h"
#include "app/RealTime.h"
#include "app/SaveGame.h"
#include "app/StaticVar.h"
#include "config/ConfigureIntegration.h"
#include "config/LiveConfiguration.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace tb {

namespace {

// Binary mode keeps line endings as stored. An empty file gives an empty text, while a file that
// can't be opened gives nullopt.
std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Stands in for the UI controller's curtain until it installs its own.
Ref<GameObject> gCurtain;
GameObject* Curtain() {
    // A curtain already marked for destruction counts as gone, so a new one is made instead of
    // switching on an object about to vanish.
    if (auto* c = gCurtain.get(); c && !c->destroyPending()) return c;
    GameObject* go = GameObject::Create("loadingAdsPanel");
    DontDestroyOnLoad(go);
    go->SetActive(false);
    gCurtain = go;
    return go;
}

AdsHost MakeDefault() {
    AdsHost h;
    h.iosBuild = StaticVar::GetPlatform() == PlatformType::IOS;
    h.configuration = []() -> const ConfigureIntegration* {
        LiveConfiguration* live = LiveConfiguration::Current();
        return live ? live->configureIntegration() : nullptr;
    };
    // Reads the configuration and platform through AdsHost::Get(), not the table being built, so
    // replaced entries are honoured. It must not run inside MakeDefault, where Get() would
    // re-enter its own initialisation.
    h.configuredKeys = [](SupportedAdvertisers a) {
        NetworkKeyOverrides o;
        const ConfigureIntegration* c = AdsHost::Get().configuration ? AdsHost::Get().configuration() : nullptr;
        if (!c) return o;
        bool ios = AdsHost::Get().iosBuild;
        if (a == SupportedAdvertisers::AppLovin) {
            const auto& m = c->maxMediationConfig;
            o.sdkKey = m.MaxSdkKey;
            o.banner = ios ? m.bannerMaxIdUnit_IOS : m.bannerMaxIdUnit_Android;
            o.interstitial = ios ? m.interMaxIdUnit_IOS : m.interMaxIdUnit_Android;
            o.rewarded = ios ? m.rewardMaxIdUnit_IOS : m.rewardMaxIdUnit_Android;
            o.appOpen = ios ? m.appOpenAdsMaxIdUnit_IOS : m.appOpenAdsMaxIdUnit_Android;
        } else if (a == SupportedAdvertisers::IronSource) {
            // There is no app-open identifier in this section, so appOpen stays empty. Networks
            // outside these two branches get empty texts throughout.
            const auto& m = c->ironSourceMediationConfig;
            o.sdkKey = m.IronSourceAppKey;
            o.banner = ios ? m.bannerIronSourceIdUnit_IOS : m.bannerIronSourceIdUnit_Android;
            o.interstitial = ios ? m.interIronSourceIdUnit_IOS : m.interIronSourceIdUnit_Android;
            o.rewarded = ios ? m.rewardIronSourceIdUnit_IOS : m.rewardIronSourceIdUnit_Android;
        }
        return o;
    };
    h.loadResource = [](std::string_view name) -> std::optional<std::string> {
        std::string text = StaticVar::loadText(name);
        // An empty text is reported as absent, so callers need to test only the optional.
        if (text.empty()) return std::nullopt;
        return text;
    };
    h.fetchText = [](const std::string& url, std::function<void(std::optional<std::string>)> done) {
        constexpr std::string_view kFile = "file://";
        if (url.rfind(kFile, 0) == 0) {
            done(ReadFile(url.substr(kFile.size())));
            return;
        }
        log::Warning("==> No web client for " + url);
        done(std::nullopt);
    };
    h.savedLevel = [] { return SaveGame::getValueNode(keyDataSave::Level, 0); };
    h.sessionOpen = [] { return SaveGame::getValueNode(keyDataSave::SessionOpen, 0); };
    h.addToCounter = [](std::string_view key) {
        SaveGame::setValueNode(key, 1, false);
        return SaveGame::getValueNode(key, 0);
    };
    h.logEvent = [](std::string_view name, const std::vector<Parameter>& parameters) {
        if (parameters.empty()) EventLog::logEvent(name);
        else EventLog::logEvent(name, parameters);
    };
    h.userProperty_Viewads = [](int count, float delay) {
        // The coroutine runs on the analytics object itself, so without that object the property
        // is dropped.
        if (FirebaseAnalytist* f = FirebaseAnalytist::instance.get())
            f->StartCoroutine(f->userProperty_Viewads(count, delay));
    };
    h.logAdRevenue = [](const std::string& platform, const std::string& adType, const AdPaidData& data) {
        LogAdRevenue(platform, adType, data);
    };
    h.internetStatus = [] { return RealTime::checkNetwork(); };
    // The game's boot installs these two; unset they read as "no session" and
    // "started at 0", which silently turns in-level and launch rules off.
    h.session = []() -> std::optional<SessionState> {
        log::UnwiredSeam("AdsHost::session");
        return std::nullopt;
    };
    h.loadingScenePresent = [] { return SceneManager::activeSceneName() == "LoadingScene"; };
    h.timeStartFirstScene = [] {
        log::UnwiredSeam("AdsHost::timeStartFirstScene");
        return 0.0;
    };
    h.setCurtain = [](bool show) { Curtain()->SetActive(show); };
    h.curtainActive = [] {
        // Looks at the reference directly, because going through Curtain() would create the panel
        // just to answer a query.
        auto* c = gCurtain.get();
        return c && !c->destroyPending() && c->activeSelf();
    };
    return h;
}

}  // namespace

AdsHost& AdsHost::Get() {
    static AdsHost host = MakeDefault();
    return host;
}

// Assigns into the existing object, so references obtained from Get() stay valid while callbacks
// installed since are lost.
void AdsHost::Reset() { Get() = MakeDefault(); }

const AdsSettingConfig& CurrentAdsSettings() {
    // Static, so the returned reference outlives the call when there is no configuration.
    static const AdsSettingConfig kNone{};
    const ConfigureIntegration* c = AdsHost::Get().configuration ? AdsHost::Get().configuration() : nullptr;
    return c ? c->adsSettingConfig : kNone;
}

}  // namespace tb
