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

}  // namespace
