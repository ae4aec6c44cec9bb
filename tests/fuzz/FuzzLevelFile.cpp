// A level file or level list from a level pack, checked as the game checks
// packs: refused with messages or read into levels, never a crash.
#include "game/data/LevelFile.h"
#include "tests/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tb;
    LevelCheck check;
    check.maxTowers = 8;
    check.maxFloorsPerTower = 12;
    const LevelFileResult r = ParseLevelText(FuzzText(data, size), "fuzz/level.json", check);
    if (!r.ok() && r.errors.empty()) __builtin_trap();
    for (const auto& level : r.levels) (void)WriteLevelText(level);
    return 0;
}
