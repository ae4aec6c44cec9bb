/*
 * Supplies the time source that SystemClock reads once a chosen or shifted time is in force.
 * SetNow and Advance change one shared state and then install now(), which works out each reading
 * from that state; Reset clears the state and gives SystemClock its own source back. ParseUtc uses
 * none of this and only turns text into a time point.
 */
#include "app/GameClock.h"

#include <chrono>
#include <cmath>

#include "app/RealTime.h"
#include "engine/core/Time.h"

namespace tb::GameClock {
namespace {

using namespace std::chrono;

struct State {
    bool anchored = false;
    SystemClock::TimePoint anchor{};
    double realAtAnchor = 0.0;
    SystemClock::TimePoint::duration offset{};
};

State& state() {
    static State s;
    return s;
}

SystemClock::TimePoint now() {
    const State& s = state();
    SystemClock::TimePoint base = system_clock::now();
    // Without an anchor the device's time is the base, so Advance alone shifts the real clock.
    // With one, an anchor of 10:00:00 set at real time 5.0 reads 10:00:03 at 8.0, before the
    // offset is added.
    if (s.anchored) {
        const double played = Time::realtimeSinceStartup() - s.realAtAnchor;
        base = s.anchor + duration_cast<SystemClock::TimePoint::duration>(duration<double>(played));
    }
    return base + s.offset;
}

void install() {
    SystemClock::Set(&now);
    // The day shown must change at once, not at the next quarter-second refresh.
    if (RealTime* rt = RealTime::instance.get()) rt->getTimeOffline();
}

// Reads without a bounds check, so ParseUtc must test the length first.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& out) {
    out = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

std::optional<SystemClock::TimePoint> ParseUtc(std::string_view t) {
    // YYYY-MM-DDTHH:MM:SSZ
    if (t.size() != 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' || t[19] != 'Z')
        return std::nullopt;
    int y, mo, d, h, mi, s;
    if (!digits(t, 0, 4, y) || !digits(t, 5, 2, mo) || !digits(t, 8, 2, d) || !digits(t, 11, 2, h) ||
        !digits(t, 14, 2, mi) || !digits(t, 17, 2, s))
        return std::nullopt;
    const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    if (!date.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
    return sys_days{date} + hours{h} + minutes{mi} + seconds{s};
}

void SetNow(SystemClock::TimePoint t) {
    State& s = state();
    s.anchored = true;
    s.anchor = t;
    s.realAtAnchor = Time::realtimeSinceStartup();
    // Earlier jumps must not carry over, or now would not start at t.
    s.offset = {};
    install();
}

void Advance(double secs) {
    // NaN or infinity has no valid conversion to whole clock ticks.
    if (!std::isfinite(secs)) return;
    state().offset += duration_cast<SystemClock::TimePoint::duration>(duration<double>(secs));
    install();
}

void Reset() {
    state() = State{};
    SystemClock::Reset();
}

}  // namespace tb::GameClock
