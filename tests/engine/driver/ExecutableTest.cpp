// Runs the real towerbrawl executable headless, as scripts and bots do.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Gives each test an empty directory for its script, report, output and data. The process id in
// the name keeps test processes running side by side apart.
class ExecutableTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tb-driver-" + std::to_string(::getpid()));
        // Cleared first in case an earlier process with the same id left its files behind.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Single quotes keep the shell from splitting or expanding a path. The text must not contain a
    // single quote itself.
    static std::string quote(const std::string& s) { return "'" + s + "'"; }
    // A file that cannot be opened yields an empty string, which then fails the caller's search or
    // JSON parse.
    static std::string read(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Exit code of the executable run with args and no display.
    int run(const std::string& args, const std::string& env = "") {
        // The env text goes straight in front of the program, so it has to be NAME=value with a
        // trailing space, as in "LD_DEBUG=files ". Each run overwrites out.txt and err.txt, so
        // they hold the latest run only.
        std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY " + env + quote(TB_TOWERBRAWL) + " " + args + " >" +
                          quote((dir / "out.txt").string()) + " 2>" + quote((dir / "err.txt").string());
        // The return value is a wait status, not an exit code. If the shell did not exit normally
        // the result is -1, which no test expects.
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Takes the steps as JSON array text, writes the script and returns the matching options.
    // Callers may append more: a later --seed or --scene replaces the one set here.
    std::string headless(const std::string& steps) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the program reads it.
        std::ofstream(dir / "script.json") << R"({"seed": 3, "steps": )" << steps << "}";
        return "--headless --script " + quote((dir / "script.json").string()) + " --report " +
               quote((dir / "report.json").string()) + " --content-dir " +
               quote(std::string(TB_SOURCE_ROOT) + "/tests/engine/driver/fixtures") + " --scene Plain --data-dir " +
               quote((dir / "data").string());
    }
};

TEST_F(ExecutableTest, HeadlessRunWritesTheReport) {
    ASSERT_EQ(run(headless(R"([{"frames": 2}, {"wait": 0.5}, {"key": "Escape"}, {"press": [10, 20], "screen": true},
                               {"release": [10, 20], "screen": true}, {"dump": ["World/Box", "World/#1"]}])") +
                  " --seed 11"),
              0)
        << read(dir / "err.txt");
    EXPECT_TRUE(fs::exists(dir / "data" / "preferences.sqlite")) << "--data-dir holds the preference store";
    EXPECT_TRUE(fs::exists(dir / "data" / "preferences.sqlite-wal"))
        << "the exit does not wait for a checkpoint: the store's log stays for the next start";
    Json report = Json::parse(read(dir / "report.json"));
    // 2 frames, 30 for the half-second wait, 1 for the key and 2 for the press and release; the
    // dump adds none.
    EXPECT_EQ(report["frames"], 35);
    // The option wins over the 3 written in the script.
    EXPECT_EQ(report["seed"], 11);
    EXPECT_TRUE(report["error"].is_null());
    ASSERT_EQ(report["nodes"].size(), 2u);
    EXPECT_EQ(report["nodes"][0]["position"], Json::parse("[11.0, 2.0, 0.0]"));
    EXPECT_EQ(report["nodes"][0]["scale"], Json::parse("[3.0, 3.0, 1.0]"));
    EXPECT_EQ(report["nodes"][1]["path"], "World/#1");
    EXPECT_EQ(report["nodes"][1]["active"], false);
    EXPECT_EQ(report["nodes"][1]["components"], Json::parse(R"(["RectNode"])"));
    // Both members must be there with the right type even when nothing was stored or sent.
    EXPECT_TRUE(report["prefs"].is_object());
    EXPECT_TRUE(report["events"].is_array());
}

TEST_F(ExecutableTest, MissingNodeEndsTheRunNonZeroAfterWritingTheReport) {
    // The tap fails as the third step, so the report shows 4 frames and 2 finished steps, and the
    // closing 100 frames are not played.
    int code = run(headless(R"([{"frames": 4}, {"dump": "World"}, {"tap": "World/Nope"}, {"frames": 100}])"));
    EXPECT_EQ(code, 1);
    std::string err = read(dir / "err.txt");
    EXPECT_NE(err.find("step 3 (tap): no node at 'World/Nope'"), std::string::npos) << err;
    Json report = Json::parse(read(dir / "report.json"));
    EXPECT_EQ(report["frames"], 4);
    EXPECT_EQ(report["steps"], 2);
    EXPECT_EQ(report["nodes"].size(), 1u);
    EXPECT_NE(report["error"].get<std::string>().find("World/Nope"), std::string::npos);
}

// The window's, GL's, sound device's and network's libraries are opened only
// when used: the real game played headless, music and saves included, loads none.
TEST_F(ExecutableTest, HeadlessGameLoadsNoWindowSoundOrNetworkLibrary) {
    // No scene or content directory is given below, so the game's own content is played.
    // LD_DEBUG=files makes the dynamic loader list the libraries it opens on stderr.
    std::ofstream(dir / "script.json") << R"({"seed": 3, "steps": [{"wait": 6.0}]})";
    ASSERT_EQ(run("--headless --fast-boot --script " + quote((dir / "script.json").string()) + " --report " +
                      quote((dir / "report.json").string()) + " --data-dir " + quote((dir / "data").string()),
                  "LD_DEBUG=files "),
              0)
        << read(dir / "err.txt");
    const std::string loads = read(dir / "err.txt");
    // Guards against an empty result: without the loader's output, every search below would find
    // nothing and pass. The SQLite library is known to be loaded, so its name proves the list was
    // captured.
    ASSERT_NE(loads.find("libsqlite3"), std::string::npos) << "the loader's list is there";
    for (const char* lib : {"libglfw", "libGLESv2", "libopenal", "libcurl", "libX11"})
        EXPECT_EQ(loads.find(lib), std::string::npos) << lib;
    EXPECT_TRUE(Json::parse(read(dir / "report.json"))["error"].is_null());
}

// Exit code 2 stands for bad options or an unreadable script, and 3 for a scene that cannot be
// loaded. Once the report path is known, the error is written there as well.
TEST_F(ExecutableTest, BadInvocationsSayHowToRun) {
    EXPECT_EQ(run(""), 2);
    EXPECT_NE(read(dir / "err.txt").find("--headless --script FILE --report FILE"), std::string::npos);
    EXPECT_EQ(run("--headless --script"), 2);
    EXPECT_NE(read(dir / "err.txt").find("--script needs a value"), std::string::npos);
    EXPECT_EQ(run("--frobnicate"), 2);
    EXPECT_NE(read(dir / "err.txt").find("unknown option '--frobnicate'"), std::string::npos);
    EXPECT_EQ(run(headless("[]") + " --seed x"), 2);
    EXPECT_EQ(run(headless("[]") + " --scene Nowhere"), 3);
    EXPECT_FALSE(Json::parse(read(dir / "report.json"))["error"].is_null());
    // The script file does not exist, but --report was understood, so the reason must appear in
    // r.json too.
    EXPECT_EQ(run("--headless --script " + quote((dir / "none.json").string()) + " --report " +
                  quote((dir / "r.json").string())),
              2);
    EXPECT_NE(Json::parse(read(dir / "r.json"))["error"].get<std::string>().find("cannot read script"),
              std::string::npos);
    EXPECT_EQ(run("--help"), 0);
}

}  // namespace
