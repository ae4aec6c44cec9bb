/*
 * Pins down the exact saved text and the rules of SaveGame: defaults, adding against overriding,
 * number conversion, level limits, repair of damaged documents, coin changes and the tutorial
 * wipe. Tests plant raw values in a memory PreferenceStore, act through SaveGame's static
 * functions or by waking a component, and then read back through either side. The store, log,
 * hooks and engine are shared by the whole process, so the fixture resets them before each test,
 * and some loops install a fresh store for each case as well.
 */
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/SaveGame.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/PreferenceStore.h"

using namespace tb;

namespace {

// Compared as text, not as parsed JSON, so member order and the absence of spaces count. A default
// added to SaveGame has to be added here at the same position.
const std::string kFreshDocument =
    R"({"Level":0,"SessionOpen":0,"Score":0,"TotalAds_TotalCount":0,"Inter_TotalCount":0,)"
    R"("Reward_TotalCount":0,"Diamond":0,"LuckySpinDate":"","SkinUnlock":["Blue"],"SkinChoose":"Blue",)"
    R"("WeaponUnlock":["Null"],"WeaponChoose":"Null","HeadUnlock":["Default"],"HeadChoose":"Default",)"
    R"("CostumeUnlock":["Default"],"CostumeChoose":"Default","DailyRewardDate":"","DailyRewardDayCount":0})";

// Holds its own copy of the parameters, because the hook receives them by reference and the tests
// look at them after the call has returned.
struct Event {
    eventKey key;
    std::vector<SaveGame::EventParameter> params;
};

class SaveGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Get().Reset();
        // A new store means the defaults are written from nothing and no key leaks in from an
        // earlier test.
        PreferenceStore::Install(MakeMemoryPreferenceStore());
        log::Clear();
        SaveGame::hooks = {};
    }
    void TearDown() override {
        // The hooks set by InstallHooks capture this fixture, so they must go before it is
        // destroyed; a later coin change would otherwise call into a dead object.
        SaveGame::hooks = {};
        Engine::Get().Reset();
    }

    // Looks the store up on each call, because some tests install another one halfway and a kept
    // reference would still point at the old one.
    PreferenceStore& store() { return PreferenceStore::Get(); }

    // SaveGame does its startup work inside AddComponent: tests read the store straight
    // afterwards, without a tick.
    SaveGame* Wake(const std::string& name = "SaveGame") {
        return GameObject::Create(name)->AddComponent<SaveGame>();
    }

    void InstallHooks() {
        SaveGame::hooks.setCoin = [this] { ++coinRefreshes; };
        SaveGame::hooks.logEvent = [this](eventKey k, const std::vector<SaveGame::EventParameter>& p) {
            events.push_back({k, p});
        };
        SaveGame::hooks.userProperty_Resource = [this](int coin, float delay) {
            resourceCalls.emplace_back(coin, delay);
        };
    }

    // The sorted map makes the comparison independent of the order in which the store lists its
    // keys.
    std::map<std::string, PreferenceStore::Value> Snapshot() {
        std::map<std::string, PreferenceStore::Value> m;
        for (auto& [k, v] : store().All()) m[k] = v;
        return m;
    }

    int coinRefreshes = 0;
    std::vector<Event> events;
    std::vector<std::pair<int, float>> resourceCalls;
};

// The whole store is compared, so an extra key fails as well as a missing or wrong one. The values
// are variants, so Coin must be the integer 0 and not the text "0".
TEST_F(SaveGameTest, FirstLaunchWritesTheDefaultsToTheByte) {
    Wake();
    using V = PreferenceStore::Value;
    const std::map<std::string, V> want{
        {"Coin", V{0}},
        {"DataSave", V{kFreshDocument}},
        {"Music", V{0}},
        {"Sound", V{0}},
        {"Tutorial", V{StaticVar::tutorialKey}},
        {"Vibration", V{0}},
        {"VersionDate", V{std::string("2023/01/14 08:00")}},
    };
    EXPECT_EQ(Snapshot(), want);
    // 62 one-character flags joined by 61 commas take 123 characters, the same shape that the
    // checkTutorial cases build.
    EXPECT_EQ(std::get<std::string>(want.at("Tutorial")).size(), 123u);
}

