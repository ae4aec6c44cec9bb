/*
 * These tests run the AppLovin and IronSource adapters on top of a simulated ad SDK whose delays,
 * fill rate and failures come from the settings JSON. A test starts the layer, moves the engine
 * clock so that loads finish, shows an ad, and ends it through the shared AdScreen or by letting
 * its time run out. What the adapters report passes through the layer's events into a recorder
 * owned by the fixture, which has to be subscribed before Initialize. The later tests start the
 * layer without that recorder, to check the shipped asset, the configuration keys and the test
 * panel.
 */
#include <gtest/gtest.h>

#include "ads/AdScreen.h"
#include "ads/Advertisements.h"
#include "ads/CustomAppLovin.h"
#include "ads/CustomIronSource.h"
#include "ads/Implementation.h"
#include "ads/TarnCommon.h"
#include "config/ConfigureIntegration.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/ui/Ui.h"
#include "tests/ads/AdsTestSupport.h"

using namespace tb;
using namespace tb::testing_ads;
using nlohmann::json;

namespace {

// Events are kept in order of arrival as "Event:Network" strings. Paid entries hold the network,
// the ad type and the payment data. Load failures of interstitial and rewarded ads share one list,
// without the network name.
struct Recorded {
    std::vector<std::string> events;
    std::vector<std::tuple<std::string, std::string, AdPaidData>> paid;
    std::vector<AdLoadFailedData> failures;
    bool Has(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
    // Use this where a repeated event would be an error; Has cannot tell one from two.
    int Count(const std::string& e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }
};

class NetworksTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreshAdsWorld();
    }
    void TearDown() override {
        // The handlers added in Start capture this fixture, so the engine is reset before the
        // fixture is destroyed.
        Engine::Get().Reset();
        AdsHost::Reset();
    }
    Advertisements* Start(const std::vector<NetworkSetup>& nets) {
        UseSettings(SettingsJson(nets));
        Advertisements* layer = Advertisements::Instance();
        // Makes a handler that records its event name with the network's name. Only the pointer e
        // is captured, so it must be a string literal or something else that outlives the layer.
        auto name = [this](const char* e) {
            return [this, e](const std::string& n) { rec.events.push_back(std::string(e) + ":" + n); };
        };
        layer->OnInterstitialLoaded.Add(name("InterLoaded"));
        layer->OnInterstitialShow.Add(name("InterShow"));
        layer->OnInterstitialClosed.Add(name("InterClosed"));
        layer->OnInterstitialShowFailed.Add(name("InterShowFailed"));
        layer->OnRewardedLoaded.Add(name("RewardLoaded"));
        layer->OnRewardedShow.Add(name("RewardShow"));
        layer->OnRewardedClosed.Add(name("RewardClosed"));
        layer->OnRewardedShowFailed.Add(name("RewardShowFailed"));
        layer->OnUserEarnRewarded.Add(name("Earned"));
        layer->OnBannerLoaded.Add(name("BannerLoaded"));
        layer->OnAppOpenShow.Add(name("OpenShow"));
        layer->OnAppOpenClosed.Add(name("OpenClosed"));
        auto failed = [this](const std::string&, const AdLoadFailedData& d) { rec.failures.push_back(d); };
        layer->OnInterstitialLoadFailed.Add(failed);
        layer->OnRewardedLoadFailed.Add(failed);
        layer->OnPaid.Add([this](const std::string& n, const std::string& t, const AdPaidData& d) {
            rec.paid.emplace_back(n, t, d);
        });
        // Comes after all the subscriptions, so nothing reported during startup is lost.
        layer->Initialize();
        return layer;
    }
    Recorded rec;
};

