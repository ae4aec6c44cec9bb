// Runs the real towerbrawl in a window (under a virtual display) as a new
// player who opens the challenge panel from the home menu and browses to a
// challenge: the report must show its card and the screenshot the card,
// the featured enemy drawn on its stage and the tower marks.
//   challenge_panel_window_check TOWERBRAWL OUT_DIR

#include <cmath>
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
    const auto given = tb::test::ReadCheckArgs(argc, argv, "challenge_panel_window_check");
    if (!given) return 2;
    const std::string exe = given->exe;
    const fs::path out = given->out;
    const fs::path script = out / "challenge-panel.json", report = out / "challenge-panel-report.json",
                   shot = out / "challenge-panel.png", log = out / "challenge-panel.log";
    fs::remove(report);
    fs::remove(shot);
    // A new player wins level 1, goes home from level 2, closes the daily
    // reward, opens the panel and browses to the fourth challenge; the shot
    // is taken on the panel.
    std::ofstream(script) << R"({"seed": 5, "steps": [{"wait": 6.5}, {"dragHero": [1, 0]}, {"waitForControl": 10},
        {"dragHero": [1, 1]}, {"wait": 6}, {"tap": "Canvas/WinPanel/#3/#2/#0"}, {"wait": 5}, {"waitForControl": 10},
        {"tap": "Canvas/IngamePanel/TopBar/HomeButton"}, {"wait": 2},
        {"tap": "Canvas/DailyRewardPanel/Box/Card/Close"}, {"wait": 1},
        {"tap": "Canvas/MenuPanel/SideButtons/ChallengeButton"}, {"wait": 1},
        {"tap": "Canvas/ChallengePanel/Window/Body/NextButton"}, {"wait": 0.3},
        {"tap": "Canvas/ChallengePanel/Window/Body/NextButton"}, {"wait": 0.3},
        {"tap": "Canvas/ChallengePanel/Window/Body/NextButton"}, {"wait": 4}]})";
    const int code = tb::test::RunGame(exe,
                         {"--fresh", "--script", script.string(), "--report", report.string(), "--screenshot",
                          shot.string(), "--screenshot-after", "27.5"},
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

    // The report: the fourth challenge's card.
    const nlohmann::json& c = r["challenge"];
    Check("the run ended without a step error", r["error"].is_null());
    Check("the panel shows the fourth challenge", c["shown"] == true && c["index"] == 3 &&
                                                       c["title"] == "Challenge Level 4");
    Check("its featured enemy alone is shown",
          c["figures"] == nlohmann::json::array({"EnemyCharacter_Killy_Willy"}));
    Check("four tower marks", c["towers"] == 4);
    Check("15 gems and 500 coins", c["gems"] == "15" && c["coins"] == "500");
    Check("both arrows show inside the list", c["previous"] == true && c["next"] == true);

    // The screenshot: the card, the figure drawn on its stage, the marks.
    Check("the window is the 540 x 960 portrait default", s.w == 540 && s.h == 960);
    const Color card = Color::Hex("#FFF7E8"), stage = Color::Hex("#D8F1FF"), band = Color::Hex("#E9E2D3");
    gChecks.Expect(s, "card below the rewards", Canvas(s, 140, 260), card);
    gChecks.Expect(s, "header band", Canvas(s, 160, 1640), Color::Hex("#E07000"));
    gChecks.ExpectText(s, "title", Canvas(s, 250, 1670), Canvas(s, 830, 1570), Color::Hex("#FFFFFF"),
                       Color::Hex("#232838"));
    gChecks.Expect(s, "stage behind the figure", Canvas(s, 300, 1460), stage);
    // The figure covers part of the stage's sky (it sways with its idle, so
    // its share is read rather than single pixels).
    {
        const glm::vec2 lo = Canvas(s, 300, 1460), hi = Canvas(s, 780, 1010);
        int figure = 0, all = 0;
        for (int y = int(lo.y); y < int(hi.y); ++y)
            for (int x = int(lo.x); x < int(hi.x); ++x, ++all) {
                const Color c = s.At(x, y);
                figure += std::abs(c.r - stage.r) + std::abs(c.g - stage.g) + std::abs(c.b - stage.b) > 0.1f;
            }
        const double share = all ? double(figure) / all : 0.0;
        std::printf("     figure share of the stage %.3f\n", share);
        Check("the featured enemy is drawn on the stage", share > 0.08 && share < 0.6);
    }
    // Four marks centred in a row of six slots: the middle four are taken.
    gChecks.Expect(s, "no mark in the first slot", Canvas(s, 265, 756), band);
    gChecks.ExpectNot(s, "the first tower mark", Canvas(s, 375, 756), band);
    gChecks.ExpectNot(s, "the fourth tower mark", Canvas(s, 705, 756), band);
    gChecks.Expect(s, "no mark in the last slot", Canvas(s, 815, 756), band);
    gChecks.Expect(s, "the play button", Canvas(s, 380, 330), Color::Hex("#009E73"));

    std::printf("%s\n", gChecks.failures() ? "challenge panel window check FAILED" : "challenge panel window check passed");
    return gChecks.failures() ? 1 : 0;
}
