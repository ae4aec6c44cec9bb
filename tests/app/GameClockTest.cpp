/*
 * Checks the settable clock under the date the game shows: which UTC texts it parses, and how
 * setting, advancing and resetting it reach a RealTime component. The clock is shared by the whole
 * process, so the fixture resets it after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/GameClock.h"
#include "app/RealTime.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

using namespace tb;

namespace {

TEST(GameClockParse, AcceptsUtcSecondsAndRefusesTheRest) {
    const auto t = GameClock::ParseUtc("2026-12-25T00:00:05Z");
    ASSERT_TRUE(t);
    // Parsing is checked by formatting the result back, which also shows the day-first order of
    // the game's date text.
    EXPECT_EQ(RealTime::FormatUtc(*t).value_or(""), "25:12:2026 00:00:05");
    const auto leap = GameClock::ParseUtc("2024-02-29T23:59:59Z");
    ASSERT_TRUE(leap);
    EXPECT_EQ(RealTime::FormatUtc(*leap).value_or(""), "29:02:2024 23:59:59");

    // Besides wrong shapes, the list holds well-formed texts with impossible values, such as 29
    // February in a common year, hour 24 and second 60.
    for (const char* bad : {"", "2026-12-25", "2026-12-25 00:00:05Z", "2026-12-25T00:00:05", "2026-12-25T00:00:05+01",
                            "2026-02-29T00:00:00Z", "2026-13-01T00:00:00Z", "2026-12-00T00:00:00Z",
                            "2026-12-25T24:00:00Z", "2026-12-25T23:60:00Z", "2026-12-25T23:59:60Z",
                            "2026-1-25T00:00:00Z", "20x6-12-25T00:00:05Z", "2026-12-25T00:00:05.5Z"})
        EXPECT_FALSE(GameClock::ParseUtc(bad)) << bad;
}

class GameClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Get().Reset();
        Time::Reset();
    }
    void TearDown() override {
        GameClock::Reset();
        Engine::Get().Reset();
    }
};

TEST_F(GameClockTest, SetRunsOnWithRealTimeAndAdvanceJumpsTheDayAtOnce) {
    RealTime* rt = GameObject::Create("Clock")->AddComponent<RealTime>();
    // Lets the component show the device date first, so the new text below can come just from
    // SetNow.
    Engine::Get().TickFrames(2);
    GameClock::SetNow(*GameClock::ParseUtc("2031-06-15T23:59:58Z"));
    // Shown at once, without waiting for the quarter-second refresh.
    EXPECT_EQ(rt->dateString, "15:06:2031 23:59:58");

    Engine::Get().TickFrames(60 * 3 + 30);  // three and a half seconds of play cross midnight
    EXPECT_EQ(RealTime::DatePart(rt->dateString), "16:06:2031");
    // 210 frames are 3.5 s, so the clock stands at 00:00:01.5. Even a text up to a quarter second
    // old still reads 01.
    EXPECT_EQ(rt->dateString.substr(11), "00:00:01");

    GameClock::Advance(86400);
    EXPECT_EQ(RealTime::DatePart(rt->dateString), "17:06:2031");
    GameClock::Advance(-2 * 86400);  // turned back, as a player can
    EXPECT_EQ(RealTime::DatePart(rt->dateString), "15:06:2031");

    GameClock::Reset();
    // Half a second, enough for the quarter-second refresh to pick up the device clock.
    Engine::Get().TickFrames(30);
    EXPECT_NE(RealTime::DatePart(rt->dateString), "15:06:2031") << "back on the device clock";
}

}  // namespace
