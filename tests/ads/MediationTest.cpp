/*
 * The tests drive the mediation layer with fake network adapters, so the choice of network, the
 * waiting times and the fallbacks can be checked without any ad SDK. A test publishes settings as
 * JSON, starts the layer, marks fakes as ready or failed, moves the engine clock, and then counts
 * the shows and hides each fake received. Results travel back the same way: a test calls the
 * callback a fake was given, or one of the layer's Handle methods, in the network's place.
 * Settings have to be published before the layer is initialized, and the layer and the host hooks
 * are shared state that each test must leave reset.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "ads/Advertisements.h"
#include "ads/TarnCommon.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/platform/PreferenceStore.h"
#include "tests/ads/AdsTestSupport.h"

using namespace tb;
using namespace tb::testing_ads;
using nlohmann::json;

namespace {

class MediationTest : public ::testing::Test {
protected:
    // The fakes have to be installed before Start, because tests look them up as soon as
    // Initialize has returned.
    void SetUp() override {
        FreshAdsWorld();
        UseFakeAdapters();
    }
    void TearDown() override {
        // An empty factory goes back in so that tests running later in the same process are not
        // handed these fakes.
        Advertisements::SetAdapterFactory({});
        Engine::Get().Reset();
        AdsHost::Reset();
    }
    // Publishes the settings first, since Initialize builds the network lists from them. After an
    // engine reset the returned pointer must not be used again; call Start once more, as the
    // ad-order test does.
    Advertisements* Start(const json& settings) {
        UseSettings(settings);
        Advertisements* layer = Advertisements::Instance();
        layer->Initialize();
        return layer;
    }
    static std::vector<SupportedAdvertisers> Names(const std::vector<Advertiser>& list) {
        std::vector<SupportedAdvertisers> out;
        for (const auto& a : list) out.push_back(a.advertiser);
        return out;
    }
};

constexpr auto kMax = SupportedAdvertisers::AppLovin;
constexpr auto kIs = SupportedAdvertisers::IronSource;
constexpr auto kVungle = SupportedAdvertisers::Vungle;

TEST_F(MediationTest, OrderAsksLowestOrderFirstAndNeverUsesOrderZero) {
    // The numbers after the name are the banner order and then the interstitial order. Vungle has
    // interstitial order 0, so it counts among the three advertisers but stays out of the
    // interstitial list, which sorts to IronSource (1), AppLovin (2).
    Advertisements* layer = Start(SettingsJson({{"Vungle", 0, 0}, {"AppLovin", 0, 2}, {"IronSource", 0, 1}}));
    ASSERT_EQ(layer->GetAllAdvertisers().size(), 3u);
    EXPECT_EQ(Names(layer->GetInterstitialAdvertisers()), (std::vector{kIs, kMax}));
    // Vungle is made ready too, so its zero shows below can only come from its order and not from
    // a lack of ads.
    for (auto a : {kMax, kIs, kVungle}) Fake(a)->interReady = true;
    Engine::Get().Tick();

    EXPECT_TRUE(layer->ShowInterstitial());
    EXPECT_EQ(Fake(kIs)->interShows, 1);
    EXPECT_EQ(Fake(kMax)->interShows, 0);

    Fake(kIs)->interReady = false;
    Engine::Get().Tick();
    EXPECT_TRUE(layer->ShowInterstitial());
    EXPECT_EQ(Fake(kMax)->interShows, 1);

    // Only the order-0 network is ready: nobody is asked, the caller goes on at once.
    Fake(kMax)->interReady = false;
    int closed = 0;
    EXPECT_FALSE(layer->ShowInterstitial([&] { ++closed; }));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(Fake(kVungle)->interShows, 0);
    // Availability looks at the same filtered list: Vungle is still ready here, yet the answer is
    // false.
    EXPECT_FALSE(layer->IsInterstitialAvailable());
}

// The picker adds up the weights and takes the first entry whose running sum is greater than r.
// Weights 30 and 10 give sums 30 and 40, so r from 0 to 29 picks index 0 and r from 30 to 39 picks
// index 1. An r equal to the total, 40, runs off the end and gives -1.
TEST_F(MediationTest, WeightedPickFollowsRunningSums) {
    struct Case {
        int r;
        int picked;
    };
    for (Case c : {Case{0, 0}, Case{29, 0}, Case{30, 1}, Case{39, 1}, Case{40, -1}})
        EXPECT_EQ(Advertisements::PickWeighted({30, 10}, c.r), c.picked) << "r=" << c.r;
    // With no weights there is nothing to pick, so a caller has to check for -1 before using the
    // result as an index.
    EXPECT_EQ(Advertisements::PickWeighted({}, 0), -1);
}

TEST_F(MediationTest, WeightedListsSortDescendingAndStableAndDrawByWeight) {
    json s = SettingsJson({{"Admob", 10, 10}, {"AppLovin", 10, 10}, {"IronSource", 30, 30}});
    // The mode is given once by name and once as a number, and both must parse to the weighted
    // mode. Under plain ordering IronSource, with the largest number, would come last instead of
    // first.
    s["interstitialMediation"] = "PercentMediation";
    s["bannerMediation"] = 1;
    Advertisements* layer = Start(s);
    auto admob = SupportedAdvertisers::Admob;
    // Heaviest first; equal weights keep network order.
    EXPECT_EQ(Names(layer->GetInterstitialAdvertisers()), (std::vector{kIs, admob, kMax}));
    EXPECT_EQ(Names(layer->GetBannerAdvertisers()), (std::vector{kIs, admob, kMax}));

    Fake(kIs)->interReady = true;
    Fake(kMax)->interReady = true;  // Admob not ready: weights 30 and 10 among the ready
    // A fixed seed makes the 400 draws repeatable from run to run.
    Random::Seed(7);
    for (int i = 0; i < 400; ++i) {
        Engine::Get().Tick();
        ASSERT_TRUE(layer->ShowInterstitial());
    }
    EXPECT_EQ(Fake(kIs)->interShows + Fake(kMax)->interShows, 400);
    EXPECT_EQ(Fake(admob)->interShows, 0);
    // IronSource holds 30 of the 40 points among the ready networks, so about 300 of 400 shows are
    // expected, and about 100 for AppLovin. The bounds sit far from those means, so they do not
    // depend on the exact random sequence.
    EXPECT_GT(Fake(kIs)->interShows, 250);
    EXPECT_GT(Fake(kMax)->interShows, 50);

    // The named callbacks carry the network that was drawn.
    for (int i = 0; i < 20; ++i) {
        Engine::Get().Tick();
        // The draw is random, so the counter before the call is what tells which fake was shown.
        // Calling that fake's stored callback then plays the part of the network reporting the
        // close.
        int isBefore = Fake(kIs)->interShows;
        std::string named;
        ASSERT_TRUE(layer->ShowInterstitial(ClosedMethodNamed([&](std::string n) { named = n; })));
        FakeAds* shown = Fake(kIs)->interShows > isBefore ? Fake(kIs) : Fake(kMax);
        shown->lastClosed();
        EXPECT_EQ(named, shown == Fake(kIs) ? "IronSource" : "AppLovin");
    }
}

TEST_F(MediationTest, SpacingRulesOnGameTime) {
    json s = SettingsJson({{"AppLovin", 0, 1, 1, 1}});
    s["IntervalInterstitialFromStart"] = 10;
    s["IntervalBetweenInterstitial"] = 30;
    s["IntervalAppOpenFromStart"] = 0;
    s["IntervalBetweenAppOpenInterstitial"] = 20;
    Advertisements* layer = Start(s);
    FakeAds* max = Fake(kMax);
    max->interReady = true;
    max->openReady = true;

    struct Step {
        double at;
        bool shows;
    };
    double now = 0;
    int expectedShows = 0;
    // The limits are 10 s from the start and 30 s between shows. 5 is too early and 11 passes; 20
    // and 40.5 are only 9 and 29.5 s after that show; 41.5 is 30.5 s after it. The last step also
    // proves that declined attempts do not restart the wait, since it comes just 1 s after one.
    for (Step st : {Step{5, false}, Step{11, true}, Step{20, false}, Step{40.5, false}, Step{41.5, true}}) {
        Engine::Get().TickSeconds(st.at - now);
        // The clock is read back instead of assumed, so any rounding in the engine's steps does
        // not add up over the sequence.
        now = Time::time();
        int closed = 0;
        bool shown = layer->ShowInterstitial([&] { ++closed; });
        EXPECT_EQ(shown, st.shows) << "t=" << now;
        // A show that went ahead leaves the count at 0, because the fake reports no close until a
        // test makes it do so.
        EXPECT_EQ(closed, st.shows ? 0 : 1) << "declines call closed at once, t=" << now;
        if (st.shows) ++expectedShows;
        EXPECT_EQ(max->interShows, expectedShows);
    }
    // The last interstitial at ~41.5 keeps app-open ads away for 20 s of game time.
    EXPECT_FALSE(layer->CanShowOpenAd());
    // The wait ends at about 41.5 + 20 = 61.5 s, and this step moves the clock to about 62.5 s.
    Engine::Get().TickSeconds(21);
    EXPECT_TRUE(layer->CanShowOpenAd());
}

TEST_F(MediationTest, TimeScaleZeroFreezesSpacing) {
    json s = SettingsJson({{"AppLovin", 0, 1}});
    s["IntervalInterstitialFromStart"] = 1;
    Advertisements* layer = Start(s);
    Fake(kMax)->interReady = true;
    // The ad is ready, so with game time standing still the 1 s wait from the start is the only
    // thing left to hold it back.
    Time::SetTimeScale(0);
    for (int i = 0; i < 120; ++i) Engine::Get().Tick();
    EXPECT_FALSE(layer->CanShowInterstitial());
    // The time scale is static state and must not leak into other tests. The check above is an
    // EXPECT, so this line runs even when it fails.
    Time::SetTimeScale(1);
}

TEST_F(MediationTest, BannerFallsBackAndStopsAfterHide) {
    Advertisements* layer = Start(SettingsJson({{"AppLovin", 2}, {"IronSource", 1}}));
    FakeAds* is = Fake(kIs);
    FakeAds* max = Fake(kMax);

    layer->ShowBanner(BannerPosition::BOTTOM, BannerType::Adaptive);
    EXPECT_EQ(is->bannerShows, 1);
    is->FailBanner();
    EXPECT_EQ(max->bannerShows, 1) << "the next network is tried";
    // A fake banner counts as on screen only once its result callback reports success; the show
    // call alone is just a request.
    max->lastBannerResult(true, BannerPosition::BOTTOM, BannerType::Adaptive);
    EXPECT_TRUE(layer->IsBannerOnScreen());
    EXPECT_EQ(layer->currentBannerAdvertiser, max);

    // A new request starts from the top again; a failure after the hide ends the chain.
    layer->ShowBanner(BannerPosition::BOTTOM, BannerType::Adaptive);
    EXPECT_EQ(is->bannerShows, 2);
    layer->HideBanner();
    EXPECT_FALSE(layer->IsBannerOnScreen());
    // Both networks must be told to hide: IronSource has a request pending, while AppLovin owns
    // the banner that was up.
    EXPECT_EQ(is->bannerHides, 1);
    EXPECT_EQ(max->bannerHides, 1);
    is->FailBanner();
    EXPECT_EQ(max->bannerShows, 1);
    EXPECT_FALSE(layer->IsBannerOnScreen());

    // Every network failing leaves no banner and no loop.
    layer->ShowBanner(BannerPosition::BOTTOM, BannerType::Adaptive);
    is->FailBanner();
    max->FailBanner();
    EXPECT_FALSE(layer->IsBannerOnScreen());
    // The counts run over the whole test. IronSource heads all three requests, while AppLovin is
    // reached only in the first and third, because the hide ended the second.
    EXPECT_EQ(is->bannerShows, 3);
    EXPECT_EQ(max->bannerShows, 2);
}

TEST_F(MediationTest, BannerComesBackHalfASecondAfterAFullScreenAdCloses) {
    Advertisements* layer = Start(SettingsJson({{"AppLovin", 2, 1}, {"IronSource", 1}}));
    FakeAds* is = Fake(kIs);
    FakeAds* max = Fake(kMax);
    layer->ShowBanner(BannerPosition::BOTTOM, BannerType::Adaptive);
    // IronSource is made to fail so that the banner ends up on the second network. A restart from
    // the top of the list would then be visible as an extra IronSource show.
    is->FailBanner();
    max->lastBannerResult(true, BannerPosition::BOTTOM, BannerType::Adaptive);

    std::vector<std::string> shows;
    layer->OnInterstitialShow.Add([&](const std::string& n) { shows.push_back(n); });
    // The display report is sent to the layer directly, without a show, since the banner handling
    // hangs on the report.
    layer->HandleInterstitialDisplayed(kMax);
    EXPECT_EQ(shows, std::vector<std::string>{"AppLovin"});
    EXPECT_FALSE(layer->IsBannerOnScreen());
    EXPECT_GE(max->bannerHides, 1);

    layer->HandleInterstitialClosed(kMax);
    // The two steps put the clock at 0.45 s and then 0.55 s after the close, on either side of the
    // half second.
    Engine::Get().TickSeconds(0.45);
    EXPECT_EQ(max->bannerShows, 1);
    Engine::Get().TickSeconds(0.1);
    EXPECT_EQ(max->bannerShows, 2) << "on the network that showed the last banner";
    EXPECT_EQ(is->bannerShows, 1);
    max->lastBannerResult(true, BannerPosition::BOTTOM, BannerType::Adaptive);
    EXPECT_TRUE(log::Contains("Delay Show Banner True"));
}

TEST_F(MediationTest, MissingSettingsDebugModeAndProductBuild) {
    struct Case {
        const char* name;
        bool missing;
        bool debugMode;
        bool productBuild;
        bool adsShow;
    };
    for (Case c : {Case{"missing asset", true, false, false, false}, Case{"debug mode", false, true, false, false},
                   Case{"product build overrides debug mode", false, true, true, true}}) {
        SCOPED_TRACE(c.name);
        // Each case needs a new layer and fresh common settings. The log is cleared as well, or
        // the missing-settings message from the first case would still be found in the later ones.
        Engine::Get().Reset();
        TarnCommon::Reset();
        log::Clear();
        json s = SettingsJson({{"AppLovin", 1, 1, 1, 1}});
        s["debugMode"] = c.debugMode;
        std::string text = s.dump();
        bool missing = c.missing, product = c.productBuild;
        // The reader stays in the host after this pass of the loop, so it captures its values by
        // copy. Returning nullopt stands for a resource that does not exist.
        AdsHost::Get().loadResource = [=](std::string_view name) -> std::optional<std::string> {
            if (name == "CommonSettingsData" && product) return std::string(R"({"enableProductBuild":true})");
            if (name == Advertisements::kSettingsName && !missing) return text;
            return std::nullopt;
        };
        Advertisements* layer = Advertisements::Instance();
        layer->Initialize();
        EXPECT_EQ(log::Contains(Advertisements::kMissingSettings), c.missing);
        // Without settings no adapter is created, so the pointer may be null. In debug mode the
        // fake is made ready, which shows that the mode and not a missing ad blocks the shows.
        if (FakeAds* f = Fake(kMax)) f->interReady = f->rewardReady = f->openReady = true;
        Engine::Get().Tick();

        int closed = 0, completions = 0;
        bool completedTrue = false;
        layer->ShowInterstitial([&] { ++closed; });
        layer->ShowRewardedVideo([&](bool ok) { ++completions, completedTrue = ok; });
        layer->ShowBanner(BannerPosition::BOTTOM, BannerType::Adaptive);
        layer->ShowAppOpenAd();
        FakeAds* f = Fake(kMax);
        if (c.adsShow) {
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->interShows, 1);
            EXPECT_EQ(f->rewardShows, 1);
            EXPECT_EQ(f->bannerShows, 1);
            EXPECT_EQ(f->openShows, 1);
            EXPECT_EQ(closed, 0);
            EXPECT_EQ(completions, 0);
        } else {
            if (c.missing) {
                EXPECT_EQ(f, nullptr);
                EXPECT_FALSE(layer->IsInterstitialAvailable());
                EXPECT_FALSE(layer->IsRewardVideoAvailable());
                EXPECT_FALSE(layer->IsAppOpenAvailable());
            } else {
                EXPECT_EQ(f->interShows + f->rewardShows + f->bannerShows + f->openShows, 0);
            }
            // Even when ads are switched off the caller's callbacks run, and the rewarded one
            // reports true, so the game goes on and the player gets the reward.
            EXPECT_EQ(closed, 1);
            EXPECT_EQ(completions, 1);
            EXPECT_TRUE(completedTrue);
        }
    }
}

TEST_F(MediationTest, AdOrderOverridesAndBadTextIsIgnored) {
    Advertisements* layer = Start(SettingsJson({{"AppLovin", 0, 1}, {"IronSource", 0, 2}}));
    EXPECT_EQ(Names(layer->GetInterstitialAdvertisers()), (std::vector{kMax, kIs}));

    // The override changes only what it names. AppLovin moves from 1 to 3 while IronSource keeps
    // its 2, which swaps the list.
    layer->SetAdOrder(R"({"interstitialMediation":0,"advertisers":[
        {"advertiser":"AppLovin","interstitialSettings":{"orderAndroid":3}}]})");
    EXPECT_EQ(Names(layer->GetInterstitialAdvertisers()), (std::vector{kIs, kMax}));

    // Text that cannot be parsed leaves the last good order in place; it does not go back to the
    // asset's order.
    layer->SetAdOrder("{not json");
    EXPECT_EQ(Names(layer->GetInterstitialAdvertisers()), (std::vector{kIs, kMax}));

    // The same override from a file address; an address of another kind is not fetched.
    std::string path = ::testing::TempDir() + "ad_order_test.json";
    {
        // The stream lives in its own scope so that the file is flushed and closed before LoadFile
        // reads it.
        std::ofstream out(path);
        out << R"({"rewardedMediation":"PercentMediation","advertisers":[
            {"advertiser":"IronSource","rewardedSettings":{"weightAndroid":5}}]})";
    }
    json s = SettingsJson({{"AppLovin", 0, 1, 1}, {"IronSource", 0, 2}});
    s["externalFileUrl"] = "file://" + path;
    // The reset discards the layer changed by the overrides above, so the rewarded list starts
    // from the new settings alone: IronSource has no rewarded number and is left out until the
    // file is loaded.
    Engine::Get().Reset();
    layer = Start(s);
    EXPECT_EQ(Names(layer->GetRewardedAdvertisers()), (std::vector{kMax}));
    layer->LoadFile();
    EXPECT_EQ(layer->rewardedMediation, SupportedMediation::PercentMediation);
    EXPECT_EQ(Names(layer->GetRewardedAdvertisers()), (std::vector{kIs, kMax}))
        << "IronSource joins with the file's weight 5, ahead of AppLovin's 1";
    std::remove(path.c_str());
}

TEST_F(MediationTest, ConsentIsStoredAndPassedOn) {
    // This is stored before Start because Initialize passes the saved consents to the adapters. A
    // stored 1 means Accept, 2 means Deny, and an absent key gives Unset.
    PreferenceStore::Get().SetInt("CcpaConsent", 2);
    Advertisements* layer = Start(SettingsJson({{"AppLovin", 1}}));
    FakeAds* max = Fake(kMax);
    ASSERT_EQ(max->consents.size(), 1u);
    EXPECT_EQ(max->consents[0], std::make_pair(UserConsent::Unset, UserConsent::Deny));
    EXPECT_FALSE(layer->UserConsentWasSet());

    layer->SetUserConsent(true);
    EXPECT_EQ(PreferenceStore::Get().GetInt("UserConsent"), 1);
    // Each change sends the pair of user consent and CCPA consent together, so the value that did
    // not change is repeated.
    EXPECT_EQ(max->consents.back(), std::make_pair(UserConsent::Accept, UserConsent::Deny));
    layer->SetCCPAConsent(true);
    layer->SetUserConsent(false);
    EXPECT_EQ(PreferenceStore::Get().GetInt("UserConsent"), 2);
    EXPECT_EQ(max->consents.back(), std::make_pair(UserConsent::Deny, UserConsent::Accept));
    // A refusal counts as an answer: stored 2 makes this true, and only the absent key made it
    // false above.
    EXPECT_TRUE(layer->UserConsentWasSet());
}

TEST_F(MediationTest, LoadingPopupBeforeTheAd) {
    json s = SettingsJson({{"AppLovin", 0, 1}});
    s["enableLoadingShow"] = true;
    s["timeLoadingShow"] = 0.5;
    Advertisements* layer = Start(s);
    Fake(kMax)->interReady = true;
    Engine::Get().Tick();
    TarnPopupLoading* popup = TarnCommon::canvas()->PopupLoading;
    ASSERT_NE(popup, nullptr);

    layer->ShowInterstitial();
    EXPECT_TRUE(popup->isShown());
    EXPECT_TRUE(popup->adIconVisible());
    // The ad is held back for the 0.5 s set above: at 0.4 s the network has not been asked, at 0.6
    // s it has.
    Engine::Get().TickSeconds(0.4);
    EXPECT_EQ(Fake(kMax)->interShows, 0);
    Engine::Get().TickSeconds(0.2);
    EXPECT_EQ(Fake(kMax)->interShows, 1);
    // The popup goes away when the network reports the ad on screen, not when the show call is
    // made.
    layer->HandleInterstitialDisplayed(kMax);
    EXPECT_FALSE(popup->isShown());

    // A network that never reports: the popup still goes after its limit.
    Engine::Get().TickSeconds(31);
    layer->ShowInterstitial();
    EXPECT_TRUE(popup->isShown());
    // The fake sends no display report by itself, so only the time limit can take the popup down
    // here.
    Engine::Get().TickSeconds(Advertisements::kLoadingPopupLimit + 0.1);
    EXPECT_FALSE(popup->isShown());
}

}  // namespace