TEST_F(NetworksTest, MaxInterstitialLoadsShowsPaysAndReloads) {
    AdsHost::Get().configuredKeys = [](SupportedAdvertisers a) {
        NetworkKeyOverrides o;
        if (a == SupportedAdvertisers::AppLovin) o.interstitial = "cfg-inter";  // others stay from the asset
        return o;
    };
    // The row gives banner, interstitial, rewarded and app-open numbers, then the simulator's
    // settings. A load takes 1 s here, so the checks at 0.5 s and 1.1 s fall on either side of it.
    Advertisements* layer = Start({{"AppLovin", 1, 1, 1, 1,
                                    json{{"loadLatency", 1.0}, {"interstitialLength", 5}, {"skippableAfter", 2}}}});
    auto* max = dynamic_cast<CustomAppLovin*>(layer->FindAdapter(SupportedAdvertisers::AppLovin));
    ASSERT_NE(max, nullptr);
    EXPECT_EQ(max->interstitialId(), "cfg-inter");
    EXPECT_EQ(max->rewardedId(), "AppLovin-reward");
    EXPECT_EQ(max->sdkKey(), "AppLovin-key");

    Engine::Get().TickSeconds(0.5);
    EXPECT_FALSE(layer->IsInterstitialAvailable()) << "still loading";
    Engine::Get().TickSeconds(0.6);
    EXPECT_TRUE(layer->IsInterstitialAvailable());
    EXPECT_TRUE(rec.Has("InterLoaded:AppLovin"));

    int closed = 0;
    ASSERT_TRUE(layer->ShowInterstitial([&] { ++closed; }));
    AdScreen* screen = AdScreen::Instance();
    EXPECT_TRUE(screen->isShowing());
    EXPECT_EQ(screen->type(), SupportedAdTypes::Interstitial);
    EXPECT_EQ(screen->network(), "AppLovin");
    EXPECT_TRUE(rec.Has("InterShow:AppLovin"));
    // The payment is recorded when the ad goes on screen, well before it is closed.
    ASSERT_EQ(rec.paid.size(), 1u);
    auto& [network, type, data] = rec.paid[0];
    EXPECT_EQ(network, "AppLovin");
    EXPECT_EQ(type, "Interstitial");
    // AppLovin fills both value fields with the same number and reports the configured unit id.
    // IronSource differs on both counts, as its own test shows.
    EXPECT_EQ(data.Value, 2500);
    EXPECT_EQ(data.ValueMicro, 2500);
    EXPECT_EQ(data.AdUnit, "cfg-inter");
    EXPECT_EQ(data.CurrencyCode, "USD");
    EXPECT_EQ(data.Precision, "estimated");

    Engine::Get().TickSeconds(1);
    EXPECT_FALSE(screen->canClose());
    // One second in, the ad is not yet skippable, so the press must be ignored and not remembered
    // for later.
    screen->PressClose();
    EXPECT_TRUE(screen->isShowing()) << "the close button is not there yet";
    Engine::Get().TickSeconds(1.1);
    EXPECT_TRUE(screen->canClose());
    // After about 2.1 s of a 5 s ad some 2.9 s remain, and the countdown shows this rounded up.
    EXPECT_EQ(screen->countdown(), 3);
    // This brings the total to about 5.1 s, past the ad's length, so it closes with no press at
    // all.
    Engine::Get().TickSeconds(3);
    EXPECT_FALSE(screen->isShowing()) << "headless runs close when the time is up";
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(rec.Count("InterClosed:AppLovin"), 1);
    EXPECT_EQ(max->sdk()->loadsStarted(SimFormat::Interstitial), 2) << "the next one loads at once";
}

