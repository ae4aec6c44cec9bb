#pragma once
// Options of the towerbrawl executable.
#include <cstdint>
#include <optional>
#include <string>

namespace tb {

struct CommandLine {
    bool headless = false;
    bool help = false;
    std::string script;
    std::string report;
    std::string dataDir;
    std::string contentDir;
    std::string scene;  // first scene instead of the game's own
    std::optional<std::uint64_t> seed;
    // Game options.
    std::string levelPack;     // campaign list file played instead of the shipped one
    bool fresh = false;        // start from an empty user data folder
    bool fastBoot = false;     // the loading bar skips its count
    std::string screenshot;    // window runs: PNG of a rendered frame, then exit
    double screenshotAfter = 0.0;  // seconds of play before that frame
    int windowWidth = 0, windowHeight = 0;  // window runs: its size; 0: the default
    std::string clock;         // UTC moment the device clock starts at ("2026-12-25T00:00:05Z")
    std::string error;  // set when the options cannot be used
};

CommandLine ParseCommandLine(int argc, const char* const* argv);
const char* CommandLineUsage();

}  // namespace tb
