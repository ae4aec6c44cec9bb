// The loading bar and the persistent boot object.
#include "SessionFixture.h"

#include "app/Boot.h"

namespace tb {
namespace {

// A seed whose first bar draw gives the wanted count.
std::uint64_t SeedFor(int fakeStep) {
    for (std::uint64_t s = 1; s < 100000; ++s) {
        Random::Seed(s);
        if (LoadingScene::DrawFakeStep() == fakeStep) return s;
    }
    return 0;
}

TEST(LoadingBar, RealLoadPercentNeverPassesAHundred) {
    EXPECT_EQ(LoadingScene::ShownPercent(70, 0.45f), 100);
    EXPECT_EQ(LoadingScene::ShownPercent(60, 0.0f), 60);
    EXPECT_EQ(LoadingScene::ShownPercent(60, 0.45f), 90);
    EXPECT_EQ(LoadingScene::ShownPercent(79, 0.9f), 100);
    EXPECT_EQ(LoadingScene::ShownPercent(60, 0.0075f), 60);  // 0.5 rounds to even
}

class LoadingSceneTest : public SessionTest {};

TEST_F(LoadingSceneTest, FakeCountHoldsThenLoadsAtFourSeconds) {
    struct Case {
        int fakeStep;
        double lastStepAt;  // when the count shows fakeStep - 1
    };
    for (Case c : {Case{60, 2.4}, Case{79, 3.16}}) {
        const std::uint64_t seed = SeedFor(c.fakeStep);
        ASSERT_NE(seed, 0u);
        Engine::Get().Reset();
        SceneManager::Reset();
        InstallContentSceneBuilder();
        ASSERT_TRUE(SceneManager::LoadSceneImmediate("LoadingScene"));
        Random::Seed(seed);
        Ref<LoadingScene> ls = LoadingScene::instance;
        ASSERT_TRUE(ls);
        Transform* bar = ChildAt(&ls->loadingPanel->transform(), {1});
        Engine::Get().TickFrames(2);  // the bar's first frame: the count starts now
        EXPECT_EQ(ls->fakeStep, c.fakeStep);
        Run(c.lastStepAt - 0.02);
        EXPECT_EQ(TextOf(bar->GetChild(1)), std::to_string(c.fakeStep - 2) + "%") << c.fakeStep;
        Run(0.04);
        EXPECT_EQ(TextOf(bar->GetChild(1)), std::to_string(c.fakeStep - 1) + "%") << c.fakeStep;
        EXPECT_NEAR(bar->GetChild(0)->gameObject()->GetComponent<Image>()->fillAmount, (c.fakeStep - 1) * 0.01f, 1e-4);
        Run(3.96 - c.lastStepAt - 0.02);  // held until 4.0 s
        EXPECT_FALSE(ls->loading) << c.fakeStep;
        Run(0.06);
        // Loading, or already switched to the play scene.
        EXPECT_TRUE(!ls || ls->loading) << c.fakeStep;
        Run(1.0);
        EXPECT_EQ(SceneManager::activeSceneName(), "Gameplay");
    }
}

TEST_F(LoadingSceneTest, SecondBootObjectRemovesItself) {
    InstallContentSceneBuilder();
    ASSERT_TRUE(SceneManager::LoadSceneImmediate("LoadingScene"));
    Engine::Get().Tick();
    DontDestroyOnload* first = DontDestroyOnload::instance.get();
    ASSERT_TRUE(first);
    Ref<GameObject> second(GameObject::Create("Boot2"));
    second->AddComponent<DontDestroyOnload>();
    Engine::Get().Tick();
    EXPECT_EQ(DontDestroyOnload::instance.get(), first);
    // Gone (the reference cleared) or on its way out.
    EXPECT_TRUE(!second || second->destroyPending());
    Run(0.2);
    EXPECT_TRUE(first->isInitConfig);
}

}  // namespace
}  // namespace tb
