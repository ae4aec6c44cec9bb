/*
 * Checks when a behaviour's coroutines resume and what ends them, by ticking the global engine a
 * known number of frames. Recorder's routines leave marks in a shared trace, raise a counter or
 * set a flag, and the tests read these between ticks. StartCoroutine runs a routine up to its
 * first wait before returning, so a counting routine stands one ahead of the frames ticked. The
 * fixture clears engine, trace and log before each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

using namespace tb;

namespace {

std::vector<std::string> trace;

struct Recorder : Behaviour {
    void LateUpdate() override {
        if (recordLate) trace.push_back("late");
    }
    // Off by default, so LateUpdate marks do not get into the traces of tests that compare whole
    // sequences.
    bool recordLate = false;

    Routine Steps() {
        trace.push_back("first");
        co_await NextFrame{};
        trace.push_back("after-frame");
        co_await WaitSeconds{0.1f};
        trace.push_back("after-seconds");
    }
    Routine NextThenEnd(std::string tag) {
        co_await NextFrame{};
        trace.push_back(tag + "-next");
        co_await EndOfFrame{};
        trace.push_back(tag + "-end");
    }
    // Counts before it waits: 1 right after the start, 4 after three ticks. It never ends by
    // itself, and the counter must stay valid for as long as the routine can be resumed.
    Routine Forever(int* counter) {
        for (;;) {
            ++*counter;
            co_await NextFrame{};
        }
    }
    Routine Seconds(float s, bool* done) {
        co_await WaitSeconds{s};
        *done = true;
    }
    Routine Realtime(float s, bool* done) {
        co_await WaitRealtime{s};
        *done = true;
    }
    Routine Child(int frames) {
        for (int i = 0; i < frames; ++i) co_await NextFrame{};
        trace.push_back("child-done");
    }
    Routine Parent() {
        trace.push_back("parent-start");
        // The child runs to its first wait before the parent is suspended. Its three waits take
        // three ticks, and the parent resumes within that third tick.
        co_await WaitRoutine{StartCoroutine(Child(3))};
        trace.push_back("parent-resumed");
    }
    Routine Throws() {
        co_await NextFrame{};
        throw std::runtime_error("bad step");
    }
};

class RoutineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Get().Reset();
        trace.clear();
        log::Clear();
        go = GameObject::Create("rec");
        rec = go->AddComponent<Recorder>();
    }
    void TearDown() override {
        Time::SetTimeScale(1);
        Engine::Get().Reset();
    }
    GameObject* go = nullptr;
    Recorder* rec = nullptr;
};

TEST_F(RoutineTest, FirstStepRunsBeforeStartReturns) {
    rec->StartCoroutine(rec->Steps());
    ASSERT_EQ(trace, std::vector<std::string>{"first"});
    Engine::Get().Tick();
    EXPECT_EQ(trace.back(), "after-frame");
    // Half of the 0.1 second wait leaves it pending; the next 0.1 brings the total to about 0.15,
    // clearly past it.
    Engine::Get().TickSeconds(0.05);
    EXPECT_EQ(trace.back(), "after-frame");
    Engine::Get().TickSeconds(0.1);
    EXPECT_EQ(trace.back(), "after-seconds");
}

TEST_F(RoutineTest, OrderWithinOneFrame) {
    rec->recordLate = true;
    rec->StartCoroutine(rec->NextThenEnd("a"));
    Engine::Get().Tick();
    // Timed routines resume before LateUpdate; end-of-frame waits after it.
    EXPECT_EQ(trace, (std::vector<std::string>{"a-next", "late", "a-end"}));
}

TEST_F(RoutineTest, ScaledWaitStallsAtTimeScaleZeroButRealtimeEnds) {
    bool scaled = false, real = false;
    rec->StartCoroutine(rec->Seconds(0.5f, &scaled));
    rec->StartCoroutine(rec->Realtime(0.5f, &real));
    Time::SetTimeScale(0);
    // Enough frames for the half second of real time, while the scaled wait gains nothing. Back at
    // scale 1, it ends within 40 frames.
    Engine::Get().TickFrames(120);
    EXPECT_FALSE(scaled);
    EXPECT_TRUE(real);
    Time::SetTimeScale(1);
    Engine::Get().TickFrames(40);
    EXPECT_TRUE(scaled);
}

TEST_F(RoutineTest, StopsWhenOwnerDeactivatedOrByHandle) {
    int a = 0, b = 0;
    rec->StartCoroutine(rec->Forever(&a));
    // A separate object, so switching off go cannot stop this routine and the handle is tested by
    // itself.
    auto other = GameObject::Create("other")->AddComponent<Recorder>();
    auto h = other->StartCoroutine(other->Forever(&b));
    Engine::Get().TickFrames(3);
    EXPECT_EQ(a, 4);
    go->SetActive(false);
    other->StopCoroutine(h);
    EXPECT_FALSE(h.IsRunning());
    Engine::Get().TickFrames(3);
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 4);
    // Reactivating does not revive a stopped routine.
    go->SetActive(true);
    Engine::Get().TickFrames(2);
    EXPECT_EQ(a, 4);
    // Both routines have left the scheduler; they are not merely paused.
    EXPECT_EQ(routines::RunningCount(), 0);
}

TEST_F(RoutineTest, DeactivatingAParentStopsChildRoutines) {
    int a = 0;
    auto* parent = GameObject::Create("parent");
    go->transform().SetParent(&parent->transform(), false);
    rec->StartCoroutine(rec->Forever(&a));
    parent->SetActive(false);
    Engine::Get().TickFrames(2);
    // The 1 comes from the start itself; no tick reached the routine, though only its owner's
    // parent was switched off.
    EXPECT_EQ(a, 1);
}

TEST_F(RoutineTest, WaitsForNestedRoutine) {
    rec->StartCoroutine(rec->Parent());
    EXPECT_EQ(trace, std::vector<std::string>{"parent-start"});
    Engine::Get().TickFrames(2);
    EXPECT_EQ(trace.size(), 1u);
    Engine::Get().Tick();
    EXPECT_EQ(trace, (std::vector<std::string>{"parent-start", "child-done", "parent-resumed"}));
}

TEST_F(RoutineTest, ExceptionEndsOnlyThatRoutine) {
    int a = 0;
    auto h = rec->StartCoroutine(rec->Throws());
    // Started after the throwing routine, yet it still gets its three resumes.
    rec->StartCoroutine(rec->Forever(&a));
    Engine::Get().TickFrames(3);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_TRUE(log::Contains("bad step"));
    EXPECT_EQ(a, 4);
}

TEST_F(RoutineTest, InactiveOwnerCannotStartRoutines) {
    go->SetActive(false);
    auto h = rec->StartCoroutine(rec->Steps());
    EXPECT_FALSE(h.IsRunning());
    // Not even the first step ran, although that normally happens inside StartCoroutine.
    EXPECT_TRUE(trace.empty());
}

}  // namespace
