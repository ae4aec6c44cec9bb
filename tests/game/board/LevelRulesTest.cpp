// Level rules played through the real drag input: places where following
// the steps literally would give the player a plainly wrong result.
#include <gtest/gtest.h>

#include <climits>

#include "PlayScene.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/data/Power.h"

using namespace tb;
using namespace tb::level;

namespace {

// Ticks until the player has control, or a panel shows, or the limit.
void Settle(PlayScene& s, double limit = 20.0) {
    const double until = Time::time() + limit;
    while (Time::time() < until && !s.joy->isJoystick && !s.winShown() && !s.loseShown()) Engine::Get().Tick();
}

// Drags the hero onto each floor in turn; false (with the move) when the
// level ended before the last one.
::testing::AssertionResult Play(PlayScene& s, const std::vector<FloorAddress>& moves) {
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (s.winShown() || s.loseShown() || s.session->countLvWin > 0)
            return ::testing::AssertionFailure() << "the level ended before move " << i + 1;
        s.DragHero(moves[i]);
        Settle(s);
    }
    return ::testing::AssertionSuccess();
}

// Runs until the win panel shows (the win waits for the hero's clip).
bool WinShows(PlayScene& s, double limit = 20.0) {
    const double until = Time::time() + limit;
    while (Time::time() < until && !s.winShown() && !s.loseShown()) Engine::Get().Tick();
    return s.winShown();
}

}  // namespace

TEST(LevelRules, KillingEveryEnemyWinsWhateverOrderTheTowersFell) {
    struct Case {
        const char* what;
        LevelDataScriptable level;
        std::vector<FloorAddress> moves;
    } cases[] = {
        // The later tower first, then the trap and its keeper: the keeper is
        // the last enemy of the level.
        {"keeper last", Level(TypeLevelTargetWin::KillAllEnemies,
                              {{Floor({Hero(7)})},
                               {Floor({Trap(8), Enemy(3, FloorPosType::PosRight)}), Floor({Enemy(6)})},
                               {Floor({Enemy(7)})}}),
         {{1, 1}, {2, 0}, {1, 0}}},
        {"last towers first", Level(TypeLevelTargetWin::KillAllEnemies,
                                    {{Floor({Hero(10)})}, {Floor({Enemy(2)})}, {Floor({Enemy(3)})}, {Floor({Enemy(4)})}}),
         {{3, 0}, {2, 0}, {1, 0}}},
    };
    for (auto& c : cases) {
        PlayScene s;
        s.Build(c.level);
        ASSERT_TRUE(Play(s, c.moves)) << c.what;
        EXPECT_TRUE(WinShows(s)) << c.what << ": every enemy is dead, yet no win";
        EXPECT_EQ(s.session->countLvWin, 1) << c.what;
    }
}

TEST(LevelRules, AReleaseThatLeavesTheHeroWhereItStoodDoesNothing) {
    // The 50 stands beside the hero, left waiting because another enemy
    // remains on the towers in play.
    auto level = Level(TypeLevelTargetWin::KillAllEnemies,
                       {{Floor({Hero(10)})},
                        {Floor({Enemy(3, FloorPosType::PosCenter), Enemy(50, FloorPosType::PosRight)}),
                         Floor({Enemy(1)})}});
    enum class How { Tap, OverNothing, OwnFloor };
    for (How how : {How::Tap, How::OverNothing, How::OwnFloor}) {
        PlayScene s;
        s.Build(level);
        s.DragHero({1, 0});
        Settle(s);
        ASSERT_EQ(s.heroPower(), 13);
        const glm::vec3 on = s.hero()->floorCurrent->position() + glm::vec3(0, 1, 0);
        switch (how) {
            case How::Tap:
                s.Press(on);
                s.Release(on);
                break;
            case How::OverNothing:
                s.Press(on);
                s.Move(on + glm::vec3(0.8f, 7, 0));
                s.Release(on + glm::vec3(0.8f, 7, 0));
                break;
            case How::OwnFloor: s.DragHero(s.heroFloor()); break;
        }
        EXPECT_TRUE(s.joy->isJoystick) << static_cast<int>(how);
        s.Run(3.0);
        EXPECT_FALSE(s.hero()->isDead) << static_cast<int>(how);
        EXPECT_FALSE(s.loseShown()) << static_cast<int>(how);
        EXPECT_EQ(s.heroPower(), 13) << static_cast<int>(how);
        EXPECT_EQ(s.heroFloor(), (FloorAddress{1, 0}));
        EXPECT_EQ(s.floorData({1, 0}).floorPosDatas.size(), 2u) << "the 50 and the hero";
        const glm::vec3 home =
            LoadMapController::getPosParent(s.hero()->floorCurrent.get(), FloorPosType::PosLeft)->position();
        EXPECT_NEAR(glm::length(s.hero()->transform().position() - home), 0.0f, 1e-3f);
    }
}

