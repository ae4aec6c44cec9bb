// Plays the real towerbrawl in its window with --profile, once by a driver
// script and once on its own clock (the player's loop), and checks the
// frame records: the window's events are timed on every shown frame apart
// from the update, and no frame's spans add up to more than the time until
// the next frame began.
//   frame_profile_check TOWERBRAWL OUT_DIR

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/CheckTally.h"
#include "tests/support/GameRun.h"

namespace fs = std::filesystem;

namespace {

using tb::test::Check;

void CheckFrames(const std::string& name, const fs::path& profile) {
    const auto p = nlohmann::json::parse(tb::test::ReadFile(profile), nullptr, false);
    const nlohmann::json frames = p.is_object() ? p.value("frames", nlohmann::json::array()) : nlohmann::json::array();
    Check(name + ": the profile holds the shown frames (" + std::to_string(frames.size()) + ")", frames.size() >= 30);
    int missing = 0, noEvents = 0, overlapping = 0, waitOutside = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const nlohmann::json& f = frames[i];
        bool whole = true;
        for (const char* part : {"at", "events", "update", "render", "glWait", "swap"})
            whole = whole && f.contains(part) && f[part].is_number() && f[part].get<double>() >= 0.0;
        if (!whole) {
            ++missing;
            continue;
        }
        if (f["events"].get<double>() <= 0.0) ++noEvents;
        if (f["glWait"].get<double>() > f["render"].get<double>()) ++waitOutside;
        if (i + 1 < frames.size()) {
            const double spans = f["events"].get<double>() + f["update"].get<double>() + f["render"].get<double>() +
                                 f["swap"].get<double>();
            const double gap = frames[i + 1].value("at", 0.0) - f["at"].get<double>();
            if (spans > gap + 0.01) ++overlapping;
        }
    }
    Check(name + ": every frame has its events, update, render, GL wait and swap (" + std::to_string(missing) +
              " without)",
          missing == 0);
    Check(name + ": the window's events are timed on every frame (" + std::to_string(noEvents) + " without)",
          noEvents == 0);
    Check(name + ": the GL wait is part of the render (" + std::to_string(waitOutside) + " frames over)",
          waitOutside == 0);
    Check(name + ": no frame's spans overlap the next frame (" + std::to_string(overlapping) + " do)",
          overlapping == 0);
}

}  // namespace

int main(int argc, char** argv) {
    const auto given = tb::test::ReadCheckArgs(argc, argv, "frame_profile_check");
    if (!given) return 2;
    const std::string exe = given->exe;
    const fs::path out = given->out;
    const std::vector<std::string> common = {"--clock", "2026-12-25T09:00:00Z", "--fast-boot", "--screen", "540x960"};

    // Scripted: the driver ticks the fixed clock and every frame is shown.
    const fs::path script = out / "profile-script.json", report = out / "profile-report.json";
    std::ofstream(script) << R"({"seed": 5, "steps": [{"wait": 2.0}]})";
    const fs::path data = out / "profile-data";
    fs::remove_all(data);
    std::vector<std::string> args = common;
    for (const std::string& a : {std::string("--data-dir"), data.string(), std::string("--script"), script.string(),
                                 std::string("--report"), report.string(), std::string("--profile"),
                                 (out / "scripted-profile.json").string()})
        args.push_back(a);
    const int scripted = tb::test::RunGame(exe, args, out / "scripted.log");
    Check("the scripted window run ends cleanly (exit " + std::to_string(scripted) + ")", scripted == 0);
    CheckFrames("scripted", out / "scripted-profile.json");

    // The player's loop: real time, until a screenshot a second in.
    args = common;
    for (const std::string& a : {std::string("--data-dir"), data.string(), std::string("--screenshot"),
                                 (out / "own-clock.png").string(), std::string("--screenshot-after"),
                                 std::string("1.0"), std::string("--profile"), (out / "own-clock-profile.json").string()})
        args.push_back(a);
    const int own = tb::test::RunGame(exe, args, out / "own-clock.log");
    Check("the window run on its own clock ends cleanly (exit " + std::to_string(own) + ")", own == 0);
    CheckFrames("own clock", out / "own-clock-profile.json");

    if (tb::test::CheckFailures() == 0) fs::remove_all(data);
    return tb::test::FinishChecks();
}
