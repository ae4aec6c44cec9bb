// Plays the real towerbrawl as a new player: level 1 is won (headless), then
// from the home menu the challenge panel is browsed to the fourth challenge
// (a giant-boss level), which is played by its winning moves, once headless
// to the win after the boss's landing and once in a window (under a virtual
// display) up to the transformation. The screenshot must show the
// transformed hero whole, its badge and the boss's badge.
//   boss_finale_window_check TOWERBRAWL OUT_DIR

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/PixelCheck.h"
#include "tests/support/GameRun.h"


namespace fs = std::filesystem;
using Json = nlohmann::json;
using tb::Color;
using tb::test::Shot;

namespace {

int gFailures = 0;
// A pinned device clock: the same daily reward every run.
const char* const kClock = "2026-12-25T09:00:00Z";

void Check(const char* what, bool ok) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) ++gFailures;
}

// Pixels within a summed channel distance of 40 of `want`, in columns
// [x0, x1) of the board's part of the screen (below the level's top bar and
// its buttons, above the banner).
int Count(const Shot& s, Color want, int x0, int x1) {
    int n = 0;
    for (int y = s.h * 26 / 100; y < s.h * 90 / 100; ++y)
        for (int x = std::max(0, x0); x < std::min(s.w, x1); ++x) {
            const Color c = s.At(x, y);
            n += std::abs(c.r - want.r) + std::abs(c.g - want.g) + std::abs(c.b - want.b) <= 40.0f / 255.0f;
        }
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    const auto given = tb::test::ReadCheckArgs(argc, argv, "boss_finale_window_check");
    if (!given) return 2;
    const std::string exe = given->exe;
    const fs::path out = given->out;
    // A new player wins level 1 and goes home (headless: nothing to see yet).
    const fs::path base = out / "boss-player", setupReport = out / "boss-setup-report.json";
    fs::remove_all(base);
    fs::create_directories(base);
    const fs::path setup = out / "boss-setup.json";
    std::ofstream(setup) << R"({"seed": 5, "steps": [{"wait": 6.5}, {"dragHero": [1, 0]}, {"waitForControl": 10},
        {"dragHero": [1, 1]}, {"wait": 6}, {"tap": "Canvas/WinPanel/#3/#2/#0"}, {"wait": 5}, {"waitForControl": 10},
        {"tap": "Canvas/IngamePanel/TopBar/HomeButton"}, {"wait": 1}]})";
    const int setupCode = tb::test::RunGame(exe, {"--headless", "--data-dir", base.string(), "--clock", kClock, "--script",
                                    setup.string(), "--report", setupReport.string()},
                              out / "boss-setup.log");
    if (setupCode != 0) {
        std::printf("FAIL the first level did not play headless (exit %d)\n", setupCode);
        return 1;
    }
    // From the home menu: the challenge panel at its fourth challenge, its moves.
    // The way to the finale plays at three times the speed (fewer frames to
    // draw in the window); the finale itself at its own.
    Json steps = Json::parse(R"([{"timeScale": 3}, {"wait": 1},
        {"waitUntil": "Canvas/MenuPanel/SideButtons/ChallengeButton", "dismiss": ["Canvas/DailyRewardPanel/Box/Card/Close"]},
        {"tap": "Canvas/MenuPanel/SideButtons/ChallengeButton"}, {"wait": 1},
        {"tap": "Canvas/ChallengePanel/Window/Body/NextButton"}, {"wait": 0.3},
        {"tap": "Canvas/ChallengePanel/Window/Body/NextButton"}, {"wait": 0.3},
        {"tap": "Canvas/ChallengePanel/Window/Body/NextButton"}, {"wait": 1},
        {"tap": "Canvas/ChallengePanel/Window/Body/PlayButton"}])");
    // Run from the project root, as the window tests are.
    const Json level = Json::parse(tb::test::ReadFile("content/levels/challenge/challenge_004.json"));
    for (const Json& move : level["winningMoves"]) {
        steps.push_back({{"waitUntil", "playable"}, {"timeout", 30}});
        steps.push_back({{"dragHero", move}});
    }
    steps.push_back({{"timeScale", 1}});
    steps.push_back({{"snapshot", "board"}});  // the last drop's time
    const auto copyOfPlayer = [&](const char* name) {
        const fs::path d = out / name;
        fs::remove_all(d);
        fs::copy(base, d, fs::copy_options::recursive);
        return d.string();
    };

    // The whole finale headless, to its win: the finale's moments come from it.
    Json headlessSteps = steps;
    headlessSteps.push_back({{"wait", 7.0}});
    headlessSteps.push_back({{"snapshot", "board"}});
    headlessSteps.push_back({{"wait", 9.0}});
    const fs::path probe = out / "boss-probe.json", probeReport = out / "boss-probe-report.json";
    std::ofstream(probe) << Json{{"seed", 5}, {"steps", headlessSteps}}.dump();
    fs::remove(probeReport);
    const int probeCode = tb::test::RunGame(exe, {"--headless", "--data-dir", copyOfPlayer("boss-probe-data"), "--clock", kClock,
                                    "--screen", "540x960", "--script", probe.string(), "--report", probeReport.string()},
                              out / "boss-probe.log");
    const Json r = Json::parse(tb::test::ReadFile(probeReport), nullptr, false);
    if (probeCode != 0 || !r.is_object() || r["snapshots"].size() != 2) {
        std::printf("FAIL the boss challenge did not play headless (exit %d):\n%s", probeCode,
                    tb::test::ReadFile(out / "boss-probe.log").c_str());
        return 1;
    }
    // The shot waits on the unscaled clock: frames of the fixed 1/60 s step.
    const double lastDrop = r["snapshots"][0]["frame"].get<double>() / 60.0;

    // In the window, up to the shot mid-transformation.
    steps.push_back({{"wait", 7.3}});
    const fs::path script = out / "boss-finale.json", shot = out / "boss-finale.png", log = out / "boss-finale.log";
    std::ofstream(script) << Json{{"seed", 5}, {"steps", steps}}.dump();
    fs::remove(shot);
    char at[32];
    std::snprintf(at, sizeof at, "%.3f", lastDrop + 7.0);
    const int code = tb::test::RunGame(exe,
                         {"--data-dir", copyOfPlayer("boss-window-data"), "--clock", kClock, "--script", script.string(),
                          "--report", (out / "boss-finale-report.json").string(), "--screenshot", shot.string(),
                          "--screenshot-after", at},
                         log);
    Shot s;
    if (code != 0 || !Shot::Load(shot.string(), &s)) {
        std::printf("FAIL towerbrawl exited with %d (screenshot %s):\n%s", code,
                    fs::exists(shot) ? "written" : "missing", tb::test::ReadFile(log).c_str());
        return 1;
    }

    // The report: the boss challenge played and won through its finale.
    Check("the run ended without a step error", r["error"].is_null());
    bool unwired = false;
    for (const auto& l : r["log"]) unwired = unwired || l["text"].get<std::string>().find("unwired seam") != std::string::npos;
    Check("no unwired seam", !unwired);
    const Json& board = r["snapshots"][1]["value"];
    Check("the hero was alive and stronger than the boss during the finale",
          board.is_object() && board["hero"]["alive"] == true && board["hero"]["power"].get<int>() > 75);
    Check("the challenge was played", r["session"]["isPlayChallenge"] == true);
    Check("the win panel followed the landing", r["session"]["win"] == true && r["session"]["lose"] == false);

    // The screenshot: the transformed hero whole, with both badges in view.
    Check("the window is the 540 x 960 portrait default", s.w == 540 && s.h == 960);
    const Color figure = Color::Hex("#3A7BD5"), heroBadge = Color::Hex("#0072B2"), bossBadge = Color::Hex("#E07000");
    const int body = Count(s, figure, 0, s.w), edge = Count(s, figure, 0, 3);
    const int hero = Count(s, heroBadge, 0, s.w), boss = Count(s, bossBadge, 0, s.w);
    std::printf("     figure %d px (%d at the left edge), hero badge %d px, boss badge %d px\n", body, edge, hero, boss);
    Check("the transformed hero is on screen", body > 5000);
    Check("it is not cut by the screen's left edge", edge == 0);
    Check("the hero's badge shows", hero > 250);
    Check("the boss's badge shows", boss > 250);
    // The ground shadow over the sky, on the hero's side of the boss: the
    // transformed figure keeps the hero's.
    const int shadow = Count(s, Color::Hex("#5B9CC0"), 0, s.w * 60 / 100);
    std::printf("     hero's shadow %d px\n", shadow);
    Check("the transformed hero stands on its shadow", shadow > 300);

    std::printf("%s\n", gFailures ? "boss finale window check FAILED" : "boss finale window check passed");
    return gFailures ? 1 : 0;
}
