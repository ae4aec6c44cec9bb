#pragma once
// The board's side of the content: its components by type name, and the
// room its tower sets give a level.
#include <string>

#include "game/data/LevelFile.h"

namespace tb {

class ObjectTemplateListData;

// Towers per tower set and floor slots per tower in prefabs/board/MapTower*.
inline constexpr int kBoardTowers = 6;
inline constexpr int kBoardFloorSlots = 8;

// Registers the board's components with the content loader (once).
void RegisterBoardComponents();

// The characters', props' and their engine parts' components (RegisterBoardComponents
// calls it).
void RegisterCharacterComponents();

// Applies the collision matrix of content/board/PhysicsLayers.json
// ({"ignore": [[a, b], ...]}). False, with the reason, on a bad file.
bool ApplyPhysicsLayers(std::string* error = nullptr);

// The load checks for levels played on this board.
LevelCheck BoardLevelCheck(const ObjectTemplateListData* templates, bool campaign);

}  // namespace tb
