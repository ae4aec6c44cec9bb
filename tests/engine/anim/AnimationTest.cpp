/*
 * Plays clips on an Animator by ticking the engine and checks what comes out: bone transforms,
 * messages sent to the object, and the current state. The fixture swaps the library's loader for
 * one that answers from strings, then builds hero, Body and Arm and gives the hero its controller
 * from the library. Two animators that ask for the same name hold the same controller, so a change
 * made to a clip through one is seen by the other. Later tests build or edit clips directly to
 * check that remembered bones and samples never change a pose.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

using namespace tb;

namespace {

// The angles tell the clips apart. Sword_Idle turns Arm from 0 to 90 degrees in one second, so the
// angle also gives the time, while Sword_Attack_1 holds 100 throughout, whatever its time.
const char* kController = R"({"clips": [
  {"name": "Sword_Idle", "length": 1.0, "loop": true,
   "tracks": {"Arm": {"rotation": [[0, [0, 0, 0]], [1, [0, 0, 90]]]}}},
  {"name": "Sword_Attack_1", "length": 0.5,
   "events": [{"function": "eventDamageCall", "time": 0.2}, {"function": "eventEndDamage", "time": 0.4, "parameter": "end"}],
   "tracks": {"Arm": {"rotation": [[0, [0, 0, 100]], [0.5, [0, 0, 100]]]}}}
]})";

struct EventSink : Behaviour {
    std::vector<std::string> got;
    bool OnMessage(std::string_view name, const MessageArg& arg) override {
        // The text parameter is joined with a colon only when there is one, so the two events read
        // "eventDamageCall" and "eventEndDamage:end".
        got.push_back(std::string(name) + (arg.text.empty() ? "" : ":" + arg.text));
        return true;
    }
};

class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Get().Reset();
        // Must be in place before the first Get below. A name it does not know yields nullopt,
        // "broken" has a negative length, and "bent" has a rotation key of two numbers beside a
        // sound second clip.
        AnimationLibrary::SetLoader([](const std::string& name) -> std::optional<std::string> {
            if (name == "hero") return std::string(kController);
            if (name == "broken") return std::string(R"({"clips": [{"name": "X", "length": -1}]})");
            if (name == "bent")
                return std::string(R"({"clips": [{"name": "Bad", "length": 1, "tracks": {"Arm": {"rotation": [[0, [1, 2]]]}}},
                                                 {"name": "Good", "length": 1, "tracks": {"Arm": {"scale": [[0, [2, 2, 2]]]}}}]})");
            return std::nullopt;
        });
        root = GameObject::Create("hero");
        // Arm hangs below Body, not directly below the root, so posing it needs a search deeper
        // than the animator's own children.
        arm = GameObject::Create("Arm", &GameObject::Create("Body", &root->transform())->transform());
        anim = root->AddComponent<Animator>();
        anim->controller = AnimationLibrary::Get("hero");
        sink = root->AddComponent<EventSink>();
    }
    void TearDown() override {
        AnimationLibrary::SetLoader(nullptr);
        Engine::Get().Reset();
    }
    GameObject* root = nullptr;
    GameObject* arm = nullptr;
    Animator* anim = nullptr;
    EventSink* sink = nullptr;
};

TEST_F(AnimationTest, EventsReachTheObjectInOrderAtTheirTimes) {
    ASSERT_TRUE(anim->controller);
    anim->CrossFade("Sword_Attack_1", 0);
    // 0.25 s passes the event at 0.2 but not the one at 0.4. The next 0.5 s brings the total to
    // 0.75, past both the second event and the clip's end at 0.5, and the first event must not
    // come again.
    Engine::Get().TickSeconds(0.25);
    EXPECT_EQ(sink->got, std::vector<std::string>{"eventDamageCall"});
    Engine::Get().TickSeconds(0.5);
    EXPECT_EQ(sink->got, (std::vector<std::string>{"eventDamageCall", "eventEndDamage:end"}));
    EXPECT_FALSE(anim->isPlaying());  // a play-once clip holds its last pose
    EXPECT_NEAR(arm->transform().localEulerAngles().z, 100, 1e-3);
}

TEST_F(AnimationTest, CrossFadeBlendsFromTheCurrentPose) {
    anim->CrossFade("Sword_Idle", 0);
    Engine::Get().TickSeconds(0.5);
    float idle = arm->transform().localEulerAngles().z;
    // Half of the one-second turn to 90 is 45. The 2 degrees of slack equal about 0.022 s of the
    // clip, room for time advancing in frames.
    EXPECT_NEAR(idle, 45, 2);
    anim->CrossFade("Sword_Attack_1", 0.5f);  // 0.25 s blend
    // 0.1 s is 40 percent of the blend; a straight mix from 45 to 100 would stand near 67. The
    // bounds ask only for a pose clearly between the two, so they don't fix the curve. After 0.2 s
    // more, 0.3 in all, the blend is over and the new clip alone sets the pose.
    Engine::Get().TickSeconds(0.1);
    float mid = arm->transform().localEulerAngles().z;
    EXPECT_GT(mid, idle + 5);
    EXPECT_LT(mid, 95);
    Engine::Get().TickSeconds(0.2);
    EXPECT_NEAR(arm->transform().localEulerAngles().z, 100, 1e-3);
    EXPECT_EQ(anim->currentState(), "Sword_Attack_1");
}

TEST_F(AnimationTest, WrapModeIsSharedAndUnknownStatesChangeNothing) {
    auto* other = GameObject::Create("other")->AddComponent<Animator>();
    other->controller = AnimationLibrary::Get("hero");
    EXPECT_EQ(other->controller, anim->controller);
    // Both animators hold one controller, so the loop mode set here through the first must show
    // through the second.
    anim->controller->Find("Sword_Attack_1")->wrapMode = WrapMode::Loop;
    EXPECT_EQ(other->controller->Find("Sword_Attack_1")->wrapMode, WrapMode::Loop);

    anim->CrossFade("Sword_Idle", 0);
    anim->CrossFade("No_Such_Clip", 0);
    EXPECT_EQ(anim->currentState(), "Sword_Idle");
    // A text that is refused and a name the loader does not have both end as a null controller.
    EXPECT_EQ(AnimationLibrary::Get("broken"), nullptr);
    EXPECT_EQ(AnimationLibrary::Get("missing"), nullptr);
}

// Library controllers keep a clip's tracks in their text until it is looked
// up; a looked-up clip poses the same as one read whole, and one with broken
// tracks is told then and plays without them.
TEST_F(AnimationTest, LibraryClipsReadTheirTracksWhenFirstLookedUp) {
    ASSERT_TRUE(anim->controller);
    // Walks the clips directly because Find would read the tracks and spoil the check; the index
    // into clips further down is used for the same reason.
    for (const auto& clip : anim->controller->clips) EXPECT_TRUE(clip->tracks.empty()) << clip->name;
    std::string error;
    // FromJson reads all tracks at once and serves as the reference for the clip read late.
    const auto whole = AnimatorController::FromJson("hero", kController, &error);
    ASSERT_TRUE(whole) << error;
    const auto idle = anim->controller->Find("Sword_Idle");
    ASSERT_TRUE(idle);
    ASSERT_EQ(idle->tracks.size(), 1u);
    EXPECT_EQ(idle->tracks.at("Arm").rotation.size(), whole->Find("Sword_Idle")->tracks.at("Arm").rotation.size());
    EXPECT_EQ(idle->tracks.at("Arm").rotation.back().value, glm::vec3(0, 0, 90));
    EXPECT_TRUE(anim->controller->clips[1]->tracks.empty()) << "the other clip is still unread";
    anim->CrossFade("Sword_Attack_1", 0);
    Engine::Get().Tick();
    EXPECT_NEAR(arm->transform().localEulerAngles().z, 100, 1e-3);

    const auto bent = AnimationLibrary::Get("bent");
    ASSERT_TRUE(bent) << "loads: only its played clips' tracks are read";
    // Cleared after Get and before Find, so the message checked below can only come from looking
    // the clip up.
    log::Clear();
    EXPECT_TRUE(bent->Find("Bad")->tracks.empty());
    EXPECT_TRUE(log::Contains("animator bent: clip Bad: bad rotation keys of bone Arm"));
    EXPECT_EQ(bent->Find("Good")->tracks.at("Arm").scale.at(0).value, glm::vec3(2));
}

// Bones are found once per clip; a clip whose tracks changed, or a bone that
// went away, is posed as found now.
TEST_F(AnimationTest, PosedBonesFollowTracksAndBonesThatChange) {
    anim->CrossFade("Sword_Attack_1", 0);
    // This tick poses the clip once before its tracks are edited, so the bones already found for
    // it are put to the test.
    Engine::Get().Tick();
    EXPECT_NEAR(arm->transform().localEulerAngles().z, 100, 1e-3);
    auto clip = anim->controller->Find("Sword_Attack_1");
    BoneTrack body;
    // Two equal keys hold y at 3 for the clip's whole 0.5 s, so the check doesn't depend on the
    // exact time.
    body.position = {{0, {0, 3, 0}}, {0.5f, {0, 3, 0}}};
    clip->tracks["Body"] = body;
    Engine::Get().Tick();
    EXPECT_NEAR(root->transform().GetChild(0)->localPosition().y, 3, 1e-4) << "a track added to a playing clip";
    Destroy(arm);
    Engine::Get().TickFrames(3);  // the arm's track finds no bone any more, the body's still does
    EXPECT_NEAR(root->transform().GetChild(0)->localPosition().y, 3, 1e-4);
    clip->tracks.erase("Body");
    // Moved by hand after the track is gone: a track still remembered would pull y back to 3 on
    // the next tick.
    root->transform().GetChild(0)->SetLocalPosition({0, 7, 0});
    Engine::Get().TickFrames(2);
    EXPECT_NEAR(root->transform().GetChild(0)->localPosition().y, 7, 1e-4) << "a removed track poses nothing";
}

// The pose at t by its definition: between the first key at or after t and
// the one before it, searched from the start.
glm::vec3 KeyedValue(const std::vector<VectorKey>& keys, float t) {
    // Needs at least one key. Times before the first key or after the last take that key's value
    // unchanged, with no arithmetic that could alter its bits.
    if (keys.size() == 1 || t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // Order in the list counts, not time. With keys at 0, 0.6, 0.3 and 1, t = 0.5 stops at 0.6 and
    // mixes from 0, skipping 0.3; t = 0.8 stops at 1 and mixes from 0.3, the key just before it in
    // the list.
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].time) {
            const VectorKey &a = keys[i - 1], &b = keys[i];
            const float s = b.time > a.time ? (t - a.time) / (b.time - a.time) : 1.0f;
            return a.value + (b.value - a.value) * s;
        }
    return keys.back().value;
}

// Compares bytes because == calls -0 and +0 equal and the test must tell them apart.
bool SameBits(const glm::vec3& a, const glm::vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Animators remember where each search ended and share the last sample of a
// clip played in step; poses stay those of a search from the first key, to
// the bit, through loops, for keys out of order and for channels holding one value.
TEST_F(AnimationTest, PosesAreTheKeyedValuesToTheBitWhateverWasSampledBefore) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "Walk";
    clip->length = 1.0f;  // normalized time is the clip's time to the bit
    clip->wrapMode = WrapMode::Loop;
    // Hides the fixture's arm: from here on the name means the track whose keys give the expected
    // values.
    BoneTrack& arm = clip->tracks["Arm"];
    arm.rotation = {{0, {0, 0, 0}}, {0.2f, {0, 0, 30}}, {0.45f, {0, 0, -10}}, {0.7f, {5, 0, 60}}, {1, {0, 0, 0}}};
    arm.position = {{0, {0, 1, 0}}, {0.6f, {0, 3, 0}}, {0.3f, {0, 2, 0}}, {1, {0, 4, 0}}};  // built out of order
    BoneTrack& leg = clip->tracks["Leg"];
    leg.rotation = {{0, {-0.0f, 0, 8}}, {0.5f, {-0.0f, 0, 8}}, {1, {-0.0f, 0, 8}}};  // a - a is +0: so is the x between keys
    leg.scale = {{0, {2, 2, 2}}, {0.4f, {2, 2, 2}}, {1, {2, 2, 2}}};
    auto controller = std::make_shared<AnimatorController>();
    controller->name = "walker";
    controller->clips.push_back(clip);

    struct Figure {
        Animator* anim;
        Transform *arm, *leg;
    };
    auto figure = [&](const char* name) {
        GameObject* root = GameObject::Create(name);
        Figure f{root->AddComponent<Animator>(), &GameObject::Create("Arm", &root->transform())->transform(),
                 &GameObject::Create("Leg", &root->transform())->transform()};
        f.anim->controller = controller;
        f.anim->Play("Walk");
        return f;
    };
    // These two start on the same frame and stay in step, so they can share samples; the one added
    // 0.3 s later keeps asking for other times.
    std::vector<Figure> figures{figure("first"), figure("inStep")};
    Engine::Get().TickSeconds(0.3);
    figures.push_back(figure("late"));  // samples times the others left behind
    for (int frame = 0; frame < 150; ++frame) {
        Engine::Get().Tick();
        for (const Figure& f : figures) {
            // The expected value uses the animator's own time, so rounding in the clock can't
            // cause a difference.
            const float t = f.anim->normalizedTime();
            ASSERT_TRUE(SameBits(f.arm->localEulerAngles(), KeyedValue(arm.rotation, t))) << frame << " at " << t;
            ASSERT_TRUE(SameBits(f.arm->localPosition(), KeyedValue(arm.position, t))) << frame << " at " << t;
            ASSERT_TRUE(SameBits(f.leg->localEulerAngles(), KeyedValue(leg.rotation, t))) << frame << " at " << t;
            ASSERT_TRUE(SameBits(f.leg->localScale(), glm::vec3(2))) << frame;
            // Between the ends, x is -0 + (+0) * s, which is +0, so a sign bit here means the key
            // was copied instead of mixed. At t = 0 or 1 the key's own -0 is right.
            if (t > 0 && t < 1) {
                ASSERT_FALSE(std::signbit(f.leg->localEulerAngles().x)) << frame << " at " << t;
            }
        }
    }
    EXPECT_NE(figures[0].anim->normalizedTime(), figures[2].anim->normalizedTime()) << "the late one plays out of step";
}

TEST_F(AnimationTest, SkeletalTrackPlaysOnceWithItsOwnLoopChoice) {
    auto* fig = GameObject::Create("figure")->AddComponent<SkeletonAnimation>();
    fig->controller = AnimationLibrary::Get("hero");
    // The false must win over the clip's own "loop": true; otherwise the figure would still be
    // playing after 1.2 s of a 1.0 s clip. The state keeps its name after the end.
    fig->SetAnimation(0, "Sword_Idle", false, 0.3f);  // a looping clip, played once here
    Engine::Get().TickSeconds(1.2);
    EXPECT_FALSE(fig->isPlaying());
    EXPECT_EQ(fig->currentState(0), "Sword_Idle");
}

}  // namespace
