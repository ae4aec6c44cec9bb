// The end-of-level panels in the real game, headless from a fresh start on
// a short level pack: the tutorial level (its hint hand steps aside while
// the hero is held), three quick wins, a fourth whose coins are collected
// (the bonus needle and its text stop), then a lost level whose skip video
// is closed early (a notice says so and nothing is granted).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "game/meta/UIController.h"
#include "tests/support/HeadlessGame.h"

using namespace tb::testing_game;

namespace {

const fs::path kContent = fs::path(TB_SOURCE_ROOT) / "content";
constexpr const char* kNeedle = "Canvas/WinPanel/#3/#1/#1";
constexpr const char* kBonusText = "Canvas/WinPanel/#3/#2/#0/#1";
constexpr const char* kBonus = "Canvas/WinPanel/Body/Buttons/BonusButton";
constexpr const char* kCollect = "Canvas/WinPanel/Body/Buttons/CollectButton";
constexpr const char* kSkip = "Canvas/LosePanel/Body/Buttons/SkipButton";
constexpr const char* kLoseHero = "Canvas/LosePanel/Hero/PlayerUICharacter";
constexpr const char* kNotice = "OverlayCanvas/NoticePopup";

Json Rec(const char* pos, const char* kind, int value, const char* id = nullptr) {
    Json o = {{"objectType", kind}, {"value", value}};
    if (id) o["enemyCharacterId"] = id;
    return {{"posType", pos}, {"posDataObject", o}};
}

// The hero against one enemy: won (or lost) by the one drop onto it.
Json Duel(int id, int hero, int enemy) {
    return {{"levelId", id},
            {"typeLevelTargetWin", "KillAllEnemies"},
            {"towerDatas",
             {{{"floorDatas", {{{"floorPosDatas", {Rec("PosLeft", "PlayerCharacter", hero)}}}}}},
              {{"floorDatas", {{{"floorPosDatas", {Rec("PosCenter", "EnemyCharacter", enemy, "Bunny")}}}}}}}},
            {"winningMoves", {{1, 0}}}};
}

Json WaitFor(const std::string& what, double timeout) {
    return {{"waitUntil", what},
            {"timeout", timeout},
            {"dismiss", {"Canvas/RatePopup/Board/Later", "Canvas/WeaponsAdsPanel/Box/NoThanks"}}};
}

double X(const Json& node) { return node["localPosition"][0].get<double>(); }

}  // namespace

