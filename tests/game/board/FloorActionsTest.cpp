/*
 * Checks what a landing on a floor does to power, number labels, floor records, floor stacks,
 * sounds and effects, on small levels written out as lists of towers and floors. A test builds its
 * level in a PlayScene, drags the hero to a {tower, floor} address, and ticks the engine until
 * control returns or a set time has passed. It then reads the results back from the scene. Tests
 * that need exact timing or an odd starting state call the map's own routines directly. An address
 * is a position in the current floor lists and shifts once a lower floor is taken out, so
 * transforms needed later are fetched beforehand.
 */
#include <gtest/gtest.h>

#include "PlayScene.h"
#include "app/SaveGame.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

using namespace tb;
using namespace tb::level;

namespace {

class FloorActions : public ::testing::Test {
protected:
    PlayScene scene;

    // One drop and everything it sets off, until control or a panel.
    void Drop(FloorAddress a) {
        scene.DragHero(a);
        const double until = Time::time() + 12.0;
        while (Time::time() < until && !scene.joy->isJoystick && !scene.winShown() && !scene.loseShown())
            Engine::Get().Tick();
    }
    // Finds what stands on the floor besides the hero, whose place is PosLeft, by returning the
    // kind of the first record elsewhere. PlayerCharacter therefore also stands for a floor with
    // nothing but the hero on it, or nothing at all.
    ObjectType FirstKind(FloorAddress a) {
        for (const auto& r : scene.floorData(a).floorPosDatas)
            if (r.posType != FloorPosType::PosLeft) return r.posDataObject.objectType;
        return ObjectType::PlayerCharacter;
    }
};

// --- fights ---------------------------------------------------------------

TEST_F(FloorActions, TheHeroWinsOnlyWhenStrictlyStronger) {
    // A tie is a loss: 10 against 10 brings the lose panel, while 11 against 10 wins and adds the
    // enemy's number, 11 + 10 = 21. The after value is only compared for a win.
    struct Case {
        int hero, enemy;
        bool wins;
        int after;
    } cases[] = {{10, 10, false, 10}, {11, 10, true, 21}, {3, 50, false, 3}};
    for (const auto& c : cases) {
        PlayScene s;
        // The enemy of 99 upstairs keeps the level open after a won fight. Without it the win
        // would end the level and control would not come back to be checked.
        s.Build(Level(TypeLevelTargetWin::KillAllEnemies,
                      {{Floor({Hero(c.hero)})}, {Floor({Enemy(c.enemy)}), Floor({Enemy(99)})}}));
        s.DragHero({1, 0});
        s.Run(8.0);
        EXPECT_EQ(s.loseShown(), !c.wins) << c.hero << " vs " << c.enemy;
        if (c.wins) {
            EXPECT_EQ(s.heroPower(), c.after);
            EXPECT_EQ(s.hero()->numberValueScript->valueText, std::to_string(c.after));
            EXPECT_TRUE(s.joy->isJoystick);
        } else {
            EXPECT_TRUE(s.events().size() > 0 && s.logged("level_end"));
        }
    }
}

// Samples the board after each tick of one fight, because the order of the blows and the power
// during them cannot be read from the end state.
TEST_F(FloorActions, InTheExchangeTheEnemyStrikesFirstAndCostsTheWinnerNothing) {
    scene.Build(Level(TypeLevelTargetWin::KillAllEnemies,
                      {{Floor({Hero(11)})}, {Floor({Enemy(10)}), Floor({Enemy(99)})}}));
    scene.DragHero({1, 0});
    // Power before the hero's final blow: its own, untouched by the enemy's blows.
    std::vector<int> seen;
    std::vector<std::string> order;
    const double until = Time::time() + 3.0;
    // The drop must already have taken the joystick away here. Otherwise the loop would end
    // without a single tick and leave both lists empty.
    while (Time::time() < until && !scene.joy->isJoystick) {
        Engine::Get().Tick();
        seen.push_back(scene.heroPower());
        // Only a change of the newest effect is noted, so BlueBlood, BlueBlood, RedBlood becomes
        // two entries. The first and last entries then tell who bled first and who bled last.
        if (!scene.effects.empty() && (order.empty() || order.back() != scene.effects.back()))
            order.push_back(scene.effects.back());
    }
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), "BlueBlood");  // the hero bleeds first
    EXPECT_EQ(order.back(), "RedBlood");
    // Only two values may ever be seen: the hero's own 11 and the final 21. A dip from the enemy's
    // blow, or a power that counted up through 12 or 13, would fail here.
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int p) { return p == 11 || p == 21; }));
    EXPECT_EQ(scene.heroPower(), 21);
    // The hero now has its own record on this floor, which FirstKind skips, so this asks whether
    // the beaten enemy's record is gone.
    EXPECT_TRUE(scene.floorData({1, 0}).floorPosDatas.empty() || FirstKind({1, 0}) != ObjectType::EnemyCharacter);
}

