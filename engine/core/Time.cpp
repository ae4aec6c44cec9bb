/*
 * Keeps one process-wide clock: Advance adds each frame's length to it, and the getters return
 * what it last stored.
 */
#include "engine/core/Time.h"

#include <algorithm>

namespace tb {
namespace {
struct Clock {
    double time = 0, unscaled = 0, realtime = 0;
    float delta = 0, unscaledDelta = 0, scale = 1;
    long frames = 0;
};
Clock& clock() {
    static Clock c;
    return c;
}
}  // namespace

double Time::time() { return clock().time; }
float Time::deltaTime() { return clock().delta; }
double Time::unscaledTime() { return clock().unscaled; }
float Time::unscaledDeltaTime() { return clock().unscaledDelta; }
double Time::realtimeSinceStartup() { return clock().realtime; }
long Time::frameCount() { return clock().frames; }
float Time::timeScale() { return clock().scale; }
void Time::SetTimeScale(float scale) { clock().scale = std::max(0.0f, scale); }

// Only realtime takes the full step, and the scale is applied after the cap. With 0.5 s and scale
// 2, realtime grows by 0.5, unscaled by 1/3 and time by 2/3. A negative step counts as zero but
// still adds a frame.
void Time::Advance(double realDelta) {
    auto& c = clock();
    realDelta = std::max(0.0, realDelta);
    c.realtime += realDelta;
    float capped = static_cast<float>(std::min<double>(realDelta, maximumDeltaTime()));
    c.unscaledDelta = capped;
    c.unscaled += capped;
    c.delta = capped * c.scale;
    c.time += c.delta;
    ++c.frames;
}

void Time::Reset() { clock() = Clock{}; }

}  // namespace tb
