// The real towerbrawl, headless: the app's own driver steps reach the game
// through the paths a phone and a browser use (the clock RealTime reads, the
// pause path to the ads facade).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/HeadlessGame.h"

using namespace tb::testing_game;

namespace {

std::string ShownDate(const Json& dump) { return dump["fields"]["RealTime"]["dateString"]; }

void ExpectNoUnwiredSeam(const Json& report) {
    EXPECT_TRUE(LogLines(report, kUnwiredSeam).empty()) << ::testing::PrintToString(LogLines(report, kUnwiredSeam));
}

TEST(AppFrontDoor, ClockStepsAndOptionMoveTheDayTheGameReads) {
    HeadlessGame game("app-clock");
    const Json r = game.play("clock", "--fresh", R"([
        {"clock": "2026-12-25T23:59:58Z"}, {"dump": ["Boot"]},
        {"wait": 3.5}, {"dump": ["Boot"]},
        {"advanceClock": 86400}, {"dump": ["Boot"]}])");
    ASSERT_EQ(game.exitCode(), 0) << game.output();
    const auto boot = Dumps(r, "Boot");
    ASSERT_EQ(boot.size(), 3u);
    EXPECT_EQ(ShownDate(boot[0]), "25:12:2026 23:59:58");
    EXPECT_EQ(ShownDate(boot[1]).substr(0, 10), "26:12:2026") << "the set clock runs on across midnight";
    EXPECT_EQ(ShownDate(boot[2]).substr(0, 10), "27:12:2026");
    EXPECT_EQ(r["app"]["dateString"], ShownDate(boot[2]));
    ExpectNoUnwiredSeam(r);

    const Json opt = game.play("option", "--fresh --clock 2030-01-31T12:00:00Z", R"([{"wait": 1}, {"dump": ["Boot"]}])");
    ASSERT_EQ(game.exitCode(), 0) << game.output();
    EXPECT_EQ(ShownDate(Dumps(opt, "Boot").at(0)).substr(0, 10), "31:01:2030");

    game.play("bad-step", "--fresh", R"([{"clock": "2026-02-30T00:00:00Z"}])");
    EXPECT_EQ(game.exitCode(), 1);
    EXPECT_NE(game.output().find("not a UTC time"), std::string::npos) << game.output();
    game.play("bad-option", "--fresh --clock tomorrow", "[]");
    EXPECT_EQ(game.exitCode(), 2);
    EXPECT_NE(game.output().find("--clock"), std::string::npos) << game.output();
}

TEST(AppFrontDoor, LoadingStartIsLoggedOneAndAHalfSecondsIntoTheLoadingScene) {
    HeadlessGame game("app-loading");
    const Json r = game.play("load", "--fresh", R"([{"wait": 6}])");
    ASSERT_EQ(game.exitCode(), 0) << game.output();
    const auto start = Events(r, "loading_start"), end = Events(r, "loading_end");
    ASSERT_EQ(start.size(), 1u);
    ASSERT_EQ(end.size(), 1u);
    EXPECT_NEAR(start[0]["time"].get<double>(), 1.5, 1.0 / 30);
    EXPECT_LT(start[0]["time"].get<double>(), end[0]["time"].get<double>());
}

// Second launch (the resume ad needs two sessions): back from the background
// before the configured 30 s shows nothing, after it the resume app-open ad
// once; right after that ad closed another return shows none.
TEST(AppFrontDoor, ReturnFromTheBackgroundShowsTheResumeAppOpenAdOnceAfterTheDelay) {
    HeadlessGame game("app-resume");
    game.play("first", "--fresh", R"([{"wait": 9}])");
    ASSERT_EQ(game.exitCode(), 0) << game.output();
    const std::string data = "--data-dir " + HeadlessGame::quote(game.dataDir());

    const Json r = game.play("second", data, R"([
        {"wait": 10}, {"background": true}, {"wait": 1}, {"background": false}, {"wait": 1},
        {"wait": 25}, {"background": true}, {"wait": 2}, {"background": false}, {"wait": 1.5},
        {"adAction": "close"}, {"wait": 1},
        {"background": true}, {"wait": 1}, {"background": false}, {"wait": 1}])");
    // The close step itself fails when no ad is on screen.
    ASSERT_EQ(game.exitCode(), 0) << game.output();
    std::vector<double> resumes;
    for (const Json& e : Events(r, "ad_open_show"))
        if (Param(e, "ad_video_position") == "resume") resumes.push_back(e["time"]);
    ASSERT_EQ(resumes.size(), 1u) << r["events"].dump();
    EXPECT_GT(resumes[0], 37.0);
    EXPECT_LT(resumes[0], 41.0);
    EXPECT_EQ(LogLines(r, "app: back from the background").size(), 3u);
    EXPECT_FALSE(r["app"]["background"].get<bool>());
    ExpectNoUnwiredSeam(r);

    game.play("twice", data, R"([{"wait": 1}, {"background": true}, {"background": true}])");
    EXPECT_EQ(game.exitCode(), 1);
    EXPECT_NE(game.output().find("already in the background"), std::string::npos) << game.output();
}

// The play scene runs the frame-rate check once it has settled. A device
// bound by its drawing (its frame time shrinks with the pixels drawn) gets
// the first resolution that passes 55 frames a second and the in-game
// camera's simplest path; one too slow even at half size stays at half; a
// device at 60 frames a second keeps everything.
TEST(AppFrontDoor, FrameRateCheckLowersTheRenderResolutionOfASlowDevice) {
    struct Case {
        const char* what;
        double frameTime;
        std::vector<int> size;
        double rate;
        bool simple;
        std::vector<std::string> tried;
    };
    const Case cases[] = {
        {"60 frames a second", 0.0, {540, 960}, 1.0, false, {}},
        {"40 at full size, 62 at 0.8", 0.025, {432, 768}, 0.8, true, {"540x960", "486x864", "432x768"}},
        {"10 at full size, 40 at half", 0.1, {270, 480}, 0.5, true,
         {"540x960", "486x864", "432x768", "378x672", "324x576", "270x480"}},
    };
    for (const Case& c : cases) {
        HeadlessGame game("app-fps");
        const Json r = game.play("fps", "--fresh",
                                 R"([{"deviceFrameTime": )" + std::to_string(c.frameTime) + R"(}, {"wait": 16}])");
        ASSERT_EQ(game.exitCode(), 0) << c.what << game.output();
        const Json& app = r["app"];
        EXPECT_EQ(app["renderSize"], Json(c.size)) << c.what;
        EXPECT_NEAR(app["currentRateScreen"].get<double>(), c.rate, 1e-6) << c.what;
        EXPECT_EQ(app["simpleRendering"].get<bool>(), c.simple) << c.what;
        EXPECT_FALSE(app["isCheckFPS"].get<bool>()) << c.what << ": the check has ended";
        const auto tried = LogLines(r, "render resolution ");
        ASSERT_EQ(tried.size(), c.tried.size()) << c.what << ::testing::PrintToString(tried);
        for (size_t i = 0; i < tried.size(); ++i)
            EXPECT_NE(tried[i].find("render resolution " + c.tried[i]), std::string::npos) << c.what << tried[i];
        EXPECT_EQ(LogLines(r, "simplest rendering path").size(), c.simple ? 1u : 0u) << c.what;
        ExpectNoUnwiredSeam(r);
    }
    HeadlessGame game("app-fps-bad");
    game.play("bad", "--fresh", R"([{"deviceFrameTime": -1}])");
    EXPECT_EQ(game.exitCode(), 1);
    EXPECT_NE(game.output().find("deviceFrameTime"), std::string::npos) << game.output();
}

}  // namespace
