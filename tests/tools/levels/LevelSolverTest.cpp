#include <gtest/gtest.h>

#include "LevelSolver.h"
#include "PlayScene.h"

using namespace tb;
using namespace tb::level;

namespace {

// Hero 4; tower 1: an enemy of 6 under a +4 and an enemy of 12. Only the
// power-up first wins: (1,1) then (1,0), then the 12 (now on floor 1).
LevelDataScriptable PowerUpFirst() {
    return Level(TypeLevelTargetWin::KillAllEnemies,
                 {{Floor({Hero(4)})}, {Floor({Enemy(6)}), Floor({Buff(4, "+")}), Floor({Enemy(12)})}});
}

}  // namespace

TEST(LevelSolver, FindsTheShortestWinAndCountsTheFirstDropsThatLose) {
    const SolveResult r = SolveLevel(PowerUpFirst(), -1, false);
    ASSERT_TRUE(r.solved);
    const std::vector<FloorAddress> expected{{1, 1}, {1, 0}, {1, 1}};
    EXPECT_EQ(r.shortest, expected);
    EXPECT_EQ(r.firstMoves, 4);        // the hero's own floor and three of tower 1
    EXPECT_EQ(r.firstMovesLosing, 2);  // the 6 and the 12
    EXPECT_EQ(r.firstMovesWinning, 0);
}

TEST(LevelSolver, CountsAFirstDropThatWinsAtOnce) {
    // Hero 5; tower 1: a trap of 9 under the only enemy, a 3. Dropping on the 3
    // wins at once; the trap kills.
    const LevelDataScriptable level =
        Level(TypeLevelTargetWin::KillAllEnemies, {{Floor({Hero(5)})}, {Floor({Trap(9)}), Floor({Enemy(3)})}});
    const SolveResult r = SolveLevel(level, -1, false);
    ASSERT_TRUE(r.solved);
    EXPECT_EQ(r.shortest, (std::vector<FloorAddress>{{1, 1}}));
    EXPECT_EQ(r.firstMoves, 3);
    EXPECT_EQ(r.firstMovesWinning, 1);
    EXPECT_EQ(r.firstMovesLosing, 1);
}

TEST(LevelSolver, ReportsALevelThatCannotBeWon) {
    // 5 against 5 is a loss, and nothing on the board adds power.
    const LevelDataScriptable level =
        Level(TypeLevelTargetWin::KillAllEnemies, {{Floor({Hero(5)})}, {Floor({Enemy(5)}), Floor({Trap(1)})}});
    const SolveResult r = SolveLevel(level, -1, false);
    EXPECT_FALSE(r.solved);
    EXPECT_TRUE(r.exhausted);
    EXPECT_EQ(r.firstMovesLosing, 1);
    EXPECT_GE(r.states, 2);  // the trap floor is still reachable
}