TEST_F(SaveGameTest, SecondWakeRestoresRemovedFieldsAndKeepsEverythingElse) {
    Wake();
    store().SetString("VersionDate", "2022/12/01 10:00");
    store().SetInt("Coin", 250);
    store().SetInt("Music", 1);
    store().SetString("DataSave", R"({"Level":4,"Extra":"kept","SkinUnlock":["Blue","Pink"]})");
    // Ends the first session but leaves the store in place, so the next Wake finds what a
    // restarted game would find.
    Engine::Get().Reset();

    auto* second = Wake();
    EXPECT_EQ(SaveGame::instance.get(), second);
    EXPECT_EQ(store().GetString("VersionDate"), "2022/12/01 10:00");
    EXPECT_EQ(store().GetInt("Coin"), 250);
    EXPECT_EQ(store().GetInt("Music"), 1);
    const auto doc = SaveGame::getDataSave();
    EXPECT_EQ(doc["Level"], 4);
    EXPECT_EQ(doc["Extra"], "kept");
    // A default fills in only an absent member. A list that is present is neither replaced by its
    // default nor merged with it.
    EXPECT_EQ(doc["SkinUnlock"], nlohmann::ordered_json::array({"Blue", "Pink"}));
    EXPECT_EQ(doc["DailyRewardDayCount"], 0);
    EXPECT_EQ(doc["CostumeChoose"], "Default");
    // Present members keep their place; restored ones follow in table order.
    EXPECT_EQ(store().GetString("DataSave"),
              R"({"Level":4,"Extra":"kept","SkinUnlock":["Blue","Pink"],"SessionOpen":0,"Score":0,)"
              R"("TotalAds_TotalCount":0,"Inter_TotalCount":0,"Reward_TotalCount":0,"Diamond":0,)"
              R"("LuckySpinDate":"","SkinChoose":"Blue","WeaponUnlock":["Null"],"WeaponChoose":"Null",)"
              R"("HeadUnlock":["Default"],"HeadChoose":"Default","CostumeUnlock":["Default"],)"
              R"("CostumeChoose":"Default","DailyRewardDate":"","DailyRewardDayCount":0})");
}

// The planted document lacks nearly all the default members, so a second run of defaultKey() would
// show up as added text.
TEST_F(SaveGameTest, ALaterInstanceRemovesItsObjectAndLeavesTheStoreAlone) {
    auto* first = Wake("first");
    store().SetString("DataSave", R"({"Level":9})");
    Wake("second");
    // The lookups wait for one tick, so the test does not require the object to be gone the moment
    // it wakes.
    Engine::Get().Tick();
    EXPECT_EQ(SaveGame::instance.get(), first);
    EXPECT_EQ(Engine::Get().FindPath("second"), nullptr);
    EXPECT_NE(Engine::Get().FindPath("first"), nullptr);
    EXPECT_EQ(store().GetString("DataSave"), R"({"Level":9})");  // no second defaultKey()
}

// The last argument chooses between adding (false) and replacing (true). A missing member counts
// as 0 when adding, so Diamond goes 0 + 5 = 5, 5 + 5 = 10, and is then replaced by 3.
TEST_F(SaveGameTest, NumbersAddOrOverride) {
    SaveGame::setDataSave(nlohmann::ordered_json::object());
    SaveGame::setValueNode(keyDataSave::Diamond, 5, false);
    EXPECT_EQ(SaveGame::getValueNode(keyDataSave::Diamond, 0), 5);
    SaveGame::setValueNode(keyDataSave::Diamond, 5, false);
    EXPECT_EQ(SaveGame::getValueNode(keyDataSave::Diamond, 0), 10);
    SaveGame::setValueNode(keyDataSave::Diamond, 3, true);
    EXPECT_EQ(SaveGame::getValueNode(keyDataSave::Diamond, 0), 3);
    // 1.5, 0.25 and their sum are exact in binary, so the text below can be compared as 1.75
    // without rounding digits.
    SaveGame::setValueNode("Ratio", 1.5f, false);
    SaveGame::setValueNode("Ratio", 0.25f, false);
    EXPECT_FLOAT_EQ(SaveGame::getValueNode("Ratio", 0.0f), 1.75f);
    SaveGame::setValueNode("Whole", 2.0, true);
    // Integers stay plain integers in the text, whole floats too.
    EXPECT_EQ(store().GetString("DataSave"), R"({"Diamond":3,"Ratio":1.75,"Whole":2})");
}