TEST(LevelRules, ABossLevelIsWonWhateverTheHeightOfTheHeroTower) {
    // With three reserve floors the hero's tower already holds four and
    // never grows; the tower before the boss must still lose its floors.
    for (int reserve : {0, 3}) {
        std::vector<FloorData> home{Floor({Hero(10)})};
        for (int i = 0; i < reserve; ++i) home.push_back(Floor({}, false));
        PlayScene s;
        s.Build(Level(TypeLevelTargetWin::KillGiantBoss,
                      {home, {Floor({Enemy(3)}), Floor({Enemy(4)})}, {Floor({Boss(15)})}}));
        ASSERT_TRUE(Play(s, {{1, 0}, {1, 1}})) << reserve;
        EXPECT_EQ(s.towerFloors(1), 1) << reserve;
        EXPECT_TRUE(WinShows(s, 30.0)) << "hero tower of " << 1 + reserve << " floors";
    }
}

TEST(LevelRules, AnAdPlacementBeforeTheGirlOrTheTreasureIsNotInTheWay) {
    struct Case {
        TypeLevelTargetWin target;
        FloorPosData goal;
    } cases[] = {{TypeLevelTargetWin::SaveGirl, CaptiveGirl(FloorPosType::PosRight)},
                 {TypeLevelTargetWin::FindTreasure, Chest(FloorPosType::PosRight)}};
    for (auto& c : cases) {
        PlayScene s;
        s.Build(Level(c.target, {{Floor({Hero(10)})},
                                 {Floor({Ad(FloorPosType::PosCenter), c.goal})},
                                 {Floor({Enemy(50)})}}));
        s.DragHero({1, 0});
        EXPECT_TRUE(WinShows(s)) << ToString(c.target);
    }
}

TEST(LevelRules, OnlyAFightGoesOnByItselfAndAnItemWaitsForTheNextLanding) {
    // 10 beats the 3 (13) and then the 5 by itself (18); the +1 between
    // them stays for the player.
    PlayScene s;
    s.Build(Level(TypeLevelTargetWin::KillAllEnemies,
                  {{Floor({Hero(10)})},
                   {Floor({Enemy(3, FloorPosType::PosCenter), Buff(1, "+", FloorPosType::PosRight),
                           Enemy(5, FloorPosType::PosLastRight)})},
                   {Floor({Enemy(99)})}}));
    s.DragHero({1, 0});
    Settle(s);
    EXPECT_EQ(s.heroPower(), 18);
    ASSERT_EQ(s.floorData({1, 0}).floorPosDatas.size(), 2u);
    EXPECT_EQ(s.floorData({1, 0}).floorPosDatas[0].posDataObject.objectType, ObjectType::BuffItem);
    ASSERT_TRUE(Play(s, {{0, 0}, {1, 0}}));
    EXPECT_EQ(s.heroPower(), 19);
}