TEST_F(NetworksTest, MaxRetriesEveryTwentySecondsAtMostTenTimes) {
    Advertisements* layer = Start({{"AppLovin", 0, 1, 0, 0,
                                    json{{"loadLatency", 0.5}, {"fillRate", 0}, {"errorCode", "204"},
                                         {"errorMessage", "No fill"}, {"errorDomain", "Sim"}}}});
    auto* max = dynamic_cast<CustomAppLovin*>(layer->FindAdapter(SupportedAdvertisers::AppLovin));
    SimulatedAdSdk* sdk = max->sdk();
    // The first load fails at about 0.5 s, which puts the retry at about 20.5 s. The checks at 20
    // s and 21 s fall on either side of it.
    Engine::Get().TickSeconds(1);
    EXPECT_EQ(sdk->loadsStarted(SimFormat::Interstitial), 1);
    ASSERT_FALSE(rec.failures.empty());
    EXPECT_EQ(rec.failures[0].ErrorCode, "204");
    EXPECT_EQ(rec.failures[0].ErrorMessage, "No fill");
    EXPECT_EQ(rec.failures[0].ErrorDomain, "Sim");
    Engine::Get().TickSeconds(19);
    EXPECT_EQ(sdk->loadsStarted(SimFormat::Interstitial), 1);
    Engine::Get().TickSeconds(1);
    EXPECT_EQ(sdk->loadsStarted(SimFormat::Interstitial), 2);

    // Twelve more cycles are more than enough time to go past the cap, so a stop at 10 is the
    // limit at work. The 10 includes the first load.
    Engine::Get().TickSeconds(20.5 * 12);
    EXPECT_EQ(sdk->loadsStarted(SimFormat::Interstitial), 10);
    EXPECT_EQ(max->interstitialAttempts(), 10);

    // Coming back to the app allows one more attempt.
    layer->OnApplicationFocus(true);
    EXPECT_EQ(sdk->loadsStarted(SimFormat::Interstitial), 11);
    EXPECT_EQ(max->interstitialAttempts(), 10);
    layer->OnApplicationFocus(true);
    EXPECT_EQ(sdk->loadsStarted(SimFormat::Interstitial), 11) << "still loading: no second load";

    // A fill resets the count.
    sdk->settings().fillRate = 1;
    Engine::Get().TickSeconds(25);
    // The ad is available directly after this call, with no time for a new load, so it was filled
    // during the 25 s before.
    layer->OnApplicationFocus(true);
    EXPECT_TRUE(layer->IsInterstitialAvailable());
    EXPECT_EQ(max->interstitialAttempts(), 0);
}

TEST_F(NetworksTest, IronSourceRetriesEveryThirtySecondsAndReportsMicrosOnly) {
    Advertisements* layer = Start({{"IronSource", 0, 1, 1, 0, json{{"loadLatency", 0.2}, {"fillRate", 0}}}});
    auto* is = dynamic_cast<CustomIronSource*>(layer->FindAdapter(SupportedAdvertisers::IronSource));
    SimulatedAdSdk* sdk = is->sdk();
    Engine::Get().TickSeconds(0.5);
    EXPECT_EQ(sdk->loadsStarted(SimFormat::Interstitial), 1);
    // The load fails at about 0.2 s, so the retry is due at about 30.2 s; the checks are made at
    // 29.5 s and 30.5 s.
    Engine::Get().TickSeconds(29);
    EXPECT_EQ(sdk->loadsStarted(SimFormat::Interstitial), 1);
    Engine::Get().TickSeconds(1);
    EXPECT_EQ(sdk->loadsStarted(SimFormat::Interstitial), 2);
    Engine::Get().TickSeconds(30.3 * 12);
    EXPECT_EQ(sdk->loadsStarted(SimFormat::Interstitial), 11) << "the first load and ten retries";
    // This counter leaves out the first load, so 10 here goes with 11 loads. AppLovin's counter
    // includes the first load and stops at 10.
    EXPECT_EQ(is->retryCount(), 10);
    EXPECT_FALSE(layer->IsAppOpenAvailable());

    // A successful show clears the retry count.
    sdk->settings().fillRate = 1;
    // The retries are used up by now, so the test starts the loads itself through the SDK.
    sdk->Load(SimFormat::Interstitial, is->interstitialId());
    sdk->Load(SimFormat::Rewarded, is->rewardedId());
    Engine::Get().TickSeconds(31);
    ASSERT_TRUE(layer->IsInterstitialAvailable());
    ASSERT_TRUE(layer->ShowInterstitial());
    EXPECT_EQ(is->retryCount(), 0);
    ASSERT_EQ(rec.paid.size(), 1u);
    auto& [network, type, data] = rec.paid[0];
    EXPECT_EQ(network, "IronSource");
    EXPECT_EQ(type, "Interstitial");
    // Only the micro field carries the amount here, so code that reads Value sees 0 for this
    // network.
    EXPECT_EQ(data.Value, 0);
    EXPECT_EQ(data.ValueMicro, 2500);
    // The ad unit is a label for the format, not the configured id. For rewarded ads it is
    // "Rewarded Video", which also differs from the type "Rewarded".
    EXPECT_EQ(data.AdUnit, "Interstitial");
    // The interstitial has to be finished first, so that the screen is free for the rewarded
    // video.
    AdScreen::Instance()->DriverAction("watch");
    ASSERT_TRUE(layer->ShowRewardedVideo([](bool) {}));
    ASSERT_EQ(rec.paid.size(), 2u);
    EXPECT_EQ(std::get<1>(rec.paid[1]), "Rewarded");
    EXPECT_EQ(std::get<2>(rec.paid[1]).AdUnit, "Rewarded Video");
}