// Steps are clamped to 0 through 999 and the clamped level is both returned and stored: 998 + 1
// gives 999, 999 + 1 stays at 999, and 0 - 1 stays at 0.
TEST_F(SaveGameTest, TheLevelStepsWithinItsRange) {
    struct Case {
        int from, delta, want;
    };
    for (Case c : {Case{4, 1, 5}, Case{998, 1, 999}, Case{999, 1, 999}, Case{1, -1, 0}, Case{0, -1, 0},
                   Case{5, 2000000000, 999}}) {
        // Replacing rather than adding gives each case its own starting level, whatever the
        // previous case left behind.
        SaveGame::setValueNode(keyDataSave::Level, c.from, true);
        EXPECT_EQ(SaveGame::stepLevel(c.delta), c.want) << c.from << " " << c.delta;
        EXPECT_EQ(SaveGame::getValueNode(keyDataSave::Level, 0), c.want);
    }
}

// For texts, false means append, and a missing member counts as empty: "ab" and then "c" give
// "abc". A date therefore has to be written with true, or it would be joined to the old one.
TEST_F(SaveGameTest, TextsAppendOrOverride) {
    SaveGame::setValueNode(keyDataSave::LuckySpinDate, "ab", false);
    SaveGame::setValueNode(keyDataSave::LuckySpinDate, "c", false);
    EXPECT_EQ(SaveGame::getValueNode(keyDataSave::LuckySpinDate, ""), "abc");
    SaveGame::setValueNode(keyDataSave::LuckySpinDate, "14:01:2023", true);
    EXPECT_EQ(SaveGame::getValueNode(keyDataSave::LuckySpinDate, ""), "14:01:2023");
    SaveGame::setValueNode("Quote", "say \"hi\"\n", true);
    EXPECT_EQ(SaveGame::getValueNode("Quote", ""), "say \"hi\"\n");
    EXPECT_EQ(store().GetString("DataSave"), R"({"LuckySpinDate":"14:01:2023","Quote":"say \"hi\"\n"})");
}

// Lists and JSON nodes have no adding form: even with false the second list replaces the first.
// Appending would have given Blue, Blue, Pink.
TEST_F(SaveGameTest, ListsAndNodesReplaceTheMember) {
    SaveGame::setValueNode(keyDataSave::SkinUnlock, std::vector<std::string>{"Blue"}, false);
    SaveGame::setValueNode(keyDataSave::SkinUnlock, std::vector<std::string>{"Blue", "Pink"}, false);
    EXPECT_EQ(SaveGame::getValueNode(keyDataSave::SkinUnlock, std::vector<std::string>{}),
              (std::vector<std::string>{"Blue", "Pink"}));
    // A missing list comes back as nullopt, so a caller can tell it from an empty one; a missing
    // number or text gives 0 or "" instead.
    EXPECT_EQ(SaveGame::getValueNode(keyDataSave::HeadUnlock, std::vector<std::string>{"x"}), std::nullopt);
    // The ordered type keeps b before a; a plain nlohmann::json object would sort the two names.
    SaveGame::setValueNodeJson("Custom", nlohmann::ordered_json{{"b", 1}, {"a", 2}}, false);
    EXPECT_EQ(SaveGame::getValueNodeJson("Custom").dump(), R"({"b":1,"a":2})");
    EXPECT_TRUE(SaveGame::getValueNodeJson("Missing").is_null());
}

// The second argument only selects the overload, and with it the type of the result. A missing
// member reads as 0 or "" whatever is passed, so a caller that needs a real fallback must ask
// hasValueNode first.
TEST_F(SaveGameTest, TheSecondArgumentIsNeverADefault) {
    SaveGame::setDataSave(nlohmann::ordered_json::object());
    EXPECT_EQ(SaveGame::getValueNode(keyDataSave::Level, 7), 0);
    EXPECT_EQ(SaveGame::getValueNode(keyDataSave::Level, 7.5f), 0.0f);
    EXPECT_EQ(SaveGame::getValueNode(keyDataSave::LuckySpinDate, "fallback"), "");
    EXPECT_FALSE(SaveGame::hasValueNode(keyDataSave::Level));
    // Plain keys differ by type: a missing text is nullopt, while a missing integer is 0 and not
    // the 7 passed in.
    EXPECT_EQ(SaveGame::getKey("NoSuchKey"), std::nullopt);
    EXPECT_EQ(SaveGame::getKey("NoSuchKey", 7), 0);
}

