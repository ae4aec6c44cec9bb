// The showcase scene in the real executable without a window: driver taps
// reach the UI and the click counter shows in the report.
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

std::string Quote(const std::string& s) { return "'" + s + "'"; }

std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(ShowcaseHeadless, TapsOnTheButtonCountAndOthersDoNot) {
    const fs::path dir = fs::temp_directory_path() / ("tb-showcase-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The headless screen is 1080 x 1920: the button sits at 82 % of its
    // height, the panel beside it at x 100.
    std::ofstream(dir / "script.json") << R"({"steps": [
        {"dump": "Canvas/Button"},
        {"tap": "Canvas/Button"},
        {"press": [100, 1574], "screen": true}, {"release": [100, 1574], "screen": true},
        {"press": [540, 1574], "screen": true}, {"release": [100, 1574], "screen": true},
        {"tap": "Canvas/Button"},
        {"dump": "Canvas/Button"}]})";
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY " + Quote(TB_TOWERBRAWL) +
                            " --headless --scene Showcase --script " + Quote((dir / "script.json").string()) +
                            " --report " + Quote((dir / "report.json").string()) + " --data-dir " +
                            Quote((dir / "data").string()) + " 2>" + Quote((dir / "err.txt").string());
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Read(dir / "err.txt");

    const Json report = Json::parse(Read(dir / "report.json"));
    ASSERT_EQ(report["nodes"].size(), 2u);
    const Json& before = report["nodes"][0];
    EXPECT_EQ(before["text"], "Clicks: 0");
    EXPECT_EQ(before["fields"]["ClickCounter"]["clicks"], 0);
    EXPECT_EQ(before["fields"]["ClickCounter"]["fill"], 0.25);
    // Two taps on it count; a tap beside it, and a press on it released
    // beside it, do not.
    const Json& after = report["nodes"][1];
    EXPECT_EQ(after["text"], "Clicks: 2");
    EXPECT_EQ(after["fields"]["ClickCounter"]["clicks"], 2);
    EXPECT_EQ(after["fields"]["ClickCounter"]["fill"], 0.75);
    fs::remove_all(dir);
}

}  // namespace
