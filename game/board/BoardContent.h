#pragma once
// The board's side of the content: its components by type name, and the
// room its tower sets give a level.
#include "game/data/LevelFile.h"

namespace tb {

class ObjectTemplateListData;

// Towers per tower set and floor slots per tower in prefabs/board/MapTower*.
inline constexpr int kBoardTowers = 6;
inline constexpr int kBoardFloorSlots = 8;

// Registers the board's components with the content loader (once).
void RegisterBoardComponents();

// The load checks for levels played on this board.
LevelCheck BoardLevelCheck(const ObjectTemplateListData* templates, bool campaign);

}  // namespace tb
