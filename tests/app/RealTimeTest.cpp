#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/RealTime.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Device.h"

using namespace tb;
using Clock = std::chrono::system_clock;

namespace {

// Seconds since 1970-01-01 UTC.
Clock::time_point At(long long unixSeconds) { return Clock::time_point{std::chrono::seconds{unixSeconds}}; }

// Runs the body with the process in another local time zone.
class LocalZone {
public:
    explicit LocalZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) saved_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~LocalZone() {
        if (saved_)
            ::setenv("TZ", saved_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> saved_;
};

class RealTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Get().Reset();
        now = At(1673683509);  // 14 Jan 2023 08:05:09 UTC
        SystemClock::Set([this] { return now; });
    }
    void TearDown() override {
        SystemClock::Reset();
        SetNetworkReachableOverride(std::nullopt);
        Time::SetTimeScale(1);
        Engine::Get().Reset();
    }
    RealTime* Wake(const std::string& name = "RealTime") {
        return GameObject::Create(name)->AddComponent<RealTime>();
    }
    Clock::time_point now;
};

TEST(RealTimeFormat, UtcTextInDayMonthYearOrder) {
    const std::vector<std::pair<long long, std::string>> cases{
        {0, "01:01:1970 00:00:00"},
        {1673683509, "14:01:2023 08:05:09"},
        {1709251199, "29:02:2024 23:59:59"},  // leap day, last second
        {1709251200, "01:03:2024 00:00:00"},
        {951782400, "29:02:2000 00:00:00"},
        {-1, "31:12:1969 23:59:59"},
        {-86401, "30:12:1969 23:59:59"},
    };
    for (const auto& [secs, want] : cases) EXPECT_EQ(RealTime::FormatUtc(At(secs)), want) << secs;
    // Fractions of a second never round up into the next second.
    EXPECT_EQ(RealTime::FormatUtc(At(59) + std::chrono::milliseconds(999)), "01:01:1970 00:00:59");
    EXPECT_EQ(RealTime::FormatUtc(At(-1) + std::chrono::milliseconds(1)), "31:12:1969 23:59:59");
    // Years that do not fit four digits are a clock failure.
    EXPECT_EQ(RealTime::FormatUtc(253402300799LL), "31:12:9999 23:59:59");
    EXPECT_EQ(RealTime::FormatUtc(253402300800LL), std::nullopt);
    EXPECT_EQ(RealTime::FormatUtc(-62167219201LL), std::nullopt);  // 31 Dec of year -1
    EXPECT_EQ(RealTime::FormatUtc(-62167219200LL), "01:01:0000 00:00:00");
    EXPECT_EQ(RealTime::DatePart("14:01:2023 08:05:09"), "14:01:2023");
}

TEST_F(RealTimeTest, TheDayChangesAtMidnightUtcWhateverTheLocalZone) {
    // 23:30 and 00:30 UTC: 06:30 and 07:30 the same local morning at UTC+7,
    // 18:30 and 19:30 the same local evening at UTC-5.
    for (const char* tz : {"UTC-7", "UTC+5", "UTC"}) {  // POSIX TZ signs are inverted
        SCOPED_TRACE(tz);
        LocalZone zone(tz);
        Engine::Get().Reset();
        now = At(1673739000);  // 14 Jan 2023 23:30 UTC
        auto* clock = Wake();
        EXPECT_EQ(clock->dateString, "14:01:2023 23:30:00");
        const std::string spinDay(RealTime::DatePart(clock->dateString));

        now += std::chrono::hours(1);
        Engine::Get().TickSeconds(0.3);
        EXPECT_EQ(clock->dateString, "15:01:2023 00:30:00");
        EXPECT_NE(RealTime::DatePart(clock->dateString), spinDay);
    }
}

TEST_F(RealTimeTest, TheTextFollowsTheClockWithinARefresh) {
    auto* clock = Wake();
    EXPECT_EQ(RealTime::instance.get(), clock);
    EXPECT_EQ(clock->i, 0.25f);
    EXPECT_EQ(clock->dateString, "14:01:2023 08:05:09");

    // The device clock turned forward by a day: "today" moves at once.
    now += std::chrono::hours(24);
    Engine::Get().TickSeconds(0.25 + 2.0 / 60);
    EXPECT_EQ(clock->dateString, "15:01:2023 08:05:09");

    // A paused game still sees the clock move.
    Time::SetTimeScale(0);
    now += std::chrono::seconds(10);
    Engine::Get().TickFrames(20);
    EXPECT_EQ(clock->dateString, "15:01:2023 08:05:19");

    // Deactivating the object stops its routines; coming back restarts the clock.
    Time::SetTimeScale(1);
    clock->gameObject()->SetActive(false);
    Engine::Get().TickFrames(2);
    now += std::chrono::seconds(5);
    clock->gameObject()->SetActive(true);
    Engine::Get().TickFrames(20);
    EXPECT_EQ(clock->dateString, "15:01:2023 08:05:24");
}

TEST_F(RealTimeTest, AClockFailureGivesTheDefaultDate) {
    auto* clock = Wake();
    SystemClock::Set([]() -> Clock::time_point { throw std::runtime_error("no clock"); });
    clock->getTimeOffline();
    EXPECT_EQ(clock->dateString, "01:01:1970 12:00:00");
    // The routine keeps going and picks the clock up again once it reads.
    SystemClock::Set([this] { return now; });
    Engine::Get().TickSeconds(0.3);
    EXPECT_EQ(clock->dateString, "14:01:2023 08:05:09");
}

TEST_F(RealTimeTest, ALaterComponentRemovesOnlyItself) {
    auto* first = Wake("boot");
    auto* host = GameObject::Create("other");
    host->AddComponent<RealTime>();
    Engine::Get().Tick();
    EXPECT_EQ(RealTime::instance.get(), first);
    EXPECT_EQ(host->GetComponent<RealTime>(), nullptr);
    EXPECT_NE(Engine::Get().FindPath("other"), nullptr);
}

TEST_F(RealTimeTest, CheckNetworkFollowsDeviceReachability) {
    SetNetworkReachableOverride(false);  // flight mode
    EXPECT_FALSE(RealTime::checkNetwork());
    SetNetworkReachableOverride(true);  // any interface up, local network included
    EXPECT_TRUE(RealTime::checkNetwork());
}

}  // namespace