TEST_F(NetworksTest, RewardedPaysOnlyWhenWatchedToTheEnd) {
    struct Case {
        const char* how;  // driver action, or "" to let the time run out
        bool earned;
    };
    for (Case c : {Case{"close", false}, Case{"watch", true}, Case{"", true}}) {
        SCOPED_TRACE(c.how);
        Engine::Get().Reset();
        // The recorder belongs to the fixture and survives the engine reset, so events from the
        // previous case must be removed by hand.
        rec = {};
        Advertisements* layer =
            Start({{"AppLovin", 0, 0, 1, 0, json{{"loadLatency", 0.1}, {"rewardedLength", 10}}}});
        Engine::Get().TickSeconds(0.5);
        ASSERT_TRUE(layer->IsRewardVideoAvailable());
        std::vector<bool> completions;
        ASSERT_TRUE(layer->ShowRewardedVideo([&](bool ok) { completions.push_back(ok); }));
        Engine::Get().TickSeconds(1);
        if (*c.how) EXPECT_TRUE(AdScreen::Instance()->DriverAction(c.how));
        else Engine::Get().TickSeconds(9.5);
        EXPECT_FALSE(AdScreen::Instance()->isShowing());
        // The completion runs exactly once in every case, and its argument tells whether the
        // reward was earned. Comparing the whole vector also catches a second call.
        EXPECT_EQ(completions, std::vector<bool>{c.earned});
        EXPECT_EQ(rec.Has("Earned:AppLovin"), c.earned);
        EXPECT_EQ(rec.Count("RewardClosed:AppLovin"), 1);
        EXPECT_FALSE(AdScreen::Instance()->DriverAction("close")) << "nothing left on screen";
    }
}

TEST_F(NetworksTest, DisplayFailuresReportAndReloadWithoutCompletion) {
    Advertisements* layer = Start({{"AppLovin", 0, 1, 1, 0, json{{"loadLatency", 0.1}, {"displayFailureRate", 1}}}});
    auto* max = dynamic_cast<CustomAppLovin*>(layer->FindAdapter(SupportedAdvertisers::AppLovin));
    Engine::Get().TickSeconds(0.5);
    int closed = 0, completions = 0;
    // Both shows return true although nothing will appear: the result means that a network
    // accepted the request. The failure arrives later as an event, which the two ticks below leave
    // time for.
    ASSERT_TRUE(layer->ShowInterstitial([&] { ++closed; }));
    ASSERT_TRUE(layer->ShowRewardedVideo([&](bool) { ++completions; }));
    Engine::Get().Tick();
    Engine::Get().Tick();
    EXPECT_TRUE(rec.Has("InterShowFailed:AppLovin"));
    EXPECT_TRUE(rec.Has("RewardShowFailed:AppLovin"));
    EXPECT_FALSE(rec.Has("InterShow:AppLovin"));
    // A display failure does not run the caller's callbacks, unlike a declined show. Code that
    // waits for the end of an ad has to listen to the show-failed events too.
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(rec.paid.empty()) << "no impression, no revenue";
    // One load at the start and one after the failure, for each format on its own.
    EXPECT_EQ(max->sdk()->loadsStarted(SimFormat::Interstitial), 2);
    EXPECT_EQ(max->sdk()->loadsStarted(SimFormat::Rewarded), 2);
}

