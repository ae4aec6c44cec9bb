/*
 * Runs AnimatorController::FromJson on controller texts that are wrong in one known field, then on
 * randomly damaged copies of one good text. A refusal must come back as an empty optional with a
 * reason in the error string, not as an exception. What is accepted goes on to a real Animator on
 * a small root and Arm hierarchy, is ticked through the engine, and the bone's transform is read
 * back. The engine is one shared instance, so it is reset before each accepted controller builds
 * its objects and once more at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "engine/anim/Animation.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "tests/support/FuzzInput.h"

using namespace tb;

namespace {

const char* kController = R"({"clips": [
  {"name": "Idle", "length": 1.0, "loop": true,
   "tracks": {"Arm": {"rotation": [[0, [0, 0, 0]], [1, [0, 0, 90]]], "position": [[0, [0, 0, 0]], [0.5, [1, 2, 0]]]}}},
  {"name": "Attack", "length": 0.5,
   "events": [{"function": "eventDamageCall", "time": 0.2}, {"function": "eventEndDamage", "time": 0.4, "parameter": "end"}],
   "tracks": {"Arm": {"scale": [[0, [1, 1, 1]], [0.5, [2, 2, 2]]]}}}
]})";

// Fields of the wrong kind are refused with a reason instead of throwing out
// of the loader (which took the whole game down on one bad content file).
TEST(AnimationFuzz, WrongKindsOfFieldsAreRefused) {
    // Each row has a single bad value, and mentions is the word the reason must contain, so a
    // refusal for some unrelated cause fails too. The 1e300 rows are valid JSON numbers that fit a
    // double but not a float, whose largest value is about 3.4e38.
    const struct {
        const char* json;
        const char* mentions;
    } cases[] = {
        {R"({"clips": [{"name": "A", "length": 1, "loop": "yes"}]})", "loop"},
        {R"({"clips": [{"name": "A", "length": 1, "events": [{"function": 3, "time": 0}]}]})", "function"},
        {R"({"clips": [{"name": "A", "length": 1, "events": [{"function": "f", "time": 0, "parameter": 1}]}]})",
         "parameter"},
        {R"({"clips": [{"name": "A", "length": 1, "tracks": {"Arm": {"scale": [[0, [1, "1", 1]]]}}}]})", "scale"},
        {R"({"clips": [{"name": "A", "length": 1e300}]})", "length"},
        {R"({"clips": [{"name": "A", "length": 1, "tracks": {"Arm": {"position": [[0, [1e300, 0, 0]]]}}}]})",
         "position"},
    };
    for (const auto& c : cases) {
        std::string error;
        std::optional<AnimatorController> controller;
        ASSERT_NO_THROW(controller = AnimatorController::FromJson("bad", c.json, &error)) << c.json;
        EXPECT_FALSE(controller) << c.json;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.json << " gave: " << error;
    }
}

bool Finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Broken controller texts never crash or throw and a refusal says why; a
// controller that is accepted plays each of its clips, looped and cross-faded,
// without putting the bones anywhere that is not a number.
TEST(AnimationFuzz, MalformedControllersAreRefusedOrPlaySafely) {
    // The seed is fixed, so the generator gives the same numbers on each run; the trace below adds
    // the text itself to any failure.
    std::mt19937 rng(4242);
    int refused = 0;
    for (int i = 0; i < fuzz::Rounds(500); ++i) {
        const std::string text = fuzz::MalformedJson(rng, kController);
        SCOPED_TRACE("iteration " + std::to_string(i) + ": " + text);
        std::string error;
        std::optional<AnimatorController> controller;
        ASSERT_NO_THROW(controller = AnimatorController::FromJson("fuzz", text, &error));
        if (!controller) {
            EXPECT_FALSE(error.empty());
            ++refused;
            continue;
        }
        Engine::Get().Reset();
        GameObject* root = GameObject::Create("root");
        GameObject* arm = GameObject::Create("Arm", &root->transform());
        auto* anim = root->AddComponent<Animator>();
        anim->controller = std::make_shared<AnimatorController>(*controller);
        for (const auto& clip : controller->clips) {
            clip->wrapMode = WrapMode::Loop;
            anim->CrossFade(clip->name, 0.5f);
            // 0.7 s runs past the end of an undamaged Attack (0.5 s) and so wraps it.
            Engine::Get().TickSeconds(0.7);
            const Transform& t = arm->transform();
            EXPECT_TRUE(Finite(t.localPosition()) && Finite(t.localEulerAngles()) && Finite(t.localScale()))
                << clip->name;
        }
    }
    Engine::Get().Reset();
    // Keeps the loop honest: if nearly all damaged texts were still accepted, the refusal path
    // would hardly be tested.
    EXPECT_GT(refused, 100);
}

}  // namespace
