#include <gtest/gtest.h>

#include "LevelPlay.h"
#include "LevelSolver.h"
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

// Past the three levels the drag hints lead through, no level may be over in
// one drop: every floor open to the first drop is tried on the real board.
TEST(CampaignReplay, NoLevelPastTheTutorialIsWonByItsFirstDrop) {
    SolveLimits firstDropOnly;
    firstDropOnly.maxMoves = 1;
    const auto& s = ShippedLevels::Get();
    auto check = [&](const LevelDataScriptable& level, int campaignIndex, bool challenge) {
        const SolveResult r = SolveLevel(level, campaignIndex, challenge, firstDropOnly);
        EXPECT_GT(r.firstMoves, 1) << level.name;
        EXPECT_EQ(r.firstMovesWinning, 0) << level.name << " is won by dropping the hero on ("
                                          << r.shortest.at(0).tower << ", " << r.shortest.at(0).floor << ")";
    };
    ASSERT_GT(s.campaign().size(), 3u);
    for (std::size_t i = 3; i < s.campaign().size(); ++i) check(s.campaign()[i], static_cast<int>(i), false);
    for (const auto& level : s.challenges()) check(level, -1, true);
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