TEST_F(FloorActions, AnEnemyStepsTowardsTheHeroOnlyFromAfar) {
    // The distance at which an enemy starts to step lies somewhere between these two values. From
    // 2.0 away it walks up to 0.8 from the hero; from 0.5 it is close enough and stays put.
    struct Case {
        float distance;
        bool steps;
    } cases[] = {{0.5f, false}, {2.0f, true}};
    for (const auto& c : cases) {
        PlayScene s;
        s.Build(Level(TypeLevelTargetWin::KillAllEnemies,
                      {{Floor({Hero(20)})}, {Floor({Enemy(5, FloorPosType::PosCenter)}), Floor({Enemy(99)})}}));
        // Taken before the drop, while the enemy's record is still the floor's first. The fight
        // changes that list.
        Transform* enemy = s.floorData({1, 0}).floorPosDatas[0].posDataObject.objectTransform.get();
        // Stand the enemy the given distance right of the hero's place on that floor.
        const float heroX = LoadMapController::getPosParent(s.floorObject({1, 0}), FloorPosType::PosLeft)->position().x;
        enemy->SetPosition({heroX + c.distance, enemy->position().y, enemy->position().z});
        const float startX = enemy->position().x;
        s.DragHero({1, 0});
        // The enemy walks back after its blow, so its closest approach has to be kept as a running
        // minimum; a single reading at the end would miss it.
        float nearest = 1e9f;
        for (int i = 0; i < 40; ++i) {
            Engine::Get().Tick();
            nearest = std::min(nearest, std::abs(enemy->position().x - s.hero()->transform().position().x));
        }
        if (c.steps) {
            EXPECT_NEAR(nearest, 0.8f, 0.05f);
        } else {
            EXPECT_NEAR(enemy->position().x, startX, 1e-4f);
        }
        s.Run(0.6);
        EXPECT_NEAR(enemy->position().x, startX, 1e-3f) << "back on its place before the hero strikes";
    }
}

TEST_F(FloorActions, TrapsSubtractTheirNumberAndKillAtZero) {
    // The power stops at zero and does not go negative: 5 - 9 gives 0 and kills, while 5 - 4
    // leaves 1 and the hero lives.
    struct Case {
        int hero, trap;
        int after;
    } cases[] = {{5, 9, 0}, {5, 4, 1}};
    for (const auto& c : cases) {
        PlayScene s;
        s.Build(Level(TypeLevelTargetWin::KillAllEnemies,
                      {{Floor({Hero(c.hero)})}, {Floor({Trap(c.trap)}), Floor({Enemy(99)})}}));
        s.DragHero({1, 0});
        s.Run(1.5);  // before the lose routine clears the board
        EXPECT_EQ(s.heroPower(), c.after);
        EXPECT_EQ(s.hero()->numberValueScript->valueText, std::to_string(c.after));
        EXPECT_EQ(s.hero()->isDead, c.after == 0);
        // The lose panel comes some time after the death, so it is looked for only now, 4.5 s
        // after the drop. The surviving hero must not see it even then.
        s.Run(3.0);
        EXPECT_EQ(s.loseShown(), c.after == 0) << c.trap;
        EXPECT_EQ(s.count(keySound::TrapHit), 1);
    }
}