// Reading as an integer accepts numeric text with blanks around it, cuts fractions toward zero
// (-3.9 gives -3), and clamps to the int range (4294967296 gives INT_MAX). True counts as 1; null,
// lists and other text count as 0. Reading as text returns a string unchanged and other values in
// their JSON form, except null, which is empty.
TEST_F(SaveGameTest, HandEditedMembersReadByTheNumberRule) {
    struct Case {
        const char* json;
        int asInt;
        std::string asText;
    };
    const std::vector<Case> cases{
        {R"("12")", 12, "12"},
        {R"(" 7 ")", 7, " 7 "},
        {R"("3.9")", 3, "3.9"},
        {"3.9", 3, "3.9"},
        {"-3.9", -3, "-3.9"},
        {"1e20", INT_MAX, "1e+20"},
        {"-1e20", INT_MIN, "-1e+20"},
        {"4294967296", INT_MAX, "4294967296"},
        {"18446744073709551615", INT_MAX, "18446744073709551615"},
        {R"("abc")", 0, "abc"},
        {"true", 1, "true"},
        {"null", 0, ""},
        {"[1,2]", 0, "[1,2]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        store().SetString("DataSave", std::string(R"({"Score":)") + c.json + "}");
        EXPECT_EQ(SaveGame::getValueNode(keyDataSave::Score, 0), c.asInt);
        EXPECT_EQ(SaveGame::getValueNode(keyDataSave::Score, ""), c.asText);
    }
    // Adding saturates instead of wrapping, and rewrites the member as an integer.
    store().SetString("DataSave", R"({"Score":"2147483000"})");
    // 2147483000 + 1000 would be 2147484000, above the int limit of 2147483647, so the limit is
    // stored. The member was a text before and is a number afterwards.
    SaveGame::setValueNode(keyDataSave::Score, 1000, false);
    EXPECT_EQ(store().GetString("DataSave"), R"({"Score":2147483647})");
    // The first call gives 2147483647 - 2147483648 = -1. Only the second would fall below the int
    // range, and it stops at INT_MIN.
    SaveGame::setValueNode(keyDataSave::Score, INT_MIN, false);
    SaveGame::setValueNode(keyDataSave::Score, INT_MIN, false);
    EXPECT_EQ(SaveGame::getValueNode(keyDataSave::Score, 0), INT_MIN);
}

// Level has a limit that other numbers lack: 1e20 reads as INT_MAX from Score but as kMaxLevel
// from Level. Negative values read as 0.
TEST_F(SaveGameTest, ASavedLevelOutOfRangeReadsAsTheNearestValidLevel) {
    // Hand edits and old overflows: Play must still find a level.
    const std::pair<const char*, int> cases[] = {
        {"-7", 0}, {"2147483647", SaveGame::kMaxLevel}, {"-2147483648", 0}, {"1e20", SaveGame::kMaxLevel},
        {"1000", SaveGame::kMaxLevel}, {"999", 999}, {"0", 0}, {"12", 12}};
    for (const auto& [json, level] : cases) {
        SCOPED_TRACE(json);
        store().SetString("DataSave", std::string(R"({"Level":)") + json + "}");
        EXPECT_EQ(SaveGame::getValueNode(keyDataSave::Level, 0), level);
    }
    // A win at the top level keeps it in range.
    store().SetString("DataSave", R"({"Level":2147483647})");
    SaveGame::setValueNode(keyDataSave::Level, 1, false);
    EXPECT_EQ(SaveGame::getValueNode(keyDataSave::Level, 0), SaveGame::kMaxLevel);
}

// A write goes through the whole document, so members SaveGame does not know must come back
// unchanged and in their old places. Level changes in place from 2 to 3, and the new Beta goes to
// the end.
TEST_F(SaveGameTest, UnknownMembersSurviveEveryWrite) {
    const std::string before = R"({"Zeta":{"nested":[1,{"x":null}]},"Level":2,"Alpha":"a\u00e9"})";
    store().SetString("DataSave", before);
    SaveGame::setValueNode(keyDataSave::Level, 1, false);
    SaveGame::setValueNode("Beta", "b", true);
    EXPECT_EQ(store().GetString("DataSave"),
              "{\"Zeta\":{\"nested\":[1,{\"x\":null}]},\"Level\":3,\"Alpha\":\"a\xC3\xA9\",\"Beta\":\"b\"}");
}

TEST_F(SaveGameTest, AnUnreadableDocumentIsBackedUpAndTheReadableMembersCarryOn) {
    // A write cut short in the owned-skin list.
    const std::string damaged = R"({"Level":7,"Diamond":40,"Extra":{"k":[1,2]},"SkinUnlock":["Blue","Gr)";
    store().SetString("DataSave", damaged);
    store().SetInt("Coin", 90);
    Wake();
    // The backup must be the damaged text byte for byte, including the half-written skin name that
    // the repair drops.
    EXPECT_EQ(store().GetString("DataSave_corrupt"), damaged);
    EXPECT_TRUE(log::Contains("DataSave_corrupt"));
    const auto doc = nlohmann::ordered_json::parse(store().GetString("DataSave"));
    // Level, Diamond and Extra were complete before the cut, so they are recovered with their
    // values, nested content included.
    EXPECT_EQ(doc["Level"], 7);
    EXPECT_EQ(doc["Diamond"], 40);
    EXPECT_EQ(doc["Extra"]["k"][1], 2);
    EXPECT_EQ(doc["SkinUnlock"], nlohmann::ordered_json::array({"Blue"}));  // back to its default
    EXPECT_EQ(store().GetInt("Coin"), 90);
    // Repaired once: later reads find a sound document and back up nothing more.
    log::Clear();
    // The log was just cleared, so a "not readable" line found now could come only from this
    // second read.
    EXPECT_EQ(SaveGame::getValueNode(keyDataSave::Level, 0), 7);
    EXPECT_FALSE(log::Contains("not readable"));
}

