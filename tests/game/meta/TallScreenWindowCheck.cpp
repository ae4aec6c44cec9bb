// Runs the real towerbrawl in a 19.5:9 window (under a virtual display) with
// the lowered layout switched on in a copy of the content: played as the iOS
// build the home button sits lower and the board higher; played as the
// Android build on the same screen nothing moves. Checked in the report and
// in the screenshots' pixels.
//   tall_screen_window_check TOWERBRAWL CONTENT_DIR OUT_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/GameRun.h"
#include "tests/support/PixelCheck.h"

namespace fs = std::filesystem;
using tb::Color;
using tb::test::PixelChecks;
using tb::test::Shot;

namespace {

PixelChecks gChecks(0.08f);

void Check(const std::string& what, bool ok) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) gChecks.Fail();
}

struct Run {
    nlohmann::json report;
    Shot shot;
    bool ok = false;
};

Run Play(const std::string& exe, const fs::path& content, const fs::path& out, const std::string& platform) {
    const fs::path script = out / ("tall-" + platform + ".json"), report = out / ("tall-" + platform + "-report.json"),
                   shot = out / ("tall-" + platform + ".png"), log = out / ("tall-" + platform + ".log");
    fs::remove(shot);
    std::ofstream(script) << R"({"seed": 5, "steps": [{"wait": 7}, {"dump": ["ScreenSetup"]}, {"wait": 2}]})";
    const int code = tb::test::RunGame(exe,
                                       {"--fresh", "--content-dir", content.string(), "--screen", "360x780",
                                        "--platform", platform, "--script", script.string(), "--report",
                                        report.string(), "--screenshot", shot.string(), "--screenshot-after", "8"},
                                       log);
    Run r;
    r.report = tb::test::ReadReport(report);
    r.ok = code == 0 && r.report.is_object() && Shot::Load(shot.string(), &r.shot);
    if (!r.ok) std::printf("FAIL the %s run exited with %d:\n%s", platform.c_str(), code, tb::test::ReadFile(log).c_str());
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: tall_screen_window_check TOWERBRAWL CONTENT_DIR OUT_DIR\n");
        return 2;
    }
    const std::string exe = argv[1];
    const fs::path out = argv[3], content = out / "content-lowered";
    fs::create_directories(out);
    // The shipped content with the configuration's lowered-layout switch on.
    fs::remove_all(content);
    fs::copy(argv[2], content, fs::copy_options::recursive);
    const fs::path config = content / "ConfigureIntegrations/ConfigureIntegrationsData.json";
    nlohmann::json c = nlohmann::json::parse(tb::test::ReadFile(config));
    c["isDownUI_Ios"] = true;
    std::ofstream(config) << c.dump();

    Run ios = Play(exe, content, out, "IOS"), android = Play(exe, content, out, "Android");
    fs::remove_all(content);
    if (!ios.ok || !android.ok) return 1;

    auto setup = [](const Run& r) { return r.report["nodes"][0]["fields"]["SetupUIPlatform"]; };
    Check("the window is 19.5:9", setup(ios)["aspect"] == 19.5 && ios.shot.w == 360 && ios.shot.h == 780);
    Check("the iOS build lowers the layout", setup(ios)["lowered"] == true);
    Check("the Android build keeps it", setup(android)["lowered"] == false && setup(android)["isPlusFHD"] == false);
    const float iosFloor = ios.report["board"]["towers"][1][0]["screen"][1];
    const float androidFloor = android.report["board"]["towers"][1][0]["screen"][1];
    Check("the board sits higher in the lowered layout (" + std::to_string(androidFloor - iosFloor) + " px)",
          androidFloor - iosFloor > 30.0f);

    // The home button: 1080-unit canvas fitted to the 360-pixel width; its
    // blue face off the "HOME" label, at the upper and the lower place.
    const Color face = Color::Hex("#1B8FB8");
    const float k = 360.0f / 1080.0f;
    const glm::vec2 upper[] = {{48 * k, 192 * k}, {132 * k, 240 * k}};
    const glm::vec2 lower[] = {{48 * k, 372 * k}, {132 * k, 420 * k}};
    for (const glm::vec2& p : lower) {
        gChecks.Expect(ios.shot, "iOS: the home button at its lower place", p, face);
        gChecks.ExpectNot(android.shot, "Android: nothing at the lower place", p, face);
    }
    for (const glm::vec2& p : upper) {
        gChecks.Expect(android.shot, "Android: the home button at its upper place", p, face);
        gChecks.ExpectNot(ios.shot, "iOS: the upper place is empty", p, face);
    }
    std::printf("%s\n", gChecks.failures() ? "tall screen window check FAILED" : "tall screen window check passed");
    return gChecks.failures() ? 1 : 0;
}