// A small difference counts by ones and holds each number for two ticks; a large one goes in 15
// equal steps of one tick each. The target is written last in both.
TEST_F(FloorActions, TheCountingAnimationStepsFrameByFrame) {
    scene.Build(Level(TypeLevelTargetWin::KillAllEnemies, {{Floor({Hero(1)})}, {Floor({Enemy(9)})}}));
    NumberValue* label = scene.hero()->numberValueScript.get();
    // Runs one count on the label and notes its text after each tick. The 40 ticks outlast either
    // count, so the first has finished before the second starts writing to the same label.
    auto record = [&](int from, int to) {
        std::vector<std::string> frames;
        scene.map->StartCoroutine(scene.map->changeValue(label, from, to, 0));
        for (int i = 0; i < 40; ++i) {
            Engine::Get().Tick();
            frames.push_back(label->valueText);
        }
        return frames;
    };
    // Folds equal neighbours into pairs of text and length, so 3, 3, 4, 4 becomes (3, 2), (4, 2).
    // The length is the number of ticks a text stayed up.
    auto runs = [](const std::vector<std::string>& frames) {
        std::vector<std::pair<std::string, int>> out;
        for (const auto& f : frames)
            if (!out.empty() && out.back().first == f) ++out.back().second;
            else out.emplace_back(f, 1);
        return out;
    };
    // From 3 to 10 there are seven numbers, 3 to 9, held two ticks each, then the 10: eight runs.
    // The last run lasts until the recording stops, so its length is not checked.
    auto small = runs(record(3, 10));
    ASSERT_EQ(small.size(), 8u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(small[i].first, std::to_string(3 + i));
        EXPECT_EQ(small[i].second, 2) << small[i].first;
    }
    EXPECT_EQ(small.back().first, "10");

    // The step is 300 / 15 = 20, so the label shows 0, 20, 40 and so on up to 280, one tick each,
    // and then 300: sixteen runs.
    auto big = runs(record(0, 300));
    ASSERT_EQ(big.size(), 16u);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(big[i].first, std::to_string(20 * i));
        EXPECT_EQ(big[i].second, 1) << big[i].first;
    }
    EXPECT_EQ(big.back().first, "300");
}

TEST_F(FloorActions, BlowSoundsFollowTheWeapon) {
    scene.Build(Level(TypeLevelTargetWin::KillAllEnemies, {{Floor({Hero(1)})}, {Floor({Enemy(9)})}}));
    struct Case {
        const char* enemy;
        keySound sound;
    } cases[] = {{"Huggy", keySound::Hit}, {"Stick_Hammer", keySound::Weapon_Hammer},
                 {"Stick_Axe", keySound::Weapon_Blade_2}};
    for (const auto& c : cases) {
        scene.sounds.clear();
        scene.map->soundEnemyAttack(c.enemy);
        ASSERT_EQ(scene.sounds.size(), 1u);
        // An axe may sound with any of the blades from 2 to 5, so the case names only the first
        // and the check accepts the range. This relies on the four values standing in a row in the
        // enum.
        if (c.sound == keySound::Weapon_Blade_2) {
            EXPECT_GE(static_cast<int>(scene.sounds[0]), static_cast<int>(keySound::Weapon_Blade_2));
            EXPECT_LE(static_cast<int>(scene.sounds[0]), static_cast<int>(keySound::Weapon_Blade_5));
        } else {
            EXPECT_EQ(scene.sounds[0], c.sound) << c.enemy;
        }
    }
    scene.sounds.clear();
    // An empty hand is a valid weapon here and sounds like a plain hit. The two calls are compared
    // as one list, so their order counts too.
    scene.map->sfxWeapon(static_cast<int>(WeaponsId::Pistol));
    scene.map->sfxWeapon(static_cast<int>(WeaponsId::Null));
    EXPECT_EQ(scene.sounds, (std::vector<keySound>{keySound::Weapon_Gun, keySound::Hit}));
}

// --- one object per landing, floor moves ----------------------------------

