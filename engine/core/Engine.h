#pragma once
// The frame loop. Each Tick runs, in order:
//   1 begin-frame hooks (input poll, web requests)
//   2 fixed steps at 50 Hz on scaled time: FixedUpdate, fixed-step hooks (physics)
//   3 Start (first time) and Update of every active behaviour, in creation order
//   4 routines waiting for the next frame, seconds or realtime
//   5 tweens, then tween-phase hooks
//   6 LateUpdate
//   7 render hooks
//   8 routines waiting for the end of the frame
//   9 deferred destroys, then a pending scene change
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tb {

class GameObject;
class Behaviour;

enum class FramePhase { BeginFrame, FixedStep, Tweens, Render, EndOfFrame };

class Engine {
public:
    static Engine& Get();

    // One frame; realDelta is the wall time since the last frame. Headless
    // runs and tests pass the fixed step.
    void Tick(double realDelta = kHeadlessStep);
    void TickFrames(int frames) {
        for (int i = 0; i < frames; ++i) Tick();
    }
    // Ticks with the fixed step until scaled time has advanced by seconds.
    void TickSeconds(double seconds);
    static constexpr double kHeadlessStep = 1.0 / 60.0;

    // Hooks of other engine modules (input, physics, tweens, renderer).
    // FixedStep hooks receive the fixed delta. Returns an id for RemoveHook.
    int AddHook(FramePhase phase, std::function<void(float)> fn);
    void RemoveHook(int id);

    // Destroys every object at once without handlers, clears routines, hooks
    // are kept. Tests call it between cases.
    void Reset();

    // While batching (content instantiation), Awake/OnEnable of new
    // components wait for EndBatch so references can be wired first.
    void BeginBatch();
    void EndBatch();
    bool batching() const;

    int objectCount() const;
    std::vector<GameObject*> roots() const;
    // Root by name, then child path: "Canvas/WinPanel/Button". Skips objects pending destroy.
    GameObject* FindPath(const std::string& path) const;

    // Engine side (GameObject and Behaviour call these).
    void registerObject(std::unique_ptr<GameObject> object);
    void registerBehaviour(Behaviour* b);
    void behaviourAwoke(Behaviour* b);
    void behaviourStarted(Behaviour* b);
    void queueAwake(Behaviour* b);
    void queueDestroy(GameObject* object);
    void queueDestroyComponent(class Component* component);
    void queueDelayedDestroy(GameObject* object, float delay);
    // Carries out queued destroys now (scene swaps).
    void FlushDestroys();
    bool inFrame() const;

    struct Impl;

private:
    Engine();
    std::unique_ptr<Impl> impl_;
};

}  // namespace tb
