#pragma once
// Stepped routines on C++20 coroutines.
//
//   Routine Blink(int times) {            // arguments by value
//       for (int i = 0; i < times; ++i) { ...; co_await WaitSeconds{0.2f}; }
//   }
//   RoutineHandle h = StartCoroutine(Blink(3));   // runs up to the first wait now
//
// Rules: a routine runs its body up to its first wait before the start call
// returns; every wait resumes no earlier than the next frame (end-of-frame
// waits: this frame's end). A routine stops when stopped by handle, when its
// behaviour's object is deactivated or destroyed, or by StopAllCoroutines.
// An exception inside a routine is logged and ends that routine only.
// Take arguments by value and never write a capturing lambda as a coroutine:
// the lambda object dies before the routine does. Member functions are fine
// (the behaviour outlives its routines).
#include <cstdint>
#include <string>

#include "engine/core/CoroutineCompat.h"

namespace tb {

class Behaviour;
struct RoutineState;

class Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;
        Routine get_return_object();
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;
    };
    using Handle = coro::coroutine_handle<promise_type>;

    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();
    Handle release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

private:
    Handle handle_;
};

// Identifies a started routine; stays valid (reads as finished) after it ends.
struct RoutineHandle {
    std::uint64_t id = 0;
    bool IsRunning() const;
    explicit operator bool() const { return id != 0; }
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};
// Scaled game time; never ends while timeScale is 0.
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};
// Unscaled real time.
struct WaitRealtime {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};
// Waits until another routine has finished (or was stopped).
struct WaitRoutine {
    RoutineHandle routine;
    bool await_ready() const noexcept { return !routine.IsRunning(); }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};
namespace routines {
// Starts a routine. owner may be null (an engine-level routine that only
// stops by handle).
RoutineHandle Start(Routine routine, Behaviour* owner);
void Stop(RoutineHandle handle);
void StopAllOf(const Behaviour* owner);
int RunningCount();
// Engine side: frame phases.
void ResumeTimed();       // next frame, seconds, realtime
void ResumeEndOfFrame();  // end of frame
void Clear();
// The owner of the routine running right now (null outside routines).
Behaviour* CurrentOwner();
}  // namespace routines

}  // namespace tb
