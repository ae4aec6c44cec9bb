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
    std::string error;  // set when the options cannot be used
};

CommandLine ParseCommandLine(int argc, const char* const* argv);
const char* CommandLineUsage();

}  // namespace tb