TEST_F(FloorActions, ListOrderDecidesWhichObjectALandingTakes) {
    // From 10, enemy first gives 10 + 3 = 13 and then 13 + 5 = 18; power-up first gives 10 + 5 =
    // 15 and then 18. Only the value after the first landing tells the two orders apart.
    struct Case {
        bool enemyFirst;
        int afterFirst, afterSecond;
    } cases[] = {{true, 13, 18}, {false, 15, 18}};
    for (const auto& c : cases) {
        PlayScene s;
        auto enemy = Enemy(3, FloorPosType::PosCenter);
        auto buff = Buff(5, "+", FloorPosType::PosRight);
        // Both objects keep their places, centre and right, in either case. Only the order of the
        // records differs, so the result cannot come from which one stands nearer.
        std::vector<FloorPosData> recs = c.enemyFirst ? std::vector{enemy, buff} : std::vector{buff, enemy};
        s.Build(Level(TypeLevelTargetWin::KillAllEnemies,
                      {{Floor({Hero(10)})}, {Floor(recs), Floor({Enemy(99)}), Floor({Enemy(98)})}}));
        s.DragHero({1, 0});
        ASSERT_TRUE(s.WaitForControl());
        EXPECT_EQ(s.heroPower(), c.afterFirst) << (c.enemyFirst ? "enemy first" : "power-up first");
        // The next landing on that floor takes the other object.
        s.DragHero({0, 0});
        // The floor left behind still holds the other object, so it is not empty and does not
        // move. That is why {1, 0} still names the same floor for the next drop.
        ASSERT_TRUE(s.WaitForControl());
        s.DragHero({1, 0});
        ASSERT_TRUE(s.WaitForControl());
        EXPECT_EQ(s.heroPower(), c.afterSecond);
    }
}

TEST_F(FloorActions, AnEmptiedFloorLeavesAndTheHeroTowerGrowsAtItsFoot) {
    scene.Build(Level(TypeLevelTargetWin::KillAllEnemies,
                      {{Floor({Hero(10)})},
                       {Floor({Buff(1, "+")}), Floor({Enemy(50)}), Floor({Enemy(60)})}}));
    // This floor's address changes from {1, 1} to {1, 0} during the test, so it is followed by its
    // transform.
    Transform* floor1 = scene.floorObject({1, 1});
    scene.DragHero({1, 0});          // takes the power-up; floor 0 now holds only the hero
    ASSERT_TRUE(scene.WaitForControl());
    scene.DragHero({0, 0});          // the hero leaves: floor (1, 0) is empty
    // The floor check moves the floors 0.1 s after the landing.
    scene.Run(0.15);
    // The lists are already updated at this point, while the floors may still be on their way.
    // Counts and order can be checked at once, but positions only after the wait below.
    const double moveStart = Time::time();
    EXPECT_EQ(scene.towerFloors(1), 2);
    EXPECT_EQ(scene.towerFloors(0), 2);
    EXPECT_EQ(scene.current->towerDatas[1].floorDatas[0].floorTransform.get(), floor1);
    // Slots are the fixed places of a tower and floors are what travels between them, so a floor
    // has arrived when its height equals that of its slot.
    Transform* slot0 = scene.map->mapTowerTransform->GetChild(1)->GetChild(0);
    while (Time::time() - moveStart < 0.32) Engine::Get().Tick();
    EXPECT_NEAR(floor1->position().y, slot0->position().y, 1e-3f);
    // The hero tower's new ground floor rose from below into slot 0.
    Transform* heroGround = scene.current->towerDatas[0].floorDatas[0].floorTransform.get();
    EXPECT_NEAR(heroGround->position().y, scene.map->mapTowerTransform->GetChild(0)->GetChild(0)->position().y, 1e-3f);
    // The name is made from the floor's new place in the list, and the two spaces in it are part
    // of it.
    EXPECT_EQ(heroGround->gameObject()->name(), "Floor_0  Tower_0");
    // The hero was dropped on {0, 0}, but the new floor went in underneath, so the same floor now
    // has index 1.
    EXPECT_EQ(scene.heroFloor(), (FloorAddress{0, 1}));
    ASSERT_TRUE(scene.WaitForControl());
}

