// In-game ad placements in the real game, headless from a fresh start: the
// board's placements of a level show the service's creatives once it is up,
// the home menu's holder shows the still creative (the shipped switches say
// image, not video), and the audio ad plays with the music ducked.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

Json Play(const fs::path& dir, const std::string& options, const std::string& steps) {
    const fs::path script = dir / "script.json", report = dir / "report.json";
    std::ofstream(script) << R"({"seed": 5, "steps": [)" << steps << "]}";
    const std::string cmd = "env -u DISPLAY '" + std::string(TB_TOWERBRAWL) + "' --headless " + options +
                            " --script '" + script.string() + "' --report '" + report.string() + "' > '" +
                            (dir / "log.txt").string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Read(dir / "log.txt");
    Json r = Json::parse(Read(report), nullptr, false);
    return r.is_object() ? r : Json::object();
}

class IngameAdsInTheGame : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tb-ingame-ads-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(IngameAdsInTheGame, BoardPlacementsShowCreativesAndTheAudioAdDucksTheMusic) {
    const std::string pack = std::string(TB_SOURCE_ROOT) + "/tests/ads/fixtures/placements/pack.json";
    // Half a second after the service starts (1 s into the play scene) the audio ad is playing.
    Json r = Play(dir, "--data-dir '" + (dir / "data").string() + "' --level-pack '" + pack + "'",
                  R"({"wait": 4.6}, {"dump": ["Board"]}, {"wait": 5})");
    ASSERT_TRUE(r.contains("ingameAds")) << r.dump().substr(0, 400);
    Json ads = r["ingameAds"];
    EXPECT_EQ(ads["initialized"], true);
    EXPECT_EQ(ads["audioAdsStarted"], 1);
    EXPECT_EQ(ads["musicFactor"], 1.0) << "the music comes back once the audio ad has played";
    int video = 0, banner = 0;
    for (Json& p : ads["placements"]) {
        const std::string sprite = p["sprite"].get<std::string>();
        if (p["name"] == "GadsmeVideoIngame") {
            ++video;
            EXPECT_EQ(sprite.rfind("house_ad_spin_", 0), 0u) << "the video creative plays its frames: " << sprite;
        }
        if (p["name"] == "GadsmeBannerIngame") {
            ++banner;
            EXPECT_EQ(sprite, "house_ad_challenge");
        }
    }
    EXPECT_EQ(video, 1);
    EXPECT_EQ(banner, 1);
    bool unwired = false;
    for (Json& line : r["log"]) unwired = unwired || line["text"].get<std::string>().find("seam not wired") != std::string::npos;
    EXPECT_FALSE(unwired) << "every in-game ad seam is wired";
}

TEST_F(IngameAdsInTheGame, TheHomeMenuHolderShowsTheStillCreative) {
    const std::string data = "--data-dir '" + (dir / "data").string() + "'";
    // Level 1 won first, so the next start opens the home menu.
    Play(dir, data, R"({"wait": 9}, {"dragHero": [1, 0]}, {"wait": 3.5}, {"dragHero": [1, 1]}, {"wait": 8})");
    Json r = Play(dir, data,
                  R"({"wait": 9}, {"dump": ["Canvas/MenuPanel/GadsmeUIHolder", "Canvas/MenuPanel/GadsmeUIHolder/Video",
                                           "Canvas/MenuPanel/GadsmeUIHolder/Image"]})");
    ASSERT_TRUE(r.contains("nodes"));
    std::map<std::string, bool> active;
    for (Json& n : r["nodes"]) active[n["path"].get<std::string>()] = n["active"].get<bool>();
    EXPECT_TRUE(active["Canvas/MenuPanel/GadsmeUIHolder"]);
    EXPECT_FALSE(active["Canvas/MenuPanel/GadsmeUIHolder/Video"]);
    EXPECT_TRUE(active["Canvas/MenuPanel/GadsmeUIHolder/Image"]);
    bool shown = false;
    for (Json& p : r["ingameAds"]["placements"])
        shown = shown || (p["name"] == "Image" && p["sprite"] == "house_ad_shop");
    EXPECT_TRUE(shown) << r["ingameAds"].dump();
}

}  // namespace
