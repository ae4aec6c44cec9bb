/*
 * Drives the ad policy and the facade beneath it through whole ad requests on simulated networks,
 * then checks callbacks, saved counters, time stamps, logged events and log lines. A typical test
 * edits the configuration, calls Start, makes a request and moves the engine clock by hand, so
 * timed steps advance only when the test ticks. The host hooks answer from fixture fields, which
 * lets a test change the session or a switch in the middle of a run. A test that runs the stack
 * twice resets the engine and clears the recorded events before calling Start again.
 */
#include <gtest/gtest.h>

#include "ads/AdScreen.h"
#include "ads/AdsController.h"
#include "ads/Advertisements.h"
#include "ads/AdvertisementsController.h"
#include "ads/CustomAppLovin.h"
#include "ads/TarnCommon.h"
#include "app/SaveGame.h"
#include "config/ConfigureIntegration.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/PreferenceStore.h"
#include "tests/ads/AdsTestSupport.h"

using namespace tb;
using namespace tb::testing_ads;
using nlohmann::json;

namespace {

struct Event {
    std::string name;
    std::vector<Parameter> params;
};

// The whole stack on simulated networks: policy and facade on one object,
// the mediation layer created by the facade, a configuration of our own.
class PolicyTest : public ::testing::Test {
protected:
    // The hooks installed here capture this fixture, so they must not outlive it; TearDown drops
    // them through AdsHost::Reset.
    void SetUp() override {
        FreshAdsWorld();
        SaveGame::defaultKey();
        auto& host = AdsHost::Get();
        // Hands out a pointer to the fixture's own configuration, not a copy, so a switch changed
        // after Start counts at the next check.
        host.configuration = [this] { return &config; };
        // The name arrives as a string_view, so it is copied into a string before the event is
        // kept beyond the call.
        host.logEvent = [this](std::string_view name, const std::vector<Parameter>& p) {
            events.push_back({std::string(name), p});
        };
        host.session = [this] { return session; };
        host.loadingScenePresent = [this] { return loadingScene; };
        host.timeStartFirstScene = [] { return 0.0; };
        host.internetStatus = [] { return true; };
        ads().isEnableAds = true;
        ads().isEnableBanner = true;
        ads().isEnableAppOpenAds = true;
        // The value is in milliseconds: 500 elsewhere holds the ad back for half a second. With 0
        // the ad follows one frame after the curtain, which keeps tests about other rules short.
        ads().timeShowLoadingAds = 0;
    }
    // The adapter factory is set through a static call, so one installed by a test would carry
    // over into the next if it were not cleared. The engine is reset while the host hooks are
    // still in place.
    void TearDown() override {
        Advertisements::SetAdapterFactory({});
        Engine::Get().Reset();
        AdsHost::Reset();
    }
    AdsSettingConfig& ads() { return config.adsSettingConfig; }

    // Starts the stack and lets the facade bring the layer up (1 s) and the
    // networks load (latency from the simulation settings).
    void Start(json simulation = json::object(), float settle = 2.5f, json settings = nullptr) {
        // These lengths are the basis for the waits in the tests: an interstitial runs 3 s, a
        // rewarded video 5 s and an app-open ad 2 s.
        json sim = {{"loadLatency", 0.1}, {"interstitialLength", 3}, {"rewardedLength", 5},
                    {"appOpenLength", 2},  {"skippableAfter", 1}};
        // Overlays the caller's keys on the defaults: {"fillRate", 0} is added to them, while
        // {"loadLatency", 5.5} replaces the 0.1.
        sim.update(simulation);
        // When a test passes complete settings, the simulation argument is not used, so any
        // latency or rate it needs must be inside those settings.
        UseSettings(settings.is_null() ? SettingsJson({{"AppLovin", 1, 1, 1, 1, sim}}) : settings);
        GameObject* go = GameObject::Create("Ads");
        policy = go->AddComponent<AdsController>();
        facade = go->AddComponent<AdvertisementsController>();
        // With the default 2.5 s the layer starts at 1 s and the ads are ready at about 1.1 s,
        // well before the test goes on. A settle time of 0 returns before the layer is up.
        Engine::Get().TickSeconds(settle);
    }
    int Count(std::string_view key) { return SaveGame::getValueNode(key, 0); }
    int EventCount(const std::string& name) const {
        int n = 0;
        for (auto& e : events) n += e.name == name;
        return n;
    }
    // Returns the first match as a pointer into the events vector. A further logged event may move
    // the vector's storage, so use the result before ticking again or clearing.
    const Event* Find(const std::string& name) const {
        for (auto& e : events)
            if (e.name == name) return &e;
        return nullptr;
    }
    bool Curtain() const { return AdsHost::Get().curtainActive(); }
    // The cast gives null when the registered adapter is of another type, as with a factory that
    // supplies its own.
    CustomAppLovin* Max() const {
        return dynamic_cast<CustomAppLovin*>(Advertisements::Instance()->FindAdapter(SupportedAdvertisers::AppLovin));
    }

