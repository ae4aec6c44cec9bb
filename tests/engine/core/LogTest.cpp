/*
 * Writes six lines into a log capped at four, then checks that the oldest is gone and the error
 * comes last.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"

using namespace tb;

TEST(Log, KeepsLinesWithLevelsAndDropsOldestPastCapacity) {
    log::Clear();
    log::SetCapacity(4);
    for (int i = 0; i < 5; ++i) log::Info("line " + std::to_string(i));
    log::Error("boom");
    ASSERT_FALSE(log::Lines().empty());
    EXPECT_LE(log::Lines().size(), 4u);
    EXPECT_EQ(log::Lines().back().level, log::Level::Error);
    EXPECT_TRUE(log::Contains("boom"));
    EXPECT_FALSE(log::Contains("line 0"));
    // The log outlives this test, so the small cap is lifted again.
    log::SetCapacity(100000);
    log::Clear();
}
