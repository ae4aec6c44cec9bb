/*
 * Checks how level texts become checked levels and how those levels are written back to text. Most
 * tests build a small level as JSON, change one thing in it, parse it under a LevelCheck and
 * compare the exact messages, so the wording of a message is part of what is tested. Others load
 * fixture files, compare reading paths that must agree, or follow a registry from its template
 * names to the level lists it names. The object templates are loaded once and shared, so a test
 * that wants different ones works on its own copy. Tests that write files do so in a temporary
 * directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "game/data/LevelFile.h"
#include "game/data/ObjectTemplateList.h"
#include "tests/engine/platform/TempDir.h"

using namespace tb;
using nlohmann::json;

namespace {

// Relative, like the content paths below, so the tests must run with the directory that holds
// tests/ and content/ as the working directory.
const std::string kFixtures = "tests/game/data/fixtures/";

// The static local is filled by the first call and then lives until the process ends, which is
// what lets Check() hand out a pointer to it. If the load fails, the failure is recorded in
// whichever test called first, and later tests go on with the templates as they came back.
const ObjectTemplateListData& Registry() {
    static const ObjectTemplateListData list = [] {
        auto r = LoadObjectTemplateList("content/board/ObjectTemplateList.json");
        EXPECT_TRUE(r.ok()) << (r.errors.empty() ? "" : r.errors[0]);
        return r.templates;
    }();
    return list;
}

// Only the templates and the campaign flag are set. The board limits keep their defaults, under
// which BaseLevel with its two towers and two floors passes; BoardRoomIsCheckedWhenGiven sets them
// itself.
LevelCheck Check(bool campaign = false) {
    LevelCheck c;
    c.templates = &Registry();
    c.campaign = campaign;
    return c;
}

// The fields of extra are merged into the object last, so a key given there replaces one already
// present, objectType included. The result has the two-part shape of a floor record: the position
// outside, the object's data inside.
json Rec(const char* pos, const char* type, json extra = json::object()) {
    json o = {{"objectType", type}};
    o.update(extra);
    return {{"posType", pos}, {"posDataObject", o}};
}

// A small valid level: hero 5 on tower 0; tower 1 has an enemy and a
// power-up on its ground floor and a second enemy above.
json BaseLevel() {
    // The JSON library turns a brace list into an object when each element is a pair that starts
    // with a string, and into an array otherwise, so the brace depth matters here. Fields left out
    // take their defaults: floors without isShowStart count as shown. There are no winningMoves,
    // which the general check accepts and the campaign check refuses.
    return {
        {"levelId", 9},
        {"typeLevelTargetWin", "KillAllEnemies"},
        {"towerDatas",
         {{{"floorDatas", {{{"floorPosDatas", {Rec("PosLeft", "PlayerCharacter", {{"value", 5}})}}}}}},
          {{"floorDatas",
            {{{"floorPosDatas",
               {Rec("PosCenter", "EnemyCharacter", {{"value", 3}, {"enemyCharacterId", "Huggy"}}),
                Rec("PosRight", "BuffItem",
                    {{"value", 2}, {"prefixChar", "x"}, {"buffItemId", "Shield"}})}}},
             {{"floorPosDatas",
               {Rec("PosCenter", "EnemyCharacter",
                    {{"value", 12}, {"enemyCharacterId", "Stick_Axe"}})}}}}}}}},
    };
}

// Returns a reference into the level, so an edit through it changes the level itself. Indexing a
// mutable document creates what is missing: an unknown key becomes null and an array grows up to
// the index, so a wrong address alters the level instead of failing. Don't keep the reference
// across a push_back on the same array.
json& Floor(json& level, int t, int f) { return level["towerDatas"][t]["floorDatas"][f]; }
json& Record(json& level, int t, int f, int k) { return Floor(level, t, f)["floorPosDatas"][k]; }

// Goes through text so that the whole reading path is tested. The label "t.json" is what each
// expected message starts with.
LevelFileResult Parse(const json& j, const LevelCheck& check) {
    return ParseLevelText(j.dump(), "t.json", check);
}

// Each line ends in a newline, and no lines give an empty string. One comparison of the joined
// text therefore checks the number, order and wording of all messages at once.
std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

}  // namespace

TEST(LevelFile, FixturesLoadWithTheShippedTemplates) {
    for (const char* name : {"classic_labels.json", "castle_weapons.json", "ad_placements.json",
                             "giant_boss.json", "seduce_girls.json"}) {
        // Runs against the real content templates, so removing a template that one of these
        // fixtures uses makes this test fail.
        const auto r = LoadLevelFile(kFixtures + name, Check());
        EXPECT_TRUE(r.ok()) << name << "\n" << Joined(r.errors);
        EXPECT_EQ(r.levels.size(), 1u) << name;
    }
}

TEST(LevelFile, ReadsFieldsByNameAndNumbersTowersAndFloors) {
    const auto r = LoadLevelFile(kFixtures + "classic_labels.json", Check());
    ASSERT_TRUE(r.ok()) << Joined(r.errors);
    const auto& level = r.levels.at(0);
    EXPECT_EQ(level.name, "classic_labels");
    EXPECT_EQ(level.levelId, 1);
    EXPECT_EQ(level.towerType, TowerType::Classic);
    // Stops the test here if a tower is missing, because the plain indexing below would otherwise
    // read past the end of the vector.
    ASSERT_EQ(level.towerDatas.size(), 2u);
    const auto& hero = level.towerDatas[0].floorDatas[0].floorPosDatas.at(0);
    EXPECT_EQ(hero.posType, FloorPosType::PosLeft);
    EXPECT_EQ(hero.posDataObject.objectType, ObjectType::PlayerCharacter);
    EXPECT_EQ(hero.posDataObject.value, 10);
    const auto& t0 = level.towerDatas[0].floorDatas;
    // Compares the shown flags of three floors in one go: the lower two are shown and the third is
    // a hidden reserve floor, which keeps to the rule that no shown floor stands above a hidden
    // one.
    EXPECT_EQ((std::vector<bool>{t0[0].isShowStart, t0[1].isShowStart, t0[2].isShowStart}),
              (std::vector<bool>{true, true, false}));
    const auto& floor = level.towerDatas[1].floorDatas[0];
    EXPECT_EQ(floor.floorPosDatas.at(1).posDataObject.prefixChar, "?");
    EXPECT_EQ(floor.floorPosDatas.at(1).posDataObject.buffItemId, BuffItemId::Key);
    // Ids equal the position in the list counted from 0, so the second tower is 1 and the third
    // floor is 2. A file that states a different id is rejected, as the floorId case further down
    // shows.
    EXPECT_EQ(level.towerDatas[1].towerId, 1);
    EXPECT_EQ(level.towerDatas[1].floorDatas[2].floorId, 2);

    const auto boss = LoadLevelFile(kFixtures + "giant_boss.json", Check());
    ASSERT_TRUE(boss.ok()) << Joined(boss.errors);
    const auto& b = boss.levels.at(0).towerDatas.at(2).floorDatas.at(0).floorPosDatas.at(0);
    EXPECT_EQ(b.posDataObject.objectType, ObjectType::GIANT_BOSS);
    EXPECT_FLOAT_EQ(b.posDataObject.sizeObject, 2.5f);
    EXPECT_EQ(b.posDataObject.enemyCharacterId, EnemyCharacterId::A_Boss);
}

TEST(LevelFile, ListFileTakesInlineLevelsAndFileNames) {
    const auto r = LoadLevelFile(kFixtures + "targets_list.json", Check());
    ASSERT_TRUE(r.ok()) << Joined(r.errors);
    ASSERT_EQ(r.levels.size(), 3u);
    EXPECT_EQ(r.levels[0].typeLevelTargetWin, TypeLevelTargetWin::SaveGirl);
    // A level written inside the list has no file of its own, so its name is the list's file name
    // without extension plus its position, here "#0". A level the list refers to by file name is
    // named after its own file, as the next check shows.
    EXPECT_EQ(r.levels[0].name, "targets_list#0");
    EXPECT_EQ(r.levels[1].name, "castle_weapons");
    EXPECT_EQ(r.levels[1].towerType, TowerType::Castle);
    EXPECT_EQ(r.levels[2].typeLevelTargetWin, TypeLevelTargetWin::FindTreasure);
}

TEST(LevelFile, BrokenListEntryIsLeftOutAndNamed) {
    json bad = BaseLevel();
    bad["levelId"] = 2;
    // One misspelt member name is enough to drop the whole level; the rest of it stays valid.
    Record(bad, 1, 0, 0)["posDataObject"]["enemyCharacterId"] = "Hugy";
    const json list = {{"levelDataScriptables", {BaseLevel(), bad, "no_such_level.json"}}};
    const auto r = ParseLevelText(list.dump(), kFixtures + "list.json", Check());
    // Only entry 0 survives. One bad entry does not take the others with it, so a caller has to
    // look at errors even when levels is not empty.
    ASSERT_EQ(r.levels.size(), 1u);
    ASSERT_EQ(r.errors.size(), 2u) << Joined(r.errors);
    // An inline entry is located by list file, entry position, level number and record, in that
    // order. The unreadable file of entry 2 is reported under its own name instead.
    EXPECT_NE(r.errors[0].find("list.json entry 1: level 2: tower 1, floor 0, record 0"),
              std::string::npos)
        << r.errors[0];
    EXPECT_NE(r.errors[1].find("no_such_level.json: cannot be read"), std::string::npos)
        << r.errors[1];
}

TEST(LevelFile, WrittenTextReadsBackAsTheSameLevel) {
    for (const char* name : {"classic_labels.json", "castle_weapons.json", "ad_placements.json",
                             "giant_boss.json", "seduce_girls.json"}) {
        auto first = LoadLevelFile(kFixtures + name, Check());
        ASSERT_TRUE(first.ok()) << name;
        // Set by hand so that the round trip covers both fields whatever the fixture holds.
        // Parsing checks moves against the board, so both addresses have to be accepted for each
        // fixture in the list.
        first.levels[0].winningMoves = {{1, 0}, {0, 3}};
        first.levels[0].challengeData = {EnemyCharacterId::Bunny, 5, 250};
        const std::string text = WriteLevelText(first.levels[0]);
        const auto again = ParseLevelText(text, name, Check());
        ASSERT_TRUE(again.ok()) << name << "\n" << Joined(again.errors);
        // Write, parse and write again must give identical text. A field that the writer left out
        // would be absent from both texts and go unnoticed here, which is why two fields are also
        // checked by value below.
        EXPECT_EQ(WriteLevelText(again.levels[0]), text) << name;
        // The written text keeps every authored field of the file.
        EXPECT_EQ(json::parse(text)["towerDatas"].size(),
                  first.levels[0].towerDatas.size());
        EXPECT_EQ(again.levels[0].challengeData.coinReward, 250);
        EXPECT_EQ(again.levels[0].winningMoves, (std::vector<FloorAddress>{{1, 0}, {0, 3}}));
    }
}

TEST(LevelFile, CopiedLevelIsIndependentOfTheAsset) {
    const auto r = Parse(BaseLevel(), Check());
    ASSERT_TRUE(r.ok()) << Joined(r.errors);
    const LevelDataScriptable& asset = r.levels[0];
    // Two copies in a row, the second made from the first, so that sharing at either step would
    // show up. Clone takes the name of the new level, and the content comes from the source.
    LevelDataScriptable start = asset.Clone("LevelDataStart");
    LevelDataScriptable current = start.Clone("LevelDataCurrent");
    // Changes at two depths: the records of the ground floor are emptied, then the upper floor is
    // removed. If a copy shared its floors or records with its source, the counts of 2 checked
    // below would drop.
    current.towerDatas[1].floorDatas[0].floorPosDatas.clear();
    current.towerDatas[1].floorDatas.erase(current.towerDatas[1].floorDatas.begin() + 1);
    EXPECT_EQ(asset.towerDatas[1].floorDatas[0].floorPosDatas.size(), 2u);
    EXPECT_EQ(start.towerDatas[1].floorDatas[0].floorPosDatas.size(), 2u);
    EXPECT_EQ(start.towerDatas[1].floorDatas.size(), 2u);
    EXPECT_EQ(current.name, "LevelDataCurrent");
}

// Each broken rule, with the message it must produce. Every message starts
// with the file and level.
TEST(LevelFile, RejectsEachBrokenRuleWithItsPlace) {
    // breakIt changes a fresh BaseLevel in place, and message is the start of the line the parser
    // must then report. A new rule needs one more row in the table and no new code.
    struct Case {
        const char* what;
        std::function<void(json&)> breakIt;
        const char* message;
    };
    const Case cases[] = {
        {"one tower", [](json& l) { l["towerDatas"].erase(1); },
         "t.json: level 9: towerDatas: a level needs at least two towers, this one has 1"},
        {"no hero", [](json& l) { Floor(l, 0, 0)["floorPosDatas"] = json::array(); },
         "t.json: level 9: towerDatas: no PlayerCharacter record"},
        {"second hero",
         [](json& l) { Floor(l, 1, 1)["floorPosDatas"].push_back(Rec("PosLeft", "PlayerCharacter")); },
         "t.json: level 9: tower 1, floor 1, record 1: posDataObject.objectType: a second "
         "PlayerCharacter"},
        {"hero off tower 0",
         [](json& l) {
             // The enemy joins the hero's floor first, so the floor still has an occupant once the
             // hero, record 0, is erased. The hero then goes behind the enemy on tower 1's upper
             // floor, which makes it record 1 in the message.
             Floor(l, 0, 0)["floorPosDatas"].push_back(
                 Rec("PosCenter", "EnemyCharacter", {{"enemyCharacterId", "Bunny"}}));
             Floor(l, 0, 0)["floorPosDatas"].erase(0);
             Floor(l, 1, 1)["floorPosDatas"].push_back(Rec("PosLeft", "PlayerCharacter"));
         },
         "t.json: level 9: tower 1, floor 1, record 1: posDataObject.objectType: the hero starts on "
         "tower 0"},
        {"hero not at PosLeft", [](json& l) { Record(l, 0, 0, 0)["posType"] = "PosRight"; },
         "t.json: level 9: tower 0, floor 0, record 0: posType: the hero stands at PosLeft"},
        {"hero on a reserve floor",
         [](json& l) {
             // The hero's records are copied onto the new hidden floor before the ground floor is
             // emptied; the other way round, the copy would hold no hero and a different rule
             // would answer. The argument is complete before push_back grows the array, so the
             // reference from Floor is no longer needed by then.
             l["towerDatas"][0]["floorDatas"].push_back(
                 {{"isShowStart", false}, {"floorPosDatas", Floor(l, 0, 0)["floorPosDatas"]}});
             Floor(l, 0, 0)["floorPosDatas"] = json::array();
         },
         "t.json: level 9: tower 0, floor 1, record 0: posDataObject.objectType: the hero starts on "
         "a shown floor"},
        {"enemy at PosLeft", [](json& l) { Record(l, 1, 0, 0)["posType"] = "PosLeft"; },
         "t.json: level 9: tower 1, floor 0, record 0: posType: PosLeft is the hero's place"},
        {"position used twice", [](json& l) { Record(l, 1, 0, 1)["posType"] = "PosCenter"; },
         "t.json: level 9: tower 1, floor 0, record 1: posType: PosCenter is already taken on this "
         "floor"},
        {"shown floor above a reserve floor",
         [](json& l) { Floor(l, 1, 0)["isShowStart"] = false; },
         "t.json: level 9: tower 1, floor 1: isShowStart: a shown floor stands above a hidden "
         "reserve floor"},
        {"weapon pickup of no weapon",
         [](json& l) { Floor(l, 1, 1)["floorPosDatas"].push_back(Rec("PosRight", "WeaponsItem", {{"value", 2}})); },
         "t.json: level 9: tower 1, floor 1, record 1: posDataObject.weaponsId: a weapon pickup "
         "names a weapon, not Null"},
        {"trap of no look",
         [](json& l) { Floor(l, 1, 1)["floorPosDatas"].push_back(Rec("PosRight", "ObstacleObject")); },
         "t.json: level 9: tower 1, floor 1, record 1: posDataObject.obstacleObjectId: a trap names "
         "its look, not Null"},
        {"unknown member",
         [](json& l) { Record(l, 1, 0, 0)["posDataObject"]["enemyCharacterId"] = "Hugy"; },
         "t.json: level 9: tower 1, floor 0, record 0: enemyCharacterId: unknown EnemyCharacterId "
         "member \"Hugy\""},
        {"member as a number", [](json& l) { l["towerType"] = 1; },
         "t.json: level 9: towerType: expected a TowerType member text, got 1"},
        {"misspelt field", [](json& l) { Floor(l, 1, 1)["isShowStrat"] = true; },
         "t.json: level 9: tower 1, floor 1: isShowStrat: unknown field"},
        {"number as text", [](json& l) { Record(l, 1, 0, 0)["posDataObject"]["value"] = "3"; },
         "t.json: level 9: tower 1, floor 0, record 0: value: expected a whole number, got \"3\""},
        {"fractional power", [](json& l) { Record(l, 1, 0, 0)["posDataObject"]["value"] = 2.5; },
         "t.json: level 9: tower 1, floor 0, record 0: value: expected a whole number, got 2.5"},
        {"missing kind", [](json& l) { Record(l, 1, 0, 0)["posDataObject"].erase("objectType"); },
         "t.json: level 9: tower 1, floor 0, record 0: objectType: missing"},
        {"floorId not its position", [](json& l) { Floor(l, 1, 1)["floorId"] = 0; },
         "t.json: level 9: tower 1, floor 1: floorId: is 0 but the list position is 1"},
        {"giant boss tower of two floors",
         [](json& l) {
             // With the target switched, the last tower must be a single floor with only the boss.
             // BaseLevel's last tower has two floors, so turning the upper enemy into the boss
             // breaks the rule about the tower's shape.
             l["typeLevelTargetWin"] = "KillGiantBoss";
             Record(l, 1, 1, 0)["posDataObject"]["objectType"] = "GIANT_BOSS";
         },
         "t.json: level 9: tower 1: floorDatas: a KillGiantBoss level ends with a tower of one "
         "floor holding only the GIANT_BOSS"},
        {"giant boss in another target",
         [](json& l) {
             // The target stays KillAllEnemies, so the boss's mere presence is what is refused.
             Record(l, 1, 1, 0)["posDataObject"]["objectType"] = "GIANT_BOSS";
         },
         "t.json: level 9: tower 1, floor 1, record 0: posDataObject.objectType: a GIANT_BOSS only "
         "stands in a KillGiantBoss level"},
        {"giant boss of size 0",
         [](json& l) {
             l["typeLevelTargetWin"] = "KillGiantBoss";
             // Adds a third tower of one floor that holds only the boss, which satisfies the rule
             // on the tower's shape and leaves the size of 0 as the thing that is wrong. The new
             // tower has index 2 in the message.
             l["towerDatas"].push_back(
                 {{"floorDatas",
                   {{{"floorPosDatas",
                      {Rec("PosCenter", "GIANT_BOSS",
                           {{"value", 50}, {"enemyCharacterId", "A_Boss"}, {"sizeObject", 0}})}}}}}});
         },
         "t.json: level 9: tower 2, floor 0, record 0: posDataObject.sizeObject: the giant boss "
         "needs a size above 0"},
        {"captive-girl level without a girl", [](json& l) { l["typeLevelTargetWin"] = "SaveGirl"; },
         "t.json: level 9: typeLevelTargetWin: SaveGirl level without a SaveGirl record"},
        {"treasure at the hero's place",
         [](json& l) {
             l["typeLevelTargetWin"] = "FindTreasure";
             // PosLeft is free on this floor, where the only record stands at PosCenter. The
             // rejection therefore comes from the place being kept for the hero and not from two
             // records sharing it.
             Floor(l, 1, 1)["floorPosDatas"].push_back(Rec("PosLeft", "Treasure"));
         },
         "t.json: level 9: tower 1, floor 1, record 1: posType: PosLeft is the hero's place; "
         "Treasure stands at PosCenter, PosRight or PosLastRight"},
        {"weapon offer of one entry",
         [](json& l) { l["weaponsIdAds"] = {{{"weaponsId", "Axe"}, {"value", 5}}}; },
         "t.json: level 9: weaponsIdAds: a weapon offer has exactly two entries, this one has 1"},
        {"winning move off the board", [](json& l) { l["winningMoves"] = {{1, 0}, {2, 0}}; },
         "t.json: level 9: winningMoves: move 1 [2, 0] is not a floor of this level"},
        // Labels show powers without a sign: a negative number would show
        // as its opposite (a "+" item of -5 reading "+5" and subtracting).
        {"negative hero", [](json& l) { Record(l, 0, 0, 0)["posDataObject"]["value"] = -7; },
         "t.json: level 9: tower 0, floor 0, record 0: posDataObject.value: -7 is below 0 (a "
         "PlayerCharacter power is 0 or more)"},
        {"negative enemy", [](json& l) { Record(l, 1, 1, 0)["posDataObject"]["value"] = -1; },
         "t.json: level 9: tower 1, floor 1, record 0: posDataObject.value: -1 is below 0"},
        {"negative item", [](json& l) { Record(l, 1, 0, 1)["posDataObject"]["value"] = -5; },
         "t.json: level 9: tower 1, floor 0, record 1: posDataObject.value: -5 is below 0 (a "
         "BuffItem power is 0 or more)"},
        {"negative trap",
         [](json& l) {
             // Names a look for the trap, because one without it would also break the rule tested
             // above in "trap of no look".
             Floor(l, 1, 1)["floorPosDatas"].push_back(
                 Rec("PosRight", "ObstacleObject", {{"value", -3}, {"obstacleObjectId", "Trap"}}));
         },
         "t.json: level 9: tower 1, floor 1, record 1: posDataObject.value: -3 is below 0"},
        {"negative weapon",
         [](json& l) {
             // Gives the pickup a weapon and a free position, leaving the negative power as the
             // deliberate mistake.
             Floor(l, 1, 1)["floorPosDatas"].push_back(
                 Rec("PosRight", "WeaponsItemReward", {{"value", -2}, {"prefixChar", "+"}, {"weaponsId", "Axe"}}));
         },
         "t.json: level 9: tower 1, floor 1, record 1: posDataObject.value: -2 is below 0"},
        {"negative boss",
         [](json& l) {
             l["typeLevelTargetWin"] = "KillGiantBoss";
             // The same one-floor boss tower as in the size case, now with a size of 2, so that
             // the power of -50 is what breaks a rule.
             l["towerDatas"].push_back(
                 {{"floorDatas",
                   {{{"floorPosDatas",
                      {Rec("PosCenter", "GIANT_BOSS",
                           {{"value", -50}, {"enemyCharacterId", "A_Boss"}, {"sizeObject", 2}})}}}}}});
         },
         "t.json: level 9: tower 2, floor 0, record 0: posDataObject.value: -50 is below 0"},
        {"power above the maximum", [](json& l) { Record(l, 1, 0, 0)["posDataObject"]["value"] = 1000000000; },
         "t.json: level 9: tower 1, floor 0, record 0: posDataObject.value: 1000000000 is above the "
         "largest power 999999999"},
        {"winning move not a pair", [](json& l) { l["winningMoves"] = {{1, 0, 0}}; },
         "t.json: level 9: winningMoves: move 0 is not a [tower, floor] pair: [1,0,0]"},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so one case's damage cannot carry over into the next.
        json level = BaseLevel();
        c.breakIt(level);
        const auto r = Parse(level, Check());
        EXPECT_TRUE(r.levels.empty()) << c.what;
        bool found = false;
        // A position of 0 means that the line starts with the expected text, so a message may go
        // on after it. Other messages are allowed beside it, since one edit can break more than
        // one rule.
        for (const auto& e : r.errors) found = found || e.find(c.message) == 0;
        EXPECT_TRUE(found) << c.what << ": expected\n  " << c.message << "\ngot\n"
                           << Joined(r.errors);
    }
    // The unbroken level passes, so every rejection above is the rule's doing.
    EXPECT_TRUE(Parse(BaseLevel(), Check()).ok());
}

TEST(LevelFile, RejectsNonLevelText) {
    // Three kinds of failure: text that is cut off, valid JSON of the wrong shape, and a file that
    // is absent. at(0) throws if no message came back, which fails the test instead of reading an
    // empty vector.
    EXPECT_EQ(ParseLevelText("{\"towerDatas\": [", "a.json", Check()).errors.at(0),
              "a.json: not valid JSON");
    EXPECT_EQ(ParseLevelText("[1, 2]", "a.json", Check()).errors.at(0),
              "a.json: expected a level or a level list object");
    EXPECT_FALSE(LoadLevelFile(kFixtures + "missing.json", Check()).ok());
}

TEST(LevelFile, RecordWithoutTemplateIsRejected) {
    // A copy, because the shared registry is also used by the other tests and must stay complete.
    ObjectTemplateListData templates = Registry();
    auto& enemies = templates.enemyChracterTemplate;
    // Removes one name only. The Stick_Axe enemy still has its template, so it must not turn up
    // among the messages.
    std::erase_if(enemies, [](const ObjectTemplate& t) { return t.name == "EnemyCharacter_Huggy"; });
    templates.girlSaveTargetTemplate.clear();
    LevelCheck check;
    // Points at the local copy and not at a snapshot of it, so templates added further down count
    // in the next Parse without setting up the check again.
    check.templates = &templates;

    json level = BaseLevel();
    Floor(level, 1, 1)["floorPosDatas"].push_back(Rec("PosRight", "SaveGirl"));
    const auto r = Parse(level, check);
    EXPECT_TRUE(r.levels.empty());
    // Compares the full text, so exactly these two messages may appear. The name looked up is the
    // object type, an underscore and the member's name: "EnemyCharacter" and "Huggy" give
    // "EnemyCharacter_Huggy". For the girl, the whole template list is empty, which has a message
    // of its own.
    EXPECT_EQ(Joined(r.errors),
              "t.json: level 9: tower 1, floor 0, record 0: posDataObject: no template "
              "\"EnemyCharacter_Huggy\" in enemyChracterTemplate\n"
              "t.json: level 9: tower 1, floor 1, record 1: posDataObject: girlSaveTargetTemplate is "
              "empty\n");
    // The name check is exact: a look-alike name does not count.
    templates.enemyChracterTemplate.push_back({"enemycharacter_Huggy", "x.json"});
    // The added name differs only in the case of two letters, so a comparison that ignored case
    // would wrongly let the level through.
    EXPECT_FALSE(Parse(BaseLevel(), check).ok());
    templates.enemyChracterTemplate.push_back({"EnemyCharacter_Huggy", "x.json"});
    // Passes although the girl's template list is still empty: BaseLevel has no SaveGirl record,
    // and a template list matters only for objects the level contains.
    EXPECT_TRUE(Parse(BaseLevel(), check).ok());
}

TEST(LevelFile, CampaignContentNeedsMovesAndSafeTowerShapes) {
    json level = BaseLevel();
    EXPECT_TRUE(Parse(level, Check()).ok());
    // The same level that has just passed the general check, so the single message is due to the
    // campaign flag alone.
    auto r = Parse(level, Check(true));
    ASSERT_EQ(r.errors.size(), 1u) << Joined(r.errors);
    EXPECT_EQ(r.errors[0], "t.json: level 9: winningMoves: a shipped level carries its winning moves");

    // Ground floor shown as the only shown floor of a tower to conquer, with a
    // reserve floor above: allowed in general, refused for shipped content.
    level["winningMoves"] = {{1, 0}, {1, 1}};
    // Hides the upper floor of tower 1. The move to [1, 1] stays valid, since no message about it
    // appears: a hidden reserve floor is still a floor of the level.
    Floor(level, 1, 1)["isShowStart"] = false;
    EXPECT_TRUE(Parse(level, Check()).ok());
    r = Parse(level, Check(true));
    ASSERT_EQ(r.errors.size(), 1u) << Joined(r.errors);
    EXPECT_EQ(r.errors[0].rfind("t.json: level 9: tower 1, floor 0: isShowStart: a tower to "
                                "conquer must not show only its ground floor",
                                0),
              0u)
        << r.errors[0];

    // The hero's own tower may have that shape: it is never conquered.
    level = BaseLevel();
    // The level was reset, so its moves have to be set again; otherwise the missing-moves rule
    // would fail the campaign check.
    level["winningMoves"] = {{1, 0}, {1, 1}};
    // Gives tower 0 the shape refused above: only the ground floor shown, with a reserve over it.
    // The new floor has no floorPosDatas at all, so an absent record list is accepted too.
    level["towerDatas"][0]["floorDatas"].push_back({{"isShowStart", false}});
    EXPECT_TRUE(Parse(level, Check(true)).ok()) << Joined(Parse(level, Check(true)).errors);
}

TEST(LevelFile, BoardRoomIsCheckedWhenGiven) {
    LevelCheck check = Check();
    // The limit equals the level's two towers and so must pass, while one floor per tower is too
    // few for tower 1 with its two. Tower 0 has a single floor and fits, which leaves exactly one
    // message.
    check.maxTowers = 2;
    check.maxFloorsPerTower = 1;
    const auto r = Parse(BaseLevel(), check);
    ASSERT_EQ(r.errors.size(), 1u) << Joined(r.errors);
    EXPECT_EQ(r.errors[0], "t.json: level 9: tower 1: floorDatas: the board's towers have 1 floor "
                           "slots, this tower has 2 floors");
}

TEST(LevelFile, RegistryNamesItsLevelLists) {
    const std::string text = R"({
        "floorTemplate": "prefabs/board/Floor",
        "playerChracterTemplate": "prefabs/board/PlayerCharacter",
        "enemyChracterTemplate": ["prefabs/board/EnemyCharacter_Ghost_Base", "prefabs/board/EnemyCharacter_Purple",
                                  "prefabs/board/EnemyCharacter_Green", "prefabs/board/EnemyCharacter_Yellow"],
        "weaponsItemTemplate": ["prefabs/board/WeaponItem_Axe", "prefabs/board/WeaponItem_Sword"],
        "treasureTargetTemplate": "prefabs/board/Treasure",
        "treasureBonusTargetTemplate": "prefabs/board/TreasureBonus",
        "listLevelDataScriptable": "targets_list.json",
        "listLevelChallengeScriptable": "castle_weapons.json"
    })";
    // The text mixes a single path and an array of paths as template values, and both forms must
    // parse.
    auto r = ParseObjectTemplateList(text, "reg.json");
    ASSERT_TRUE(r.ok()) << Joined(r.errors);
    // A template's name is the last part of its path: "prefabs/board/Floor" gives "Floor". These
    // names are what records are matched against.
    EXPECT_EQ(r.templates.floorTemplate->name, "Floor");
    // The check passed in sets no templates, yet the message below is about an empty template
    // list. Levels loaded this way are checked against the registry they belong to.
    const auto errors = LoadLevelLists(r.templates, "tests/game/data/fixtures", LevelCheck{});
    // The captive girl has no template in this registry: that level is left out.
    ASSERT_EQ(errors.size(), 1u) << Joined(errors);
    EXPECT_NE(errors[0].find("girlSaveTargetTemplate is empty"), std::string::npos) << errors[0];
    // targets_list.json holds three levels; the SaveGirl one is dropped for want of a template,
    // leaving two.
    EXPECT_EQ(r.templates.listLevelDataScriptable.levelDataScriptables.size(), 2u);
    EXPECT_EQ(r.templates.listLevelChallengeScriptable.levelDataScriptables.size(), 1u);
    // A list that the registry does not name stays empty and adds no message.
    EXPECT_TRUE(r.templates.listLevelDataTestScriptable.levelDataScriptables.empty());

    EXPECT_FALSE(ParseObjectTemplateList(R"({"floorTemplate": "prefabs/board/Floor", "listLevelDataScriptable": 3})",
                                         "reg.json").ok());
    // Exactly one message comes back although most template fields are absent, so leaving those
    // out is no error here. An unknown field is, and so is a missing floorTemplate, as the last
    // check shows.
    const auto unknown = ParseObjectTemplateList(R"({"floorTemplate": "a/Floor", "enemyTemplate": []})", "reg.json");
    ASSERT_EQ(unknown.errors.size(), 1u);
    EXPECT_EQ(unknown.errors[0], "reg.json: enemyTemplate: unknown field");
    EXPECT_EQ(ParseObjectTemplateList("{}", "reg.json").errors.at(0), "reg.json: floorTemplate: missing");
}

namespace {

// A list of level files is linked, not read: each file is read when its
// level (or the list's length) is first needed, with the messages and the
// leaving out of broken levels that reading the whole list gives.
TEST(LevelLists, LinkedListsReadEachLevelFileWhenItIsNeeded) {
    test::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before anything reads it. Writing the same name again replaces its content.
    const auto write = [&](const std::string& name, const json& j) { std::ofstream(dir / name) << j.dump(); };
    json first = BaseLevel(), third = BaseLevel(), broken = BaseLevel();
    first["levelId"] = 1;
    third["levelId"] = 3;
    broken["levelId"] = 2;
    // An unknown field makes bad.json readable JSON but a rejected level, whereas gone.json in the
    // list below is never written. The two fail in different ways.
    broken["colour"] = "red";
    write("a.json", first);
    write("bad.json", broken);
    write("c.json", third);
    write("list.json", {{"levelDataScriptables", {"a.json", "bad.json", "c.json", "gone.json"}}});
    // Mixes a file name with a level written in place; a single inline level is enough to have the
    // whole list read at once, as the check on unread() below shows.
    write("inline.json", {{"levelDataScriptables", {"a.json", BaseLevel()}}});
    const std::string registry = R"({"floorTemplate": "prefabs/board/Floor",
        "playerChracterTemplate": "prefabs/board/PlayerCharacter",
        "enemyChracterTemplate": ["prefabs/board/EnemyCharacter_Huggy", "prefabs/board/EnemyCharacter_Stick_Axe"],
        "buffItemTemplate": ["prefabs/board/BuffItem_Shield"],
        "listLevelDataScriptable": "list.json", "listLevelChallengeScriptable": "inline.json",
        "listLevelDataTestScriptable": "none.json"})";
    auto eager = ParseObjectTemplateList(registry, "reg.json");
    ASSERT_TRUE(eager.ok()) << Joined(eager.errors);
    // Copied before either one loads its levels, so both start from the same registry and differ
    // only in how the lists are filled.
    auto linked = eager;
    const std::vector<std::string> eagerErrors = LoadLevelLists(eager.templates, dir.path().string(), LevelCheck{});

    std::vector<std::string> reported;
    const std::vector<std::string> linkErrors =
        LinkLevelLists(linked.templates, dir.path().string(), LevelCheck{},
                       [&](const std::string& e) { reported.push_back(e); });
    // Linking opens the list files themselves, so the absent none.json is reported at once. The
    // faults of single level files wait until those files are read, and then go to the callback.
    ASSERT_EQ(linkErrors.size(), 1u) << Joined(linkErrors);
    EXPECT_NE(linkErrors[0].find("none.json: cannot be read"), std::string::npos) << linkErrors[0];
    const LevelAssetList& campaign = linked.templates.listLevelDataScriptable.levelDataScriptables;
    EXPECT_EQ(campaign.unread(), 4u);
    EXPECT_EQ(linked.templates.listLevelChallengeScriptable.levelDataScriptables.unread(), 0u)
        << "a list holding a level itself is read whole";

    // Asking for the first level reads files until one level is accepted. a.json is valid, so one
    // read is enough and the unread count falls from 4 to 3.
    ASSERT_TRUE(campaign.Has(0));
    EXPECT_EQ(campaign.unread(), 3u) << "the first level alone";
    EXPECT_TRUE(reported.empty());
    // Kept so that the address can be compared after more levels are read. Callers may hold
    // pointers to levels while the list goes on growing.
    const LevelDataScriptable* kept = &campaign[0];
    // Position 1 means the second accepted level: bad.json is read and reported, then c.json takes
    // the place. Two files are used up, so only gone.json is left unread.
    EXPECT_EQ(campaign[1].levelId, 3) << "the broken level is left out";
    EXPECT_EQ(campaign.unread(), 1u);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("bad.json: level 2: colour: unknown field"), std::string::npos) << reported[0];
    // The length counts accepted levels, so it can only be known once each remaining file has been
    // tried. gone.json fails here, and two levels remain out of four entries.
    EXPECT_EQ(campaign.size(), 2u);
    EXPECT_EQ(&campaign[0], kept) << "a level handed out stays where it is";

    // The same levels, names and messages as the list read whole.
    std::vector<std::string> all = linkErrors;
    all.insert(all.end(), reported.begin(), reported.end());
    // Linking reports none.json first and the level files later, while loading reports in its own
    // order. Sorting both sides compares which messages were given and ignores when.
    std::sort(all.begin(), all.end());
    std::vector<std::string> expected = eagerErrors;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
    // Names are compared apart from the content, because the written text alone is not relied on
    // to show them. The size comes first, so the loop cannot run past the end of the shorter list.
    const auto same = [](const LevelAssetList& a, const LevelAssetList& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].name != b[i].name || WriteLevelText(a[i]) != WriteLevelText(b[i])) return false;
        return true;
    };
    EXPECT_TRUE(same(campaign, eager.templates.listLevelDataScriptable.levelDataScriptables));
    EXPECT_TRUE(same(linked.templates.listLevelChallengeScriptable.levelDataScriptables,
                     eager.templates.listLevelChallengeScriptable.levelDataScriptables));

    // A copy reads on by itself; a list handed levels holds just those.
    write("list.json", {{"levelDataScriptables", {"c.json", "a.json"}}});
    auto again = ParseObjectTemplateList(registry, "reg.json");
    // Accepts a null callback. The returned messages are dropped on purpose, since none.json is
    // still absent and that was checked above.
    LinkLevelLists(again.templates, dir.path().string(), LevelCheck{}, nullptr);
    // Copied while nothing has been read yet. Reading the first level through the original must
    // leave the copy's two files unread, which shows that the two do not share their progress.
    const LevelAssetList copy = again.templates.listLevelDataScriptable.levelDataScriptables;
    EXPECT_EQ(again.templates.listLevelDataScriptable.levelDataScriptables.front().levelId, 3);
    EXPECT_EQ(copy.unread(), 2u);
    // The list file now names c.json before a.json, so level 1 is at position 1 and position 2 is
    // past the end.
    EXPECT_EQ(copy.at(1).levelId, 1);
    EXPECT_THROW((void)copy.at(2), std::out_of_range);
    // Holds levels taken from another list and has no files behind it, so nothing is ever unread.
    LevelAssetList given = {campaign[0]};
    given.push_back(campaign[1]);
    EXPECT_EQ(given.size(), 2u);
    EXPECT_EQ(given.unread(), 0u);
}

}  // namespace

namespace {

// A level's whole content as the writer prints it, with its asset name.
std::string Shown(const LevelFileResult& r) {
    // Errors come first, then each level's name and text, so one string comparison covers
    // messages, order, names and content of two results.
    std::string s = Joined(r.errors);
    for (const auto& l : r.levels) s += l.name + "\n" + WriteLevelText(l);
    return s;
}

}  // namespace

// Level files named by a list and levels written inline in one are read
// straight into the level; a single level file goes through a document. Both
// roads give the same levels and, for a faulty text, the same messages.
TEST(LevelFile, StraightReadingAgreesWithTheDocumentReading) {
    test::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const auto write = [&](const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; };
    // Writes the text as level.json and reads it by itself and through a list that names it, then
    // also as an inline entry. Each call overwrites the same two files, so cases must run one
    // after another.
    const auto agree = [&](const std::string& what, const std::string& text) {
        write("level.json", text);
        write("named.json", R"({"levelDataScriptables": ["level.json"]})");
        const std::string file = (dir / "level.json").string();
        const LevelFileResult general = LoadLevelFile(file, Check());
        const LevelFileResult named = LoadLevelFile((dir / "named.json").string(), Check());
        // For text that is not JSON the two paths are not held to the same wording, only to giving
        // no level.
        if (!json::accept(text)) {
            // A level file that is no JSON is no level object either.
            EXPECT_TRUE(named.levels.empty() && general.levels.empty()) << what;
            return;
        }
        EXPECT_EQ(Shown(named), Shown(general)) << what;
        // Text can be valid alone and invalid inside brackets: a byte-order mark is accepted only
        // at the very start of the input. Such a case is compared as a file and goes no further.
        if (!json::accept("[" + text + "]")) return;
        // Written inline, the entry is named by the list and its position. A
        // repeated list member (the last one counts) sends the text the
        // document's way.
        const LevelFileResult inlined =
            ParseLevelText("{\"levelDataScriptables\": [" + text + "]}", file, Check());
        // The first, empty list is overridden by the second one of the same name, so the content
        // equals that of the inlined text and only the way of reading differs. The same file label
        // is passed to both, which keeps the messages comparable.
        const LevelFileResult viaDocument = ParseLevelText(
            "{\"levelDataScriptables\": [], \"levelDataScriptables\": [" + text + "]}", file, Check());
        EXPECT_EQ(Shown(inlined), Shown(viaDocument)) << what;
        // Only the counts are compared, because an inline level takes its name from the list and
        // its position and so cannot match the name of a level read from its own file.
        EXPECT_EQ(inlined.levels.size(), general.levels.size()) << what;
    };

    // Every shipped level, as authored.
    int shipped = 0;
    for (const char* list : {"content/levels/campaign.json", "content/levels/challenges.json"}) {
        std::ifstream in(list);
        const json files = json::parse(in)["levelDataScriptables"];
        for (const auto& entry : files) {
            std::ifstream level("content/levels/" + entry.get<std::string>());
            std::stringstream text;
            text << level.rdbuf();
            agree(entry.get<std::string>(), text.str());
            ++shipped;
        }
    }
    // Keeps the loop from passing with hardly anything compared if the shipped lists were to
    // shrink.
    EXPECT_GT(shipped, 50);

    // Prints with line breaks and an indent of 1, so these cases also put white space between the
    // parts, while base below is compact.
    const auto variant = [](const std::function<void(json&)>& change) {
        json l = BaseLevel();
        change(l);
        return l.dump(1);
    };
    const std::string base = BaseLevel().dump();
    // Some texts are made by editing base directly. "Huggy" with its quotes is 7 characters and
    // becomes an escaped spelling of the same name. Cutting the final brace and adding levelId 4
    // repeats a member that already holds 9. 3000000000 is above 2147483647, the largest 32-bit
    // signed integer. A document change cannot express a repeated key, a cut-off text or a second
    // value.
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"members in another order", R"({"towerDatas": )" + BaseLevel()["towerDatas"].dump() +
                                         R"(, "typeLevelTargetWin": "KillAllEnemies", "levelId": 9})"},
        {"byte-order mark and spaces", "\xEF\xBB\xBF \n" + base + "\n\t "},
        {"escaped texts", std::string(base).replace(base.find("\"Huggy\""), 7, R"("\u0048uggy")")},
        {"repeated member", base.substr(0, base.size() - 1) + R"(, "levelId": 4})"},
        {"every optional member", variant([](json& l) {
             l["towerType"] = "Castle";
             l["isShowPopupAds"] = true;
             // Two entries, since an offer must have exactly two.
             l["weaponsIdAds"] = {{{"weaponsId", "Sword"}, {"value", 3}}, {{"weaponsId", "Axe"}, {"value", 1}}};
             l["challengeData"] = {{"enemyChallengeId", "Bunny"}, {"gemReward", 2}, {"coinReward", 40}};
             l["winningMoves"] = {{1, 0}, {1, 1}};
             // Ids may be written out as long as they match the position; tower 1 and floor 1 are
             // stated here at their own places.
             l["towerDatas"][1]["towerId"] = 1;
             Floor(l, 1, 1)["floorId"] = 1;
             Floor(l, 1, 1)["isShowStart"] = true;
             // One size is written with a fraction and the next as a whole number, so both
             // spellings must be read the same way on either path.
             Record(l, 1, 0, 1)["posDataObject"]["sizeObject"] = 1.5;
             Record(l, 1, 1, 0)["posDataObject"]["sizeObject"] = 2;
         })},
        {"negative power", variant([](json& l) { Record(l, 1, 0, 0)["posDataObject"]["value"] = -3; })},
        {"unknown member", variant([](json& l) { Floor(l, 1, 0)["colour"] = "red"; })},
        {"tower in the wrong place", variant([](json& l) { l["towerDatas"][1]["towerId"] = 0; })},
        {"fractional level number", variant([](json& l) { l["levelId"] = 9.5; })},
        {"power past the integers", variant([](json& l) { Record(l, 1, 0, 0)["posDataObject"]["value"] = 3000000000u; })},
        {"unknown enemy", variant([](json& l) { Record(l, 1, 0, 0)["posDataObject"]["enemyCharacterId"] = "Hugy"; })},
        {"no target", variant([](json& l) { l.erase("typeLevelTargetWin"); })},
        {"no towers", variant([](json& l) { l.erase("towerDatas"); })},
        {"record without kind", variant([](json& l) { Record(l, 1, 0, 0)["posDataObject"].erase("objectType"); })},
        {"ad weapon without name", variant([](json& l) { l["weaponsIdAds"] = {{{"value", 3}}}; })},
        {"move that is no pair", variant([](json& l) { l["winningMoves"] = {{1}}; })},
        {"flag as a number", variant([](json& l) { Floor(l, 1, 0)["isShowStart"] = 1; })},
        {"size as a text", variant([](json& l) { Record(l, 1, 0, 0)["posDataObject"]["sizeObject"] = "big"; })},
        {"broken rule of the board", variant([](json& l) { Floor(l, 0, 0)["floorPosDatas"] = json::array(); })},
        {"not JSON", base.substr(0, base.size() / 2)},
        {"two values", base + " {}"},
    };
    for (const auto& c : cases) agree(c.what, c.text);
}

// A weapon offer written in a level file keeps the weapons it names.
TEST(LevelFile, WeaponOfferReadsTheWeaponsItNames) {
    json level = BaseLevel();
    level["weaponsIdAds"] = {{{"weaponsId", "Sword"}, {"value", 3}}, {{"weaponsId", "Katana"}, {"value", 5}}};
    const auto r = Parse(level, Check());
    ASSERT_TRUE(r.ok()) << Joined(r.errors);
    ASSERT_EQ(r.levels[0].weaponsIdAds.size(), 2u);
    EXPECT_EQ(r.levels[0].weaponsIdAds[0].weaponsId, WeaponsId::Sword);
    EXPECT_EQ(r.levels[0].weaponsIdAds[1].weaponsId, WeaponsId::Katana);
    EXPECT_EQ(r.levels[0].weaponsIdAds[1].value, 5);
    // Only the second entry is spoilt. The expected message names the field and the unknown member
    // but not which entry holds it.
    level["weaponsIdAds"][1]["weaponsId"] = "Bow";
    const auto bad = Parse(level, Check());
    ASSERT_EQ(bad.errors.size(), 1u) << Joined(bad.errors);
    EXPECT_EQ(bad.errors[0], "t.json: level 9: weaponsIdAds.weaponsId: unknown WeaponsId member \"Bow\"");
}

// The registry is parsed once per process while its text stays the same; a
// changed file is read again, and each caller gets a registry of its own.
TEST(LevelFile, RegistryIsReadAgainWhenItsFileChanges) {
    test::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = (dir / "reg.json").string();
    std::ofstream(path) << R"({"floorTemplate": "prefabs/board/Floor", "listLevelDataScriptable": "a.json"})";
    auto first = LoadObjectTemplateList(path);
    ASSERT_TRUE(first.ok()) << Joined(first.errors);
    EXPECT_EQ(first.templates.levelListFiles.campaign, "a.json");
    // Changes the caller's own result. The next load must still say "a.json", which would fail if
    // callers were given a shared object.
    first.templates.levelListFiles.campaign = "changed by its caller";
    EXPECT_EQ(LoadObjectTemplateList(path).templates.levelListFiles.campaign, "a.json");
    // The new text has the same length as the old one and is written moments later, so a check of
    // file size alone would miss the change.
    std::ofstream(path) << R"({"floorTemplate": "prefabs/board/Floor", "listLevelDataScriptable": "b.json"})";
    EXPECT_EQ(LoadObjectTemplateList(path).templates.levelListFiles.campaign, "b.json");
    // The floor template is gone, so the load must fail even though earlier texts at the same path
    // were read successfully.
    std::ofstream(path) << R"({"listLevelDataScriptable": "b.json"})";
    EXPECT_FALSE(LoadObjectTemplateList(path).ok()) << "no floor template";
}
