#pragma once
// The board build's decisions as plain functions of the level data: which
// floors show, which look each floor takes, which template a record gets,
// what a label reads and when an in-game ad placement shows.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/data/LevelData.h"
#include "game/data/ObjectTemplateList.h"

namespace tb {

enum class FloorLook { Middle, Top };

struct FloorLayout {
    bool active = true;
    FloorLook look = FloorLook::Top;
    bool operator==(const FloorLayout&) const = default;
};

// Hidden floors are inactive (top look ready for when they appear); a shown
// floor is the top one when nothing shown stands above it.
std::vector<FloorLayout> LayoutTower(const TowerData& tower);

// Scene name of a floor object: "Floor_2  Tower_1" (two spaces).
std::string FloorObjectName(int floor, int tower);

// The sign a record gives its label: "+", "-" and "x" are copied, anything
// else leaves the label's own sign alone.
std::optional<std::string> LabelSignFromRecord(std::string_view prefixChar);

// What a label shows: a character's label shows the size of its power; any
// other label puts the first character of its trimmed sign in front.
std::string LabelText(bool onCharacter, int value, std::string_view prefixChar);

// An entry drawn for a list of `count` templates from a draw of 1..999.
int DrawnIndex(int draw, int count);

// Switches the build reads from the configuration.
struct InGameAdSwitches {
    bool isEnableGadsme = true;
    bool isEnableGadsmeIngame = true;
    bool isEnableAds = true;
};

// The template a record is built from, or nothing (the record then stays on
// its floor without an object). `girlSave` and `girlGroup` are the drawn
// entries for captive girls and for the level's dancing-girl group.
const ObjectTemplate* ChooseTemplate(const ObjectTemplateListData& templates, const PosDataObject& record,
                                     int girlSave, int girlGroup, const InGameAdSwitches& ads);

// The dancing-girl group of a level: drawn in SeduceGirl levels, else the first.
int DancingGroupIndex(TypeLevelTargetWin target, int draw, int count);

// An ad placement shows only while the hero's place and the two outer places
// of its floor are empty, and never with ads switched off.
bool PlacementShown(bool leftTaken, bool rightTaken, bool lastRightTaken, bool adsEnabled);

}  // namespace tb
