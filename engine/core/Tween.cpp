/*
 * Runs timed changes of values, held in one process-wide registry and moved on by Tweens::Update.
 * The factory methods register a state through make and return a handle with its id; handle calls
 * look the id up again, so they do nothing once the tween is dead. On its first active frame a
 * tween calls begin, which reads the start value and returns the apply function that later frames
 * feed with shaped progress. Finished or killed tweens are only marked dead, and Update removes
 * them after its loop.
 */
#include "engine/core/Tween.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"

namespace tb {
namespace {

// One tween. begin runs once and yields apply; a negative loops count repeats without end, and
// loopsDone also decides the direction of a PingPong loop.
struct TweenState {
    std::uint64_t id = 0;
    Ref<Object> target;
    bool hasTarget = false;
    const GameObject* ownerObject = nullptr;  // for KillAll(gameObject)
    float duration = 0;
    float delay = 0;
    float elapsed = 0;  // within the current loop
    int loops = 1;
    int loopsDone = 0;
    LoopType loopType = LoopType::Restart;
    bool unscaled = false;
    Ease ease = Ease::linear;
    std::optional<AnimationCurve> curve;
    bool began = false;
    bool dead = false;
    std::function<std::function<void(float)>()> begin;
    std::function<void(float)> apply;
    std::function<void()> onStart, onUpdate, onComplete;
    std::function<void()> onKill;  // restores shakes
};

// The vector owns the states and byId only points at them. Each state has its own allocation, so
// references to it stay valid when a callback adds tweens and the vector grows.
struct Registry {
    std::vector<std::unique_ptr<TweenState>> tweens;
    std::unordered_map<std::uint64_t, TweenState*> byId;
    std::uint64_t next = 1;
};
Registry& reg() {
    static Registry r;
    return r;
}

TweenState* find(std::uint64_t id) {
    auto& r = reg();
    auto it = r.byId.find(id);
    return (it == r.byId.end() || it->second->dead) ? nullptr : it->second;
}

// hasTarget tells a tween that never had a target, such as Delay, from one whose target has gone;
// only the latter is dropped.
bool targetGone(const TweenState& s) {
    if (!s.hasTarget) return false;
    Object* o = s.target.get();
    return !o || o->destroyPending();
}

// A std::exception from a callback is logged and goes no further, so the other tweens still get
// their update.
void safeCall(const std::function<void()>& fn) {
    if (!fn) return;
    try {
        fn();
    } catch (const std::exception& e) {
        log::Error(std::string("tween callback failed: ") + e.what());
    }
}

float shape(const TweenState& s, float t) { return s.curve ? s.curve->Evaluate(t) : Evaluate(s.ease, t); }

void applyAt(TweenState& s, float t) {
    if (!s.apply) return;
    // PingPong runs its odd loops in reverse: with one loop done, t = 0.25 is sampled at 0.75,
    // before the ease or curve is applied.
    bool backwards = s.loopType == LoopType::PingPong && (s.loopsDone % 2 == 1);
    float p = backwards ? 1 - t : t;
    s.apply(shape(s, p));
}

void beginIfNeeded(TweenState& s) {
    if (s.began) return;
    // Set before begin and onStart run, so completing the tween from within onStart does not start
    // it a second time.
    s.began = true;
    if (s.begin) s.apply = s.begin();
    safeCall(s.onStart);
}

void completeNow(TweenState& s) {
    if (s.dead) return;
    beginIfNeeded(s);
    // The final value of the last loop.
    bool endsBackwards = s.loopType == LoopType::PingPong && s.loops > 0 && (s.loops % 2 == 0);
    if (s.apply) s.apply(shape(s, endsBackwards ? 0.0f : 1.0f));
    // Marked before the callback, so handles used inside onComplete already find the tween
    // inactive.
    s.dead = true;
    safeCall(s.onComplete);
}

TweenState& make(Object* target, float duration) {
    auto& r = reg();
    auto s = std::make_unique<TweenState>();
    // Ids count up and are not reused, so an old handle cannot reach a newer tween.
    s->id = r.next++;
    s->duration = std::max(0.0f, duration);
    if (target) {
        s->target = Ref<Object>(target);
        s->hasTarget = true;
        if (auto* go = dynamic_cast<GameObject*>(target))
            s->ownerObject = go;
        else if (auto* c = dynamic_cast<Component*>(target))
            s->ownerObject = c->gameObject();
    }
    TweenState* raw = s.get();
    r.byId[raw->id] = raw;
    r.tweens.push_back(std::move(s));
    return *raw;
}

glm::vec3 lerp3(const glm::vec3& a, const glm::vec3& b, float t) { return a + (b - a) * t; }

// Shared by the three shakes; kind selects what is read and written: 0 local position, 1 local
// Euler angles, 2 local scale.
TweenHandle shake(Transform& t, float duration, glm::vec3 strength, float vibrato, int kind) {
    auto& s = make(&t, duration);
    Transform* tr = &t;
    auto original = std::make_shared<glm::vec3>();
    auto read = [tr, kind]() {
        return kind == 0 ? tr->localPosition() : kind == 1 ? tr->localEulerAngles() : tr->localScale();
    };
    auto write = [tr, kind](const glm::vec3& v) {
        if (kind == 0)
            tr->SetLocalPosition(v);
        else if (kind == 1)
            tr->SetLocalEulerAngles(v);
        else
            tr->SetLocalScale(v);
    };
    // The last step that drew an offset, starting at -1 so that step 0 counts as new. With
    // duration 0.5 and vibrato 20 there are 10 steps, and p = 0.26 falls in step 2. Frames within
    // the same step keep the offset already written.
    auto lastStep = std::make_shared<int>(-1);
    s.begin = [=]() -> std::function<void(float)> {
        *original = read();
        return [=](float p) {
            if (p >= 1.0f) {
                write(*original);
                return;
            }
            // A new random offset vibrato times a second, fading out.
            int step = static_cast<int>(p * duration * vibrato);
            if (step == *lastStep) return;
            *lastStep = step;
            float fade = 1.0f - p;
            glm::vec3 off(Random::Range(-1.0f, 1.0f) * strength.x, Random::Range(-1.0f, 1.0f) * strength.y,
                          Random::Range(-1.0f, 1.0f) * strength.z);
            write(*original + off * fade);
        };
    };
    s.onKill = [=]() {
        if (tr && !targetGone(s)) write(*original);
    };
    return TweenHandle(s.id);
}

}  // namespace

bool TweenHandle::IsActive() const { return find(id_) != nullptr; }

TweenHandle& TweenHandle::SetEase(Ease ease) {
    if (auto* s = find(id_)) {
        s->ease = ease;
        // shape prefers a curve over the ease, so an older curve must go for the new ease to take
        // effect.
        s->curve.reset();
    }
    return *this;
}
TweenHandle& TweenHandle::SetCurve(AnimationCurve curve) {
    if (auto* s = find(id_)) s->curve = std::move(curve);
    return *this;
}
TweenHandle& TweenHandle::SetDelay(float seconds) {
    if (auto* s = find(id_)) s->delay = std::max(0.0f, seconds);
    return *this;
}
TweenHandle& TweenHandle::SetLoops(int loops, LoopType type) {
    if (auto* s = find(id_)) {
        // Zero would otherwise count as endless, since Update stops only for a positive count.
        s->loops = loops == 0 ? 1 : loops;
        s->loopType = type;
    }
    return *this;
}
TweenHandle& TweenHandle::SetUnscaled(bool unscaled) {
    if (auto* s = find(id_)) s->unscaled = unscaled;
    return *this;
}
TweenHandle& TweenHandle::OnStart(std::function<void()> fn) {
    if (auto* s = find(id_)) s->onStart = std::move(fn);
    return *this;
}
TweenHandle& TweenHandle::OnUpdate(std::function<void()> fn) {
    if (auto* s = find(id_)) s->onUpdate = std::move(fn);
    return *this;
}
TweenHandle& TweenHandle::OnComplete(std::function<void()> fn) {
    if (auto* s = find(id_)) s->onComplete = std::move(fn);
    return *this;
}
// With complete set and the target still there, the tween jumps to its final value and runs
// onComplete; a plain kill does not run onComplete. The state stays in the registry until the next
// Update sweeps it out.
void TweenHandle::Kill(bool complete) {
    auto* s = find(id_);
    if (!s) return;
    if (complete && !targetGone(*s)) {
        completeNow(*s);
        return;
    }
    if (!targetGone(*s)) safeCall(s->onKill);
    s->dead = true;
}

TweenHandle Tweens::Custom(Object* target, float duration, std::function<std::function<void(float)>()> begin) {
    auto& s = make(target, duration);
    s.begin = std::move(begin);
    return TweenHandle(s.id);
}

// Both ends are given by the caller, so begin has nothing to read. An ease or curve that passes 1
// also carries the value beyond to.
TweenHandle Tweens::Value(Object* target, float from, float to, float duration, std::function<void(float)> set) {
    return Custom(target, duration, [=]() -> std::function<void(float)> {
        return [=](float p) { set(from + (to - from) * p); };
    });
}

TweenHandle Tweens::Color(Object* target, glm::vec4 from, glm::vec4 to, float duration,
                          std::function<void(const glm::vec4&)> set) {
    return Custom(target, duration, [=]() -> std::function<void(float)> {
        return [=](float p) { set(from + (to - from) * p); };
    });
}

TweenHandle Tweens::Move(Transform& t, glm::vec3 to, float duration) {
    Transform* tr = &t;
    return Custom(tr, duration, [=]() -> std::function<void(float)> {
        // Read when the tween starts, not when it is made, so after a delay it moves from wherever
        // the transform is by then. Update checks the target before running these closures, which
        // hold a raw pointer.
        glm::vec3 from = tr->position();
        return [=](float p) { tr->SetPosition(lerp3(from, to, p)); };
    });
}

TweenHandle Tweens::MoveLocal(Transform& t, glm::vec3 to, float duration) {
    Transform* tr = &t;
    return Custom(tr, duration, [=]() -> std::function<void(float)> {
        glm::vec3 from = tr->localPosition();
        return [=](float p) { tr->SetLocalPosition(lerp3(from, to, p)); };
    });
}

TweenHandle Tweens::Scale(Transform& t, glm::vec3 to, float duration) {
    Transform* tr = &t;
    return Custom(tr, duration, [=]() -> std::function<void(float)> {
        glm::vec3 from = tr->localScale();
        return [=](float p) { tr->SetLocalScale(lerp3(from, to, p)); };
    });
}

TweenHandle Tweens::RotateLocal(Transform& t, glm::vec3 toEuler, float duration) {
    Transform* tr = &t;
    return Custom(tr, duration, [=]() -> std::function<void(float)> {
        glm::vec3 from = tr->localEulerAngles();
        // Blends the degrees as plain numbers, not along the shortest turn: 350 to 10 passes
        // through 180 at the midpoint, and 0 to 720 makes two full turns.
        return [=](float p) { tr->SetLocalEulerAngles(lerp3(from, toEuler, p)); };
    });
}

TweenHandle Tweens::Rotate(Transform& t, glm::vec3 toEuler, float duration) {
    Transform* tr = &t;
    return Custom(tr, duration, [=]() -> std::function<void(float)> {
        // World angles come back between 0 and 360, so a transform turned by -30 starts from 330.
        glm::vec3 from = tr->eulerAngles();
        return [=](float p) { tr->SetEulerAngles(lerp3(from, toEuler, p)); };
    });
}

TweenHandle Tweens::ShakePosition(Transform& t, float d, glm::vec3 s, float v) { return shake(t, d, s, v, 0); }
TweenHandle Tweens::ShakeRotation(Transform& t, float d, glm::vec3 s, float v) { return shake(t, d, s, v, 1); }
TweenHandle Tweens::ShakeScale(Transform& t, float d, glm::vec3 s, float v) { return shake(t, d, s, v, 2); }

// The wait is the duration of a tween with nothing to apply. fn sits in the onComplete slot, so
// calling OnComplete on the returned handle replaces it.
TweenHandle Tweens::Delay(float seconds, std::function<void()> fn) {
    auto& s = make(nullptr, seconds);
    s.onComplete = std::move(fn);
    return TweenHandle(s.id);
}

int Tweens::KillAll(const Object* target, bool complete) {
    // Without this, null would match tweens that have no target.
    if (!target) return 0;
    int n = 0;
    // Ids are gathered first because Kill can run callbacks that add tweens, which would upset a
    // loop over the registry. The ownerObject test lets a GameObject also match tweens on its
    // components.
    std::vector<std::uint64_t> ids;
    for (auto& s : reg().tweens) {
        if (s->dead) continue;
        if (s->target.get() == target || (s->ownerObject && s->ownerObject == target)) ids.push_back(s->id);
    }
    for (auto id : ids) {
        TweenHandle(id).Kill(complete);
        ++n;
    }
    return n;
}

int Tweens::ActiveCount() {
    int n = 0;
    for (auto& s : reg().tweens)
        if (!s->dead) ++n;
    return n;
}

void Tweens::Update(float scaledDelta, float unscaledDelta) {
    auto& r = reg();
    const size_t count = r.tweens.size();  // tweens made by callbacks start next frame
    for (size_t i = 0; i < count; ++i) {
        TweenState& s = *r.tweens[i];
        if (s.dead) continue;
        if (targetGone(s)) {
            s.dead = true;
            continue;
        }
        float dt = s.unscaled ? unscaledDelta : scaledDelta;
        if (s.delay > 0) {
            s.delay -= dt;
            if (s.delay > 0) continue;
            // Time left over from the delay goes into the tween: 0.1 s remaining and a 0.25 s
            // frame start it 0.15 s in.
            dt = -s.delay;
            s.delay = 0;
        }
        beginIfNeeded(s);
        // onStart may have killed the tween or destroyed its target.
        if (s.dead || targetGone(s)) continue;
        s.elapsed += dt;
        // A long frame can finish several loops: duration 0.5 and elapsed 1.2 in an endless tween
        // count two loops and leave 0.2 for the third.
        while (!s.dead && s.elapsed >= s.duration) {
            ++s.loopsDone;
            if (s.loops > 0 && s.loopsDone >= s.loops) {
                // applyAt takes the direction from loopsDone. For 2 PingPong loops the count goes
                // to 2 and back to 1, which is odd, so the final sample lands on the start value.
                --s.loopsDone;  // the last loop's direction
                applyAt(s, 1.0f);
                s.dead = true;
                safeCall(s.onUpdate);
                safeCall(s.onComplete);
                break;
            }
            s.elapsed -= s.duration;
            // A zero duration takes nothing off elapsed, so without this an endless tween would
            // never leave the loop; it does one loop per frame instead.
            if (s.duration <= 0) break;
        }
        if (s.dead) continue;
        applyAt(s, s.duration > 0 ? s.elapsed / s.duration : 1.0f);
        safeCall(s.onUpdate);
    }
    // Removal waits until here because the loop above works by index. The byId entry goes first,
    // while the state it points to still exists.
    r.tweens.erase(std::remove_if(r.tweens.begin(), r.tweens.end(),
                                  [&](const std::unique_ptr<TweenState>& s) {
                                      if (!s->dead) return false;
                                      r.byId.erase(s->id);
                                      return true;
                                  }),
                   r.tweens.end());
}

// Drops every tween without running callbacks. The id counter carries on, so handles from before
// stay inactive.
void Tweens::Clear() {
    reg().tweens.clear();
    reg().byId.clear();
}

}  // namespace tb