    ConfigureIntegration config;
    // An empty optional means that no level is running, which is different from a session with
    // default values.
    std::optional<SessionState> session;
    bool loadingScene = false;
    std::vector<Event> events;
    // The engine's game object holds both components. After Engine::Reset these pointers are stale
    // until Start assigns them again.
    AdsController* policy = nullptr;
    AdvertisementsController* facade = nullptr;
};

TEST_F(PolicyTest, EitherSwitchAllowsBetweenLevelInterstitials) {
    Start();
    struct Case {
        bool enableAds, enableInter, allowed;
    };
    // Either switch alone is enough; only the case with both off refuses. The two flags are
    // streamed into the message, so a failure on the second case prints 10.
    for (Case c : {Case{false, true, true}, Case{true, false, true}, Case{false, false, false}}) {
        ads().isEnableAds = c.enableAds;
        ads().isEnableInter = c.enableInter;
        EXPECT_EQ(policy->CheckShowInter(), c.allowed) << c.enableAds << c.enableInter;
    }
}

TEST_F(PolicyTest, FirstInterstitialAfterLaunchNeedsOnlyLevelAndReadiness) {
    ads().timeDelayInter = 60;
    ads().timeDelayInterAfterAds = 60;
    ads().levelShowInter = 3;
    Start();
    // The clock is still far below both 60 s delays, so the pass further down can only come from
    // the start stamps: at 2.5 s, 2.5 - (-1000) is 1002.5 s.
    ASSERT_LT(Time::realtimeSinceStartup(), 5.0);
    // Level 2 is below the threshold of 3 and level 3 meets it, which pins the comparison as
    // inclusive.
    SaveGame::setValueNode(keyDataSave::Level, 2, true);
    EXPECT_FALSE(policy->CheckShowInter());
    SaveGame::setValueNode(keyDataSave::Level, 3, true);
    EXPECT_TRUE(policy->CheckShowInter()) << "the -1000 stamps pass both time rules";
    // No ad loaded: readiness decides.
    Engine::Get().Reset();
    events.clear();
    Start(json{{"fillRate", 0}});
    SaveGame::setValueNode(keyDataSave::Level, 3, true);
    // Level and time still pass here, so the refusal on the next line can only come from the
    // missing ad.
    EXPECT_TRUE(policy->CheckTimeShowInter());
    EXPECT_FALSE(policy->CheckShowInter());
}

TEST_F(PolicyTest, BetweenLevelsInterstitialRunsTheCurtainCountsAndContinues) {
    ads().timeShowLoadingAds = 500;
    ads().timeDelayInter = 60;
    Start();
    int continued = 0;
    policy->ShowIntersitialAd([&] { ++continued; });
    EXPECT_FALSE(Curtain()) << "the curtain waits for the end of the frame";
    Engine::Get().Tick();
    EXPECT_TRUE(Curtain());
    // The curtain has been up for 0.4 s of its 0.5 s, so nothing may show yet. The next 0.15 s
    // brings the total to 0.55 s and the ad appears.
    Engine::Get().TickSeconds(0.4);
    EXPECT_EQ(EventCount("ad_inter_show"), 0);
    Engine::Get().TickSeconds(0.15);
    ASSERT_EQ(EventCount("ad_inter_show"), 1);
    // A between-levels show logs its event without parameters, whereas the in-level one adds its
    // position; that is how the two are told apart.
    EXPECT_TRUE(Find("ad_inter_show")->params.empty());
    EXPECT_TRUE(policy->isAdsShowed);
    EXPECT_TRUE(AdScreen::Instance()->isShowing());

    Engine::Get().TickSeconds(3.0);  // the ad runs out and closes
    EXPECT_FALSE(AdScreen::Instance()->isShowing());
    EXPECT_FALSE(policy->isAdsShowed);
    EXPECT_FALSE(Curtain()) << "closed inside the routine's last 2 s: the facade hid it";
    EXPECT_FALSE(policy->interRoutineRunning());
    EXPECT_TRUE(log::Contains("==> Interstitial Closed AppLovin"));
    EXPECT_EQ(continued, 0) << "the continuation runs 0.05 s after the close";
    Engine::Get().TickSeconds(0.07);
    EXPECT_EQ(continued, 1);

    int closedAt = static_cast<int>(Time::realtimeSinceStartup());
    // The stamp is kept in whole seconds and closedAt is read a little later, so the two may
    // differ by one around a second boundary.
    EXPECT_NEAR(policy->lastTimeShowInter, closedAt, 1);
    // Closing an interstitial also stamps the facade's app-open time, so an app-open ad cannot
    // follow it straight away.
    EXPECT_EQ(facade->lastTimeShowAppOpenAds, policy->lastTimeShowInter);
    EXPECT_EQ(Count("Inter_TotalCount"), 1);
    EXPECT_EQ(Count("TotalAds_TotalCount"), 1);
    // The first view is a milestone, so the count of 1 yields a campaign event for interstitials
    // and another for all ads.
    const Event* m = Find("campaign_ad_inter_view_1");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->params.size(), 1u);
    EXPECT_EQ(m->params[0].key, "session");
    EXPECT_TRUE(m->params[0].is_int_value);
    EXPECT_NE(Find("campaign_ad_total_view_1"), nullptr);
    EXPECT_FALSE(policy->CheckTimeShowInter()) << "timeDelayInter now applies";
    Engine::Get().TickSeconds(5);
    EXPECT_EQ(continued, 1);
}