// Covers text that is no object at all, text after the closing brace, a missing value, cuts at
// different points and bad bytes. The comma and brace inside "a,b}c" belong to a string, so
// recovery must not treat them as the end of a member.
TEST_F(SaveGameTest, DamagedDocumentsOfEveryShapeStartTheGame) {
    struct Case {
        std::string text;
        int level;  // recovered Level, 0 when nothing is readable
    };
    const std::vector<Case> cases{
        {"not json at all", 0},
        {"[1,2,3]", 0},
        {"42", 0},
        {R"({"Level":3}trailing)", 3},
        {R"({"Level":5,"Note":"a,b}c","Bad":})", 5},
        {R"({"Level":6,"Score":1)", 6},
        {R"({"Level":2,"Score":1,"Skin)", 2},
        {"{\"Level\":8,\"Name\":\"\xff\xfe\"}", 8},  // invalid UTF-8 in a text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PreferenceStore::Install(MakeMemoryPreferenceStore());
        // Without this reset the previous case's component would still be the instance, and the
        // new one would remove itself instead of filling in the defaults.
        Engine::Get().Reset();
        store().SetString("DataSave", c.text);
        Wake();
        EXPECT_EQ(store().GetString("DataSave_corrupt"), c.text);
        // With exceptions switched off, unreadable text yields a value that is not an object, so
        // the assertion below reports it instead of a throw ending the test.
        const auto doc = nlohmann::ordered_json::parse(store().GetString("DataSave"), nullptr, false);
        ASSERT_TRUE(doc.is_object());
        EXPECT_EQ(doc["Level"], c.level);
        EXPECT_EQ(doc["SkinChoose"], "Blue");
    }
}

// No component is woken here: a plain read is enough to trigger the backup. The second damaged
// text finds the first key taken and moves on to the suffix _1.
TEST_F(SaveGameTest, ASecondDamagedDocumentDoesNotOverwriteTheFirstBackup) {
    store().SetString("DataSave", "{broken one");
    EXPECT_EQ(SaveGame::getValueNode(keyDataSave::Level, 0), 0);
    store().SetString("DataSave", "{broken two");
    EXPECT_EQ(SaveGame::getValueNode(keyDataSave::Level, 0), 0);
    EXPECT_EQ(store().GetString("DataSave_corrupt"), "{broken one");
    EXPECT_EQ(store().GetString("DataSave_corrupt_1"), "{broken two");
}

