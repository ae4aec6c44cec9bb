/*
 * Plays short driver scripts against the ads services to check how the adAction step ends a
 * rewarded ad. Run creates the services and AskLater inside the driver's setup callback; AskLater
 * asks for the ad after three seconds, and the script acts on it after four. Two global counters
 * then tell which of the two callbacks fired. SetUp must install the settings and register the
 * steps before a script runs, and a second run in one test needs an engine reset first.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ads/AdScreen.h"
#include "ads/AdsController.h"
#include "ads/AdsSetup.h"
#include "ads/Advertisements.h"
#include "ads/TarnCommon.h"
#include "app/SaveGame.h"
#include "config/ConfigureIntegration.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/driver/Driver.h"
#include "engine/platform/PreferenceStore.h"
#include "tests/ads/AdsTestSupport.h"

using namespace tb;
using namespace tb::testing_ads;

namespace {

int gRewarded = 0, gFailed = 0;

// Asks for a rewarded video once the networks have loaded.
struct AskLater : Behaviour {
    void Start() override { StartCoroutine(Ask()); }
    Routine Ask() {
        // Well past the 0.2 s load latency in the settings, and one second before the scripts that
        // wait 4 s act.
        co_await WaitSeconds{3.0f};
        AdsController::instance->ShowRewardedAd([] { ++gRewarded; }, [] { ++gFailed; });
    }
};

class DriverStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreshAdsWorld();
        AdsHost::Get().configuration = [this] { return &config; };
        // The ad lasts 30 s, so at second 4 it is still running and only the step can end it.
        UseSettings(SettingsJson({{"AppLovin", 1, 1, 1, 1, nlohmann::json{{"loadLatency", 0.2}, {"rewardedLength", 30}}}}));
        RegisterAdsDriverSteps();
        gRewarded = gFailed = 0;
    }
    void TearDown() override {
        // The configuration seam points into this fixture, so the engine and the host are both
        // reset while config still exists.
        Engine::Get().Reset();
        AdsHost::Reset();
    }
    DriverResult Run(const std::string& steps) {
        return Driver::RunScript(R"({"seed": 3, "steps": )" + steps + "}", std::nullopt, [] {
            SaveGame::defaultKey();
            CreateAdsServices()->AddComponent<AskLater>();
            return true;
        });
    }
    ConfigureIntegration config;
};

TEST_F(DriverStepTest, CloseAndWatchDecideTheReward) {
    struct Case {
        const char* action;
        int rewarded, failed;
    };
    for (Case c : {Case{"close", 0, 1}, Case{"watch", 1, 0}}) {
        SCOPED_TRACE(c.action);
        Engine::Get().Reset();
        gRewarded = gFailed = 0;
        DriverResult r = Run(std::string(R"([{"wait": 4}, {"adAction": ")") + c.action + R"("}, {"wait": 0.2}])");
        ASSERT_EQ(r.exitCode, Driver::kExitOk) << r.error;
        EXPECT_EQ(gRewarded, c.rewarded);
        EXPECT_EQ(gFailed, c.failed);
        auto report = nlohmann::json::parse(r.report);
        EXPECT_EQ(report["ads"]["screen"]["showing"], false);
    }
}

// At 1 s AskLater has not asked yet, so no ad is up. At 4 s the ad is up, but "skip" is no known
// action: the error names "close" and the ad stays on screen.
TEST_F(DriverStepTest, StepFailsWithoutAnAdOrWithAnUnknownAction) {
    DriverResult none = Run(R"([{"wait": 1}, {"adAction": "close"}])");
    EXPECT_EQ(none.exitCode, Driver::kExitStepFailed);
    EXPECT_NE(none.error.find("no ad is on screen"), std::string::npos) << none.error;

    Engine::Get().Reset();
    DriverResult bad = Run(R"([{"wait": 4}, {"adAction": "skip"}])");
    EXPECT_EQ(bad.exitCode, Driver::kExitStepFailed);
    EXPECT_NE(bad.error.find("close"), std::string::npos) << bad.error;
    auto report = nlohmann::json::parse(bad.report);
    EXPECT_EQ(report["ads"]["screen"]["showing"], true);
    EXPECT_EQ(report["ads"]["screen"]["type"], "Rewarded");
}

}  // namespace
