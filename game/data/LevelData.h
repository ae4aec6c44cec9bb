#pragma once
// Level records: towers side by side, each a stack of floors, each floor a
// short list of placed objects. Plain values, so copying a level copies every
// list and record (the two working copies of a level never share anything
// with the authored asset or with each other).
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "game/data/StaticKeyEnum.h"

namespace tb {

class Transform;
// Scene references filled in by the board build; empty in authored levels.
// Weak handles: a destroyed floor or object reads as absent.
using TransformRef = Ref<Transform>;

// (tower index, floor index) into a level's towers; either half -1 means off
// the board.
struct FloorAddress {
    int tower = -1;
    int floor = -1;

    bool IsOffBoard() const { return tower < 0 || floor < 0; }
    bool operator==(const FloorAddress&) const = default;
};

struct PosDataObject {
    ObjectType objectType = ObjectType::EnemyCharacter;
    int value = 0;
    std::string prefixChar;
    float sizeObject = 1.0f;
    WeaponsId weaponsId = WeaponsId::Null;
    EnemyCharacterId enemyCharacterId = EnemyCharacterId::Null;
    BuffItemId buffItemId = BuffItemId::Null;
    ObstacleObjectId obstacleObjectId = ObstacleObjectId::Null;
    TransformRef objectTransform;
    TransformRef posRootTransform;
};

struct FloorPosData {
    FloorPosType posType = FloorPosType::PosCenter;
    PosDataObject posDataObject;
};

struct FloorData {
    int floorId = 0;
    bool isShowStart = true;
    std::vector<FloorPosData> floorPosDatas;
    TransformRef floorRootTransform;
    TransformRef floorTransform;
    TransformRef floorSpriteTransform;
};

struct TowerData {
    int towerId = 0;
    std::vector<FloorData> floorDatas;
};

struct ChallengeData {
    EnemyCharacterId enemyChallengeId = EnemyCharacterId::Null;
    int gemReward = 0;
    int coinReward = 0;
};

struct WeaponsAds {
    WeaponsId weaponsId = WeaponsId::Null;
    int value = 0;
};

struct LevelDataScriptable {
    // Asset name: the file it came from ("level_004", or "campaign#3" for
    // an entry of a list file); the session names its copies.
    std::string name;

    int levelId = 0;
    TypeLevelTargetWin typeLevelTargetWin = TypeLevelTargetWin::KillAllEnemies;
    std::vector<TowerData> towerDatas;
    std::vector<WeaponsAds> weaponsIdAds;
    bool isShowPopupAds = false;
    TowerType towerType = TowerType::Classic;
    ChallengeData challengeData;

    // The floors the hero is dropped on, in order, that win the level.
    // Authored content only; the board never reads it.
    std::vector<FloorAddress> winningMoves;

    // A deep copy under a new asset name.
    LevelDataScriptable Clone(std::string newName) const {
        LevelDataScriptable copy = *this;
        copy.name = std::move(newName);
        return copy;
    }
};

struct ListLevelDataScriptable {
    std::vector<LevelDataScriptable> levelDataScriptables;
};

// Numbers towers and floors by their list positions (done at every level
// start and by the loader).
inline void NumberTowersAndFloors(LevelDataScriptable& level) {
    for (std::size_t t = 0; t < level.towerDatas.size(); ++t) {
        level.towerDatas[t].towerId = static_cast<int>(t);
        auto& floors = level.towerDatas[t].floorDatas;
        for (std::size_t f = 0; f < floors.size(); ++f) floors[f].floorId = static_cast<int>(f);
    }
}

}  // namespace tb
