#pragma once
// Runs the real towerbrawl executable headless on a script and reads its
// report, for tests that play the shipped game from its first scene. The
// test target defines TB_TOWERBRAWL (the executable's path).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tb::testing_game {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The log line every unwired seam of the running game writes.
inline constexpr const char* kUnwiredSeam = "unwired seam";

class HeadlessGame {
public:
    explicit HeadlessGame(const std::string& name)
        : dir_(fs::temp_directory_path() / ("tb-" + name + "-" + std::to_string(::getpid()))) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~HeadlessGame() {
        fs::remove_all(dir_);
        for (const auto& d : dataDirs_) fs::remove_all(d);
    }
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    const fs::path& dir() const { return dir_; }
    int exitCode() const { return exitCode_; }
    const std::string& output() const { return output_; }

    // Plays steps (a JSON array text) with extra options ("--fresh",
    // "--data-dir D", ...); the parsed report (null when none was written).
    Json play(const std::string& run, const std::string& options, const std::string& steps, int seed = 5) {
        const fs::path script = dir_ / (run + ".json"), report = dir_ / (run + "-report.json"),
                       log = dir_ / (run + ".log");
        std::ofstream(script) << R"({"seed": )" << seed << R"(, "steps": )" << steps << "}";
        const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY " + quote(TB_TOWERBRAWL) + " --headless " +
                                options + " --script " + quote(script.string()) + " --report " +
                                quote(report.string()) + " >" + quote(log.string()) + " 2>&1";
        const int status = std::system(cmd.c_str());
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        output_ = read(log);
        Json r = Json::parse(read(report), nullptr, false);
        if (r.is_discarded()) return Json();
        // Remember a fresh folder so the next run can reopen it and it is removed.
        for (const Json& l : r["log"]) {
            const std::string t = l["text"];
            const std::string prefix = "fresh user data folder ";
            if (t.rfind(prefix, 0) == 0) {
                dataDir_ = t.substr(prefix.size());
                dataDirs_.push_back(dataDir_);
            }
        }
        return r;
    }
    // The data folder of the last fresh run.
    const std::string& dataDir() const { return dataDir_; }

    static std::string quote(const std::string& s) { return "'" + s + "'"; }
    static std::string read(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    fs::path dir_;
    std::string dataDir_;
    std::vector<std::string> dataDirs_;
    int exitCode_ = -1;
    std::string output_;
};

// Report helpers.
inline std::vector<Json> Dumps(const Json& report, const std::string& path) {
    std::vector<Json> out;
    for (const Json& n : report["nodes"])
        if (n["path"] == path) out.push_back(n);
    return out;
}
inline std::vector<Json> Events(const Json& report, const std::string& name) {
    std::vector<Json> out;
    for (const Json& e : report["events"])
        if (e["name"] == name) out.push_back(e);
    return out;
}
inline Json Param(const Json& event, const std::string& name) {
    for (const Json& p : event["parameters"])
        if (p["name"] == name) return p["value"];
    return nullptr;
}
inline std::vector<std::string> LogLines(const Json& report, const std::string& containing) {
    std::vector<std::string> out;
    for (const Json& l : report["log"]) {
        const std::string t = l["text"];
        if (t.find(containing) != std::string::npos) out.push_back(t);
    }
    return out;
}

}  // namespace tb::testing_game
