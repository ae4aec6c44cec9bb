#pragma once
// Logging with levels. Lines are kept in memory (tests, driver report) and
// echoed to stderr while playing.
#include <string>
#include <string_view>
#include <vector>

namespace tb::log {

enum class Level { Info, Warning, Error };

struct Line {
    Level level;
    std::string text;
};

void Write(Level level, std::string_view text);
inline void Info(std::string_view text) { Write(Level::Info, text); }
inline void Warning(std::string_view text) { Write(Level::Warning, text); }
inline void Error(std::string_view text) { Write(Level::Error, text); }

// Lines captured since start or the last Clear().
const std::vector<Line>& Lines();
void Clear();
// Keep at most this many lines in memory (oldest dropped first).
void SetCapacity(std::size_t lines);
void SetEcho(bool toStderr);
const char* LevelName(Level level);
// True when a captured line contains the text (tests).
bool Contains(std::string_view text);

// A seam (hook, callback slot, stand-in) the running game should have set
// and did not: logged as an error once per name, "unwired seam: <name>".
// Front-door tests fail on that line.
inline constexpr std::string_view kUnwiredSeam = "unwired seam: ";
void UnwiredSeam(std::string_view name);
// Forgets which seams were reported (tests).
void ResetUnwiredSeams();

}  // namespace tb::log
