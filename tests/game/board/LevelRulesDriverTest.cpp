// The real towerbrawl, headless from a fresh start on a two-level pack: the
// first level as shipped, then a level where a release over nothing beside
// a stronger enemy must change nothing, and where the last enemy falls on
// an earlier tower than the last one.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

std::string Quote(const std::string& s) { return "'" + s + "'"; }

Json Rec(const char* pos, const char* kind, int value, const char* id = nullptr) {
    Json o = {{"objectType", kind}, {"value", value}};
    if (id) o["enemyCharacterId"] = id;
    return {{"posType", pos}, {"posDataObject", o}};
}

// Hero 7 on its tower's upper floor; tower 1: a 3 with a 20 beside it, and a
// 6 above; tower 2: a 7. 3 (10), 6 (16), the 7 of tower 2 (23), then the 20
// back on tower 1 (43) is the last enemy of the level.
Json Fixture() {
    Json floors0 = Json::array({{{"floorPosDatas", Json::array()}},
                                {{"floorPosDatas", {Rec("PosLeft", "PlayerCharacter", 7)}}}});
    Json floors1 = Json::array(
        {{{"floorPosDatas", {Rec("PosCenter", "EnemyCharacter", 3, "Bunny"), Rec("PosRight", "EnemyCharacter", 20, "Huggy")}}},
         {{"floorPosDatas", {Rec("PosCenter", "EnemyCharacter", 6, "Green")}}}});
    Json floors2 = Json::array({{{"floorPosDatas", {Rec("PosCenter", "EnemyCharacter", 7, "Purple")}}}});
    return {{"levelId", 2},
            {"typeLevelTargetWin", "KillAllEnemies"},
            {"towerDatas", {{{"floorDatas", floors0}}, {{"floorDatas", floors1}}, {{"floorDatas", floors2}}}},
            {"winningMoves", {{1, 0}, {1, 1}, {2, 0}, {1, 0}}}};
}

const Json* Event(const Json& report, const std::string& name, const std::string& level) {
    for (const Json& e : report["events"]) {
        if (e["name"] != name) continue;
        for (const Json& p : e["parameters"])
            if (p["name"] == "level_name" && p["value"] == level) return &e;
    }
    return nullptr;
}

}  // namespace

TEST(LevelRulesDriver, AStrayReleaseChangesNothingAndTheLastEnemyWinsWhereverItStood) {
    const fs::path dir = fs::temp_directory_path() / ("tb-level-rules-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        Json pack = {{"levelDataScriptables",
                      {Json::parse(Read("content/levels/campaign/level_001.json")), Fixture()}}};
        std::ofstream(dir / "pack.json") << pack.dump(1);
    }
    const char* kBonus = "Canvas/WinPanel/#3/#2/#0";
    const std::string steps = std::string(R"([{"wait": 6},
        {"dragHero": [1, 0]}, {"wait": 3.5}, {"dragHero": [1, 1]}, {"wait": 6},
        {"tap": ")") + kBonus + R"("}, {"wait": 7.5},
        {"dragHero": [1, 0]}, {"wait": 4},
        {"dropHeroAt": [3, 14]}, {"wait": 4},
        {"dump": ["Board/MapTowerClassic/Towers/Tower_1/Slot_0/Floor_0  Tower_1"]},
        {"dragHero": [1, 1]}, {"wait": 4},
        {"dragHero": [2, 0]}, {"wait": 4},
        {"dragHero": [1, 0]}, {"wait": 14}])";
    std::ofstream(dir / "script.json") << R"({"seed": 3, "steps": )" << steps << "}";
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY " + Quote(TB_TOWERBRAWL) +
                            " --headless --fresh --level-pack " + Quote((dir / "pack.json").string()) +
                            " --script " + Quote((dir / "script.json").string()) + " --report " +
                            Quote((dir / "report.json").string()) + " >" + Quote((dir / "run.log").string()) +
                            " 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Read(dir / "run.log");
    const Json r = Json::parse(Read(dir / "report.json"), nullptr, false);
    ASSERT_TRUE(r.is_object());
    ASSERT_TRUE(r["error"].is_null()) << r["error"];

    // After the stray release the hero still stands beside the 20, alive.
    Json floor;
    for (const Json& n : r["nodes"])
        if (n["path"] == "Board/MapTowerClassic/Towers/Tower_1/Slot_0/Floor_0  Tower_1") floor = n["fields"]["BoardNodeReport"];
    ASSERT_TRUE(floor.is_object()) << r["nodes"].dump();
    EXPECT_EQ(floor["objects"], 2) << floor.dump();
    EXPECT_EQ(floor["first"], "EnemyCharacter") << floor.dump();
    EXPECT_EQ(floor["power"], 20) << floor.dump();
    EXPECT_EQ(floor["alive"], true) << floor.dump();

    // The 20 was the last enemy: the level is won at once, in the save too.
    EXPECT_EQ(r["session"]["win"], true);
    EXPECT_EQ(r["session"]["lose"], false);
    EXPECT_EQ(r["session"]["levelCurrent"], 1);
    EXPECT_EQ(r["session"]["savedLevel"], 2);
    const Json* end = Event(r, "level_end", "level_2");
    ASSERT_NE(end, nullptr);
    Json result;
    for (const Json& p : (*end)["parameters"])
        if (p["name"] == "result") result = p["value"];
    EXPECT_EQ(result, "win");
    fs::remove_all(dir);
}