TEST(EndPanelsDriver, PanelsStopTheirMotionAndAVideoClosedEarlySaysSo) {
    HeadlessGame game("end-panels");
    {
        Json pack = {{"levelDataScriptables",
                      {Json::parse(HeadlessGame::read(kContent / "levels/campaign/level_001.json")), Duel(2, 10, 1),
                       Duel(3, 10, 1), Duel(4, 10, 1), Duel(5, 1, 5)}}};
        std::ofstream(game.dir() / "pack.json") << pack.dump(1);
    }
    Json steps = Json::array();
    auto add = [&](Json j) { steps.push_back(std::move(j)); };
    // Level 1: the hand shows, hides while the hero is held, and the level is won.
    add({{"wait", 7}});
    add({{"dump", {"Hints"}}});
    add({{"press", {135, 742}}, {"screen", true}});
    add({{"move", {220, 742}}, {"screen", true}});
    add({{"dump", {"Hints"}}});
    add({{"release", {135, 742}}, {"screen", true}});
    add({{"wait", 1}});
    add({{"dragHero", {1, 0}}});
    add({{"wait", 3.5}});
    add({{"dragHero", {1, 1}}});
    for (int level = 1; level < 4; ++level) {
        add(WaitFor(kBonus, 15));
        add({{"tap", kBonus}});
        add(WaitFor("playable", 20));
        add({{"dragHero", {1, 0}}});
    }
    // The fourth win: the needle runs until the coins are collected.
    add(WaitFor(kCollect, 20));
    add({{"dump", {kNeedle, kBonusText}}});
    add({{"frames", 12}});
    add({{"dump", {kNeedle, kBonusText}}});
    add({{"tap", kCollect}});
    add({{"frames", 6}});
    add({{"dump", {kNeedle, kBonusText, kBonus}}});
    add({{"wait", 0.6}});
    add({{"dump", {kNeedle, kBonusText, kBonus}}});
    // The fifth level is lost; its skip video is closed before the end.
    add(WaitFor("playable", 25));
    add({{"dragHero", {1, 0}}});
    add(WaitFor(kSkip, 20));
    add({{"dump", {kLoseHero}}});
    add({{"tap", kSkip}});
    add({{"wait", 2}});
    add({{"adAction", "close"}});
    add({{"wait", 0.5}});
    add({{"dump", {kNotice, std::string(kNotice) + "/Text", "Canvas/LosePanel"}}});

    const Json r = game.play("run", "--fresh --level-pack " + HeadlessGame::quote((game.dir() / "pack.json").string()),
                             steps.dump());
    ASSERT_TRUE(r.is_object()) << game.output();
    ASSERT_TRUE(r["error"].is_null()) << r["error"];
    EXPECT_TRUE(LogLines(r, kUnwiredSeam).empty());

    const std::vector<Json> hints = Dumps(r, "Hints");
    ASSERT_EQ(hints.size(), 2u);
    EXPECT_EQ(hints[0]["fields"]["HintHands"]["drawn"], 1) << "the first hint points the way";
    EXPECT_EQ(hints[1]["fields"]["HintHands"]["drawn"], 0) << "a hand over the held hero";

    const std::vector<Json> needle = Dumps(r, kNeedle), bonus = Dumps(r, kBonusText);
    ASSERT_EQ(needle.size(), 4u);
    ASSERT_EQ(bonus.size(), 4u);
    EXPECT_NE(X(needle[0]), X(needle[1])) << "the needle runs while the bonus is offered";
    EXPECT_EQ(X(needle[2]), X(needle[3])) << "the needle runs on after Collect";
    EXPECT_EQ(bonus[2]["text"], bonus[3]["text"]) << "the bonus text changes after Collect";
    const std::vector<Json> button = Dumps(r, kBonus);
    ASSERT_EQ(button.size(), 2u);
    EXPECT_EQ(button[0]["scale"], button[1]["scale"]) << "the bonus button pulses on after Collect";

    const std::vector<Json> hero = Dumps(r, kLoseHero);
    ASSERT_EQ(hero.size(), 1u);
    EXPECT_EQ(hero[0]["active"], true) << "the lose panel shows the hero";
    const std::vector<Json> notice = Dumps(r, kNotice), text = Dumps(r, std::string(kNotice) + "/Text"),
                            lose = Dumps(r, "Canvas/LosePanel");
    ASSERT_EQ(notice.size(), 1u);
    EXPECT_EQ(notice[0]["active"], true);
    EXPECT_EQ(text[0]["text"], tb::UIController::kRewardNotEarned);
    EXPECT_EQ(lose[0]["active"], true) << "the panel stays for another try";
    EXPECT_EQ(r["session"]["savedLevel"], 4) << "a closed video skips nothing";
    for (const Json& e : Events(r, "earn_virtual_currency"))
        EXPECT_NE(Param(e, "source"), "reward_skip_lose") << "a gem for a closed video";
}

namespace {

// Screen rect [x0, y0, x1, y1] (pixels, y down) of a listed item.
std::vector<double> RectOf(const Json& layout, const std::string& path) {
    for (const Json& it : layout["items"])
        if (it["path"] == path) return it["rect"].get<std::vector<double>>();
    return {};
}

// Pixels from where the panel's hero stands down to the top of its card
// (negative: the feet are drawn below the card's edge).
double GapUnderHero(const Json& hero, const Json& layout, const std::string& card) {
    const std::vector<double> rect = RectOf(layout, card);
    if (rect.empty() || !hero["fields"].contains("FigureView")) return 1e9;
    return rect[1] - hero["fields"]["FigureView"]["feet"][1].get<double>();
}

}  // namespace

