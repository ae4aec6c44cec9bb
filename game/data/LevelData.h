#pragma once
// Level records: towers side by side, each a stack of floors, each floor a
// short list of placed objects. Plain values, so copying a level copies every
// list and record (the two working copies of a level never share anything
// with the authored asset or with each other).
#include <cstddef>
#include <initializer_list>
#include <memory>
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

struct LevelSource;  // the level files behind a list (LevelFile.cpp)

// Levels in play order. A list linked to its level files reads a file when
// its level, or the length of the list, is first asked for, so a start pays
// only for the levels it plays. A level that fails its checks is reported
// then and left out, as when the whole list is read at once.
class LevelAssetList {
public:
    LevelAssetList() = default;
    LevelAssetList(std::vector<LevelDataScriptable> levels) : levels_(std::move(levels)) {}
    LevelAssetList(std::initializer_list<LevelDataScriptable> levels) : levels_(levels) {}
    explicit LevelAssetList(std::shared_ptr<const LevelSource> source);

    // Reads entries until the list holds level `index`; false when the
    // list ends before it.
    bool Has(std::size_t index) const;
    // Every entry read.
    const std::vector<LevelDataScriptable>& all() const;
    std::vector<LevelDataScriptable>& all();
    // Entries not read yet.
    std::size_t unread() const;

    std::size_t size() const { return all().size(); }
    bool empty() const { return !Has(0); }
    LevelDataScriptable& at(std::size_t i) { return Has(i) ? levels_[i] : levels_.at(i); }
    const LevelDataScriptable& at(std::size_t i) const { return Has(i) ? levels_[i] : levels_.at(i); }
    LevelDataScriptable& operator[](std::size_t i) { return at(i); }
    const LevelDataScriptable& operator[](std::size_t i) const { return at(i); }
    LevelDataScriptable& front() { return at(0); }
    const LevelDataScriptable& front() const { return at(0); }
    void push_back(LevelDataScriptable level) { all().push_back(std::move(level)); }
    void clear() {
        levels_.clear();
        source_.reset();
        next_ = 0;
    }
    auto begin() { return all().begin(); }
    auto end() { return all().end(); }
    auto begin() const { return all().begin(); }
    auto end() const { return all().end(); }

private:
    // Read levels; room for every entry is kept from the start, so a level
    // handed out stays where it is while later entries are read.
    mutable std::vector<LevelDataScriptable> levels_;
    std::shared_ptr<const LevelSource> source_;
    mutable std::size_t next_ = 0;  // first unread entry of source_
};

struct ListLevelDataScriptable {
    LevelAssetList levelDataScriptables;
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