TEST_F(SaveGameTest, SpendingChecksTheBalance) {
    InstallHooks();
    store().SetInt("Coin", 30);
    SaveGame::setValueNode(keyDataSave::SessionOpen, 4, true);
    // A change is allowed if the balance does not end below zero: 30 - 30 = 0 passes and 30 - 31 =
    // -1 fails.
    EXPECT_TRUE(SaveGame::checkCoin(-30));
    EXPECT_TRUE(SaveGame::checkCoin(30));
    EXPECT_FALSE(SaveGame::checkCoin(-31));
    // INT_MIN has no positive counterpart in int, so a check that negated the amount before
    // comparing would overflow here.
    EXPECT_FALSE(SaveGame::checkCoin(INT_MIN));

    // A refused purchase must leave no trace: the balance stays, no event is logged and the coin
    // display is not refreshed.
    EXPECT_FALSE(SaveGame::changeCoin(-31, "buy_skin"));
    EXPECT_EQ(store().GetInt("Coin"), 30);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(coinRefreshes, 0);

    EXPECT_TRUE(SaveGame::changeCoin(-30, "buy_skin"));
    EXPECT_EQ(store().GetInt("Coin"), 0);
    EXPECT_EQ(coinRefreshes, 1);
    EXPECT_TRUE(resourceCalls.empty());  // only gains feed the resource total
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key, eventKey::spend_virtual_currency);
    using P = SaveGame::EventParameter;
    // The event carries the amount spent as a positive number, 30 for a change of -30, and takes
    // the session from the SessionOpen member set above.
    const std::vector<P> want{{"virtual_currency_name", std::string("coin")},
                              {"item_name", std::string("buy_skin")},
                              {"value", 30},
                              {"session", 4}};
    EXPECT_EQ(events[0].params, want);
}

TEST_F(SaveGameTest, EarningLogsAndFeedsTheResourceTotal) {
    InstallHooks();
    SaveGame::setValueNode(keyDataSave::SessionOpen, 2, true);
    // A change of 0 counts as a gain: it succeeds, refreshes the display and calls the resource
    // hook, but logs no event.
    EXPECT_TRUE(SaveGame::changeCoin(0, "win"));
    EXPECT_EQ(coinRefreshes, 1);
    EXPECT_TRUE(events.empty());
    ASSERT_EQ(resourceCalls.size(), 1u);
    EXPECT_EQ(resourceCalls[0], std::make_pair(0, 0.5f));

    EXPECT_TRUE(SaveGame::changeCoin(25, "win_bonus"));
    EXPECT_EQ(store().GetInt("Coin"), 25);
    EXPECT_EQ(coinRefreshes, 2);
    ASSERT_EQ(resourceCalls.size(), 2u);
    EXPECT_EQ(resourceCalls[1], std::make_pair(25, 0.5f));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key, eventKey::earn_virtual_currency);
    using P = SaveGame::EventParameter;
    // Earning names its reason "source", where spending uses "item_name"; the other parameter
    // names are the same.
    const std::vector<P> want{{"virtual_currency_name", std::string("coin")},
                              {"source", std::string("win_bonus")},
                              {"value", 25},
                              {"session", 2}};
    EXPECT_EQ(events[0].params, want);

    // The balance saturates rather than wrapping negative.
    EXPECT_TRUE(SaveGame::changeCoin(INT_MAX, "cheat"));
    // 25 + INT_MAX does not fit in an int, so the balance stops at INT_MAX and the change still
    // counts as successful.
    EXPECT_EQ(store().GetInt("Coin"), INT_MAX);
}

// SetUp leaves the hooks empty, so the first change runs without them: the coins are saved and
// each missing hook is named in the log.
TEST_F(SaveGameTest, MissingOrFailingHooksNeverStopTheCoinChange) {
    EXPECT_TRUE(SaveGame::changeCoin(10, "win"));
    EXPECT_EQ(store().GetInt("Coin"), 10);
    EXPECT_TRUE(log::Contains("setCoin"));
    EXPECT_TRUE(log::Contains("logEvent"));
    EXPECT_TRUE(log::Contains("userProperty_Resource"));

    SaveGame::hooks.logEvent = [](eventKey, const std::vector<SaveGame::EventParameter>&) {
        throw std::runtime_error("analytics down");
    };
    // A throwing hook is caught and its message logged, and the balance still moves from 10 to 6.
    // The caller sees success because the coins did change.
    EXPECT_TRUE(SaveGame::changeCoin(-4, "buy"));
    EXPECT_EQ(store().GetInt("Coin"), 6);
    EXPECT_TRUE(log::Contains("analytics down"));
}

