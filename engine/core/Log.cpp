/*
 * Keeps log lines in one state created on first use, which Write appends to after trimming. The
 * level wrappers and the seam reports pass through Write, so trimming and echoing happen in one
 * place. Names of reported seams live in a separate set.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <deque>
#include <set>
#include <string>

namespace tb::log {
namespace {
struct State {
    std::vector<Line> lines;
    std::size_t capacity = 100000;
    bool echo = false;
};
State& state() {
    static State s;
    return s;
}
}  // namespace

const char* LevelName(Level level) {
    switch (level) {
        case Level::Info: return "info";
        case Level::Warning: return "warning";
        case Level::Error: return "error";
    }
    return "info";
}

void Write(Level level, std::string_view text) {
    auto& s = state();
    // At the default capacity, the write that finds 100000 lines erases 50000 before adding its
    // own, leaving 50001.
    if (s.lines.size() >= s.capacity && !s.lines.empty()) {
        // Drop the older half at once so a chatty game stays O(1) per line.
        s.lines.erase(s.lines.begin(), s.lines.begin() + static_cast<long>(s.lines.size() / 2));
    }
    s.lines.push_back({level, std::string(text)});
    if (s.echo) std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
}

const std::vector<Line>& Lines() { return state().lines; }
void Clear() { state().lines.clear(); }
// Half of one line rounds down to zero, so trimming could not keep a limit of 1.
void SetCapacity(std::size_t lines) { state().capacity = lines < 2 ? 2 : lines; }
void SetEcho(bool toStderr) { state().echo = toStderr; }

bool Contains(std::string_view text) {
    for (const auto& l : state().lines)
        if (l.text.find(text) != std::string::npos) return true;
    return false;
}

namespace {
std::set<std::string, std::less<>>& reportedSeams() {
    static std::set<std::string, std::less<>> names;
    return names;
}
}  // namespace

void UnwiredSeam(std::string_view name) {
    // Clear leaves this set alone, so a seam already reported stays silent until
    // ResetUnwiredSeams.
    if (!reportedSeams().emplace(name).second) return;
    Error(std::string(kUnwiredSeam) + std::string(name));
}

void ResetUnwiredSeams() { reportedSeams().clear(); }

}  // namespace tb::log
