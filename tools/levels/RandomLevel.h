#pragma once
// Small random levels for trying the board's rules on shapes no designer
// wrote: two or three short towers, a few enemies, items and traps, any of
// the four single-target goals, now and then a hidden reserve floor or an
// ad placement. Every level passes the loader's rules (without templates).
#include <cstdint>

#include "game/data/LevelData.h"

namespace tb {

LevelDataScriptable RandomSmallLevel(std::uint32_t seed);

}  // namespace tb