// The result depends on where the first 0 stands. In first place it marks a new player, who keeps
// everything and gets false. In second to ninth place the player left early and is wiped, also
// with false. Later, or nowhere, gives true. With eight leading ones the first 0 is in ninth place
// and wipes; with nine it is in tenth place and does not.
TEST_F(SaveGameTest, CheckTutorialWipesOnlyPlayersWhoLeftEarly) {
    // Builds comma-joined flags, ones first and then zeros: flags(3, 5) gives "1,1,1,0,0".
    auto flags = [](int leadingOnes, int total = 62) {
        std::string s;
        for (int k = 0; k < total; ++k) s += std::string(k ? "," : "") + (k < leadingOnes ? "1" : "0");
        return s;
    };
    struct Case {
        std::string name;
        std::string tutorial;
        bool result;
        bool wiped;
    };
    const std::vector<Case> cases{
        {"new player", flags(0), false, false},
        {"left at step 3", flags(3), false, true},
        {"left at step 8", flags(8), false, true},
        {"left at step 9", flags(9), true, false},
        {"first ten done", flags(10), true, false},
        {"all steps done", flags(23), true, false},
        {"blanks trimmed", " 1, 1 , 0 ,1", false, true},
        {"short text", "1,1", true, false},
        {"first flag padded", " 0 ,1,1", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PreferenceStore::Install(MakeMemoryPreferenceStore());
        SaveGame::defaultKey();
        store().SetString("Tutorial", c.tutorial);
        store().SetInt("Coin", 500);
        // The value is 0, yet the cases without a wipe expect checkDoneTutorial to return true:
        // the presence of the key counts, not its value.
        store().SetInt("IsDoneTutorial", 0);
        SaveGame::setValueNode(keyDataSave::Level, 12, true);

        EXPECT_EQ(SaveGame::checkTutorial(), c.result);
        if (c.wiped) {
            EXPECT_EQ(store().GetString("Tutorial"), StaticVar::tutorialKey);
            // Falling back to -1 tells a stored 0 from a missing key, so this also proves that the
            // wipe wrote the default coin entry again.
            EXPECT_EQ(store().GetInt("Coin", -1), 0);
            EXPECT_FALSE(SaveGame::checkDoneTutorial());
            EXPECT_EQ(store().GetString("DataSave"), kFreshDocument);
        } else {
            EXPECT_EQ(store().GetString("Tutorial"), c.tutorial);
            EXPECT_EQ(store().GetInt("Coin"), 500);
            EXPECT_TRUE(SaveGame::checkDoneTutorial());
            EXPECT_EQ(SaveGame::getValueNode(keyDataSave::Level, 0), 12);
        }
    }
}

TEST_F(SaveGameTest, PlainKeysAndReset) {
    SaveGame::defaultKey();
    // setKey takes the value first and the key second. Swapping two texts would still compile and
    // store under the wrong name.
    EXPECT_TRUE(SaveGame::setKey("x", "Name"));
    EXPECT_TRUE(SaveGame::setKey(0, keySaveGame::IsRateGame));
    EXPECT_EQ(SaveGame::getKey("Name"), "x");
    EXPECT_TRUE(SaveGame::checkKey(keySaveGame::IsRateGame));
    // Presence is what counts: a stored 0 is still there.
    EXPECT_EQ(SaveGame::getKey(keySaveGame::IsRateGame, 5), 0);
    SaveGame::deleteKey("Name");
    EXPECT_FALSE(SaveGame::checkKey("Name"));

    store().SetInt("Sound", 1);
    // This key is not among the defaults, so its absence after reset() shows that the store is
    // emptied and not just overwritten with default values.
    store().SetString("BaseSettingConfig", "{}");
    SaveGame::setValueNode(keyDataSave::Diamond, 9, true);
    SaveGame::reset();
    EXPECT_FALSE(SaveGame::checkKey(keySaveGame::IsRateGame));
    EXPECT_FALSE(SaveGame::checkKey("BaseSettingConfig"));
    // Sound must be back as a stored 0; the fallback of -1 would expose a key that was deleted and
    // not written again.
    EXPECT_EQ(store().GetInt("Sound", -1), 0);
    EXPECT_EQ(store().GetString("DataSave"), kFreshDocument);
}

}  // namespace
