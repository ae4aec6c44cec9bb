#pragma once
// Fixtures shared by the ads tests: settings text built from a few fields, a
// scripted adapter whose readiness and banner results the test controls.
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "ads/AdScreen.h"
#include "ads/AdsHost.h"
#include "ads/Advertisements.h"
#include "ads/ICustomAds.h"
#include "ads/TarnCommon.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/PreferenceStore.h"

namespace tb::testing_ads {

// One advertiser in the settings. SettingsJson writes each number as both order and weight, so a
// test gives one value whichever of the two is read.
struct NetworkSetup {
    std::string name;                      // "AppLovin", "IronSource", ...
    int banner = 0, inter = 0, reward = 0, appOpen = 0;  // order or weight per type
    // An empty object, since a default json value is null and would be written out as such.
    nlohmann::json simulation = nlohmann::json::object();
    bool useSDK = true;
};

// A first launch for every ads test: empty scene, log and store, default
// host seams, ad screens that close themselves, the real network adapters.
inline void FreshAdsWorld() {
    // The old scene goes before the log is cleared, so whatever its teardown logs is dropped too.
    Engine::Get().Reset();
    log::Clear();
    AdsHost::Reset();
    TarnCommon::Reset();
    AdScreen::SetAutoClose(true);
    PreferenceStore::Install(MakeMemoryPreferenceStore());
    Advertisements::SetAdapterFactory({});
}

// Lists each network twice, under mediationSettings and advertiserSettings, joined by the same
// name. {"AppLovin", 1, 2} gives its banner order and weight 1, its interstitial 2 and 2, and the
// app id "AppLovin-key".
inline nlohmann::json SettingsJson(const std::vector<NetworkSetup>& nets, float intervals = 0) {
    using nlohmann::json;
    // Explicit arrays, so an empty network list is written as [] and not as null.
    json mediation = json::array(), advertisers = json::array();
    for (const auto& n : nets) {
        auto type = [](int v) { return json{{"orderAndroid", v}, {"weightAndroid", v}}; };
        mediation.push_back({{"advertiser", n.name},
                             {"bannerSettings", type(n.banner)},
                             {"interstitialSettings", type(n.inter)},
                             {"rewardedSettings", type(n.reward)},
                             {"appOpenSettings", type(n.appOpen)}});
        json platform = {{"platform", "Android"},
                         {"appId", {{"id", n.name + "-key"}}},
                         {"idBanner", {{"id", n.name + "-banner"}}},
                         {"idInterstitial", {{"id", n.name + "-inter"}}},
                         {"idRewarded", {{"id", n.name + "-reward"}}},
                         {"idAppOpen", {{"id", n.name + "-open"}}}};
        // json::array makes platformSettings a list of one; bare braces around a single json value
        // can be taken as a copy of that value.
        advertisers.push_back({{"advertiser", n.name},
                               {"useSDK", n.useSDK},
                               {"platformSettings", json::array({platform})},
                               {"simulation", n.simulation}});
    }
    json s = {{"mediationSettings", mediation}, {"advertiserSettings", advertisers}};
    for (const char* k : {"IntervalAppOpenFromStart", "IntervalBetweenAppOpen", "IntervalBetweenAppOpenInterstitial",
                          "IntervalBetweenAppOpenRewarded", "IntervalInterstitialFromStart",
                          "IntervalBetweenInterstitial", "IntervalBetweenInterstitialRewarded",
                          "IntervalBetweenInterstitialAppOpen"})
        s[k] = intervals;
    return s;
}

inline void UseSettings(const nlohmann::json& settings) {
    // The text is fixed here and copied into the loader, so later changes to the json have no
    // effect.
    std::string text = settings.dump();
    AdsHost::Get().loadResource = [text](std::string_view name) -> std::optional<std::string> {
        if (name == Advertisements::kSettingsName) return text;
        return std::nullopt;
    };
}

// An adapter driven by the test.
class FakeAds : public ICustomAds {
public:
    bool interReady = false, rewardReady = false, openReady = false, bannerAvailable = true;
    bool bannerUsed = false;
    int interShows = 0, rewardShows = 0, openShows = 0, bannerShows = 0, bannerHides = 0;
    ClosedMethod lastClosed;
    CompleteMethod lastComplete;
    BannerResult lastBannerResult;
    // Filled by InitializeAds and UpdateConsent alike, in call order.
    std::vector<std::pair<UserConsent, UserConsent>> consents;

    void InitializeAds(UserConsent c, UserConsent ccpa, const std::vector<PlatformSettings>&) override {
        consents.push_back({c, ccpa});
    }
    bool IsAppOpenAvailable() override { return openReady; }
    void ShowAppOpenAd() override { ++openShows; }
    bool IsRewardVideoAvailable() override { return rewardReady; }
    // The callback is kept and not run, so the ad counts as open until the test calls
    // lastComplete.
    void ShowRewardVideo(CompleteMethod m) override {
        ++rewardShows;
        lastComplete = std::move(m);
    }
    void ShowRewardVideo(CompleteMethodNamed) override { ++rewardShows; }
    bool IsInterstitialAvailable() override { return interReady; }
    void ShowInterstitial(ClosedMethod c) override {
        ++interShows;
        lastClosed = std::move(c);
    }
    void ShowInterstitial(ClosedMethodNamed) override { ++interShows; }
    bool IsBannerAvailable() override { return bannerAvailable; }
    void ShowBanner(BannerPosition, BannerType, BannerResult r) override {
        ++bannerShows;
        lastBannerResult = std::move(r);
    }
    void HideBanner() override { ++bannerHides; }
    bool BannerAlreadyUsed() override { return bannerUsed; }
    void ResetBannerUsage() override { bannerUsed = false; }
    void UpdateConsent(UserConsent c, UserConsent ccpa) override { consents.push_back({c, ccpa}); }
    // A banner failure as a network reports it: the network is used up.
    void FailBanner() {
        // Set before the callback runs, so code that asks BannerAlreadyUsed from inside it already
        // sees this network as spent.
        bannerUsed = true;
        // Called through a copy, because the callback may show a banner on this adapter again and
        // so overwrite lastBannerResult while it runs.
        auto r = lastBannerResult;
        if (r) r(false, BannerPosition::BOTTOM, BannerType::Adaptive);
    }
};

// Every advertiser gets a FakeAds on the game object it is handed. Call it before the adapters are
// created.
inline void UseFakeAdapters() {
    Advertisements::SetAdapterFactory(
        [](SupportedAdvertisers, GameObject* go) -> ICustomAds* { return go->AddComponent<FakeAds>(); });
}

// Null when the adapter found is not a FakeAds, for example without UseFakeAdapters.
inline FakeAds* Fake(SupportedAdvertisers a) {
    return dynamic_cast<FakeAds*>(Advertisements::Instance()->FindAdapter(a));
}

}  // namespace tb::testing_ads
