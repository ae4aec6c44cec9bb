#pragma once
// Options of the towerbrawl executable.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tb {

// A pointer press and release at a framebuffer pixel (origin top-left).
struct ScreenClick {
    float x = 0;
    float y = 0;
};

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
    std::vector<ScreenClick> clicks;  // window runs: clicks made before that frame
    std::string error;  // set when the options cannot be used
};

CommandLine ParseCommandLine(int argc, const char* const* argv);
const char* CommandLineUsage();

}  // namespace tb
