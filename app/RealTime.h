#pragma once
// The current UTC date and time as text, refreshed four times a second, and
// the device's network reachability. "Today" for the once-a-day features is
// the date part of dateString, so the day changes at midnight UTC.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/driver/Describe.h"

namespace tb {

class RealTime : public Behaviour, public DescribedInReport {
public:
    static inline Ref<RealTime> instance;

    // "dd:MM:yyyy HH:mm:ss" in UTC.
    std::string dateString;
    static constexpr std::string_view formatDate = "dd:MM:yyyy HH:mm:ss";
    // Used when the clock cannot be read; its date matches no real day.
    static constexpr std::string_view defaultDate = "01:01:1970 12:00:00";
    // Refresh interval in seconds.
    float i = 0.25f;

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

    // Refreshes dateString from the device clock (tb::SystemClock).
    void getTimeOffline();
    // Any internet reachability (carrier data or local network); a quick
    // local check that contacts no server.
    static bool checkNetwork();

    // t in formatDate; nothing when the year does not fit four digits.
    static std::optional<std::string> FormatUtc(std::chrono::system_clock::time_point t);
    static std::optional<std::string> FormatUtc(long long unixSeconds);
    // The text before the first blank ("14:01:2023").
    static std::string_view DatePart(std::string_view date);

    // A dump of its node shows dateString.
    void DescribeForReport(ReportFields& out) const override { out.String("dateString", dateString); }

private:
    Routine ClockRoutine();
    RoutineHandle routine_;
};

}  // namespace tb