TEST_F(PolicyTest, InLevelInterstitialCountsButLeavesTheBetweenLevelsTime) {
    ads().timeDelayInter = 60;
    Start();
    int continued = 0;
    policy->ShowIntersitialIngameAd([&] { ++continued; });
    Engine::Get().TickSeconds(0.1);
    const Event* shown = Find("ad_inter_show");
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->params.size(), 1u);
    EXPECT_EQ(shown->params[0].key, "ad_video_position");
    EXPECT_EQ(shown->params[0].string_value, "in_game");
    AdScreen::Instance()->DriverAction("watch");
    Engine::Get().TickSeconds(0.1);
    EXPECT_EQ(continued, 1);
    // The stamp still has its start value, so the 60 s delay configured above has not begun,
    // although both counters went up.
    EXPECT_EQ(policy->lastTimeShowInter, AdsController::kStartStamp);
    EXPECT_EQ(Count("Inter_TotalCount"), 1);
    EXPECT_EQ(Count("TotalAds_TotalCount"), 1);
    // Loading takes 0.1 s and CheckShowInter also wants an ad that is ready. Without this wait the
    // check could fail for a reason unrelated to time.
    Engine::Get().TickSeconds(0.2);  // the network loads the next one
    EXPECT_TRUE(policy->CheckShowInter()) << "a between-levels interstitial may follow at once";
}

