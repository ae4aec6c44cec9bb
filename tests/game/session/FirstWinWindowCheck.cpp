// Runs the real towerbrawl in a window (under a virtual display) as a new
// player: a driver script plays the first level through the drag input, then
// the report must show the level won with its win panel up, and the
// screenshot the panel's card, title, multiplier bar and bonus button.
//   first_win_window_check TOWERBRAWL OUT_DIR

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/PixelCheck.h"
#include "tests/support/GameRun.h"


namespace fs = std::filesystem;
using tb::Color;
using tb::test::PixelChecks;
using tb::test::Shot;

namespace {

PixelChecks gChecks(0.08f);

void Check(const char* what, bool ok) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) gChecks.Fail();
}

// Canvas points (1080 units wide, y up from the bottom) to screenshot pixels.
glm::vec2 Canvas(const Shot& s, float x, float y) {
    const float k = float(s.w) / 1080.0f;
    return {x * k, float(s.h) - y * k};
}

}  // namespace

int main(int argc, char** argv) {
    const auto given = tb::test::ReadCheckArgs(argc, argv, "first_win_window_check");
    if (!given) return 2;
    const std::string exe = given->exe;
    const fs::path out = given->out;
    const fs::path script = out / "first-win.json", report = out / "first-win-report.json",
                   shot = out / "first-win.png", log = out / "first-win.log";
    fs::remove(report);
    fs::remove(shot);
    // Level 1's two tutorial drops; the panel is up well before the shot.
    std::ofstream(script) << R"({"seed": 5, "steps": [{"wait": 7}, {"dragHero": [1, 0]}, {"wait": 3.5},
        {"dragHero": [1, 1]}, {"wait": 6}, {"dump": ["Canvas/WinPanel", "Canvas/WinPanel/#3/#2/#0/#1"]}]})";
    const int code = tb::test::RunGame(exe,
                         {"--fresh", "--script", script.string(), "--report", report.string(), "--screenshot",
                          shot.string(), "--screenshot-after", "16"},
                         log);
    const nlohmann::json r = nlohmann::json::parse(tb::test::ReadFile(report), nullptr, false);
    if (r.is_object())
        for (const auto& l : r["log"]) {
            const std::string t = l["text"], prefix = "fresh user data folder ";
            if (t.rfind(prefix, 0) == 0) fs::remove_all(t.substr(prefix.size()));
        }
    Shot s;
    if (code != 0 || !r.is_object() || !Shot::Load(shot.string(), &s)) {
        std::printf("FAIL towerbrawl exited with %d (report %s, screenshot %s):\n%s", code,
                    r.is_object() ? "written" : "missing", fs::exists(shot) ? "written" : "missing", tb::test::ReadFile(log).c_str());
        return 1;
    }

    // The report: level 1 won by the two drops, its panel up.
    const nlohmann::json& session = r["session"];
    Check("the run ended without a step error", r["error"].is_null());
    Check("the win panel is shown", session["win"] == true && session["lose"] == false);
    Check("level 1 was the level played", session["levelCurrent"] == 0 && session["isPlayChallenge"] == false);
    Check("the save moved on to level 2", session["savedLevel"] == 1);
    bool tutorial = false;
    for (const auto& e : r["events"]) tutorial = tutorial || e["name"] == "tutorial_complete";
    Check("the tutorial was completed", tutorial);
    const auto& nodes = r["nodes"];
    Check("the panel was up when the script ended", nodes.size() == 2 && nodes[0]["active"] == true);
    Check("the bonus offers a multiple of level 1's coins",
          nodes.size() == 2 && nodes[1]["text"].is_string() && nodes[1]["text"].get<std::string>().rfind("+", 0) == 0 &&
              nodes[1]["text"].get<std::string>().size() == 4 && nodes[1]["text"].get<std::string>().substr(2) == "00");

    // The screenshot: the panel drawn over the cleared board.
    Check("the window is the 540 x 960 portrait default", s.w == 540 && s.h == 960);
    const Color card = Color::Hex("#FFF7E8");
    gChecks.Expect(s, "win panel card", Canvas(s, 120, 400), card);
    gChecks.Expect(s, "win panel card, right side", Canvas(s, 960, 400), card);
    gChecks.ExpectText(s, "title \"YOU WIN!\"", Canvas(s, 200, 1540), Canvas(s, 880, 1420), Color::Hex("#FFD84D"),
                       Color::Hex("#232838"));
    gChecks.Expect(s, "x5 segment of the bonus bar", Canvas(s, 470, 670), Color::Hex("#E8453A"));
    gChecks.Expect(s, "x2 segment at the bar's left end", Canvas(s, 175, 670), Color::Hex("#F2B705"));
    gChecks.Expect(s, "bonus button", Canvas(s, 320, 480), Color::Hex("#009E73"));
    gChecks.ExpectText(s, "caption", Canvas(s, 240, 860), Canvas(s, 840, 765), Color::Hex("#232838"), card);

    // A landscape desktop window: the same level won, the portrait game
    // letterboxed between black bars instead of stretched across.
    const fs::path wideShot = out / "first-win-landscape.png", wideReport = out / "first-win-landscape-report.json";
    fs::remove(wideShot);
    fs::remove(wideReport);
    const int wideCode = tb::test::RunGame(exe,
                             {"--fresh", "--screen", "540x360", "--script", script.string(), "--report",
                              wideReport.string(), "--screenshot", wideShot.string(), "--screenshot-after", "16"},
                             log);
    const nlohmann::json wr = nlohmann::json::parse(tb::test::ReadFile(wideReport), nullptr, false);
    if (wr.is_object())
        for (const auto& l : wr["log"]) {
            const std::string t = l["text"], prefix = "fresh user data folder ";
            if (t.rfind(prefix, 0) == 0) fs::remove_all(t.substr(prefix.size()));
        }
    Shot w;
    if (wideCode != 0 || !wr.is_object() || !Shot::Load(wideShot.string(), &w)) {
        std::printf("FAIL landscape towerbrawl exited with %d:\n%s", wideCode, tb::test::ReadFile(log).c_str());
        return 1;
    }
    Check("landscape: the win panel is shown", wr["session"]["win"] == true);
    Check("landscape: the screenshot is the whole 540 x 360 window", w.w == 540 && w.h == 360);
    // The game is 203 x 360 in the middle (the 3:2 shape of a 1200 x 800
    // window, small enough for the virtual screen): 168 pixels of bar each side.
    auto inGame = [&](float x, float y) { return glm::vec2(168.0f + x * 203.0f / 1080.0f, 360.0f - y * 360.0f / 1920.0f); };
    gChecks.Expect(w, "left bar", {40, 180}, Color::Hex("#000000"));
    gChecks.Expect(w, "right bar", {500, 180}, Color::Hex("#000000"));
    gChecks.Expect(w, "win panel card, letterboxed", inGame(120, 400), card);
    gChecks.Expect(w, "win panel card right side, letterboxed", inGame(960, 400), card);
    gChecks.Expect(w, "bonus button, letterboxed", inGame(320, 480), Color::Hex("#009E73"));

    std::printf("%s\n", gChecks.failures() ? "first win window check FAILED" : "first win window check passed");
    return gChecks.failures() ? 1 : 0;
}