TEST_F(NetworksTest, BannerStripFollowsTheNetworkBanner) {
    Advertisements* layer = Start({{"AppLovin", 1, 0, 0, 0, json{{"loadLatency", 0.3}}}});
    layer->ShowBanner(BannerPosition::BOTTOM, BannerType::Adaptive);  // before the SDK is up
    AdScreen* screen = AdScreen::Instance();
    EXPECT_FALSE(screen->bannerVisible());
    // The early request was kept: with a 0.3 s load the strip is up by now, without a second
    // ShowBanner.
    Engine::Get().TickSeconds(0.5);
    EXPECT_TRUE(screen->bannerVisible());
    EXPECT_EQ(screen->bannerNetwork(), "AppLovin");
    EXPECT_TRUE(layer->IsBannerOnScreen());
    EXPECT_TRUE(rec.Has("BannerLoaded:AppLovin"));
    ASSERT_EQ(rec.paid.size(), 1u);
    EXPECT_EQ(std::get<1>(rec.paid[0]), "Banner");
    layer->HideBanner();
    EXPECT_FALSE(screen->bannerVisible());
    EXPECT_FALSE(layer->IsBannerOnScreen());
}

}  // namespace

namespace {

TEST_F(NetworksTest, ShippedSettingsAssetLoads) {
    // Drops the resource reader set up for the tests. What follows depends on the shipped asset,
    // so a change to its networks or order has to be matched here.
    AdsHost::Reset();  // the real resource reader
    Advertisements* layer = Advertisements::Instance();
    layer->Initialize();
    ASSERT_TRUE(layer->settingsLoaded());
    std::vector<std::string> names;
    for (const auto& a : layer->GetAllAdvertisers()) names.push_back(AdvertiserName(a.advertiser));
    EXPECT_EQ(names, (std::vector<std::string>{"AppLovin", "IronSource"}));
    EXPECT_EQ(layer->GetAppOpenAdvertisers().size(), 1u) << "ironSource has no app-open ads";
    auto* max = dynamic_cast<CustomAppLovin*>(layer->FindAdapter(SupportedAdvertisers::AppLovin));
    ASSERT_NE(max, nullptr);
    EXPECT_FALSE(max->interstitialId().empty());
    EXPECT_GT(layer->intervalInterstitialFromStart, 0);
}

}  // namespace