TEST_F(FloorActions, FloorMovesCountAdPlacesAsEmptyAndStopAtTheLimits) {
    // The two counts are the floors of towers 0 and 1 after the call. A move takes one from tower
    // 1 and gives one to tower 0 unless that is full: 1 and 2 floors become 2 and 1.
    struct Case {
        const char* what;
        LevelDataScriptable level;
        bool moves;
        int heroFloorsAfter, conqueredFloorsAfter;
    } cases[] = {
        {"ad-only floor is empty",
         Level(TypeLevelTargetWin::KillAllEnemies,
               {{Floor({Hero(10)})}, {Floor({Ad()}), Floor({Enemy(50)})}}),
         true, 2, 1},
        // A full hero tower stops growing, but the conquered tower still
        // sheds its empty floor.
        {"hero tower already holds four",
         Level(TypeLevelTargetWin::KillAllEnemies,
               {{Floor({Hero(10)}), Floor({}, false), Floor({}, false), Floor({}, false)},
                {Floor({}), Floor({Enemy(50)})}}),
         true, 4, 1},
        {"last floor of the conquered tower stays",
         Level(TypeLevelTargetWin::KillAllEnemies, {{Floor({Hero(10)})}, {Floor({})}, {Floor({Enemy(50)})}}), false,
         1, 1},
        {"dancing-girl level",
         Level(TypeLevelTargetWin::SeduceGirl, {{Floor({Hero(10)})}, {Floor({}), Floor({Dancers()})}}), false, 1, 2},
        {"bonus level",
         Level(TypeLevelTargetWin::BonusLevel, {{Floor({Hero(10)})}, {Floor({}), Floor({Chests()})}}), false, 1, 2},
    };
    for (auto& c : cases) {
        PlayScene s;
        s.Build(c.level);
        // No drop is made here: the call itself looks for an empty floor and sets off its move.
        // The run after it gives the move time to end.
        EXPECT_EQ(s.map->checkMoveFloorEmpty().first, c.moves) << c.what;
        s.Run(0.4);
        EXPECT_EQ(s.towerFloors(0), c.heroFloorsAfter) << c.what;
        EXPECT_EQ(s.towerFloors(1), c.conqueredFloorsAfter) << c.what;
    }
}

TEST_F(FloorActions, AGroundFloorWithOnlyHiddenFloorsAboveIsHiddenInPlaceAndTheReserveFloorTakesItsSlot) {
    scene.Build(Level(TypeLevelTargetWin::KillAllEnemies,
                      {{Floor({Hero(10)})}, {Floor({}), Floor({Enemy(5)}, false)}, {Floor({Enemy(50)})}}));
    Transform* ground = scene.floorObject({1, 0});
    const glm::vec3 at = ground->position();
    // The emptied ground floor has only a hidden floor above it, so nothing shown could sink into
    // its slot. The floor must vanish where it stands and the hidden one must appear at exactly
    // that spot.
    scene.map->StartCoroutine(scene.map->moveEmptyFloor({1, 0}, 0.3f));
    scene.Run(0.4);
    EXPECT_FALSE(ground->gameObject()->activeSelf());
    EXPECT_NEAR(glm::length(ground->position() - at), 0.0f, 1e-4f);
    EXPECT_EQ(scene.towerFloors(1), 1);
    // The reserve floor is the new ground floor: shown, with its top look.
    Transform* reserve = scene.floorObject({1, 0});
    EXPECT_TRUE(reserve->gameObject()->activeSelf());
    EXPECT_EQ(reserve->parent(), scene.map->mapTowerTransform->GetChild(1)->GetChild(0));
    EXPECT_NEAR(glm::length(reserve->position() - at), 0.0f, 1e-4f);
    // Child 1 of a floor holds its looks: child 0 is the middle look and child 1 the top look. The
    // reserve floor is now the highest one shown, so it needs the top look.
    EXPECT_TRUE(reserve->GetChild(1)->GetChild(1)->gameObject()->activeSelf());
    EXPECT_TRUE(log::Lines().empty() || !log::Contains("Error"));
}

TEST_F(FloorActions, MovingARecordThatIsNotThereChangesNothing) {
    scene.Build(Level(TypeLevelTargetWin::KillAllEnemies, {{Floor({Hero(10)})}, {Floor({Enemy(5)})}}));
    // No record stands at PosLastRight on that floor. The call must neither take the enemy from
    // its own place nor add an empty record to the hero's floor.
    scene.map->objectDataChangeFloor({1, 0}, FloorPosType::PosLastRight, {0, 0}, FloorPosType::PosRight, false, 0);
    EXPECT_EQ(scene.floorData({1, 0}).floorPosDatas.size(), 1u);
    EXPECT_EQ(scene.floorData({0, 0}).floorPosDatas.size(), 1u);
    // There is no tower 7, so the address itself is out of range. The call has to come back and
    // leave a line in the log.
    scene.map->objectDataChangeFloor({7, 3}, FloorPosType::PosLeft, {0, 0}, FloorPosType::PosLeft, false, 0);
    EXPECT_TRUE(log::Contains("objectDataChangeFloor "));
}

// --- pickups --------------------------------------------------------------

