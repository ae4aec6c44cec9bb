/*
 * Plays JSON scripts through Driver::RunScript on a small fixture scene and checks the exit code,
 * the error and the JSON report. Pointer events sent by the driver go into FakeInput, become
 * visible at the next BeginFrame and are read by TapButton, whose actions reach Counter through a
 * registered operation. Counter then leaves its mark in a preference, the log and the described
 * fields, which the report must show. The seams, registries, preference store and engine are all
 * global, so SetUp and TearDown rebuild them around each run.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/content/Content.h"
#include "engine/content/Operations.h"
#include "engine/content/Rect.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/driver/Describe.h"
#include "engine/driver/Driver.h"
#include "engine/platform/PreferenceStore.h"

using namespace tb;
using Json = nlohmann::json;

namespace {

// A stand-in for the input module: events fed by the driver become this
// frame's events at the start of the next frame.
struct FakeInput {
    struct Event {
        PointerPhase phase;
        glm::vec2 at;
    };
    // Static because the sinks and the hook are lambdas without captures, and the hook stays in
    // place from one test to the next.
    static inline std::vector<Event> pending, frame;
    static inline std::vector<std::string> keys;
    // Stays 0 until the BeginFrame hook has been added, then holds its id.
    static inline int hook = 0;
    static void Install() {
        pending.clear();
        frame.clear();
        keys.clear();
        Driver::SetPointerSink([](PointerPhase p, glm::vec2 at) { pending.push_back({p, at}); });
        Driver::SetKeySink([](const std::string& k) { keys.push_back(k); });
        // Camera: 100 pixels per world unit, world origin at (400, 300), y up.
        Driver::SetWorldToScreen([](const glm::vec3& w) -> std::optional<glm::vec2> {
            // World (1, 1) becomes screen (500, 200). Subtracting y turns world-up into
            // screen-down.
            return glm::vec2(400 + w.x * 100, 300 - w.y * 100);
        });
        // UI layout: a rect node's anchored position is its screen centre.
        Driver::SetNodeScreenPoint([](GameObject& go) -> std::optional<glm::vec2> {
            // A node without a RectNode has no screen point, so the driver gets an empty optional
            // for it.
            if (auto* r = go.GetComponent<RectNode>()) return r->rect.anchoredPosition;
            return std::nullopt;
        });
        // Install runs before every test but the hook may be added only once: a second one would
        // run after pending was emptied and overwrite frame with nothing, losing every event. This
        // relies on the hook surviving Engine::Reset.
        if (!hook)
            hook = Engine::Get().AddHook(FramePhase::BeginFrame, [](float) {
                // Replaces the old list instead of adding to it, so an event is seen during one
                // frame only. The clear is needed because a moved-from vector has no guaranteed
                // content.
                frame = std::move(pending);
                pending.clear();
            });
    }
};

struct Counter : Behaviour, DescribedInReport {
    // The Counter that woke last; the registered operation finds its target through this.
    static inline Counter* instance = nullptr;
    int count = 0;
    void Awake() override { instance = this; }
    void OnDestroy() override {
        // Clears the pointer only if it still refers to this object, so destroying an old Counter
        // does not drop a newer one that has already taken over.
        if (instance == this) instance = nullptr;
    }
    // Leaves three traces that the report is checked for: the count itself, the "Taps" preference
    // and a log line such as "count 3".
    void Add() {
        ++count;
        PreferenceStore::Get().SetInt("Taps", count);
        log::Info("count " + std::to_string(count));
    }
    // Shows up in a dumped node as {"Counter": {"count": 1}}, grouped under the component's
    // registered type name.
    void DescribeForReport(ReportFields& out) const override { out.Int("count", count); }
};

struct Caption : Component, DescribedInReport {
    std::string text;
    // Text fills the node's own "text" member, not an entry under "fields". A node with no text
    // reports null there.
    void DescribeForReport(ReportFields& out) const override { out.Text(text); }
};

// Clicks when a press and the following release both land inside its rect.
struct TapButton : Behaviour {
    // Filled from the scene's content by the reader registered in SetUpTestSuite.
    std::vector<Action> onClick;
    bool pressed = false;
    bool inside(glm::vec2 p) const {
        const auto& r = gameObject()->GetComponent<RectNode>()->rect;
        // The anchored position is the rect's centre here, so half the size is allowed on each
        // side and the edges count as inside.
        glm::vec2 d = p - r.anchoredPosition;
        return std::abs(d.x) <= r.sizeDelta.x / 2 && std::abs(d.y) <= r.sizeDelta.y / 2;
    }
    // Events are handled in the order they arrived, so a press and release within one frame would
    // still click. A release clears pressed wherever it lands, and each click needs its own press.
    void Update() override {
        for (const auto& e : FakeInput::frame) {
            if (e.phase == PointerPhase::Press) pressed = inside(e.at);
            if (e.phase == PointerPhase::Release) {
                if (pressed && inside(e.at)) InvokeAll(onClick);
                pressed = false;
            }
        }
    }
};

// Logs when it starts and when 0.59 s of scaled time have passed.
struct Logger : Behaviour {
    void Start() override {
        log::Info("logger started");
        StartCoroutine(Later());
    }
    Routine Later() {
        co_await WaitSeconds{0.59f};
        log::Warning("logger waited until frame " + std::to_string(Time::frameCount()));
    }
};

class DriverTest : public ::testing::Test {
protected:
    // The registries are process-wide, so the names used by the fixture scenes are registered once
    // for the suite, before any scene is loaded.
    static void SetUpTestSuite() {
        ComponentRegistry::Register<Counter>("Counter");
        ComponentRegistry::Register<Caption>("Caption", [](Caption& c, Fields& f) { f.get("text", c.text); });
        ComponentRegistry::Register<TapButton>("TapButton",
                                               [](TapButton& b, Fields& f) { f.actions("onClick", b.onClick); });
        ComponentRegistry::Register<Logger>("Logger");
        // Registered before a Counter exists, so the target is looked up at call time. With none
        // alive the call does nothing.
        Operations::Register("Counter", "Add", [] {
            if (Counter::instance) Counter::instance->Add();
        });
    }
    // Also called directly by tests that run several scripts, so it has to build a complete fresh
    // state each time.
    void SetUp() override {
        Engine::Get().Reset();
        log::Clear();
        // A new in-memory store keeps "Taps" and "Name" from one run out of the next run's report
        // and off the disk.
        PreferenceStore::Install(MakeMemoryPreferenceStore());
        SetContentRoot(std::string(TB_SOURCE_ROOT) + "/tests/engine/driver/fixtures");
        InstallContentSceneBuilder();
        FakeInput::Install();
    }
    void TearDown() override {
        Driver::ResetSeams();
        // Runs after every test, including those that added no such section.
        Driver::RemoveReportSection("events");
        Engine::Get().Reset();
    }
    // The boot step handed to RunScript. Its result tells the driver whether the scene loaded.
    static bool bootTaps() { return SceneManager::LoadSceneImmediate("Taps"); }
};

TEST_F(DriverTest, ScriptRoundTripTapsWaitsAndDumps) {
    Driver::AddReportSection("events", [] {
        return nlohmann::json::parse(
            R"([{"service": "analytics", "name": "tap", "parameters": [["count", 1]], "time": 0.1}])");
    });
    // A custom step reads its value from the member that bears its own name. For [3, 4] it presses
    // at screen (400, 300) and releases at (700, -100), and each pointer event takes one frame.
    Driver::RegisterStep("dragHero", [](JsonFields& step, StepContext& ctx) {
        glm::vec2 to;
        step.get("dragHero", to);
        ctx.Pointer(PointerPhase::Press, ctx.WorldToScreen({0, 0, 0}));
        ctx.Pointer(PointerPhase::Release, ctx.WorldToScreen({to.x, to.y, 0}));
    });
    // Written directly to the store before the run, to show that the report lists preferences the
    // script itself did not cause.
    PreferenceStore::Get().SetString("Name", "hero");

    const char* script = R"({
      "seed": 42,
      "steps": [
        {"frames": 2},
        {"tap": "Canvas/Button"},
        {"tap": "Canvas/Button"},
        {"press": [400, 300], "screen": true}, {"release": [400, 300], "screen": true},
        {"press": [1, 1]}, {"move": [1.2, 1]}, {"release": [1, 1]},
        {"key": "Escape"},
        {"timeScale": 0}, {"wait": 1}, {"timeScale": 1}, {"wait": 0.5},
        {"dragHero": [3, 4]},
        {"dump": ["Canvas/Button", "Canvas/#1", "Logger"]}
      ]
    })";
    // No override is given, so the script's own seed of 42 must be used and reported.
    DriverResult r = Driver::RunScript(script, std::nullopt, bootTaps);
    ASSERT_EQ(r.exitCode, Driver::kExitOk) << r.error;
    EXPECT_EQ(r.stepsRun, 15);
    // This type sorts members by name. The text comparison below therefore parses with
    // ordered_json, which keeps them as written.
    Json report = Json::parse(r.report);
    // Written member by member, the text is what one pretty dump prints.
    EXPECT_EQ(r.report, nlohmann::ordered_json::parse(r.report).dump(2) + "\n");

    // Two taps and the world-point press/release over the button; the
    // screen-point one missed it.
    EXPECT_EQ(Counter::instance->count, 3);
    EXPECT_EQ(FakeInput::keys, std::vector<std::string>{"Escape"});
    EXPECT_EQ(report["prefs"], Json::parse(R"({"Name": "hero", "Taps": 3})"));
    EXPECT_EQ(report["events"][0]["name"], "tap");
    EXPECT_EQ(report["seed"], 42);
    EXPECT_TRUE(report["error"].is_null());

    // 2 + 2*2 + 2 + 3 + 1 frames, 60 paused, 30, 2 for the drag: scaled time
    // stood still while paused.
    EXPECT_EQ(report["frames"], 104);
    // The 44 scaled frames are the 12 before the pause plus 30 of waiting and 2 for the drag after
    // it. All 104 count as unscaled time.
    EXPECT_NEAR(report["time"].get<double>(), 44 / 60.0, 1e-6);
    EXPECT_NEAR(report["unscaledTime"].get<double>(), 104 / 60.0, 1e-6);

    // Joins level and text into one string per entry, so one search checks both.
    std::vector<std::string> texts;
    for (const auto& l : report["log"]) texts.push_back(l["level"].get<std::string>() + ": " + l["text"].get<std::string>());
    EXPECT_EQ(texts.front(), "info: logger started");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "info: count 3"), texts.end());
    // Started in frame 1 (time 1/60), due at 0.59 + 1/60 of scaled time:
    // 12 frames before the pause, 25 after it, frame 97 overall.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "warning: logger waited until frame 97"), texts.end());

    const Json& nodes = report["nodes"];
    // Must stop the test on a mismatch: indexing past the end of a const JSON array is undefined
    // behaviour.
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0]["path"], "Canvas/Button");
    EXPECT_EQ(nodes[0]["text"], "Play");
    EXPECT_EQ(nodes[0]["active"], true);
    EXPECT_EQ(nodes[0]["components"], Json::parse(R"(["RectNode", "Caption", "TapButton"])"));
    EXPECT_EQ(nodes[1]["path"], "Canvas/#1");
    // An inactive node can be dumped, although tapping one is an error.
    EXPECT_EQ(nodes[1]["active"], false);
    EXPECT_TRUE(nodes[1]["text"].is_null());
    EXPECT_EQ(nodes[2]["position"], Json::parse("[1.0, 2.0, 3.0]"));
    EXPECT_EQ(nodes[2]["scale"], Json::parse("[2.0, 2.0, 2.0]"));
    // The dump is the last step and takes no frame itself, so it carries the run's final frame
    // count.
    EXPECT_EQ(nodes[2]["frame"], 104);
}

TEST_F(DriverTest, DescribedFieldsAppearUnderTheirComponentType) {
    // Here the dump takes a single path instead of an array, and the seed comes only from the
    // override because the script has none.
    DriverResult r = Driver::RunScript(R"({"steps": [{"tap": "Canvas/Button"}, {"dump": "Canvas"}]})", 7, bootTaps);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    Json node = Json::parse(r.report)["nodes"][0];
    EXPECT_EQ(node["fields"], Json::parse(R"({"Counter": {"count": 1}})"));
    EXPECT_EQ(Json::parse(r.report)["seed"], 7);
}

TEST_F(DriverTest, SeedOverrideWinsAndIsAppliedBeforeBoot) {
    // Draws the first number that seed 99 gives. The boot function sees the same number only if
    // the override beat the script's seed of 1 and was applied before boot ran.
    Random::Seed(99);
    // The wide range makes an accidental match very unlikely.
    int expected = Random::Range(0, 1 << 30);
    int seen = -1;
    DriverResult r = Driver::RunScript(R"({"seed": 1, "steps": []})", 99, [&] {
        seen = Random::Range(0, 1 << 30);
        return true;
    });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(seen, expected);
}

// stepsRun counts steps that finished, while messages number them from 1: a failure in step 3 goes
// with a count of 2.
struct FailCase {
    const char* script;
    int exitCode;
    const char* error;  // part of the message
    int stepsRun;
};

TEST_F(DriverTest, BadStepsEndTheRunWithAnErrorAndThePartialReport) {
    // Exit code 1 marks a step that failed while the script ran. Code 2 marks a script refused as
    // a whole, so its count is 0.
    const std::vector<FailCase> cases = {
        {R"({"steps": [{"dump": "Canvas"}, {"frames": 3}, {"dump": ["Logger", "Canvas/Nope"]}]})", 1,
         "step 3 (dump): no node at 'Canvas/Nope'", 2},
        {R"({"steps": [{"tap": "Canvas/Missing"}]})", 1, "step 1 (tap): no node at 'Canvas/Missing'", 0},
        {R"({"steps": [{"tap": "Canvas/Hidden"}]})", 1, "node 'Canvas/Hidden' is inactive", 0},
        {R"({"steps": [{"frames": 1}, {"jump": 3}]})", 1, "step 2: no known step in {\"jump\":3}", 1},
        {R"({"steps": [{"wait": "soon"}]})", 1, "step 1 (wait): field 'wait': expected a number", 0},
        {R"({"steps": [{"wait": -1}]})", 1, "step 1 (wait): seconds must be from 0", 0},
        {R"({"steps": [{"press": [1, 2], "screne": true}]})", 1, "step 1 (press): unknown member 'screne'", 0},
        {R"({"steps": [{"press": [1, 2, 3, 4]}]})", 1, "step 1 (press): field 'press': expected an array of 2 to 3", 0},
        {R"({"steps": [{"tap": "Canvas/Button", "screen": true}]})", 1, "\"screen\" applies to coordinates", 0},
        {R"({"steps": [{"wait": 1, "frames": 2}]})", 1, "step 1: more than one step", 0},
        {R"({"steps": [5]})", 1, "step 1: a step must be an object", 0},
        {R"({"steps": [{"timeScale": -2}]})", 1, "timeScale must be from 0 to 100", 0},
        {R"(not json)", 2, "script is not valid JSON", 0},
        {R"({"steps": 3})", 2, "\"steps\" must be an array", 0},
        {R"({"seed": -1, "steps": []})", 2, "\"seed\" must be a whole number", 0},
        {R"({"stepz": []})", 2, "unknown member 'stepz'", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // The framework runs the fixture only once around the whole test, so each case resets by
        // hand. Otherwise the scene, log and preferences of the case before would show up in its
        // report.
        TearDown();
        SetUp();
        DriverResult r = Driver::RunScript(c.script, std::nullopt, bootTaps);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        EXPECT_EQ(r.stepsRun, c.stepsRun);
        Json report = Json::parse(r.report);
        // The caller and the report must carry the same message, so that either one alone explains
        // the failure.
        EXPECT_EQ(report["error"], r.error);
        EXPECT_EQ(report["steps"], c.stepsRun);
    }
    // What ran before the failing step is in the report.
    TearDown();
    SetUp();
    Json report = Json::parse(Driver::RunScript(cases[0].script, std::nullopt, bootTaps).report);
    EXPECT_EQ(report["frames"], 3);
    // The failing dump listed Logger before the missing path, and what it had already collected is
    // kept.
    ASSERT_EQ(report["nodes"].size(), 2u);
    EXPECT_EQ(report["nodes"][0]["path"], "Canvas");
    EXPECT_EQ(report["nodes"][1]["path"], "Logger");
    EXPECT_EQ(report["log"][0]["text"], "logger started");
}

TEST_F(DriverTest, MissingSeamsAndFailedBootAreClearErrors) {
    // Undoes the FakeInput sinks that SetUp installed. A world point then fails at the camera
    // conversion, while a screen point skips that and fails at the missing pointer sink.
    Driver::ResetSeams();
    DriverResult r = Driver::RunScript(R"({"steps": [{"press": [1, 1]}]})", std::nullopt, bootTaps);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.error.find("no main camera"), std::string::npos) << r.error;
    r = Driver::RunScript(R"({"steps": [{"press": [1, 1], "screen": true}]})", std::nullopt, bootTaps);
    EXPECT_NE(r.error.find("no pointer input is installed"), std::string::npos) << r.error;

    // When boot reports failure no step runs, yet a report that parses is still produced, with 0
    // frames.
    r = Driver::RunScript(R"({"steps": [{"frames": 1}]})", std::nullopt, [] { return false; });
    EXPECT_EQ(r.exitCode, Driver::kExitBootFailed);
    EXPECT_EQ(Json::parse(r.report)["frames"], 0);
}

}  // namespace