TEST_F(PolicyTest, RewardedPayoutBlocksInterstitialsForTheConfiguredTime) {
    ads().timeDelayInterAfterAds = 30;
    Start();
    ASSERT_TRUE(policy->CheckRewardedAd());
    int rewarded = 0, failed = 0;
    policy->ShowRewardedAd([&] { ++rewarded; }, [&] { ++failed; });
    Engine::Get().TickSeconds(0.1);
    EXPECT_EQ(EventCount("ad_video_show"), 1);
    Engine::Get().TickSeconds(5.1);  // watched to the end
    EXPECT_EQ(rewarded, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_FALSE(policy->rewardRoutineRunning());
    EXPECT_EQ(EventCount("ad_video_reward"), 1);
    EXPECT_EQ(Count("Reward_TotalCount"), 1);
    EXPECT_EQ(Count("TotalAds_TotalCount"), 1);
    EXPECT_NE(Find("campaign_ad_video_view_1"), nullptr);
    // The payout time is stored in whole seconds, and the blocking period is counted from that
    // value.
    int paidAt = policy->lastTimeShowRewardOrAppOpenAds;
    EXPECT_NEAR(paidAt, Time::realtimeSinceStartup(), 1);

    EXPECT_FALSE(policy->CheckShowInter());
    // Ticks to just before the limit and then just past it. If paidAt is 7, the checks fall at
    // 36.5 s, where 29.5 is below 30, and at 37.1 s, where 30.1 is enough.
    Engine::Get().TickSeconds(paidAt + 29.5 - Time::realtimeSinceStartup());
    EXPECT_FALSE(policy->CheckShowInter());
    Engine::Get().TickSeconds(0.6);
    EXPECT_TRUE(policy->CheckShowInter());
    Engine::Get().TickSeconds(3);
    EXPECT_EQ(rewarded, 1);
    EXPECT_EQ(failed, 0);
}

TEST_F(PolicyTest, RewardedClosedEarlyRunsOnlyTheFailureCallback) {
    Start();
    int rewarded = 0, failed = 0;
    policy->ShowRewardedAd([&] { ++rewarded; }, [&] { ++failed; });
    Engine::Get().TickSeconds(2);
    ASSERT_TRUE(AdScreen::Instance()->isShowing());
    // Two seconds into a five-second video, so no reward is due. The close is logged at once, but
    // the failure callback comes 0.05 s later: not yet at 0.03 s, done at 0.07 s.
    AdScreen::Instance()->DriverAction("close");
    EXPECT_TRUE(log::Contains("==> Rewarded Closed AppLovin"));
    EXPECT_EQ(failed, 0);
    Engine::Get().TickSeconds(0.03);
    EXPECT_EQ(failed, 0);
    Engine::Get().TickSeconds(0.04);
    EXPECT_EQ(failed, 1) << "0.05 s after the close report";
    Engine::Get().TickSeconds(25);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(rewarded, 0);
    EXPECT_EQ(Count("Reward_TotalCount"), 0);
    EXPECT_EQ(Count("TotalAds_TotalCount"), 0);
    // An unpaid video leaves the stamp alone, so it does not hold back the next interstitial.
    EXPECT_EQ(policy->lastTimeShowRewardOrAppOpenAds, AdsController::kStartStamp);
}

TEST_F(PolicyTest, InLevelRuleLevelsOncePerAttemptNeverInChallenge) {
    // The text is a list of levels, not a range: levels 2 and 4 are allowed and level 3, between
    // them, is refused.
    ads().levelConfigShowInterIngame = "2-4";
    ads().timeCountShowInterIngame = 10;
    Start();
    struct Case {
        const char* what;
        std::optional<SessionState> s;
        bool allowed;
    };
    // The session fields are, in order, shown this attempt, challenge mode, zero-based level index
    // and seconds played. Index 1 is therefore level 2, and 10 s just meets the configured minimum
    // while 9 s does not.
    std::vector<Case> cases = {
        {"level 2", SessionState{false, false, 1, 10}, true},
        {"level 4", SessionState{false, false, 3, 30}, true},
        {"level 3", SessionState{false, false, 2, 30}, false},
        {"level 1", SessionState{false, false, 0, 30}, false},
        {"too early", SessionState{false, false, 1, 9}, false},
        {"already shown this attempt", SessionState{true, false, 1, 30}, false},
        {"challenge mode", SessionState{false, true, 1, 30}, false},
        {"no level running", std::nullopt, false},
    };
    for (const Case& c : cases) {
        session = c.s;
        EXPECT_EQ(policy->CheckTimeShowInterIngame(), c.allowed) << c.what;
        EXPECT_EQ(policy->CheckShowInterIngame(), c.allowed) << c.what;
    }
    // The in-level rule ignores the between-levels level and times.
    session = SessionState{false, false, 1, 10};
    ads().levelShowInter = 100;
    ads().timeDelayInter = 1000;
    policy->lastTimeShowInter = static_cast<int>(Time::realtimeSinceStartup());
    EXPECT_TRUE(policy->CheckShowInterIngame());
    // With the general switch off the in-level ad is refused, until its own switch allows it
    // again; as between levels, one of the two is enough.
    ads().isEnableAds = false;
    EXPECT_FALSE(policy->CheckShowInterIngame());
    ads().isEnableInterIngame = true;
    EXPECT_TRUE(policy->CheckShowInterIngame());
}

TEST_F(PolicyTest, MilestonesStopAfterTwenty) {
    Start();
    // Starts one short of two milestones, so a single call takes interstitials to 20 and all ads
    // to 15. The second call reaches 21 and 16, which are not milestones, so it counts without
    // logging.
    SaveGame::setValueNode(keyDataSave::Inter_TotalCount, 19, true);
    SaveGame::setValueNode(keyDataSave::TotalAds_TotalCount, 14, true);
    policy->showInterSuccessful(false);
    EXPECT_NE(Find("campaign_ad_inter_view_20"), nullptr);
    EXPECT_NE(Find("campaign_ad_total_view_15"), nullptr);
    events.clear();
    policy->showInterSuccessful(false);
    EXPECT_EQ(Count("Inter_TotalCount"), 21);
    EXPECT_TRUE(events.empty()) << "nothing after 20 and nothing for 16";
    for (int n : {1, 3, 5, 8, 10, 15, 20}) EXPECT_TRUE(AdsController::IsMilestone(n));
    for (int n : {0, 2, 4, 21, 25}) EXPECT_FALSE(AdsController::IsMilestone(n));
}

TEST_F(PolicyTest, ZeroLoadingTimeShowsTheCurtainForOneFrame) {
    Start();
    policy->ShowIntersitialAd();
    // The first tick raises the curtain and the second shows the ad. Even with no loading time the
    // two never share a frame.
    Engine::Get().Tick();
    EXPECT_TRUE(Curtain());
    EXPECT_EQ(EventCount("ad_inter_show"), 0);
    EXPECT_FALSE(AdScreen::Instance()->isShowing());
    Engine::Get().Tick();
    EXPECT_EQ(EventCount("ad_inter_show"), 1);
    EXPECT_TRUE(AdScreen::Instance()->isShowing());
}

TEST_F(PolicyTest, LaunchAppOpenOnlyWithinEightSeconds) {
    struct Case {
        double latency;
        bool shown;
    };
    // The layer starts 1 s in; the ad is ready at about 1 + latency seconds.
    for (Case c : {Case{5.5, true}, Case{8.0, false}}) {
        SCOPED_TRACE(c.latency);
        Engine::Get().Reset();
        events.clear();
        loadingScene = true;
        session.reset();
        // Does not settle, so the launch routine begins at time zero, before the layer exists, and
        // has to wait for the ad itself.
        Start(json{{"loadLatency", c.latency}}, 0.0f);
        policy->StartLaunchAppOpen();
        Engine::Get().TickSeconds(12);
        EXPECT_EQ(EventCount("ad_open_show"), c.shown ? 1 : 0);
        if (c.shown) {
            EXPECT_EQ(Find("ad_open_show")->params[0].string_value, "loading");
            EXPECT_EQ(AdScreen::Instance()->type(), SupportedAdTypes::AppOpen);
        }
        // Ready at 9 s and asked for directly: still too late.
        if (!c.shown) {
            // Makes sure that an ad is loaded, so the refusal that follows is due to the launch
            // time limit and not to readiness.
            ASSERT_TRUE(facade->IsAppOpenAdAvailable());
            facade->ShowAppOpenAd(true);
            EXPECT_EQ(EventCount("ad_open_show"), 0);
            EXPECT_FALSE(AdScreen::Instance()->isShowing());
        }
        Engine::Get().TickSeconds(3);
        EXPECT_FALSE(facade->isShowingAppOpenAd);
        EXPECT_EQ(Count("TotalAds_TotalCount"), 0) << "a launch app-open ad changes no counter";
        EXPECT_EQ(policy->lastTimeShowRewardOrAppOpenAds, AdsController::kStartStamp);
    }
}

TEST_F(PolicyTest, DisabledBannerIsHiddenAtOnceAndBothEventsLogged) {
    ads().isEnableBanner = false;
    Start();
    // The switch does not stop the banner from loading. It loads, logs its success and its show,
    // and is then hidden.
    EXPECT_TRUE(facade->isLoadedBaner);
    EXPECT_EQ(EventCount("ad_banner_load_success"), 1);
    EXPECT_EQ(EventCount("ad_banner_show"), 1);
    EXPECT_FALSE(AdScreen::Instance()->bannerVisible());
    EXPECT_FALSE(Advertisements::Instance()->IsBannerOnScreen());
    EXPECT_TRUE(log::Contains("==> Banner Loaded AppLovin"));

    // Runs again with the switch on, which shows that the switch caused the hiding above and that
    // HideBannerAD works on a visible banner.
    Engine::Get().Reset();
    ads().isEnableBanner = true;
    events.clear();
    Start();
    EXPECT_TRUE(AdScreen::Instance()->bannerVisible());
    policy->HideBannerAD();
    EXPECT_FALSE(AdScreen::Instance()->bannerVisible());
}

TEST_F(PolicyTest, ResumeAppOpenWaitsAfterAFullScreenAd) {
    ads().timeDelayAppOpenAds = 30;
    ads().sessionShowAppOpenAds = 1;
    // The saved session number has to reach sessionShowAppOpenAds; both are 1 here, so this rule
    // lets the resume ad through.
    SaveGame::setValueNode(keyDataSave::SessionOpen, 1, true);
    session = SessionState{};
    Start();
    policy->ShowIntersitialAd();
    Engine::Get().TickSeconds(0.1);
    AdScreen::Instance()->DriverAction("close");
    // The close is handled inside DriverAction, so the stamp can be read without a tick. The
    // facade's stamp begins at 0, and a larger value proves that the close was seen.
    int closedAt = facade->lastTimeShowAppOpenAds;
    ASSERT_GT(closedAt, 0);
    Engine::Get().TickSeconds(2.5);  // the curtain is down again

    facade->OnApplicationPause(true);
    facade->OnApplicationPause(false);
    EXPECT_EQ(EventCount("ad_open_show"), 0);
    // Moves to 30.5 s after the stamped close, just beyond the 30 s delay. The refusal above came
    // only a few seconds after it.
    Engine::Get().TickSeconds(closedAt + 30.5 - Time::realtimeSinceStartup());
    facade->OnApplicationPause(false);
    ASSERT_EQ(EventCount("ad_open_show"), 1);
    EXPECT_EQ(Find("ad_open_show")->params[0].string_value, "resume");
    EXPECT_TRUE(log::Contains("On App Open Advertisements.Instance.ShowAppOpenAd();"));
    // The interstitial has already been counted, so the resume ad is measured as a difference. Its
    // count is checked once its 2 s are over.
    int before = Count("TotalAds_TotalCount");
    Engine::Get().TickSeconds(2.5);
    EXPECT_FALSE(facade->isShowingAppOpenAd);
    EXPECT_EQ(Count("TotalAds_TotalCount"), before + 1) << "a resume app-open ad counts";
    EXPECT_NEAR(policy->lastTimeShowRewardOrAppOpenAds, Time::realtimeSinceStartup(), 1);

    // Not while another ad is up, nor under the curtain, nor without the switch.
    Engine::Get().TickSeconds(40);
    policy->isAdsShowed = true;
    facade->OnApplicationPause(false);
    policy->isAdsShowed = false;
    AdsHost::Get().setCurtain(true);
    facade->OnApplicationPause(false);
    AdsHost::Get().setCurtain(false);
    ads().isEnableAppOpenAds = false;
    facade->OnApplicationPause(false);
    EXPECT_EQ(EventCount("ad_open_show"), 1);
    ads().isEnableAppOpenAds = true;
    // With every obstacle gone the same call shows a second ad, which confirms that the three
    // refusals came from the conditions being tested.
    facade->OnApplicationPause(false);
    EXPECT_EQ(EventCount("ad_open_show"), 2);
}

// Callers blocked on a callback are released once, whatever the network does.
TEST_F(PolicyTest, DeclinedInterstitialReleasesItsCallerOnce) {
    json s = SettingsJson({{"AppLovin", 1, 1, 1, 1, json{{"loadLatency", 0.1}}}});
    s["IntervalInterstitialFromStart"] = 1000;  // the layer's own spacing says no
    Start(json::object(), 2.5f, s);
    // The facade has an ad ready, so the request gets past the readiness check and is turned down
    // by the layer's spacing rule.
    ASSERT_TRUE(facade->checkInterAvailable());
    int closed = 0;
    policy->ShowIntersitialAd([&] { ++closed; });
    Engine::Get().Tick();
    Engine::Get().Tick();
    EXPECT_FALSE(policy->isAdsShowed);
    EXPECT_TRUE(log::Contains("==> Interstitial declined by the mediation layer"));
    Engine::Get().TickSeconds(0.06);
    EXPECT_EQ(closed, 1);
    Engine::Get().TickSeconds(30);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(Count("Inter_TotalCount"), 0);
    // A declined request leaves the stamp untouched, so it does not start the delay for the next
    // interstitial.
    EXPECT_EQ(policy->lastTimeShowInter, AdsController::kStartStamp);
}

TEST_F(PolicyTest, DisplayFailuresReleaseCallersOnce) {
    Start(json{{"displayFailureRate", 1}});
    int closed = 0, rewarded = 0, failed = 0;
    policy->ShowIntersitialAd([&] { ++closed; });
    // Both requests are pending together, so this also checks that the failure of one does not
    // release or repeat the callback of the other.
    policy->ShowRewardedAd([&] { ++rewarded; }, [&] { ++failed; });
    Engine::Get().TickSeconds(0.2);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(failed, 1);
    Engine::Get().TickSeconds(30);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(rewarded, 0);
    EXPECT_FALSE(policy->isAdsShowed);
    EXPECT_EQ(Count("TotalAds_TotalCount"), 0);
    EXPECT_TRUE(log::Contains("==> Interstitial failed to display"));
    EXPECT_TRUE(log::Contains("==> Rewarded failed to display"));
}

// A network that takes the request and never says anything.
class SilentAds : public FakeAds {
public:
    // Both ads claim to be ready, so requests pass the readiness check and reach the network,
    // where the waiting begins.
    SilentAds() { interReady = rewardReady = true; }
};

TEST_F(PolicyTest, SilentNetworkReleasesCallersAfterTheLimit) {
    // Has to be installed before Start, because the layer creates its adapters while it comes up.
    Advertisements::SetAdapterFactory(
        [](SupportedAdvertisers, GameObject* go) -> ICustomAds* { return go->AddComponent<SilentAds>(); });
    Start();
    int closed = 0, rewarded = 0, failed = 0;
    policy->ShowIntersitialAd([&] { ++closed; });
    policy->ShowRewardedAd([&] { ++rewarded; }, [&] { ++failed; });
    // One second before the limit neither caller has been released and the policy still counts an
    // ad as showing. The next 1.2 s cover the limit and the short callback delay.
    Engine::Get().TickSeconds(AdvertisementsController::kNoReportSeconds - 1);
    EXPECT_EQ(closed + failed, 0);
    EXPECT_TRUE(policy->isAdsShowed);
    Engine::Get().TickSeconds(1.2);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(rewarded, 0);
    EXPECT_FALSE(policy->isAdsShowed);
    EXPECT_TRUE(log::Contains("==> Interstitial not reported by the network"));
    // A late close report after the release runs nothing twice.
    Advertisements::Instance()->HandleInterstitialClosed(SupportedAdvertisers::AppLovin);
    Advertisements::Instance()->HandleRewardedClosed(SupportedAdvertisers::AppLovin);
    Engine::Get().TickSeconds(2);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(failed, 1);
}

// The network takes longer to put its ad up than the facade waits: the
// request is given up on for good, so the late ad never appears and moves
// no counter, milestone or time.
TEST_F(PolicyTest, AnAnswerAfterTheReleaseNeverShows) {
    // The network would answer 5 s after the facade stops waiting, so the release comes first for
    // both kinds of ad.
    Start(json{{"displayLatency", AdvertisementsController::kNoReportSeconds + 5}});
    int closed = 0, rewarded = 0, failed = 0;
    policy->ShowIntersitialAd([&] { ++closed; });
    Engine::Get().TickSeconds(AdvertisementsController::kNoReportSeconds + 0.5);
    EXPECT_EQ(closed, 1);
    policy->ShowRewardedAd([&] { ++rewarded; }, [&] { ++failed; });
    Engine::Get().TickSeconds(AdvertisementsController::kNoReportSeconds + 0.5);
    EXPECT_EQ(failed, 1);
    // The rewarded request was made last and its answer was due about 4.5 s from here, so 10 s is
    // ample.
    Engine::Get().TickSeconds(10);  // well past both networks' answers
    EXPECT_FALSE(AdScreen::Instance()->isShowing());
    EXPECT_FALSE(log::Contains("==> Interstitial Show"));
    EXPECT_FALSE(log::Contains("==> Rewarded Show"));
    EXPECT_TRUE(log::Contains("show cancelled at AppLovin"));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(rewarded, 0);
    EXPECT_EQ(Count("Inter_TotalCount"), 0);
    EXPECT_EQ(Count("Reward_TotalCount"), 0);
    EXPECT_EQ(Count("TotalAds_TotalCount"), 0);
    EXPECT_EQ(EventCount("campaign_ad_inter_view_1"), 0);
    EXPECT_EQ(EventCount("ad_video_reward"), 0);
    EXPECT_EQ(policy->lastTimeShowInter, AdsController::kStartStamp);
    EXPECT_EQ(facade->lastTimeShowAppOpenAds, 0);
    EXPECT_FALSE(policy->isAdsShowed);
    // The networks load again, and a new request plays normally.
    EXPECT_TRUE(facade->checkInterAvailable());
    facade->lastTimeShowAppOpenAds = 0;
    // Changes the settings of the running network, so the next request is displayed without the
    // long delay and can finish its 3 s within the wait below.
    Max()->sdk()->settings().displayLatency = 0;
    policy->ShowIntersitialAd([&] { ++closed; });
    Engine::Get().TickSeconds(5);
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(Count("Inter_TotalCount"), 1);
}

// A watched video pays once and reports nothing after: exactly one callback.
TEST_F(PolicyTest, AWatchedVideoEndsInOneCallbackAndNoFailureLine) {
    Start();
    int rewarded = 0, failed = 0;
    policy->ShowRewardedAd([&] { ++rewarded; }, [&] { ++failed; });
    Engine::Get().TickSeconds(8);  // the 5 s video plays to its end and closes itself
    EXPECT_EQ(rewarded, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(log::Contains("==> Rewarded Closed"));
    EXPECT_FALSE(log::Contains("==> Rewarded FailedToShow"));
    Engine::Get().TickSeconds(30);
    // The sum excludes a second payout as well as a failure reported after the reward.
    EXPECT_EQ(rewarded + failed, 1);
}

TEST_F(PolicyTest, NotReadyRequestsContinueAfterTheShortDelay) {
    Start(json{{"fillRate", 0}});
    int closed = 0, failed = 0;
    // Asks the facade directly with nothing loaded. The refusal is logged during the call, but the
    // callbacks come 0.05 s later, so callers are not run from inside their own request.
    facade->ShowInterstitialAd([&] { ++closed; }, true);
    facade->ShowRewardedAd([] {}, [&] { ++failed; });
    EXPECT_TRUE(log::Contains("Interstitial ad is not ready yet."));
    EXPECT_TRUE(log::Contains("Rewarded ad is not ready yet."));
    EXPECT_EQ(closed + failed, 0);
    Engine::Get().TickSeconds(0.07);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(failed, 1);
    EXPECT_FALSE(policy->isAdsShowed);
}

TEST_F(PolicyTest, StoredTimesTruncateTowardZero) {
    EXPECT_EQ(AdsController::Truncate(12.9), 12);
    // Tells truncation from rounding down, which would give -1. Infinity needs a defined result of
    // its own, since converting it to int with a plain cast is undefined in C++.
    EXPECT_EQ(AdsController::Truncate(-0.5), 0);
    EXPECT_EQ(AdsController::Truncate(std::numeric_limits<double>::infinity()), INT32_MIN);
}

TEST_F(PolicyTest, LoadFailuresAreLoggedWithTheirErrorTexts) {
    Start(json{{"fillRate", 0}, {"errorCode", "3"}, {"errorMessage", "No fill"}, {"errorDomain", "Sim"}});
    const Event* e = Find("ad_inter_load_failed");
    ASSERT_NE(e, nullptr);
    std::vector<std::string> keys;
    for (auto& p : e->params) keys.push_back(p.key);
    // The order matters as well as the names, because the checks below pick the error code and the
    // internet status by position.
    EXPECT_EQ(keys, (std::vector<std::string>{"ad_error_domain", "ad_error_code", "ad_error_message",
                                              "ad_error_response", "internet_status"}));
    EXPECT_EQ(e->params[1].string_value, "3");
    EXPECT_EQ(e->params[4].string_value, "True");
    EXPECT_NE(Find("ad_video_load_failed"), nullptr);
    EXPECT_TRUE(log::Contains("==> Interstitial Load Failed AppLovin No fill"));
}

}  // namespace

namespace {

TEST_F(PolicyTest, PaidImpressionsReachTheRevenueReport) {
    Start();
    policy->ShowIntersitialAd();
    Engine::Get().TickSeconds(0.1);
    // The same revenue appears in two units: 0.0025 USD times 1,000,000 is 2500 micros.
    EXPECT_TRUE(log::Contains("==> Paid Event AppLovin Interstitial 2500"));
    EXPECT_TRUE(log::Contains("StaticVar.eventKey.paid_ad_impressions  0.0025  2500  estimated  USD"));
}

}  // namespace
