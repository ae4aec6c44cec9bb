// Runs the real towerbrawl in a window (under a virtual display) as a new
// player who presses the hero and holds it over the first enemy's floor:
// the screenshot must show the outline colour around that enemy and none
// around the enemy on the floor above, which is not hovered.
//   outline_window_check TOWERBRAWL OUT_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/GameRun.h"
#include "tests/support/PixelCheck.h"

namespace fs = std::filesystem;
using tb::Color;
using tb::test::Shot;

namespace {

int gFailures = 0;

void Check(const std::string& what, bool ok) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++gFailures;
}

// Pixels of colour want (summed channel distance up to 90: the rim's solid
// part over any background) in a box of the screenshot.
int CountIn(const Shot& s, glm::vec2 lo, glm::vec2 hi, Color want) {
    int n = 0;
    for (int y = int(lo.y); y < int(hi.y); ++y)
        for (int x = int(lo.x); x < int(hi.x); ++x) {
            Color c = s.At(x, y);
            float d = std::abs(c.r - want.r) + std::abs(c.g - want.g) + std::abs(c.b - want.b);
            if (d * 255.0f <= 90.0f) ++n;
        }
    return n;
}

glm::vec2 Point(const nlohmann::json& p) { return {p[0].get<float>(), p[1].get<float>()}; }

}  // namespace

int main(int argc, char** argv) {
    const auto given = tb::test::ReadCheckArgs(argc, argv, "outline_window_check");
    if (!given) return 2;
    const std::string exe = given->exe;
    const fs::path out = given->out;

    // Where the hero and the floors are once level 1 is up.
    const fs::path layoutScript = out / "outline-layout.json", layoutReport = out / "outline-layout-report.json";
    std::ofstream(layoutScript) << R"({"seed": 5, "steps": [{"wait": 7}]})";
    int code = tb::test::RunGame(exe,
                                 {"--headless", "--fresh", "--script", layoutScript.string(), "--report",
                                  layoutReport.string()},
                                 out / "outline-layout.log");
    nlohmann::json layout = tb::test::ReadReport(layoutReport);
    if (code != 0 || !layout.is_object() || !layout["board"].is_object()) {
        std::printf("FAIL the layout run exited with %d\n", code);
        return 1;
    }
    const nlohmann::json& towers = layout["board"]["towers"];
    const glm::vec2 hero = Point(layout["board"]["hero"]["screen"]);
    const glm::vec2 hovered = Point(towers[1][0]["screen"]), above = Point(towers[1][1]["screen"]);

    // The hero pressed and held over the first enemy's floor while the shot is taken.
    const fs::path script = out / "outline.json", report = out / "outline-report.json", shot = out / "outline.png";
    fs::remove(shot);
    nlohmann::json steps = nlohmann::json::array({{{"wait", 7}}});
    steps.push_back({{"press", {hero.x, hero.y}}, {"screen", true}});
    for (float k : {0.3f, 0.6f, 1.0f})
        steps.push_back({{"move", {hero.x + (hovered.x - hero.x) * k, hovered.y}}, {"screen", true}});
    steps.push_back({{"wait", 1}});
    steps.push_back({{"dump", {"CameraFollow/Main Camera"}}});
    steps.push_back({{"wait", 8}});
    std::ofstream(script) << nlohmann::json{{"seed", 5}, {"steps", steps}}.dump();
    code = tb::test::RunGame(exe,
                             {"--fresh", "--script", script.string(), "--report", report.string(), "--screenshot",
                              shot.string(), "--screenshot-after", "9"},
                             out / "outline.log");
    nlohmann::json r = tb::test::ReadReport(report);
    Shot s;
    if (code != 0 || !r.is_object() || !Shot::Load(shot.string(), &s)) {
        std::printf("FAIL towerbrawl exited with %d:\n%s", code, tb::test::ReadFile(out / "outline.log").c_str());
        return 1;
    }
    Check("the run ended without a step error", r["error"].is_null());
    const nlohmann::json& node = r["nodes"][0];
    Check("the scene's outliner has one group", node["fields"]["Outliner"]["groups"] == 1);
    Check("what stands on the hovered floor is outlined", node["fields"]["Outliner"]["outlined"].get<int>() >= 1);

    const Color pink = Color::Hex("#FF3DD8");
    const int around = CountIn(s, hovered + glm::vec2(-80, -150), hovered + glm::vec2(80, 90), pink);
    const int unmarked = CountIn(s, above + glm::vec2(-75, -150), above + glm::vec2(75, 8), pink);
    const int whole = CountIn(s, {0, 0}, {float(s.w), float(s.h)}, pink);
    Check("the outline colour rims the hovered floor's enemy (" + std::to_string(around) + " pixels)", around >= 150);
    Check("no outline around the enemy above (" + std::to_string(unmarked) + " pixels)", unmarked <= 4);
    Check("the colour shows nowhere else (" + std::to_string(whole - around) + " pixels)", whole - around <= 4);

    std::printf("%s\n", gFailures ? "outline window check FAILED" : "outline window check passed");
    return gFailures ? 1 : 0;
}
