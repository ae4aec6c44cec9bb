// The real towerbrawl, headless from the loading scene: a new player's first
// level walks through the overlay tutorial's steps by pressing and dropping
// the hero, the win panel completes the last taught step, and the next
// launch on the same data folder keeps the flags and shows no overlay.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

class TutorialDriver : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("tb-tutorial-" + std::to_string(::getpid()));
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string quote(const std::string& s) { return "'" + s + "'"; }
    static std::string read(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    Json play(const std::string& name, const Json& steps, const std::string& options = "") {
        const fs::path script = dir / (name + ".json"), report = dir / (name + "-report.json");
        std::ofstream(script) << Json{{"seed", 5}, {"steps", steps}}.dump();
        const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY " + quote(TB_TOWERBRAWL) + " --headless " + options +
                                " --data-dir " + quote((dir / "data").string()) + " --script " + quote(script.string()) +
                                " --report " + quote(report.string()) + " >" +
                                quote((dir / (name + ".log")).string()) + " 2>&1";
        const int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read(dir / (name + ".log"));
        return Json::parse(read(report), nullptr, false);
    }
    // The tutorial's state at each dump: {current step, overlay shown (-1 none)}.
    static std::vector<std::pair<int, int>> states(const Json& report) {
        std::vector<std::pair<int, int>> out;
        for (const Json& n : report["nodes"])
            if (n["path"] == "Canvas/Tutorial")
                out.emplace_back(n["fields"]["Tutorial"]["current"], n["fields"]["Tutorial"]["shown"]);
        return out;
    }
};

TEST_F(TutorialDriver, StepsFollowTheFirstLevelAndStayDoneAfterARelaunch) {
    const Json dump = {{"dump", {"Canvas/Tutorial"}}};
    // Where the hero and the first enemy's floor are, from a look at the level.
    Json look = play("look", Json::array({{{"wait", 7}}}));
    ASSERT_TRUE(look.is_object());
    const Json hero = look["board"]["hero"]["screen"], floor = look["board"]["towers"][1][0]["screen"];
    // A look is a launch too: start the player over for the real run.
    fs::remove_all(dir / "data");
    fs::create_directories(dir / "data");

    Json steps = Json::array({{{"wait", 7}}, dump});
    steps.push_back({{"press", hero}, {"screen", true}});
    steps.push_back({{"move", {floor[0].get<float>() * 0.6f, floor[1]}}, {"screen", true}});
    steps.push_back({{"wait", 0.5}});
    steps.push_back(dump);
    steps.push_back({{"move", floor}, {"screen", true}});
    steps.push_back({{"release", floor}, {"screen", true}});
    steps.push_back({{"wait", 0.5}});
    steps.push_back(dump);
    steps.push_back({{"wait", 3}});
    steps.push_back({{"dragHero", {1, 1}}});
    steps.push_back({{"wait", 0.3}});
    steps.push_back(dump);
    steps.push_back({{"wait", 10}});
    steps.push_back({{"dump", {"Canvas/Tutorial", "Canvas/WinPanel"}}});
    Json first = play("first", steps);
    ASSERT_TRUE(first.is_object());
    EXPECT_TRUE(first["error"].is_null()) << first["error"];
    const std::vector<std::pair<int, int>> want = {
        {0, 0},   // level 1 is up: "press and hold your hero"
        {1, 1},   // held: "drop it on an enemy with a smaller number"
        {2, 2},   // dropped and won: "take on the next enemy"
        {4, 4},   // second press and drop: "tower cleared"
        {5, -1},  // the win panel completes it; nothing more is taught
    };
    EXPECT_EQ(states(first), want);
    std::string expected = "1,1,1,1,1";
    for (int k = 5; k < 62; ++k) expected += ",0";
    EXPECT_EQ(first["prefs"]["Tutorial"], expected);
    EXPECT_EQ(first["prefs"]["IsDoneTutorial"], 0);
    ASSERT_EQ(first["nodes"].back()["path"], "Canvas/WinPanel");
    EXPECT_EQ(first["nodes"].back()["active"], true);

    Json again = play("again", Json::array({{{"wait", 5}}, dump}));
    ASSERT_TRUE(again.is_object());
    EXPECT_EQ(states(again), (std::vector<std::pair<int, int>>{{5, -1}})) << "a returning player sees no overlay";
    EXPECT_EQ(again["prefs"]["Tutorial"], expected);
}