TEST_F(FloorActions, ItemOperatorsAddOrMultiply) {
    // From 7: + 5 gives 12, x 3 gives 21 and x 1 leaves 7. A sign that is neither + nor x changes
    // nothing, so - 5 also leaves 7.
    struct Case {
        const char* sign;
        int value, after;
    } cases[] = {{"+", 5, 12}, {"x", 3, 21}, {"x", 1, 7}, {"-", 5, 7}};
    for (const auto& c : cases) {
        PlayScene s;
        s.Build(Level(TypeLevelTargetWin::KillAllEnemies,
                      {{Floor({Hero(7)})}, {Floor({Buff(c.value, c.sign)}), Floor({Enemy(99)})}}));
        s.DragHero({1, 0});
        ASSERT_TRUE(s.WaitForControl());
        EXPECT_EQ(s.heroPower(), c.after) << c.sign << c.value;
    }
}

TEST_F(FloorActions, AWeaponPickupArmsTheHeroForItsLaterFights) {
    scene.Build(Level(TypeLevelTargetWin::KillAllEnemies,
                      {{Floor({Hero(7)})},
                       {Floor({Weapon(WeaponsId::Axe, 4, "+")}), Floor({Enemy(3)}), Floor({Enemy(99)})}}));
    scene.DragHero({1, 0});
    ASSERT_TRUE(scene.WaitForControl());
    EXPECT_EQ(scene.heroPower(), 11);
    EXPECT_EQ(scene.hero()->weaponsId, static_cast<int>(WeaponsId::Axe));
    // Drops the sounds of the pickup, so the blade sounds counted below can only come from the
    // fight.
    scene.sounds.clear();
    scene.DragHero({1, 1});
    bool axeAttack = false;
    // The attack animation is current for only part of the fight, so it is looked for after each
    // tick and remembered.
    for (int i = 0; i < 120 && !scene.joy->isJoystick; ++i) {
        Engine::Get().Tick();
        axeAttack |= scene.hero()->animCurrentStatus == "Axe_Attack";
    }
    EXPECT_TRUE(axeAttack);
    EXPECT_GE(scene.count(keySound::Weapon_Blade_2) + scene.count(keySound::Weapon_Blade_3) +
                  scene.count(keySound::Weapon_Blade_4) + scene.count(keySound::Weapon_Blade_5),
              1);
    // Picking up a weapon arms the hero on this board only and must not be written to the saved
    // equipment.
    EXPECT_EQ(PlayerCharacterController::ReadEquipment().weapon, "Null");  // the saved choice stays
}

TEST_F(FloorActions, ARewardWeaponNeedsAWatchedVideo) {
    enum class Video { None, ClosedEarly, Watched };
    struct Case {
        Video video;
        int weapon;
        int power;
    } cases[] = {{Video::None, 0, 7}, {Video::ClosedEarly, 0, 7}, {Video::Watched, static_cast<int>(WeaponsId::Sword), 12}};
    for (const auto& c : cases) {
        PlayScene s;
        s.Build(Level(TypeLevelTargetWin::KillAllEnemies,
                      {{Floor({Hero(7)})}, {Floor({Weapon(WeaponsId::Sword, 5, "+", FloorPosType::PosCenter, true)}),
                                            Floor({Enemy(99)})}}));
        // Both hooks are static and hold the case by reference, so they are set again for each
        // case and must not be called once it is over.
        BoardCalls::checkRewardedAdHook = [&] { return c.video != Video::None; };
        // Answers within the call itself by running exactly one of the two callbacks, so the board
        // gets its result before the show call returns.
        BoardCalls::showRewardedAdHook = [&](std::function<void()> rewarded, std::function<void()> failed) {
            if (c.video == Video::Watched) rewarded();
            else failed();
        };
        Transform* item = s.floorData({1, 0}).floorPosDatas[0].posDataObject.objectTransform.get();
        s.DragHero({1, 0});
        ASSERT_TRUE(s.WaitForControl());
        EXPECT_EQ(s.hero()->weaponsId, c.weapon);
        EXPECT_EQ(s.heroPower(), c.power);
        EXPECT_EQ(s.floorData({1, 0}).floorPosDatas.size(), 1u);  // only the hero: the weapon left the floor
        if (c.video == Video::None) {
            EXPECT_EQ(std::count(s.effects.begin(), s.effects.end(), "NotiAds"), 1);
            EXPECT_FALSE(item->gameObject()->activeSelf());
        }
    }
}

