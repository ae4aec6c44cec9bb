#pragma once
// Runs the real towerbrawl executable headless on a driver script, as a
// player's machine would start it, and reads back its exit code, report and
// output. For tests that must see a crash, a hang or an exit code.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tb::test {

struct GameRun {
    int exitCode = -1;  // -1: killed by a signal (see signal)
    int signal = 0;
    nlohmann::json report;  // discarded when no readable report was written
    std::string output;     // stdout and stderr

    // The log lines of the report at or above a level ("warning", "error").
    std::vector<std::string> LogLines(const std::string& level) const {
        std::vector<std::string> out;
        if (!report.is_object() || !report.contains("log")) return out;
        for (const auto& l : report["log"])
            if (l.value("level", "") == level) out.push_back(l.value("text", ""));
        return out;
    }
    bool LogHas(const std::string& text) const {
        if (!report.is_object() || !report.contains("log")) return false;
        for (const auto& l : report["log"])
            if (l.value("text", "").find(text) != std::string::npos) return true;
        return false;
    }
    // Node dumps of a path, in the order they were taken.
    std::vector<nlohmann::json> Dumps(const std::string& path) const {
        std::vector<nlohmann::json> out;
        if (report.is_object() && report.contains("nodes"))
            for (const auto& n : report["nodes"])
                if (n.value("path", "") == path) out.push_back(n);
        return out;
    }
};

inline std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Plays scriptText in dir (script, report and output files are written
// there). env is put in front of the command ("A=1 B=2"); args are further
// options ("--data-dir X", "--fresh").
inline GameRun RunGame(const std::string& executable, const std::filesystem::path& dir, const std::string& name,
                       const std::string& scriptText, const std::string& args, const std::string& env = "",
                       int timeoutSeconds = 240) {
    const auto script = dir / (name + ".json"), report = dir / (name + "-report.json"), log = dir / (name + ".log");
    std::ofstream(script, std::ios::binary | std::ios::trunc) << scriptText;
    std::filesystem::remove(report);
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY " + env + " timeout -s KILL " +
                            std::to_string(timeoutSeconds) + " " + Quote(executable) + " --headless " + args +
                            " --script " + Quote(script.string()) + " --report " + Quote(report.string()) + " >" +
                            Quote(log.string()) + " 2>&1";
    const int status = std::system(cmd.c_str());
    GameRun run;
    if (WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
        // The shell reports a signal death as 128 + n.
        if (run.exitCode > 128) {
            run.signal = run.exitCode - 128;
            run.exitCode = -1;
        }
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    run.output = ReadAll(log);
    run.report = nlohmann::json::parse(ReadAll(report), nullptr, false);
    return run;
}

}  // namespace tb::test
