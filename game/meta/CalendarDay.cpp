/*
 * Turns the clock's date text into a whole number whose order is date order, and decides from two
 * such numbers whether a new day has begun.
 */
#include "game/meta/CalendarDay.h"

#include <string>

#include "app/RealTime.h"

namespace tb {

namespace {
std::optional<int> Digits(std::string_view s) {
    if (s.empty()) return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        // The caller passes two or four characters, so the sum cannot overflow an int.
        v = v * 10 + (c - '0');
    }
    return v;
}
}  // namespace

std::optional<int> CalendarDayNumber(std::string_view date) {
    date = RealTime::DatePart(date);
    if (date.size() != 10 || date[2] != ':' || date[5] != ':') return std::nullopt;
    const auto d = Digits(date.substr(0, 2)), m = Digits(date.substr(3, 2)), y = Digits(date.substr(6, 4));
    if (!d || !m || !y || *m < 1 || *m > 12 || *d < 1 || *d > 31) return std::nullopt;
    // "05:03:2024" gives 20240000 + 300 + 5 = 20240305; the year weighs most, so a plain >
    // compares dates.
    return *y * 10000 + *m * 100 + *d;
}

bool IsNewCalendarDay(std::string_view lastDay, std::string_view today) {
    const auto last = CalendarDayNumber(lastDay);
    const auto now = CalendarDayNumber(today);
    // With the last day unreadable, a readable today is enough; if neither can be read, only
    // differing texts count as a new day.
    if (!last) return now.has_value() || RealTime::DatePart(lastDay) != RealTime::DatePart(today);
    if (!now) return false;
    return *now > *last;
}

std::string TodayDatePart() {
    RealTime* clock = RealTime::instance.get();
    const std::string_view text = clock ? std::string_view(clock->dateString) : RealTime::defaultDate;
    return std::string(RealTime::DatePart(text));
}

}  // namespace tb
