/*
 * Keeps one shared component whose text holds the current UTC date and time. A coroutine calls
 * getTimeOffline again and again, which reads SystemClock and passes the moment through FormatUtc
 * and FromDays; a failed reading leaves the default text instead. The calendar arithmetic works on
 * plain integers, with no time zone or locale involved.
 */
#include "app/RealTime.h"

#include <cstdio>
#include <exception>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Device.h"

namespace tb {
namespace {

struct CivilDate {
    long long year;
    unsigned month, day;
};

// Days since 1970-01-01 to a proleptic Gregorian date.
CivilDate FromDays(long long z) {
    // Counts days from 0000-03-01, so that a leap day falls at the end of a counted year. For
    // 1970-01-01 the input 0 becomes 719468: era 4, yoe 369, doy 306, mp 10, which gives day 1,
    // month 1 and, as January belongs to the next calendar year, 1969 + 1 = 1970.
    z += 719468;
    // Rounds down for negative z too, which keeps doe within 0 to 146096.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {m <= 2 ? y + 1 : y, m, d};
}

}  // namespace

void RealTime::Awake() {
    if (instance && instance.get() != this) {
        Destroy(this);
        return;
    }
    instance = this;
    i = 0.25f;
    dateString = std::string(defaultDate);
    routine_ = StartCoroutine(ClockRoutine());
}

void RealTime::OnEnable() {
    // Deactivating the object stops its routines; the clock must not go stale
    // once the object is back.
    if (instance.get() == this && !routine_.IsRunning()) routine_ = StartCoroutine(ClockRoutine());
}

void RealTime::OnDestroy() {
    // A duplicate being destroyed must not clear the registered instance.
    if (instance.get() == this) instance.reset();
}

Routine RealTime::ClockRoutine() {
    getTimeOffline();
    co_await EndOfFrame{};
    for (;;) {
        getTimeOffline();
        // Real time, so a paused game (time scale 0) still sees the day change.
        co_await WaitRealtime{i};
    }
}

void RealTime::getTimeOffline() {
    try {
        if (auto text = FormatUtc(SystemClock::Now())) {
            dateString = std::move(*text);
            return;
        }
        log::Warning("RealTime: the device clock is out of range");
    } catch (const std::exception& e) {
        log::Warning(std::string("RealTime: cannot read the device clock: ") + e.what());
    } catch (...) {
        log::Warning("RealTime: cannot read the device clock");
    }
    dateString = std::string(defaultDate);
}

bool RealTime::checkNetwork() { return IsNetworkReachable(); }

std::optional<std::string> RealTime::FormatUtc(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    return FormatUtc(static_cast<long long>(floor<seconds>(t).time_since_epoch().count()));
}

std::optional<std::string> RealTime::FormatUtc(long long secs) {
    long long days = secs / 86400;
    long long rem = secs % 86400;
    // Division truncates toward zero, so times before 1970 need a borrow: -1 becomes day -1 with
    // 86399 seconds, shown as 31:12:1969 23:59:59.
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    const CivilDate d = FromDays(days);
    if (d.year < 0 || d.year > 9999) return std::nullopt;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u:%02u:%04lld %02lld:%02lld:%02lld", d.day, d.month, d.year, rem / 3600,
                  rem / 60 % 60, rem % 60);
    return std::string(buf);
}

// The result points into the argument's characters, so it must not outlive them.
std::string_view RealTime::DatePart(std::string_view date) {
    const auto blank = date.find(' ');
    return blank == std::string_view::npos ? date : date.substr(0, blank);
}

}  // namespace tb
