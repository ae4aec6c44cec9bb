// Frame loop cost with a busy scene: 5,000 objects (half with a behaviour),
// 500 running routines and 200 tweens. Prints microseconds per frame.
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Tween.h"

using namespace tb;

namespace {
struct Spinner : Behaviour {
    float angle = 0;
    void Update() override { angle += 1.0f; }
    // Never finishes, so the number of running routines holds steady while frames are timed. Each
    // turn waits once for a frame and once for a time, which exercises both kinds of wait.
    Routine Pulse() {
        for (;;) {
            co_await NextFrame{};
            co_await WaitSeconds{0.05f};
        }
    }
};
}  // namespace

int main() {
    auto& engine = Engine::Get();
    std::vector<Spinner*> spinners;
    GameObject* parent = nullptr;
    for (int i = 0; i < 5000; ++i) {
        // True at i = 0, so parent is set before its first use. The 100 groups come on top of the
        // 5,000 objects.
        if (i % 50 == 0) parent = GameObject::Create("group");
        auto* go = GameObject::Create("obj", &parent->transform());
        // Even i only, which gives 2,500 spinners; the indexes used below, up to 499, rely on
        // that.
        if (i % 2 == 0) spinners.push_back(go->AddComponent<Spinner>());
    }
    for (int i = 0; i < 500; ++i) spinners[static_cast<size_t>(i)]->StartCoroutine(spinners[static_cast<size_t>(i)]->Pulse());
    // These 200 spinners already run a routine, so they carry an update, a routine and a tween at
    // once.
    for (int i = 0; i < 200; ++i)
        Tweens::MoveLocal(spinners[static_cast<size_t>(i)]->transform(), {5, 5, 0}, 2.0f)
            .SetLoops(-1, LoopType::PingPong)
            .SetEase(Ease::easeInOutSine);

    engine.TickFrames(60);  // warm up
    const int frames = 2000;
    auto t0 = std::chrono::steady_clock::now();
    engine.TickFrames(frames);
    auto t1 = std::chrono::steady_clock::now();
    // A mean over the timed frames, which hides single slow ones: 300 ms in total reads as 150 us.
    double us = std::chrono::duration<double, std::micro>(t1 - t0).count() / frames;
    std::printf("frame loop: %d objects, %d routines, %d tweens: %.1f us/frame\n", engine.objectCount(),
                routines::RunningCount(), Tweens::ActiveCount(), us);
    return 0;
}
