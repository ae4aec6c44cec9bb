// The real towerbrawl, headless from a fresh start on a shipped level whose
// end plays out by itself for many seconds: after the last drop the hero
// beats the 8 beside it, then fights the 40 alone, runs to the girl and
// poses before the win panel comes. The board must say it is playing out
// from the moment the rest goes on alone until the panel, and not before, so
// a watchdog can tell a long finale from a stuck board.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/GameProcess.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// A fresh folder holding a level pack of one shipped campaign level.
fs::path PackOf(const std::string& name, const Json& level) {
    const fs::path dir = fs::temp_directory_path() / ("tb-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "pack.json") << Json{{"levelDataScriptables", {level}}}.dump();
    return dir;
}

}  // namespace

TEST(FinaleDriver, ALongFinaleIsPlayingOutFromTheLastFightAloneUntilItsPanel) {
    // Hero 9; a +6 above it; 7 and 14 on the middle tower; an 8, a 40 and the
    // girl on the last one. The last drop lands beside the 8: the 40 is then
    // fought without a drop, and the girl saved.
    const Json level = Json::parse(tb::test::ReadAll("content/levels/campaign/level_034.json"));
    ASSERT_EQ(level["typeLevelTargetWin"], "SaveGirl");
    const Json moves = level["winningMoves"];
    const fs::path dir = PackOf("finale", level);

    std::string steps = "[";
    for (std::size_t k = 0; k < moves.size(); ++k) {
        steps += R"({"waitUntil": "playable", "timeout": 30}, {"snapshot": "board"}, {"dragHero": )" +
                 moves[k].dump() + "},";
    }
    // The finale, sampled every half second until its panel has come.
    for (int i = 0; i < 30; ++i) steps += R"({"wait": 0.5}, {"snapshot": "board"}, {"snapshot": "play"},)";
    steps += R"({"wait": 0}])";
    const auto r = tb::test::RunGame(TB_TOWERBRAWL, dir, "finale", R"({"seed": 3, "steps": )" + steps + "}",
                                     "--fresh --level-pack " + tb::test::Quote((dir / "pack.json").string()));
    ASSERT_EQ(r.exitCode, 0) << r.output.substr(0, 3000);
    ASSERT_TRUE(r.report["error"].is_null()) << r.report["error"];

    std::vector<Json> board, play;
    for (const Json& s : r.report["snapshots"]) (s["name"] == "board" ? board : play).push_back(s["value"]);
    ASSERT_EQ(board.size(), moves.size() + 30);
    ASSERT_EQ(play.size(), 30u);
    for (std::size_t k = 0; k < moves.size(); ++k) EXPECT_EQ(board[k]["playingOut"], false) << "before drop " << k;
    // Not while the hero fights the 8 it was dropped beside; then without a
    // break until the panel shows, and no drag is taken meanwhile.
    int alone = 0;
    bool won = false, settled = false;
    for (std::size_t i = 0; i < play.size(); ++i) {
        const Json& b = board[moves.size() + i];
        const bool isAlone = b["playingOut"].get<bool>(), isWon = play[i]["shown"]["win"].get<bool>();
        SCOPED_TRACE("sample " + std::to_string(i));
        if (won) {
            EXPECT_TRUE(isWon) << "the panel stays";
            continue;
        }
        if (isWon) {
            EXPECT_TRUE(settled) << "the win came while the player still had the drags";
            won = true;
            continue;
        }
        if (settled) {
            EXPECT_TRUE(isAlone) << "the drags came back before the win";
        }
        if (isAlone) {
            settled = true;
            ++alone;
            EXPECT_EQ(play[i]["playable"], false);
        }
    }
    EXPECT_TRUE(won) << "no win panel within 15 s of the last drop";
    // The part that plays out alone: the 40's fight, the run, the pose.
    EXPECT_GE(alone * 0.5, 5.0);
    EXPECT_EQ(r.report["session"]["savedLevel"], 1);
    fs::remove_all(dir);
}

