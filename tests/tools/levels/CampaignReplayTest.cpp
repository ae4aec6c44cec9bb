#include <gtest/gtest.h>

#include "LevelPlay.h"
#include "ShippedLevels.h"

using namespace tb;

// Every level's recorded moves, dragged onto the real board one by one, must
// end with the win panel; a failure names the level and the move.
TEST(CampaignReplay, EveryCampaignLevelIsWonByItsRecordedMoves) {
    const auto& c = ShippedLevels::Get().campaign();
    ASSERT_FALSE(c.empty());
    for (std::size_t i = 0; i < c.size(); ++i) {
        const std::string problem = ReplayWinningMoves(c[i], static_cast<int>(i), false);
        EXPECT_TRUE(problem.empty()) << problem;
    }
}

TEST(CampaignReplay, EveryChallengeIsWonByItsRecordedMoves) {
    const auto& ch = ShippedLevels::Get().challenges();
    ASSERT_FALSE(ch.empty());
    for (const auto& level : ch) {
        const std::string problem = ReplayWinningMoves(level, -1, true);
        EXPECT_TRUE(problem.empty()) << problem;
    }
}

// The replay notices a wrong move and says which one.
TEST(CampaignReplay, AWrongMoveIsReportedWithItsLevelAndPlace) {
    LevelDataScriptable level = ShippedLevels::Get().campaign().at(3);  // + first, then the 6
    std::swap(level.winningMoves[0], level.winningMoves[1]);
    const std::string problem = ReplayWinningMoves(level, -1, false);
    EXPECT_NE(problem.find(level.name), std::string::npos) << problem;
    EXPECT_NE(problem.find("move 1 of 3 onto (1, 0)"), std::string::npos) << problem;
    EXPECT_NE(problem.find("lost"), std::string::npos) << problem;
}

// The first level's hint refuses any floor but its own.
TEST(CampaignReplay, AMoveAgainstTheFirstLevelsHintIsRefused) {
    const LevelDataScriptable& level = ShippedLevels::Get().campaign().at(0);
    LevelPlay play(level, 0);
    EXPECT_EQ(play.Drop({1, 1}), DropOutcome::Refused);
    EXPECT_EQ(play.Drop({1, 0}), DropOutcome::Continue);
}
