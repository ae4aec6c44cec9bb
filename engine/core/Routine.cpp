/*
 * Steps coroutines through a single scheduler. Start takes the frame out of its Routine, registers
 * a state for it and runs the body to its first wait. Each co_await records its condition on that
 * state through setWait, and the two phase functions later collect the states that are due and
 * resume them. Ending goes through finish, which also resumes waiting routines, while the state
 * itself stays allocated until compact runs at the end of a phase.
 */
#include "engine/core/Routine.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace tb {

enum class WaitKind { None, NextFrame, Seconds, Realtime, EndOfFrame, Routine };

struct RoutineState {
    std::uint64_t id = 0;
    Routine::Handle handle;
    Ref<Behaviour> owner;
    // Tells a routine started without an owner from one whose owner was destroyed, since the Ref
    // reads as empty in both cases.
    bool hasOwner = false;
    WaitKind wait = WaitKind::None;
    // Compared with Time::time() for Seconds and with realtimeSinceStartup() for Realtime; the
    // other kinds ignore it.
    double until = 0;
    long waitFrame = 0;
    std::uint64_t waitFor = 0;
    bool running = false;
    bool finished = false;
};

namespace {

struct Scheduler {
    std::vector<std::unique_ptr<RoutineState>> states;
    std::unordered_map<std::uint64_t, RoutineState*> byId;
    std::uint64_t nextId = 1;
    // Resuming can nest, so resume saves the previous value and puts it back; null means no
    // routine body is on the stack.
    RoutineState* current = nullptr;
    // Finished states not yet taken out; most frames end none.
    std::size_t finishedKept = 0;
    // Kept between frames so a frame allocates nothing for its lists.
    std::vector<RoutineState*> spare;
};

Scheduler& sched() {
    static Scheduler s;
    return s;
}

// A scratch list borrowed from the scheduler for one phase (phases may nest
// through a routine that finishes another).
struct Scratch {
    Scheduler& sc;
    std::vector<RoutineState*> list;
    // Taking the buffer leaves spare empty, so a nested Scratch gets a list of its own; on the way
    // out the larger buffer is kept.
    explicit Scratch(Scheduler& s) : sc(s), list(std::move(s.spare)) { list.clear(); }
    ~Scratch() {
        if (list.capacity() > sc.spare.capacity()) sc.spare = std::move(list);
    }
};

void wakeWaiters(std::uint64_t finishedId);

void finish(RoutineState* s) {
    if (s->finished) return;
    s->finished = true;
    ++sched().finishedKept;
    // A running body cannot have its frame destroyed beneath it, so that case is left to resume,
    // which destroys the frame once control returns.
    if (s->handle && !s->running) {
        s->handle.destroy();
        s->handle = {};
    }
    wakeWaiters(s->id);
}

bool ownerGone(const RoutineState* s) {
    if (!s->hasOwner) return false;
    Behaviour* b = s->owner.get();
    // Checks the object, not whether the behaviour is enabled, so disabling a behaviour alone does
    // not end its routines here.
    return !b || b->destroyPending() || !b->gameObject()->activeInHierarchy();
}

void resume(RoutineState* s) {
    if (s->finished || !s->handle) return;
    if (ownerGone(s)) {
        finish(s);
        return;
    }
    auto& sc = sched();
    RoutineState* prev = sc.current;
    sc.current = s;
    s->wait = WaitKind::None;
    s->running = true;
    s->handle.resume();
    s->running = false;
    sc.current = prev;
    // The final suspend keeps a completed frame allocated, so it must be destroyed here. Clearing
    // the handle before finish prevents a second destroy, and waiters run only after the frame's
    // locals are gone.
    if (s->handle && s->handle.done()) {
        s->handle.destroy();
        s->handle = {};
        finish(s);
    } else if (s->finished && s->handle) {
        // Stopped itself while running.
        s->handle.destroy();
        s->handle = {};
    }
}

void wakeWaiters(std::uint64_t finishedId) {
    auto& sc = sched();
    // A parent waiting on this routine continues in the same phase.
    Scratch waiting(sc);
    // Collected before resuming, because a resumed body may start routines and so grow sc.states
    // during the loop.
    for (auto& s : sc.states)
        if (!s->finished && s->wait == WaitKind::Routine && s->waitFor == finishedId && !s->running)
            waiting.list.push_back(s.get());
    for (auto* s : waiting.list) resume(s);
}

void compact() {
    auto& sc = sched();
    // While a routine body runs, callers up the stack still hold state pointers, so nothing is
    // erased until a later phase.
    if (sc.current || sc.finishedKept == 0) return;
    std::size_t kept = 0;
    auto it = std::remove_if(sc.states.begin(), sc.states.end(), [&](const std::unique_ptr<RoutineState>& s) {
        if (!s->finished) return false;
        if (s->running) {
            ++kept;
            return false;
        }
        // From here on the id is unknown, which IsRunning reports as not running and Stop ignores.
        sc.byId.erase(s->id);
        return true;
    });
    sc.states.erase(it, sc.states.end());
    sc.finishedKept = kept;
}

RoutineState* currentFor(Routine::Handle h) { return h.promise().state; }

void setWait(Routine::Handle h, WaitKind kind, double until = 0, std::uint64_t waitFor = 0) {
    RoutineState* s = currentFor(h);
    if (!s) return;
    s->wait = kind;
    s->until = until;
    s->waitFor = waitFor;
    s->waitFrame = Time::frameCount();
}

}  // namespace

