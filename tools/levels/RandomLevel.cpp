/*
 * Builds a level tower by tower from a single random stream: the hero's tower, one or two fighting
 * towers, then the goal tower. A running estimate of the hero's power sets the size of each enemy,
 * so fights stay near what the hero could manage, though a win is not guaranteed. The same seed
 * gives the same level with the same standard library. Each roll takes from the shared stream, so
 * adding, dropping or moving one changes everything drawn after it.
 */
#include "RandomLevel.h"

#include <algorithm>
#include <random>
#include <string>

namespace tb {

namespace {

FloorPosData Record(ObjectType type, int value, FloorPosType pos) {
    FloorPosData r;
    r.posType = pos;
    r.posDataObject.objectType = type;
    r.posDataObject.value = value;
    // Types that need a concrete object get one fixed id each; the hero, the goals and the ads
    // keep the default ids.
    switch (type) {
        case ObjectType::EnemyCharacter: r.posDataObject.enemyCharacterId = EnemyCharacterId::Huggy; break;
        case ObjectType::GIANT_BOSS:
            r.posDataObject.enemyCharacterId = EnemyCharacterId::A_Boss;
            r.posDataObject.sizeObject = 2.0f;
            break;
        case ObjectType::BuffItem: r.posDataObject.buffItemId = BuffItemId::Health; break;
        case ObjectType::ObstacleObject: r.posDataObject.obstacleObjectId = ObstacleObjectId::Trap; break;
        default: break;
    }
    return r;
}

}  // namespace

LevelDataScriptable RandomSmallLevel(std::uint32_t seed) {
    std::mt19937 rng(seed);
    // Both ends are included, so roll(0, 3) can give 0, 1, 2 or 3.
    auto roll = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // chance(15) is true for rolls 1 to 15 out of 100.
    auto chance = [&](int percent) { return roll(1, 100) <= percent; };

    static constexpr TypeLevelTargetWin kTargets[] = {TypeLevelTargetWin::KillAllEnemies, TypeLevelTargetWin::SaveGirl,
                                                      TypeLevelTargetWin::FindTreasure, TypeLevelTargetWin::KillGiantBoss};
    LevelDataScriptable level;
    level.name = "random#" + std::to_string(seed);
    level.levelId = static_cast<int>(seed);
    // The range must match the length of kTargets: a fifth target would need roll(0, 4).
    level.typeLevelTargetWin = kTargets[roll(0, 3)];
    const bool boss = level.typeLevelTargetWin == TypeLevelTargetWin::KillGiantBoss;
    const int hero = roll(3, 10);

    // The hero's tower: its floor, perhaps an ad beside it, perhaps a
    // reserve floor with a power-up that rises when the tower grows, perhaps
    // three empty ones.
    TowerData home;
    {
        FloorData f;
        f.floorPosDatas.push_back(Record(ObjectType::PlayerCharacter, hero, FloorPosType::PosLeft));
        if (chance(15)) f.floorPosDatas.push_back(Record(ObjectType::GadsmeBannerObject, 0, FloorPosType::PosCenter));
        home.floorDatas.push_back(f);
        // One roll picks among three cases: 1 to 20 adds the power-up floor, 21 to 35 the three
        // empty floors, and 36 to 100 leaves the hero's floor alone.
        const int reserve = roll(1, 100);
        if (reserve <= 20) {
            FloorData floor;
            floor.isShowStart = false;
            auto r = Record(ObjectType::BuffItem, roll(1, 6), FloorPosType::PosCenter);
            r.posDataObject.prefixChar = "+";
            floor.floorPosDatas.push_back(r);
            home.floorDatas.push_back(floor);
        } else if (reserve <= 35) {
            // Already four floors: the tower never grows.
            for (int i = 0; i < 3; ++i) {
                FloorData floor;
                floor.isShowStart = false;
                home.floorDatas.push_back(floor);
            }
        }
    }
    level.towerDatas.push_back(home);

    const int fighting = chance(30) ? 2 : 1;  // towers between the hero's and the end
    // Grows only with enemies placed; power-ups and traps leave it unchanged.
    int strength = hero;               // roughly what the hero can have by now
    for (int t = 1; t <= fighting; ++t) {
        TowerData tower;
        const int floors = roll(1, 2);
        for (int f = 0; f < floors; ++f) {
            FloorData floor;
            // A reserve floor above a shown ground floor, on a tower to conquer.
            floor.isShowStart = !(f > 0 && chance(15));
            // A floor above a hidden one is hidden too, which keeps the shown floors in one run
            // from the ground up. back() is valid because f > 0 means a floor was already added.
            if (f > 0 && !tower.floorDatas.back().isShowStart) floor.isShowStart = false;
            const int objects = chance(25) ? 2 : 1;
            for (int k = 0; k < objects; ++k) {
                // Uses the enum's numbers 1 and 2 for the first and second object, so two objects
                // on a floor do not share a position.
                const auto pos = static_cast<FloorPosType>(1 + k);
                const int kind = roll(0, 9);
                // Out of ten: 0 to 4 is an enemy, 5 and 6 a "+" item, 7 an "x" item with value 2,
                // 8 and 9 a trap.
                if (kind < 5) {
                    // With strength 6 the enemy gets 4 to 8 less or more by the roll, that is 2 to
                    // 8; with strength 3 a roll of -4 would give -1, so it is raised to 1.
                    const int e = std::max(1, strength + roll(-4, 2));
                    floor.floorPosDatas.push_back(Record(ObjectType::EnemyCharacter, e, pos));
                    // Half the enemy's power, rounded down: beating a 5 at strength 6 makes it 8,
                    // while a 1 adds nothing. Later enemies are sized from the new number.
                    strength += std::max(e, 1) / 2;
                } else if (kind < 8) {
                    const bool times = kind == 7;
                    auto r = Record(ObjectType::BuffItem, times ? 2 : roll(1, 6), pos);
                    r.posDataObject.prefixChar = times ? "x" : "+";
                    floor.floorPosDatas.push_back(r);
                } else {
                    floor.floorPosDatas.push_back(Record(ObjectType::ObstacleObject, roll(1, 5), pos));
                }
            }
            tower.floorDatas.push_back(floor);
        }
        level.towerDatas.push_back(tower);
    }

    // The last tower holds the goal.
    TowerData last;
    FloorData goal;
    switch (level.typeLevelTargetWin) {
        case TypeLevelTargetWin::KillGiantBoss:
            goal.floorPosDatas.push_back(
                Record(ObjectType::GIANT_BOSS, std::max(1, strength + roll(-3, 3)), FloorPosType::PosCenter));
            break;
        case TypeLevelTargetWin::SaveGirl:
        case TypeLevelTargetWin::FindTreasure: {
            // In front of the goal: an ad placement, a guard, or nothing.
            const int front = roll(0, 9);
            if (front < 3)
                goal.floorPosDatas.push_back(Record(ObjectType::GadsmeVideoObject, 0, FloorPosType::PosCenter));
            else if (front < 7)
                goal.floorPosDatas.push_back(
                    Record(ObjectType::EnemyCharacter, std::max(1, strength + roll(-3, 1)), FloorPosType::PosCenter));
            // Must follow the rolls above: the goal takes the centre only when nothing else stands
            // there.
            const auto slot = goal.floorPosDatas.empty() ? FloorPosType::PosCenter : FloorPosType::PosRight;
            const auto kind =
                level.typeLevelTargetWin == TypeLevelTargetWin::SaveGirl ? ObjectType::SaveGirl : ObjectType::Treasure;
            goal.floorPosDatas.push_back(Record(kind, 0, slot));
            break;
        }
        // For KillAllEnemies this enemy ensures there is at least one to kill, even if the
        // fighting towers drew only items and traps.
        default:
            goal.floorPosDatas.push_back(
                Record(ObjectType::EnemyCharacter, std::max(1, strength + roll(-3, 1)), FloorPosType::PosCenter));
            break;
    }
    last.floorDatas.push_back(goal);
    // A boss level stops at the first test, so it spends no roll here and its last tower keeps a
    // single floor.
    if (!boss && chance(25)) {
        FloorData more;
        more.floorPosDatas.push_back(
            Record(ObjectType::EnemyCharacter, std::max(1, strength + roll(-2, 4)), FloorPosType::PosCenter));
        last.floorDatas.push_back(more);
    }
    level.towerDatas.push_back(last);
    // Runs last because it has to see every tower and floor in its final place.
    NumberTowersAndFloors(level);
    return level;
}

}  // namespace tb
