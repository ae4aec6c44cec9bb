/*
 * Replaces the device clock with a scripted one for driver runs. Both steps store a base instant
 * with the engine's real time at that moment, install a reader that adds the real time elapsed
 * since, and run one frame so the game meets the new time before the step ends.
 */
#include "app/DriverClockSteps.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "engine/content/Fields.h"
#include "engine/core/Time.h"
#include "engine/driver/Driver.h"
#include "engine/platform/Device.h"

namespace tb {

namespace {

struct ScriptClock {
    std::chrono::system_clock::time_point base;
    double realtimeAtBase = 0.0;
};

ScriptClock& scriptClock() {
    static ScriptClock c;
    return c;
}

// The reader looks the stored pair up on each call. With a base of 00:00:05 taken at real time 12,
// a read at 15.5 gives 00:00:08.5.
void install() {
    SystemClock::Set([] {
        const ScriptClock& c = scriptClock();
        const double run = Time::realtimeSinceStartup() - c.realtimeAtBase;
        return c.base + std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(run));
    });
}

bool parseUtc(const std::string& text, std::chrono::system_clock::time_point& out) {
    int y, mo, d, h, mi, s;
    char z = 0;
    // Seven conversions means every field and the final letter were found.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &z) != 7 || z != 'Z')
        return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return false;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // timegm takes the fields as UTC; mktime would apply the machine's time zone.
    out = std::chrono::system_clock::from_time_t(timegm(&tm));
    return true;
}

}  // namespace

void RegisterClockDriverSteps() {
    Driver::RegisterStep("clock", [](JsonFields& step, StepContext& ctx) {
        std::string text;
        std::chrono::system_clock::time_point at;
        if (!step.isText("clock") || !step.get("clock", text) || !parseUtc(text, at))
            ctx.Fail("\"clock\" takes a UTC time like \"2026-12-25T00:00:05Z\"");
        scriptClock() = {at, Time::realtimeSinceStartup()};
        install();
        ctx.RunFrames(1);
    });
    Driver::RegisterStep("advanceClock", [](JsonFields& step, StepContext& ctx) {
        double seconds = 0.0;
        if (!step.get("advanceClock", seconds)) ctx.Fail("\"advanceClock\" takes seconds");
        ScriptClock& c = scriptClock();
        // With no base stored yet, the current clock becomes the base.
        if (c.base == std::chrono::system_clock::time_point{}) c = {SystemClock::Now(), Time::realtimeSinceStartup()};
        // Only the base moves, so time already elapsed still counts.
        c.base += std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds));
        install();
        ctx.RunFrames(1);
    });
}

}  // namespace tb
