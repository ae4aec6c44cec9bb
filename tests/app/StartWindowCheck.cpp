// Starts the real towerbrawl in a window three times on one data folder and
// compares the first frames: the first start links the GL programs and keeps
// them, the second draws with the kept ones, the third finds them damaged
// and links them again. Every first frame must be the same loading screen.
//   start_window_check TOWERBRAWL OUT_DIR

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/CheckTally.h"
#include "tests/support/GameRun.h"
#include "tests/support/PixelCheck.h"

namespace fs = std::filesystem;

namespace {

using tb::test::Check;

std::vector<fs::path> StoredPrograms(const fs::path& data) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(data / "programs", ec))
        if (e.path().extension() == ".bin") files.push_back(e.path());
    return files;
}

// Share of pixels that differ between two shots of the same size.
double Differing(const tb::test::Shot& a, const tb::test::Shot& b) {
    if (a.w != b.w || a.h != b.h || a.px.empty()) return 1.0;
    size_t n = 0;
    for (size_t i = 0; i < a.px.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(a.px[i + c]) - int(b.px[i + c])) > 2) {
                ++n;
                break;
            }
    return double(n) / double(a.px.size() / 4);
}

// The most common colour's share: a blank or one-colour frame is near 1.
double FlatShare(const tb::test::Shot& s) {
    if (s.px.empty()) return 1.0;
    const tb::Color first = s.At(s.w / 2, s.h / 2);
    return s.Share(first, 6);
}

bool Start(const std::string& exe, const fs::path& out, const fs::path& data, const std::string& name,
           tb::test::Shot* shot) {
    const fs::path png = out / (name + ".png"), profile = out / (name + "-profile.json");
    const int code = tb::test::RunGame(exe,
                                       {"--data-dir", data.string(), "--clock", "2026-12-25T09:00:00Z", "--screen",
                                        "540x960", "--screenshot", png.string(), "--profile", profile.string()},
                                       out / (name + ".log"));
    Check(name + ": the game exits cleanly after its first frame (exit " + std::to_string(code) + ")", code == 0);
    const auto marks = nlohmann::json::parse(tb::test::ReadFile(profile), nullptr, false);
    Check(name + ": the profile marks the first frame after the renderer",
          marks.is_object() && marks["marks"].value("firstFrame", 0.0) > marks["marks"].value("renderer", 1e9));
    const bool loaded = tb::test::Shot::Load(png.string(), shot);
    Check(name + ": the first frame was saved", loaded);
    return code == 0 && loaded;
}

}  // namespace

int main(int argc, char** argv) {
    const auto given = tb::test::ReadCheckArgs(argc, argv, "start_window_check");
    if (!given) return 2;
    const std::string exe = given->exe;
    const fs::path out = given->out;
    const fs::path data = out / "start-data";
    fs::remove_all(data);

    tb::test::Shot first, kept, relinked;
    if (!Start(exe, out, data, "start-first", &first)) return 1;
    Check("the first frame shows the loading screen, not a blank one", FlatShare(first) < 0.97);
    // Its towers are built like the board's, floors under a red roof, not grey blocks.
    const double roofs = first.Share(tb::Color::Hex("#D55E4A"), 70);
    Check("the loading screen's towers have their roofs (" + std::to_string(roofs * 100) + " % of the frame)",
          roofs > 0.003);
    const auto stored = StoredPrograms(data);
    Check("the linked programs are kept in the data folder (" + std::to_string(stored.size()) + ")",
          stored.size() >= 2);

    if (Start(exe, out, data, "start-kept", &kept))
        Check("kept programs draw the same first frame", Differing(first, kept) < 0.001);

    // Damaged files: the right header and nonsense after it.
    for (const fs::path& f : stored) std::ofstream(f, std::ios::binary | std::ios::trunc) << "TBGLPRG1\x01\x02\x03\x04 not a program";
    if (Start(exe, out, data, "start-damaged", &relinked))
        Check("damaged programs are linked again and draw the same", Differing(first, relinked) < 0.001);
    for (const fs::path& f : stored) {
        std::error_code ec;
        Check(f.filename().string() + " is stored anew", fs::file_size(f, ec) > 64);
    }

    if (tb::test::CheckFailures() == 0) fs::remove_all(data);
    return tb::test::FinishChecks();
}
