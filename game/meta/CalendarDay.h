#pragma once
// Once-a-day features compare the date part of the clock's text
// ("dd:MM:yyyy"). A stored day that is later than today means the device
// clock went back: that is not a new day, or a player could take the same
// reward twice by setting the date earlier.
#include <optional>
#include <string_view>

namespace tb {

// yyyymmdd of a "dd:MM:yyyy" text (anything after the date is ignored);
// nothing when it is not a real calendar date.
std::optional<int> CalendarDayNumber(std::string_view date);

// Whether today starts a new day after the last one taken. An empty or
// unreadable last day counts as long ago; an unreadable today as no new day.
bool IsNewCalendarDay(std::string_view lastDay, std::string_view today);

// Today's date part from the running clock ("01:01:1970" without one).
std::string TodayDatePart();

}  // namespace tb