// One landing takes a whole group of three, and each member pays separately: 3 x 20 = 60 coins for
// the chests, 3 x 10 = 30 for the dancers.
TEST_F(FloorActions, BonusGroupsPayEveryMemberInItsOwnFlight) {
    struct Case {
        TypeLevelTargetWin target;
        FloorPosData group;
        int coin, icons;
        const char* source;
        int slaps;
    } cases[] = {{TypeLevelTargetWin::BonusLevel, Chests(), 20, 10, "treasureBonus", 0},
                 {TypeLevelTargetWin::SeduceGirl, Dancers(), 10, 6, "seduceGirls", 3}};
    for (const auto& c : cases) {
        PlayScene s;
        // The second group keeps the level open after the first is taken. These two kinds of level
        // do not move emptied floors, so {1, 1} stays the right address for the last drop.
        s.Build(Level(c.target, {{Floor({Hero(7)})}, {Floor({c.group}), Floor({c.group})}}));
        // The coins are kept in the save and may not start at zero, so only the difference is
        // compared.
        const int before = SaveGame::getKey(keySaveGame::Coin, 0);
        s.DragHero({1, 0});
        ASSERT_TRUE(s.WaitForControl());
        ASSERT_EQ(s.flights.size(), 3u) << c.source;  // the third member is inactive and still pays
        for (const auto& f : s.flights) {
            EXPECT_EQ(f.coin, c.coin);
            EXPECT_EQ(f.countSeed, c.icons);
            EXPECT_EQ(f.source, c.source);
        }
        EXPECT_EQ(SaveGame::getKey(keySaveGame::Coin, 0) - before, 3 * c.coin);
        EXPECT_EQ(s.count(keySound::Slap), c.slaps);
        // The slaps come once per dancer, but this sound comes once for the whole group, and not
        // at all for chests.
        EXPECT_EQ(s.count(keySound::Ahhh), c.slaps > 0 ? 1 : 0);
        EXPECT_EQ(s.heroPower(), 7);
        EXPECT_EQ(s.heroFloor(), (FloorAddress{1, 0}));
        // The group stays where it stood, off the board's records.
        EXPECT_EQ(s.floorData({1, 0}).floorPosDatas.size(), 1u);
        // Taking the last group wins.
        s.DragHero({1, 1});
        s.Run(6.0);
        EXPECT_TRUE(s.winShown()) << c.source;
    }
}

// Unlike an emptied ground floor under a hidden one, this floor has a shown floor beneath it, so
// it sinks visibly before it is hidden.
TEST_F(FloorActions, RemovingTheHighestShownFloorSettlesItOntoTheFloorBelow) {
    scene.Build(Level(TypeLevelTargetWin::KillAllEnemies,
                      {{Floor({Hero(10)})}, {Floor({Enemy(50)}), Floor({}), Floor({Enemy(5)}, false)}, {Floor({Enemy(60)})}}));
    Transform* top = scene.floorObject({1, 1});
    Transform* below = scene.floorObject({1, 0});
    Transform* belowSprite = below->GetChild(1);
    EXPECT_TRUE(belowSprite->GetChild(0)->gameObject()->activeSelf());  // middle look under a shown floor
    scene.map->StartCoroutine(scene.map->moveEmptyFloor({1, 1}, 0.3f));
    // Halfway through the 0.3 s move the floor below has already lost its middle look, while the
    // emptied floor is still shown and under its slot's height.
    scene.Run(0.15);
    EXPECT_FALSE(belowSprite->GetChild(0)->gameObject()->activeSelf());
    EXPECT_TRUE(top->gameObject()->activeSelf());
    EXPECT_LT(top->position().y, scene.map->mapTowerTransform->GetChild(1)->GetChild(1)->position().y);
    // Now 0.35 s have passed and the move is over, so the end state can be read.
    scene.Run(0.2);
    EXPECT_TRUE(belowSprite->GetChild(1)->gameObject()->activeSelf());  // now the top look
    EXPECT_FALSE(top->gameObject()->activeSelf());
    EXPECT_EQ(scene.towerFloors(1), 2);  // the hidden reserve floor keeps its place in the list
}

}  // namespace
