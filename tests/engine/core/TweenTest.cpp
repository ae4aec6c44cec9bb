/*
 * Steps the engine by hand and checks easing curves, tweens and animation curves at chosen
 * moments. The curve tests call pure functions, while the TweenTest cases start a tween on a fresh
 * object, advance time with ticks and read back the transform, a callback counter or the handle.
 * Engine, tweens and time scale are shared by the whole process, so the fixture resets them around
 * every case. Expected values follow from duration, delay and elapsed time.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Tween.h"

using namespace tb;

namespace {

// Walks the enum by number, so the Ease values must run without gaps from 0 to kEaseCount - 1.
// Each name must also map back to the same value, which catches two curves sharing a name.
TEST(EaseTest, EveryCurveStartsAtZeroAndEndsAtOne) {
    for (int i = 0; i < kEaseCount; ++i) {
        auto e = static_cast<Ease>(i);
        SCOPED_TRACE(std::string(EaseName(e)));
        EXPECT_NEAR(Evaluate(e, 0.0f), 0.0f, 1e-4);
        EXPECT_NEAR(Evaluate(e, 1.0f), 1.0f, 1e-4);
        EXPECT_EQ(EaseFromName(EaseName(e)), e);
    }
}

TEST(EaseTest, MidValues) {
    // Worked values at t = 0.5: out-quint gives 1 - 0.5^5 = 0.96875, and in-expo gives 2^(10 * 0.5
    // - 10) = 2^-5 = 0.03125.
    struct Case {
        Ease ease;
        float t, expected;
    } cases[] = {
        {Ease::linear, 0.25f, 0.25f},        {Ease::easeInQuad, 0.5f, 0.25f},
        {Ease::easeOutQuad, 0.5f, 0.75f},    {Ease::easeInCubic, 0.5f, 0.125f},
        {Ease::easeInOutQuad, 0.5f, 0.5f},   {Ease::easeInOutSine, 0.5f, 0.5f},
        {Ease::easeOutQuint, 0.5f, 0.96875f}, {Ease::easeInExpo, 0.5f, 0.03125f},
        {Ease::easeOutBounce, 0.5f, 0.765625f},
    };
    for (auto& c : cases) EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-4) << EaseName(c.ease);
    // Back overshoots past 1 before settling; in-back dips below 0.
    EXPECT_GT(Evaluate(Ease::easeOutBack, 0.7f), 1.0f);
    EXPECT_LT(Evaluate(Ease::easeInBack, 0.3f), 0.0f);
    // A name is also found without its "ease" prefix, and an unknown one gives an empty optional,
    // not a default curve.
    EXPECT_EQ(EaseFromName("OutBack"), Ease::easeOutBack);
    EXPECT_FALSE(EaseFromName("wobble").has_value());
}

class TweenTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Get().Reset(); }
    // The time scale is put back because the ping-pong case leaves it at 0, which would hold up
    // tweens that run on scaled time.
    void TearDown() override {
        Time::SetTimeScale(1);
        Engine::Get().Reset();
    }
};

TEST_F(TweenTest, ScaleWithDelayEaseAndCallbacks) {
    auto* go = GameObject::Create("popup");
    go->transform().SetLocalScale({0, 0, 0});
    int started = 0, completed = 0;
    Tweens::Scale(go->transform(), {1, 1, 1}, 0.5f)
        .SetDelay(0.25f)
        .SetEase(Ease::easeOutBack)
        .OnStart([&] { ++started; })
        .OnComplete([&] { ++completed; });
    // At 0.2 s the 0.25 s delay is still running, so neither OnStart nor the first scale write may
    // have happened.
    Engine::Get().TickSeconds(0.2);
    EXPECT_EQ(started, 0);
    EXPECT_FLOAT_EQ(go->transform().localScale().x, 0.0f);
    // Now 0.5 s in: the delay is over and the tween is halfway through its own 0.5 s. The next
    // tick reaches 0.8 s, past the end at 0.75 s.
    Engine::Get().TickSeconds(0.3);
    EXPECT_EQ(started, 1);
    EXPECT_GT(go->transform().localScale().x, 0.5f);
    Engine::Get().TickSeconds(0.3);
    EXPECT_EQ(completed, 1);
    EXPECT_FLOAT_EQ(go->transform().localScale().x, 1.0f);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, PingPongLoopsAndUnscaledTime) {
    auto* go = GameObject::Create("needle");
    float v = -1;
    // The -1 loop count keeps the tween running past its first pass, and SetUnscaled lets it
    // advance although the time scale is set to 0 below.
    auto h = Tweens::Value(go, 0, 10, 1.0f, [&](float x) { v = x; }).SetLoops(-1, LoopType::PingPong).SetUnscaled();
    Time::SetTimeScale(0);
    Engine::Get().TickFrames(90);  // 1.5 s real: on the way back
    // The first second goes from 0 to 10 and the next half second comes back to 5. One frame moves
    // the value by 10/60, about 0.17, so the tolerance allows for roughly one frame.
    EXPECT_NEAR(v, 5.0f, 0.2f);
    EXPECT_TRUE(h.IsActive());
    // Without this the tween would still be active, holding a callback that writes to the local v.
    h.Kill();
    EXPECT_FALSE(h.IsActive());
}

TEST_F(TweenTest, KillByTargetAndDestroyedTargetIsNotTouched) {
    auto* a = GameObject::Create("a");
    auto* b = GameObject::Create("b");
    int bCompleted = 0;
    Tweens::MoveLocal(a->transform(), {5, 0, 0}, 1.0f);
    Tweens::Scale(a->transform(), {2, 2, 2}, 1.0f);
    Tweens::MoveLocal(b->transform(), {5, 0, 0}, 1.0f).OnComplete([&] { ++bCompleted; });
    Engine::Get().TickFrames(6);
    // Both tweens were started on a's transform, yet they are found through the object itself. The
    // one on b is not counted.
    EXPECT_EQ(Tweens::KillAll(a), 2);
    // Taken 0.1 s into a 1 s move, so a tween that survived the kill would visibly change it
    // during the next 1.5 s.
    glm::vec3 frozen = a->transform().localPosition();
    // The tween on b must go away with its target and without calling OnComplete, even though its
    // full duration then passes.
    Destroy(b);
    Engine::Get().TickSeconds(1.5);
    EXPECT_EQ(a->transform().localPosition(), frozen);
    EXPECT_EQ(bCompleted, 0);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, ShakeReturnsToStartAndKillCompleteJumpsToEnd) {
    auto* go = GameObject::Create("s");
    go->transform().SetLocalPosition({1, 2, 3});
    Tweens::ShakePosition(go->transform(), 0.2f, {0.2f, 0, 0});
    // Three frames are 0.05 s, inside the 0.2 s shake. The offset on x may reach 0.2 either way,
    // while y has strength 0 and must not move.
    Engine::Get().TickFrames(3);
    EXPECT_NE(go->transform().localPosition().x, 1.0f);
    EXPECT_LE(std::fabs(go->transform().localPosition().x - 1.0f), 0.2f + 1e-5f);
    EXPECT_FLOAT_EQ(go->transform().localPosition().y, 2.0f);
    Engine::Get().TickSeconds(0.3);
    // Compared exactly: the end of the shake has to restore the stored start, not merely come
    // close to it.
    EXPECT_EQ(go->transform().localPosition(), glm::vec3(1, 2, 3));

    int done = 0;
    auto h = Tweens::MoveLocal(go->transform(), {9, 9, 9}, 5.0f).OnComplete([&] { ++done; });
    Engine::Get().Tick();
    // Passing true finishes the tween: after one tick of a 5 s move the object lands on its target
    // and OnComplete fires once.
    h.Kill(true);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(go->transform().localPosition(), glm::vec3(9, 9, 9));
}

TEST(AnimationCurveTest, InterpolatesAndClamps) {
    // Each key holds a time, a value and two tangents. Outside the keys the end values hold, so -1
    // gives 0 and 3 gives 2.
    AnimationCurve c({{0, 0, 0, 0}, {1, 2, 0, 0}});
    EXPECT_FLOAT_EQ(c.Evaluate(-1), 0);
    EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 1.0f);  // flat tangents: symmetric smoothstep
    EXPECT_FLOAT_EQ(c.Evaluate(3), 2);
    EXPECT_NEAR(AnimationCurve::Linear().Evaluate(0.3f), 0.3f, 1e-5);
}

}  // namespace
