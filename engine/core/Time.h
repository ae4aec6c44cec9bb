#pragma once
// Frame time as the game reads it. The engine advances it; game code only reads.

namespace tb {

class Time {
public:
    // Scaled time since start, and this frame's scaled delta (capped at 1/3 s).
    static double time();
    static float deltaTime();
    static double unscaledTime();
    static float unscaledDeltaTime();
    // Wall-clock seconds since start in play; the fixed clock's total in headless runs.
    static double realtimeSinceStartup();
    static long frameCount();
    static float timeScale();
    static void SetTimeScale(float scale);
    static constexpr float fixedDeltaTime() { return 0.02f; }
    static constexpr float maximumDeltaTime() { return 1.0f / 3.0f; }

    // Engine side.
    static void Advance(double realDelta);
    static void Reset();
};

}  // namespace tb