// The shipped boss level from a fresh start, won by its moves: the boss is
// lifted off its floor and flung away by the beam, and its shadow must go
// with it rather than hang in the air where it stood.
TEST(FinaleDriver, TheKnockedOutBossLeavesNoShadowInTheAir) {
    const Json level = Json::parse(tb::test::ReadAll("content/levels/campaign/level_010.json"));
    ASSERT_EQ(level["typeLevelTargetWin"], "KillGiantBoss");
    ASSERT_EQ(level["towerDatas"].size(), 3u) << "the boss is looked for on the third tower";
    const fs::path dir = PackOf("boss-shadow", level);
    // The boss stands on the first floor of the last tower, in its centre place.
    const std::string boss = "Board/MapTowerClassic/Towers/Tower_2/Slot_0/#0/#2/#1/#0", shadow = boss + "/Shadow";
    std::string steps = R"([{"waitUntil": "playable", "timeout": 30}, {"dump": [")" + shadow + R"(/Ring", ")" + boss +
                        R"(/Model"]},)";
    for (const Json& move : level["winningMoves"])
        steps += R"({"waitUntil": "playable", "timeout": 30}, {"dragHero": )" + move.dump() + "},";
    for (int i = 0; i < 40; ++i) steps += R"({"wait": 0.25}, {"dump": [")" + boss + R"(", ")" + shadow + R"("]},)";
    steps += R"({"waitUntil": "Canvas/WinPanel", "timeout": 15}])";
    const auto r = tb::test::RunGame(TB_TOWERBRAWL, dir, "boss", R"({"seed": 5, "steps": )" + steps + "}",
                                     "--fresh --level-pack " + tb::test::Quote((dir / "pack.json").string()));
    ASSERT_EQ(r.exitCode, 0) << r.output.substr(0, 3000);
    ASSERT_TRUE(r.report["error"].is_null()) << r.report["error"];
    const auto bodies = r.Dumps(boss), shadows = r.Dumps(shadow);
    ASSERT_EQ(bodies.size(), 40u);
    ASSERT_EQ(shadows.size(), 40u);
    ASSERT_NE(bodies[0]["components"].dump().find("EnemyCharacterScript"), std::string::npos)
        << "not the boss: " << bodies[0].dump();
    EXPECT_TRUE(shadows[0]["active"]) << "the standing boss has its shadow";
    const float ground = bodies[0]["position"][1];
    int lifted = 0;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        if (bodies[i]["position"][1].get<float>() < ground + 1.0f) continue;
        ++lifted;
        EXPECT_FALSE(shadows[i]["active"]) << "shadow in the air at " << bodies[i]["time"] << " s";
    }
    EXPECT_GT(lifted, 0) << "the boss was never knocked out within 10 s of the last drop";
    // Standing, its shadow is as wide under the grown figure as any
    // character's under its own: the ring as drawn (its sprite stretched by
    // the board) against the plain shadow grown as the figure is.
    const auto ring = r.Dumps(shadow + "/Ring"), model = r.Dumps(boss + "/Model");
    ASSERT_EQ(ring.size(), 1u);
    ASSERT_EQ(model.size(), 1u);
    const auto halfWidth = [](const std::string& sprite) {
        return Json::parse(tb::test::ReadAll("content/sprites/" + sprite + ".json"))["shapes"][0]["radii"][0].get<double>();
    };
    std::string ringSprite;
    const Json prefab = Json::parse(tb::test::ReadAll("content/prefabs/board/EnemyCharacter_A_Boss.json"));
    for (const Json& part : prefab["children"])
        if (part.value("name", "") == "Shadow") ringSprite = part["children"][0]["components"][0]["sprite"];
    ASSERT_FALSE(ringSprite.empty());
    const double drawn = halfWidth(ringSprite) * ring[0]["scale"][0].get<double>();
    const double grown = halfWidth("rig_shadow") * model[0]["scale"][0].get<double>();
    EXPECT_NEAR(drawn / grown, 1.0, 0.25) << "shadow half width " << drawn << " under a figure grown to " << grown;
    EXPECT_EQ(r.report["session"]["savedLevel"], 1) << "the level is won";
    fs::remove_all(dir);
}
