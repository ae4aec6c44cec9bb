// The frame loop visits only behaviours that can take part in a phase, but
// keeps the order and timing of a walk over every behaviour in creation order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

using namespace tb;

namespace {

std::vector<std::string> calls;

struct Recorder : Behaviour {
    std::string tag;
    GameObject* wakeInFixed = nullptr;  // activated from this behaviour's first FixedUpdate
    explicit Recorder(std::string t) : tag(std::move(t)) {}
    void Start() override { calls.push_back(tag + ":Start"); }
    void Update() override { calls.push_back(tag + ":Update"); }
    void FixedUpdate() override {
        calls.push_back(tag + ":Fixed");
        if (wakeInFixed) {
            wakeInFixed->SetActive(true);
            wakeInFixed = nullptr;
        }
    }
};

// Nothing to do in Update or FixedUpdate: only Start and LateUpdate.
struct LateOnly : Behaviour {
    void Start() override { calls.push_back("late:Start"); }
    void LateUpdate() override { calls.push_back("late:Late"); }
};

class FrameLoop : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Get().Reset();
        calls.clear();
    }
    void TearDown() override { Engine::Get().Reset(); }

    // Ticks until a fixed step has run (the fixed step is longer than a frame).
    static void tickToFixedStep() {
        for (int i = 0; i < 3 && std::find_if(calls.begin(), calls.end(), [](const std::string& c) {
                                     return c.ends_with(":Fixed");
                                 }) == calls.end();
             ++i)
            Engine::Get().Tick();
    }
};

TEST_F(FrameLoop, BehavioursTakePartInCreationOrderWhateverOrderTheyWokeIn) {
    auto* first = GameObject::Create("first");
    first->SetActive(false);
    first->AddComponent<Recorder>("a");
    GameObject::Create("second")->AddComponent<Recorder>("b");
    first->SetActive(true);  // a wakes after b
    Engine::Get().Tick();
    EXPECT_EQ(calls, (std::vector<std::string>{"a:Start", "b:Start", "a:Update", "b:Update"}));
}

TEST_F(FrameLoop, AnObjectWokenDuringAStepJoinsItOnlyWhenCreatedLater) {
    auto* early = GameObject::Create("early");
    early->SetActive(false);
    early->AddComponent<Recorder>("early");
    auto* waker = GameObject::Create("waker")->AddComponent<Recorder>("waker");
    auto* late = GameObject::Create("late", &early->transform());
    late->AddComponent<Recorder>("late");
    waker->wakeInFixed = early;
    tickToFixedStep();
    // The walk had passed "early" when it woke; "late" was still ahead of it.
    const std::vector<std::string> fixed = [] {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.ends_with(":Fixed")) out.push_back(c);
        return out;
    }();
    EXPECT_EQ(fixed, (std::vector<std::string>{"waker:Fixed", "late:Fixed"}));
    calls.clear();
    Engine::Get().TickFrames(3);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "early:Fixed"), std::count(calls.begin(), calls.end(), "waker:Fixed"))
        << "from the next step on, every step";
}

TEST_F(FrameLoop, AClassWithoutUpdateStillStartsAndRunsItsOtherPhasesEveryFrame) {
    GameObject::Create("x")->AddComponent<LateOnly>();
    auto* second = GameObject::Create("y")->AddComponent<LateOnly>();
    Engine::Get().TickFrames(5);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "late:Start"), 2);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "late:Late"), 10);
    calls.clear();
    // Off and on again: still visited, and a new one of the same class too.
    second->SetEnabled(false);
    Engine::Get().Tick();
    EXPECT_EQ(calls, std::vector<std::string>{"late:Late"});
    second->SetEnabled(true);
    GameObject::Create("z")->AddComponent<LateOnly>();
    calls.clear();
    Engine::Get().Tick();
    EXPECT_EQ(calls, (std::vector<std::string>{"late:Start", "late:Late", "late:Late", "late:Late"}));
}

// A phase runs its hooks as they stood when it began: a hook added by one
// waits for the next frame, a hook removed by an earlier one still runs this
// once, and a hook may remove itself and add others while it runs.
TEST_F(FrameLoop, HooksAddedOrRemovedWhileTheirPhaseRunsWaitForTheNextFrame) {
    Engine& e = Engine::Get();
    std::vector<int> ids;
    int victim = 0, added = 0;
    ids.push_back(e.AddHook(FramePhase::Render, [&](float) {
        calls.push_back("first");
        if (victim) {
            e.RemoveHook(victim);  // later in this phase: still runs once
            victim = 0;
        }
    }));
    victim = e.AddHook(FramePhase::Render, [&](float) { calls.push_back("victim"); });
    ids.push_back(victim);
    int self = 0;
    self = e.AddHook(FramePhase::Render, [&](float) {
        calls.push_back("self");
        e.RemoveHook(self);
        // Enough new hooks to move the list while this one runs.
        for (int i = 0; i < 40; ++i) {
            const int id = e.AddHook(FramePhase::Render, [&, i](float) {
                if (i == 0) calls.push_back("added");
            });
            ids.push_back(id);
            ++added;
        }
        calls.push_back("self done");
    });
    ids.push_back(self);
    // Removed in the begin-frame phase: gone before the render phase starts.
    const int early = e.AddHook(FramePhase::Render, [&](float) { calls.push_back("early"); });
    ids.push_back(early);
    ids.push_back(e.AddHook(FramePhase::BeginFrame, [&](float) { e.RemoveHook(early); }));

    e.Tick();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "victim", "self", "self done"}));
    calls.clear();
    e.Tick();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
    EXPECT_EQ(added, 40);
    for (int id : ids) e.RemoveHook(id);
    calls.clear();
    e.Tick();
    EXPECT_TRUE(calls.empty());
}

}  // namespace