// A first level the player can lose (the shipped one cannot be lost: its
// hints allow only the winning drops): the 3 is beaten, then the hinted
// second drop meets a 20. The card shown while the hero is held must fit its
// box, and no card may be left standing under the lose panel; the replay
// brings the current card back.
TEST_F(TutorialDriver, CardsFitTheirBoxesAndStayOffTheLosePanel) {
    const Json level = Json::parse(R"({"levelId": 1, "typeLevelTargetWin": "KillAllEnemies", "towerType": "Classic",
      "towerDatas": [
        {"floorDatas": [{"floorPosDatas": [{"posType": "PosLeft", "posDataObject": {"objectType": "PlayerCharacter", "value": 5}}]}]},
        {"floorDatas": [
          {"floorPosDatas": [{"posType": "PosCenter", "posDataObject": {"objectType": "EnemyCharacter", "value": 3, "enemyCharacterId": "Huggy"}}]},
          {"floorPosDatas": [{"posType": "PosCenter", "posDataObject": {"objectType": "EnemyCharacter", "value": 20, "enemyCharacterId": "Huggy"}}]}]}]})");
    const fs::path pack = dir / "pack.json";
    std::ofstream(pack) << Json{{"levelDataScriptables", {level}}}.dump();
    const std::string options = "--level-pack " + quote(pack.string());
    Json look = play("look", Json::array({{{"waitUntil", "playable"}, {"timeout", 30}}}), options);
    ASSERT_TRUE(look.is_object());
    const Json hero = look["board"]["hero"]["screen"], floor = look["board"]["towers"][1][0]["screen"];
    fs::remove_all(dir / "data");
    fs::create_directories(dir / "data");

    const Json dump = {{"dump", {"Canvas/Tutorial", "Canvas/Tutorial/Steps"}}};
    constexpr const char* kTryAgain = "Canvas/LosePanel/Body/Buttons/NoThanksButton";
    Json steps = Json::array({{{"layoutWatch", 6}}, {{"waitUntil", "playable"}, {"timeout", 30}}});
    // Held for a second over the way: the "drop it" card is looked at ten times.
    steps.push_back({{"press", hero}, {"screen", true}});
    steps.push_back({{"move", {(hero[0].get<float>() + floor[0].get<float>()) / 2, floor[1]}}, {"screen", true}});
    steps.push_back({{"wait", 1.0}});
    steps.push_back(dump);
    steps.push_back({{"move", floor}, {"screen", true}});
    steps.push_back({{"release", floor}, {"screen", true}});
    steps.push_back({{"waitUntil", "playable"}, {"timeout", 30}});
    steps.push_back({{"dragHero", {1, 1}}});
    steps.push_back({{"waitUntil", kTryAgain}, {"timeout", 30}});
    steps.push_back(dump);
    steps.push_back({{"snapshot", "screenLayout"}});
    steps.push_back({{"tap", kTryAgain}});
    steps.push_back({{"waitUntil", "playable"}, {"timeout", 30}, {"dismiss", {"Canvas/RatePopup/Board/Later"}}});
    steps.push_back({{"wait", 0.5}});
    steps.push_back(dump);
    Json r = play("lose", steps, options);
    ASSERT_TRUE(r.is_object());
    ASSERT_TRUE(r["error"].is_null()) << r["error"];

    std::vector<Json> cards;
    for (const Json& n : r["nodes"])
        if (n["path"] == "Canvas/Tutorial/Steps") cards.push_back(n);
    const auto shown = states(r);
    ASSERT_EQ(shown.size(), 3u);
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(shown[0], (std::pair<int, int>{1, 1})) << "held: the drop card";
    EXPECT_TRUE(cards[0]["active"]);
    EXPECT_FALSE(cards[1]["active"]) << "the cards stay up under the lose panel";
    for (const Json& item : r["snapshots"][0]["value"]["items"])
        EXPECT_EQ(item["path"].get<std::string>().rfind("Canvas/Tutorial", 0), std::string::npos)
            << "listed at the lose panel: " << item.dump();
    EXPECT_TRUE(cards[2]["active"]) << "the replay shows the cards again";
    EXPECT_EQ(shown[2].first, shown[2].second) << "the current card is the one shown";
    EXPECT_GT(r["layoutCheck"]["samples"].get<int>(), 10);
    for (const Json& f : r["layoutCheck"]["faults"])
        EXPECT_EQ(f.dump().find("Canvas/Tutorial"), std::string::npos) << f["message"];
}

}  // namespace
