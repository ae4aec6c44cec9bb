// A look bought in the shop is worn everywhere after a relaunch: a headless
// run from a fresh start wins level 1, goes home, opens the shop and unlocks
// the Melon skin by a rewarded video; then three window runs on the same
// data folder photograph the home menu, the board and the win panel, and the
// hero's body must be Melon-coloured (and no longer the starting Blue) in each.
//   shop_window_check TOWERBRAWL OUT_DIR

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
using tb::Color;
using tb::test::PixelChecks;
using tb::test::Shot;

namespace {

int gFailures = 0;

void Check(const std::string& what, bool ok) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++gFailures;
}

// Pixels in the box [lo, hi) within maxDistance (sum over channels, 0..765) of want.
int Count(const Shot& s, glm::ivec2 lo, glm::ivec2 hi, Color want, int maxDistance = 40) {
    const int c[3] = {int(want.r * 255 + 0.5f), int(want.g * 255 + 0.5f), int(want.b * 255 + 0.5f)};
    int n = 0;
    for (int y = lo.y; y < hi.y; ++y)
        for (int x = lo.x; x < hi.x; ++x) {
            const Color p = s.At(x, y);
            const int d = std::abs(int(p.r * 255 + 0.5f) - c[0]) + std::abs(int(p.g * 255 + 0.5f) - c[1]) +
                          std::abs(int(p.b * 255 + 0.5f) - c[2]);
            n += d <= maxDistance;
        }
    return n;
}

// Canvas points (1080 units wide, y up from the bottom) to screenshot pixels.
glm::ivec2 Canvas(const Shot& s, float x, float y) {
    const float k = float(s.w) / 1080.0f;
    return {int(x * k), int(float(s.h) - y * k)};
}

const Color kMelon = Color::Hex("#F08A5D");
const Color kBlue = Color::Hex("#3A7BD5");

// The hero's body in a box: mostly the bought colour, none of the old one.
void ExpectWorn(const Shot& s, const std::string& where, glm::ivec2 lo, glm::ivec2 hi) {
    const int melon = Count(s, lo, hi, kMelon), blue = Count(s, lo, hi, kBlue);
    Check(where + ": the hero is Melon (" + std::to_string(melon) + " pixels)", melon >= 60);
    Check(where + ": no starting Blue left on it (" + std::to_string(blue) + " pixels)", blue <= 5);
}

struct Window {
    nlohmann::json report;
    Shot shot;
    bool ok = false;
};

Window Photograph(const std::string& exe, const fs::path& out, const std::string& name, const fs::path& data,
                  const std::string& steps, float after) {
    const fs::path script = out / (name + ".json"), report = out / (name + "-report.json"),
                   shot = out / (name + ".png"), log = out / (name + ".log");
    fs::remove(report);
    fs::remove(shot);
    std::ofstream(script) << R"({"seed": 5, "steps": )" << steps << "}";
    const int code = tb::test::RunGame(exe,
                         {"--data-dir", data.string(), "--script", script.string(), "--report", report.string(),
                          "--screenshot", shot.string(), "--screenshot-after", std::to_string(after)},
                         log);
    Window w;
    w.report = nlohmann::json::parse(tb::test::ReadFile(report), nullptr, false);
    w.ok = code == 0 && w.report.is_object() && Shot::Load(shot.string(), &w.shot);
    if (!w.ok)
        std::printf("FAIL %s: towerbrawl exited with %d:\n%s", name.c_str(), code, tb::test::ReadFile(log).c_str());
    return w;
}

}  // namespace

