#pragma once
// Tweens: a value driven from a start to an end over a duration, eased,
// with delay, loops and callbacks. They advance once per frame after the
// timed routines. A tween whose target is destroyed stops without touching it.
//
//   Tweens::Scale(popup->transform(), {1,1,1}, 0.5f).SetEase(Ease::easeOutBack).OnComplete([]{...});
#include <cstdint>
#include <functional>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/AnimationCurve.h"
#include "engine/core/Ease.h"

namespace tb {

class Object;
class Transform;

enum class LoopType { Restart, PingPong };

class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(std::uint64_t id) : id_(id) {}
    bool IsActive() const;
    std::uint64_t id() const { return id_; }

    TweenHandle& SetEase(Ease ease);
    // Replaces the ease with a keyframed curve over normalised time.
    TweenHandle& SetCurve(AnimationCurve curve);
    TweenHandle& SetDelay(float seconds);
    // loops: total plays, -1 for ever.
    TweenHandle& SetLoops(int loops, LoopType type = LoopType::Restart);
    // Unscaled time: keeps running while the game clock is paused.
    TweenHandle& SetUnscaled(bool unscaled = true);
    TweenHandle& OnStart(std::function<void()> fn);
    TweenHandle& OnUpdate(std::function<void()> fn);
    TweenHandle& OnComplete(std::function<void()> fn);
    // complete: jump to the end and run OnComplete first.
    void Kill(bool complete = false);

private:
    std::uint64_t id_ = 0;
};

class Tweens {
public:
    // Generic: begin() is called when the delay ends and returns the setter
    // that receives the eased progress (0..1, may overshoot).
    static TweenHandle Custom(Object* target, float duration, std::function<std::function<void(float)>()> begin);
    static TweenHandle Value(Object* target, float from, float to, float duration, std::function<void(float)> set);
    static TweenHandle Color(Object* target, glm::vec4 from, glm::vec4 to, float duration,
                             std::function<void(const glm::vec4&)> set);
    // Start values are read when each tween begins (after its delay).
    static TweenHandle Move(Transform& t, glm::vec3 to, float duration);
    static TweenHandle MoveLocal(Transform& t, glm::vec3 to, float duration);
    static TweenHandle Scale(Transform& t, glm::vec3 to, float duration);
    static TweenHandle RotateLocal(Transform& t, glm::vec3 toEuler, float duration);
    static TweenHandle Rotate(Transform& t, glm::vec3 toEuler, float duration);
    // Random offsets that die out over the duration; the start value comes back at the end.
    static TweenHandle ShakePosition(Transform& t, float duration, glm::vec3 strength, float vibrato = 10);
    static TweenHandle ShakeRotation(Transform& t, float duration, glm::vec3 strength, float vibrato = 10);
    static TweenHandle ShakeScale(Transform& t, float duration, glm::vec3 strength, float vibrato = 10);
    // A timer with no target (delayed calls).
    static TweenHandle Delay(float seconds, std::function<void()> fn);

    // Kills every tween on target (or on the target's transform). Returns how many.
    static int KillAll(const Object* target, bool complete = false);
    static int ActiveCount();

    // Engine side.
    static void Update(float scaledDelta, float unscaledDelta);
    static void Clear();
};

}  // namespace tb
