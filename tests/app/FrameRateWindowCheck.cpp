// Plays the real towerbrawl in a window twice from a fresh start, the same
// script on the fixed clock: once at 60 frames a second, once as a device
// too slow even at half size. The play scene's frame-rate check must leave
// the first picture sharp and draw the second at half the resolution,
// stretched over the whole window: the same picture, only softer.
//   frame_rate_window_check TOWERBRAWL OUT_DIR

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/CheckTally.h"
#include "tests/support/GameRun.h"
#include "tests/support/PixelCheck.h"

namespace fs = std::filesystem;

namespace {

using tb::test::Check;

// Mean colour step between horizontal and vertical neighbours: a picture
// drawn small and stretched has softer edges, so a smaller sum.
double Sharpness(const tb::test::Shot& s) {
    double sum = 0;
    size_t n = 0;
    for (int y = 0; y + 1 < s.h; ++y)
        for (int x = 0; x + 1 < s.w; ++x) {
            const unsigned char* p = &s.px[(size_t(y) * s.w + x) * 4];
            const unsigned char* right = p + 4;
            const unsigned char* down = p + size_t(s.w) * 4;
            for (int c = 0; c < 3; ++c) sum += std::abs(p[c] - right[c]) + std::abs(p[c] - down[c]);
            ++n;
        }
    return n ? sum / double(n) : 0.0;
}

// Mean colour difference per channel between two shots of one size.
double MeanDifference(const tb::test::Shot& a, const tb::test::Shot& b) {
    if (a.w != b.w || a.h != b.h || a.px.empty()) return 255.0;
    double sum = 0;
    for (size_t i = 0; i < a.px.size(); i += 4)
        for (size_t c = 0; c < 3; ++c) sum += std::abs(int(a.px[i + c]) - int(b.px[i + c]));
    return sum / double(a.px.size() / 4 * 3);
}

bool Play(const std::string& exe, const fs::path& out, const std::string& name, double frameTime,
          tb::test::Shot* shot, nlohmann::json* report) {
    const fs::path script = out / (name + ".json"), png = out / (name + ".png"), rep = out / (name + "-report.json");
    std::ofstream(script) << R"({"seed": 5, "steps": [{"deviceFrameTime": )" << frameTime
                          << R"(}, {"wait": 15}, {"frames": 2}]})";
    const int code = tb::test::RunGame(exe,
                                       {"--fresh", "--clock", "2026-12-25T09:00:00Z", "--screen", "540x960",
                                        "--script", script.string(), "--report", rep.string(), "--screenshot",
                                        png.string(), "--screenshot-after", "15"},
                                       out / (name + ".log"));
    Check(name + ": the game plays the script (exit " + std::to_string(code) + ")", code == 0);
    *report = nlohmann::json::parse(tb::test::ReadFile(rep), nullptr, false);
    const bool loaded = tb::test::Shot::Load(png.string(), shot);
    Check(name + ": the frame was saved", loaded);
    return code == 0 && loaded && report->is_object();
}

}  // namespace

int main(int argc, char** argv) {
    const auto given = tb::test::ReadCheckArgs(argc, argv, "frame_rate_window_check");
    if (!given) return 2;
    const std::string exe = given->exe;
    const fs::path out = given->out;

    tb::test::Shot sharp, lowered;
    nlohmann::json fast, slow;
    if (!Play(exe, out, "fps-60", 0.0, &sharp, &fast) || !Play(exe, out, "fps-slow", 0.1, &lowered, &slow)) return 1;
    Check("at 60 frames a second the frame is drawn at full size",
          fast["app"]["renderSize"] == nlohmann::json({540, 960}));
    Check("the slow device draws at half size", slow["app"]["renderSize"] == nlohmann::json({270, 480}));
    Check("the slow device's in-game camera takes the simplest path", slow["app"].value("simpleRendering", false));
    Check("the lowered frame fills the window as large as the sharp one",
          lowered.w == sharp.w && lowered.h == sharp.h);
    const double diff = MeanDifference(sharp, lowered);
    Check("it shows the same picture (mean difference " + std::to_string(diff) + ")", diff > 0.0 && diff < 12.0);
    const double a = Sharpness(sharp), b = Sharpness(lowered);
    Check("and a softer one (edges " + std::to_string(b) + " against " + std::to_string(a) + ")", b < 0.85 * a);

    return tb::test::FinishChecks();
}