TEST(LevelRules, PowerStopsAtItsMaximumForEveryOperator) {
    struct Case {
        const char* what;
        int hero;
        FloorPosData object;
        int after;
    } cases[] = {
        {"x", 50000, Buff(50000, "x"), kPowerMax},
        {"+", kPowerMax, Buff(INT_MAX, "+"), kPowerMax},
        {"fight", INT_MAX, Enemy(INT_MAX - 1), kPowerMax},
        {"x 0", 50000, Buff(0, "x"), 0},
    };
    for (auto& c : cases) {
        PlayScene s;
        s.Build(Level(TypeLevelTargetWin::KillAllEnemies,
                      {{Floor({Hero(c.hero)})}, {Floor({c.object}), Floor({Enemy(1)})}}));
        s.DragHero({1, 0});
        Settle(s);
        s.Run(1.0);  // the label finishes counting
        EXPECT_EQ(s.heroPower(), c.after) << c.what;
        EXPECT_EQ(s.hero()->numberValueScript->valueText, std::to_string(c.after)) << c.what;
    }
}

TEST(LevelRules, AnEmptiedGroundFloorHandsItsSlotToTheReserveFloorAboveWhichShows) {
    PlayScene s;
    s.Build(Level(TypeLevelTargetWin::KillAllEnemies,
                  {{Floor({Hero(10)})}, {Floor({Buff(1, "+")}), Floor({Enemy(5)}, false)}, {Floor({Enemy(12)})}}));
    // Take the power-up, step off: the empty ground floor goes and the
    // reserve floor with the 5 comes down into its slot, shown.
    ASSERT_TRUE(Play(s, {{1, 0}, {0, 0}}));
    ASSERT_EQ(s.towerFloors(1), 1);
    Transform* ground = s.floorObject({1, 0});
    ASSERT_NE(ground, nullptr);
    EXPECT_TRUE(ground->gameObject()->activeInHierarchy());
    EXPECT_EQ(ground->parent(), s.map->mapTowerTransform->GetChild(1)->GetChild(0));
    EXPECT_EQ(LoadMapController::getFloorByTransform(ground), (FloorAddress{1, 0}));
    ASSERT_TRUE(Play(s, {{1, 0}, {2, 0}}));
    EXPECT_TRUE(WinShows(s));
    EXPECT_FALSE(log::Contains("no floor"));
}

TEST(LevelRules, ALevelStartedAgainMidActionLeavesTheNewBoardAlone) {
    // The level is built again (as a restart does) at moments across a
    // landing: the floor check, the floor moves, the fight and its blows
    // of the old board must all stop with it.
    const auto level = Level(TypeLevelTargetWin::KillAllEnemies,
                             {{Floor({Hero(10)})},
                              {Floor({Buff(1, "+")}), Floor({Enemy(2)}), Floor({Enemy(3)})},
                              {Floor({Enemy(50)})}});
    for (double at : {0.05, 0.3, 0.45, 0.6, 0.9}) {
        PlayScene s;
        s.Build(level);
        ASSERT_TRUE(Play(s, {{1, 0}, {1, 1}}));
        s.DragHero({1, 1});
        s.Run(at);
        log::Clear();
        s.Build(level);
        s.Run(3.0);
        EXPECT_TRUE(s.joy->isJoystick) << at;
        EXPECT_EQ(s.heroPower(), 10) << at;
        EXPECT_EQ(s.heroFloor(), (FloorAddress{0, 0})) << at;
        EXPECT_EQ(s.towerFloors(0), 1) << at;
        EXPECT_EQ(s.towerFloors(1), 3) << at;
        for (const char* fault : {"no floor", "objectDataChangeFloor", "actionObject", "moveChangeFloor"})
            EXPECT_FALSE(log::Contains(fault)) << at << " s: " << fault;
        // And the new board plays as usual.
        ASSERT_TRUE(Play(s, {{1, 0}, {1, 1}}));
        EXPECT_EQ(s.heroPower(), 13) << at;
    }
}
