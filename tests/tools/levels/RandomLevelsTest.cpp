// Small random levels played on the real board: the rules hold on shapes no
// designer wrote.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "LevelPlay.h"
#include "LevelSolver.h"
#include "PlayScene.h"
#include "RandomLevel.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/data/LevelFile.h"

using namespace tb;

namespace {

std::string Moves(const std::vector<FloorAddress>& moves) {
    std::ostringstream s;
    for (const auto& m : moves) s << " (" << m.tower << "," << m.floor << ")";
    return s.str();
}

constexpr std::uint32_t kLevels = 40;

}  // namespace

TEST(RandomLevels, PassTheLoadersRules) {
    for (std::uint32_t seed = 1; seed <= kLevels * 4; ++seed) {
        const auto errors = ValidateLevel(RandomSmallLevel(seed), "random", {});
        EXPECT_TRUE(errors.empty()) << seed << ": " << errors.front();
    }
}

// Every board the player can reach still leads to a win or a loss, no drop
// leaves the board without control and without an ending, and the
// solver's shortest win replays through the drag input to the win panel.
TEST(RandomLevels, TheSolversWinReplaysAndNoBoardLeavesThePlayerWithoutAWayOn) {
    SolveLimits whole;
    whole.wholeGame = true;
    whole.maxMoves = 30;
    whole.maxStates = 4000;
    int solved = 0;
    for (std::uint32_t seed = 1; seed <= kLevels; ++seed) {
        LevelDataScriptable level = RandomSmallLevel(seed);
        const SolveResult r = SolveLevel(level, -1, false, whole);
        ASSERT_TRUE(r.exhausted) << level.name << ": searched " << r.states << " boards without the end";
        EXPECT_EQ(r.stuckDrops, 0) << level.name << ": no control and no ending after" << Moves(r.stuckPath);
        EXPECT_EQ(r.deadEnds, 0) << level.name << ": after" << Moves(r.deadEndPath)
                                 << " no drops can win or lose the level any more";
        if (!r.solved) continue;
        ++solved;
        level.winningMoves = r.shortest;
        const std::string problem = ReplayWinningMoves(level, -1, false);
        EXPECT_TRUE(problem.empty()) << problem;
    }
    // The generator makes mostly winnable levels; a handful is enough to
    // show the replay half of the check is not empty.
    EXPECT_GE(solved, static_cast<int>(kLevels) / 3);
}

// Drags released anywhere (floors, gaps, the sky, the hero's own floor):
// the hero's record always stands on the floor the hero stands on.
TEST(RandomLevels, RandomDragsKeepTheHerosRecordWithTheHero) {
    for (std::uint32_t seed = 1; seed <= kLevels; ++seed) {
        LevelPlay play(RandomSmallLevel(seed), -1);
        PlayScene& s = play.scene();
        std::mt19937 rng(seed * 7919u);
        for (int drop = 0; drop < 12; ++drop) {
            if (s.winShown() || s.loseShown() || (s.hero() && s.hero()->isDead) || s.session->countLvWin > 0) break;
            const auto choices = play.Choices();
            if (rng() % 3 == 0) {
                // Released somewhere on or around the board.
                const glm::vec3 from = s.hero()->floorCurrent->position() + glm::vec3(0, 1, 0);
                const glm::vec3 to{std::uniform_real_distribution<float>(-3, 20)(rng),
                                   std::uniform_real_distribution<float>(-2, 12)(rng), 0};
                s.Press(from);
                s.Move(to);
                s.Release(to);
                s.WaitForControl(30.0);
            } else {
                play.Drop(choices[rng() % choices.size()]);
            }
            if (s.winShown() || s.loseShown() || (s.hero() && s.hero()->isDead)) break;
            const FloorAddress at = s.heroFloor();
            bool found = false;
            const auto& towers = s.current->towerDatas;
            if (at.tower >= 0 && at.tower < static_cast<int>(towers.size()) && at.floor >= 0 &&
                at.floor < static_cast<int>(towers[at.tower].floorDatas.size()))
                for (const auto& r : towers[at.tower].floorDatas[at.floor].floorPosDatas)
                    found = found || r.posDataObject.objectType == ObjectType::PlayerCharacter;
            ASSERT_TRUE(found) << "random#" << seed << " drop " << drop + 1 << ": the hero stands on (" << at.tower
                               << ", " << at.floor << ") but its record is elsewhere";
        }
        EXPECT_FALSE(log::Contains("no floor")) << "random#" << seed;
        EXPECT_FALSE(log::Contains("objectDataChangeFloor")) << "random#" << seed;
    }
}