int main(int argc, char** argv) {
    const auto given = tb::test::ReadCheckArgs(argc, argv, "shop_window_check");
    if (!given) return 2;
    const std::string exe = given->exe;
    const fs::path out = given->out;

    // The purchase, headless from a fresh start.
    const std::string video = "Canvas/ShopPanel/Tabs/SkinShop/Viewport/Content/Page_0/Cell_4/Locked/VideoButton";
    const fs::path buyScript = out / "shop-buy.json", buyReport = out / "shop-buy-report.json";
    std::ofstream(buyScript) << R"({"seed": 5, "steps": [{"wait": 7}, {"dragHero": [1, 0]}, {"wait": 3.5},
        {"dragHero": [1, 1]}, {"wait": 6}, {"tap": "Canvas/WinPanel/#3/#2/#0"}, {"wait": 7.5},
        {"tap": "Canvas/IngamePanel/TopBar/HomeButton"}, {"wait": 3},
        {"tap": "Canvas/DailyRewardPanel/Box/Card/Close"}, {"wait": 0.8},
        {"tap": "Canvas/MenuPanel/SideButtons/ShopButton"}, {"wait": 1},
        {"tap": ")" << video << R"("}, {"wait": 2}, {"adAction": "watch"}, {"wait": 4}]})";
    const int code = tb::test::RunGame(exe, {"--headless", "--fresh", "--script", buyScript.string(), "--report", buyReport.string()},
                         out / "shop-buy.log");
    const nlohmann::json buy = nlohmann::json::parse(tb::test::ReadFile(buyReport), nullptr, false);
    fs::path data;
    if (buy.is_object())
        for (const auto& l : buy["log"]) {
            const std::string t = l["text"], prefix = "fresh user data folder ";
            if (t.rfind(prefix, 0) == 0) data = t.substr(prefix.size());
        }
    if (code != 0 || data.empty()) {
        std::printf("FAIL the purchase run exited with %d:\n%s", code, tb::test::ReadFile(out / "shop-buy.log").c_str());
        return 1;
    }
    const nlohmann::json doc = nlohmann::json::parse(buy["prefs"]["DataSave"].get<std::string>(), nullptr, false);
    Check("the purchase run unlocked and equipped Melon", doc.is_object() && doc["SkinChoose"] == "Melon");

    // A returning player's launch brings an app-open ad; a window waits for
    // its close, so each run watches it out first, then closes the day's
    // reward that greets the player on the home menu.
    const std::string launch = R"({"wait": 6.5}, {"adAction": "watch"}, {"wait": 1.5},
        {"tap": "Canvas/DailyRewardPanel/Box/Card/Close"}, {"wait": 0.8})";

    // Home menu: the figure stands above the side buttons, centred.
    Window menu = Photograph(exe, out, "shop-menu", data, "[" + launch + R"(, {"wait": 1.5}])", 9.0f);
    if (menu.ok) {
        Check("the home menu is up", menu.report["session"]["menu"] == true);
        ExpectWorn(menu.shot, "home menu", Canvas(menu.shot, 460, 1120), Canvas(menu.shot, 620, 760));
    }

    // The board: the hero stands on the left of the point a drag grabs it by.
    Window board = Photograph(exe, out, "shop-board", data,
                              "[" + launch + R"(, {"tap": "Canvas/MenuPanel/PlayButton"}, {"wait": 5}])", 12.5f);
    if (board.ok) {
        const auto& hero = board.report["board"]["hero"];
        Check("a level is being played", board.report["session"]["ingame"] == true && hero.is_object());
        if (hero.is_object() && hero["screen"].is_array()) {
            const glm::ivec2 at(int(hero["screen"][0].get<float>()), int(hero["screen"][1].get<float>()));
            ExpectWorn(board.shot, "board", at + glm::ivec2(-110, -70), at + glm::ivec2(-20, 50));
        }
    }

    // The win panel of level 2 (its three winning drops).
    Window win = Photograph(exe, out, "shop-win", data, "[" + launch + R"(, {"tap": "Canvas/MenuPanel/PlayButton"},
        {"wait": 4}, {"dragHero": [1, 0]}, {"wait": 3.5}, {"dragHero": [1, 1]}, {"wait": 3.5}, {"dragHero": [2, 0]},
        {"wait": 8}])", 26.5f);
    if (win.ok) {
        Check("the win panel is up", win.report["session"]["win"] == true);
        ExpectWorn(win.shot, "win panel", Canvas(win.shot, 480, 1180), Canvas(win.shot, 600, 920));
    }

    fs::remove_all(data);
    std::printf("%s\n", gFailures ? "shop window check FAILED" : "shop window check passed");
    return gFailures ? 1 : 0;
}