// The end cards on the portrait phone and on a tall 19.5:9 one: the hero
// stands on its card on both, the lose card's buttons sit together, and
// "Try again" comes in later without moving them or covering anything.
TEST(EndPanelsDriver, HeroesStandOnTheirCardsAndTheLoseButtonsCloseUp) {
    constexpr const char* kWinHero = "Canvas/WinPanel/Hero";
    constexpr const char* kLoseHeroView = "Canvas/LosePanel/Hero";
    constexpr const char* kHome = "Canvas/LosePanel/Body/HomeButton";
    constexpr const char* kTryAgain = "Canvas/LosePanel/Body/Buttons/NoThanksButton/NoThanksText";
    constexpr const char* kLoseCard = "Canvas/LosePanel/Body/Card";
    struct Shape {
        const char* screen;
        double winGap = 0, loseGap = 0;
    };
    Shape shapes[] = {{"540x960"}, {"540x1170"}};
    for (Shape& shape : shapes) {
        HeadlessGame game("end-cards");
        std::ofstream(game.dir() / "pack.json") << Json({{"levelDataScriptables", {Duel(1, 10, 1), Duel(2, 1, 5)}}});
        Json steps = Json::array();
        auto add = [&](Json j) { steps.push_back(std::move(j)); };
        add({{"layoutWatch", 6}});
        add(WaitFor("playable", 20));
        add({{"dragHero", {1, 0}}});
        add(WaitFor(kBonus, 15));
        add({{"wait", 1}});  // the card has grown in
        add({{"dump", {kWinHero}}});
        add({{"snapshot", "screenLayout"}});
        add({{"tap", kBonus}});
        add(WaitFor("playable", 20));
        add({{"dragHero", {1, 0}}});
        add(WaitFor(kSkip, 20));
        add({{"wait", 1}});
        add({{"dump", {kLoseHeroView}}});
        add({{"snapshot", "screenLayout"}});
        add({{"wait", 4.5}});
        add({{"snapshot", "screenLayout"}});
        const Json r = game.play("run",
                                 std::string("--fresh --screen ") + shape.screen + " --level-pack " +
                                     HeadlessGame::quote((game.dir() / "pack.json").string()),
                                 steps.dump());
        ASSERT_TRUE(r.is_object()) << game.output();
        ASSERT_TRUE(r["error"].is_null()) << shape.screen << r["error"];
        ASSERT_EQ(r["snapshots"].size(), 3u);
        const Json& win = r["snapshots"][0]["value"];
        const Json& lose = r["snapshots"][1]["value"];
        const Json& later = r["snapshots"][2]["value"];
        shape.winGap = GapUnderHero(Dumps(r, kWinHero).at(0), win, "Canvas/WinPanel/Body/Card");
        shape.loseGap = GapUnderHero(Dumps(r, kLoseHeroView).at(0), lose, kLoseCard);
        EXPECT_LT(std::abs(shape.winGap), 12.0) << shape.screen << ": the win hero stands on its card";
        EXPECT_LT(std::abs(shape.loseGap), 12.0) << shape.screen << ": the lose hero stands on its card";

        const auto skip = RectOf(lose, kSkip), home = RectOf(lose, kHome);
        ASSERT_EQ(skip.size(), 4u) << shape.screen;
        ASSERT_EQ(home.size(), 4u) << shape.screen;
        EXPECT_TRUE(RectOf(lose, kTryAgain).empty()) << "Try again waits";
        EXPECT_GT(home[1], skip[3]) << "HOME under the skip button";
        EXPECT_LT(home[1] - skip[3], 40.0) << shape.screen << ": no empty slot between SKIP and HOME";
        const auto skipLater = RectOf(later, kSkip), homeLater = RectOf(later, kHome),
                   tryAgain = RectOf(later, kTryAgain), card = RectOf(later, kLoseCard);
        ASSERT_EQ(tryAgain.size(), 4u) << shape.screen << ": Try again has come in";
        // The skip button pulses: its centre stays.
        ASSERT_EQ(skipLater.size(), 4u);
        EXPECT_NEAR((skipLater[1] + skipLater[3]) / 2, (skip[1] + skip[3]) / 2, 8.0) << "the skip button stays";
        EXPECT_EQ(homeLater, home) << "HOME stays where it was";
        EXPECT_GE(tryAgain[1], card[3]) << "Try again comes in under the card";
        for (const Json& f : r["layoutCheck"]["faults"])
            EXPECT_EQ(f["message"].get<std::string>().find("LosePanel"), std::string::npos) << f.dump();
    }
    EXPECT_NEAR(shapes[0].winGap, shapes[1].winGap, 2.0) << "the tall screen leaves no gap under the win hero";
    EXPECT_NEAR(shapes[0].loseGap, shapes[1].loseGap, 2.0);
}