namespace {

TEST_F(NetworksTest, ConfigurationKeysReplaceTheAssetIdsForTheRunningPlatform) {
    // Some fields are filled for one platform only, so that each case has an id that must fall
    // back to the asset. On Android this is the AppLovin app-open id, on iOS the IronSource
    // rewarded id. The AppLovin SDK key has no platform variant and applies to both.
    ConfigureIntegration config;
    config.maxMediationConfig.MaxSdkKey = "cfg-max-key";
    config.maxMediationConfig.interMaxIdUnit_Android = "cfg-max-inter-android";
    config.maxMediationConfig.interMaxIdUnit_IOS = "cfg-max-inter-ios";
    config.maxMediationConfig.appOpenAdsMaxIdUnit_IOS = "cfg-max-open-ios";
    config.ironSourceMediationConfig.rewardIronSourceIdUnit_Android = "cfg-is-reward-android";
    config.ironSourceMediationConfig.appOpenAdsIronSourceIdUnit_Android = "never-read";
    struct Case {
        bool ios;
        const char* maxInter;
        const char* maxOpen;
        const char* isReward;
    };
    for (Case c : {Case{false, "cfg-max-inter-android", "AppLovin-open", "cfg-is-reward-android"},
                   Case{true, "cfg-max-inter-ios", "cfg-max-open-ios", "IronSource-reward"}}) {
        SCOPED_TRACE(c.ios ? "iOS" : "Android");
        Engine::Get().Reset();
        AdsHost::Get().iosBuild = c.ios;
        // The hook hands out a pointer to the local config, which therefore has to outlive every
        // Initialize in this loop.
        AdsHost::Get().configuration = [&config] { return &config; };
        // Both platforms carry the same asset ids in this fixture.
        json s = SettingsJson({{"AppLovin", 1, 1, 1, 1}, {"IronSource", 2, 2, 2, 0}});
        for (auto& a : s["advertiserSettings"]) {
            // A copy, not a reference: push_back may move the array's elements, and the first
            // entry must keep its own platform name.
            json ios = a["platformSettings"][0];
            ios["platform"] = "IOS";
            a["platformSettings"].push_back(ios);
        }
        UseSettings(s);
        Advertisements* layer = Advertisements::Instance();
        layer->Initialize();
        auto* max = dynamic_cast<CustomAppLovin*>(layer->FindAdapter(SupportedAdvertisers::AppLovin));
        auto* is = dynamic_cast<CustomIronSource*>(layer->FindAdapter(SupportedAdvertisers::IronSource));
        // Both casts are checked before use, because a failed dynamic_cast gives null and the
        // checks below would crash.
        ASSERT_TRUE(max && is);
        EXPECT_EQ(max->sdkKey(), "cfg-max-key");
        EXPECT_EQ(max->interstitialId(), c.maxInter);
        EXPECT_EQ(max->appOpenId(), c.maxOpen);
        // No configuration key is set for this id on either platform, so the asset's value stands
        // in both cases. The same goes for the IronSource app key.
        EXPECT_EQ(max->rewardedId(), "AppLovin-reward");
        EXPECT_EQ(is->rewardedId(), c.isReward);
        EXPECT_EQ(is->appKey(), "IronSource-key");
    }
}

}  // namespace

namespace {

TEST_F(NetworksTest, TestPanelFollowsAvailabilityAndPaysCoins) {
    UseSettings(SettingsJson({{"AppLovin", 1, 1, 1, 1, json{{"loadLatency", 0.5}, {"rewardedLength", 2}}}}));
    GameObject* go = GameObject::Create("TestPanel");
    auto* panel = go->AddComponent<Implementation>();
    auto button = [go](const char* name) {
        return GameObject::Create(name, &go->transform())->AddComponent<Button>();
    };
    // The fields are wired before the first Tick, because the panel already writes the coin text
    // and the button states during it.
    panel->interstitialButton = button("Interstitial");
    panel->rewardedButton = button("Rewarded");
    panel->appOpenButton = button("AppOpen");
    panel->coinsText = GameObject::Create("Coins", &go->transform())->AddComponent<Text>();
    Engine::Get().Tick();
    EXPECT_EQ(panel->coinsText->text, "0");
    EXPECT_FALSE(panel->rewardedButton->interactable);
    Engine::Get().TickSeconds(0.7);
    EXPECT_TRUE(panel->interstitialButton->interactable);
    EXPECT_TRUE(panel->rewardedButton->interactable);
    EXPECT_TRUE(panel->appOpenButton->interactable);

    panel->rewardedButton->Click();
    // The panel sets its buttons as the engine runs, so a frame has to pass before the click shows
    // in them.
    Engine::Get().Tick();
    EXPECT_FALSE(panel->rewardedButton->interactable) << "the video is on screen";
    // The video lasts 2 s and runs to its end here, which pays 100 coins; the text must follow the
    // number.
    Engine::Get().TickSeconds(2.1);
    EXPECT_EQ(panel->coins, 100);
    EXPECT_EQ(panel->coinsText->text, "100");
    EXPECT_FALSE(log::Contains("==> Rewarded Closed")) << "only after ShawBanner subscribes";
    // This call requests a banner and also adds the panel's log handlers. The banner needs 0.5 s
    // to load, so its log line is there after the next second.
    panel->ShawBanner();
    Engine::Get().TickSeconds(1);
    EXPECT_TRUE(log::Contains("==> Banner Loaded"));
}

}  // namespace