Routine Routine::promise_type::get_return_object() { return Routine(Handle::from_promise(*this)); }

// Swallowing the exception lets the coroutine reach its final suspend, so resume sees it as done
// and wakes its waiters as after a normal end.
void Routine::promise_type::unhandled_exception() noexcept {
    try {
        throw;
    } catch (const std::exception& e) {
        log::Error(std::string("routine failed: ") + e.what());
    } catch (...) {
        log::Error("routine failed: unknown exception");
    }
}

Routine& Routine::operator=(Routine&& o) noexcept {
    // Without this check, self-assignment would destroy the very frame being kept.
    if (this != &o) {
        if (handle_) handle_.destroy();
        handle_ = o.handle_;
        o.handle_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

bool RoutineHandle::IsRunning() const {
    if (id == 0) return false;
    auto& sc = sched();
    auto it = sc.byId.find(id);
    return it != sc.byId.end() && !it->second->finished;
}

void NextFrame::await_suspend(Routine::Handle h) noexcept { setWait(h, WaitKind::NextFrame); }
void WaitSeconds::await_suspend(Routine::Handle h) noexcept {
    // A wait of 0.5 begun at time 10 is due once the clock reads 10.5; a zero or negative wait
    // still lasts until a later frame because of waitFrame.
    setWait(h, WaitKind::Seconds, Time::time() + seconds);
}
void WaitRealtime::await_suspend(Routine::Handle h) noexcept {
    setWait(h, WaitKind::Realtime, Time::realtimeSinceStartup() + seconds);
}
void EndOfFrame::await_suspend(Routine::Handle h) noexcept { setWait(h, WaitKind::EndOfFrame); }
void WaitRoutine::await_suspend(Routine::Handle h) noexcept { setWait(h, WaitKind::Routine, 0, routine.id); }

namespace routines {

RoutineHandle Start(Routine routine, Behaviour* owner) {
    // From here the Routine no longer owns the frame, so the refusal below has to destroy it
    // itself.
    Routine::Handle h = routine.release();
    if (!h) return {};
    if (owner && (owner->destroyPending() || !owner->gameObject()->activeInHierarchy())) {
        log::Warning("routine not started: its object is inactive");
        h.destroy();
        return {};
    }
    auto& sc = sched();
    auto state = std::make_unique<RoutineState>();
    RoutineState* s = state.get();
    s->id = sc.nextId++;
    s->handle = h;
    s->hasOwner = owner != nullptr;
    s->owner = owner;
    // Must be set before the first resume, since setWait finds the state through the promise.
    h.promise().state = s;
    sc.byId[s->id] = s;
    sc.states.push_back(std::move(state));
    // The body may already have finished by the time this is returned; the handle is then nonzero
    // but not running.
    RoutineHandle handle{s->id};
    resume(s);
    return handle;
}

void Stop(RoutineHandle handle) {
    auto& sc = sched();
    auto it = sc.byId.find(handle.id);
    if (it == sc.byId.end()) return;
    // Routines waiting on this one resume inside this call, before Stop returns.
    finish(it->second);
}

void StopAllOf(const Behaviour* owner) {
    auto& sc = sched();
    Scratch mine(sc);
    // A destroyed owner's Ref reads as empty and no longer matches its pointer, so this has to run
    // while the owner still exists.
    for (auto& s : sc.states)
        if (!s->finished && s->hasOwner && s->owner.get() == owner) mine.list.push_back(s.get());
    for (auto* s : mine.list) finish(s);
}

int RunningCount() {
    int n = 0;
    // Finished states can remain in the list until compact, so its size would overcount.
    for (auto& s : sched().states)
        if (!s->finished) ++n;
    return n;
}

void ResumeTimed() {
    auto& sc = sched();
    const long frame = Time::frameCount();
    const double now = Time::time();
    const double real = Time::realtimeSinceStartup();
    // Only routines that existed when the phase began; new ones wait a frame.
    Scratch scratch(sc);
    std::vector<RoutineState*>& due = scratch.list;
    for (auto& s : sc.states) {
        // A wait recorded in frame 7 is first considered in frame 8, even if its time has already
        // passed.
        if (s->finished || s->running || s->waitFrame >= frame) continue;
        bool ready = false;
        switch (s->wait) {
            case WaitKind::NextFrame: ready = true; break;
            case WaitKind::Seconds: ready = now >= s->until; break;
            case WaitKind::Realtime: ready = real >= s->until; break;
            // Routine waits are resumed by finish, and end-of-frame waits by their own phase.
            default: break;
        }
        if (ready) due.push_back(s.get());
    }
    // An earlier body in this list may have stopped this one; its state is still allocated because
    // compact comes after the loop.
    for (auto* s : due)
        if (!s->finished && s->waitFrame < frame) resume(s);
    // Owners deactivated without a StopAll (e.g. via a parent) end here too.
    for (auto& s : sc.states)
        if (!s->finished && !s->running && ownerGone(s.get())) finish(s.get());
    compact();
}

void ResumeEndOfFrame() {
    auto& sc = sched();
    const long frame = Time::frameCount();
    Scratch scratch(sc);
    std::vector<RoutineState*>& due = scratch.list;
    for (auto& s : sc.states)
        if (!s->finished && !s->running && s->wait == WaitKind::EndOfFrame && s->waitFrame <= frame)
            due.push_back(s.get());
    for (auto* s : due)
        if (!s->finished && s->wait == WaitKind::EndOfFrame) {
            // Waiting again for end of frame inside this phase means next frame's end.
            resume(s);
            // Waiting again in frame 7 moves waitFrame to 8, so another end-of-frame pass in frame
            // 7 would skip it.
            if (!s->finished && s->wait == WaitKind::EndOfFrame) s->waitFrame = frame + 1;
        }
    compact();
}

// Does not go through finish, so no waiter is resumed. Ids keep counting up, so an old handle
// cannot match a routine started later.
void Clear() {
    auto& sc = sched();
    for (auto& s : sc.states)
        if (s->handle && !s->running) {
            s->handle.destroy();
            s->handle = {};
        }
    sc.states.clear();
    sc.byId.clear();
    sc.current = nullptr;
    sc.finishedKept = 0;
}

// Also null inside a routine that has no owner; when resumes nest, the innermost routine counts.
Behaviour* CurrentOwner() {
    auto* s = sched().current;
    return s ? s->owner.get() : nullptr;
}

}  // namespace routines
}  // namespace tb
