/*
 * Drives the global engine through its object model: transforms, sibling order, behaviour
 * callbacks, deferred destruction, scene loading, region versions and seeded random draws. Tests
 * on the fixture start from a reset engine and an empty call list, and reset the engine again
 * afterwards. Lifecycle appends its callbacks to that shared list, so a test ticks the engine,
 * compares the whole sequence and clears the list before the next stage. The random tests use no
 * fixture; they reseed the shared generator before each stream they compare.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

using namespace tb;

namespace {

// Shared by all Lifecycle instances, so the order of entries also shows how callbacks of different
// objects interleave.
std::vector<std::string> calls;

struct Lifecycle : Behaviour {
    std::string tag;
    explicit Lifecycle(std::string t = "x") : tag(std::move(t)) {}
    void Awake() override { calls.push_back(tag + ":Awake"); }
    void OnEnable() override { calls.push_back(tag + ":OnEnable"); }
    void Start() override { calls.push_back(tag + ":Start"); }
    void Update() override {
        calls.push_back(tag + ":Update");
        if (destroyTarget) {
            Destroy(destroyTarget);
            // Gone for every later lookup already in this frame.
            lookupAfterDestroy = Engine::Get().FindPath("victim") != nullptr;
            // Cleared so that only one Update destroys it; by the next frame the pointer would
            // dangle.
            destroyTarget = nullptr;
        }
    }
    void OnDisable() override { calls.push_back(tag + ":OnDisable"); }
    void OnDestroy() override { calls.push_back(tag + ":OnDestroy"); }
    GameObject* destroyTarget = nullptr;
    // Starts true so that a test expecting false also fails when the lookup never ran.
    bool lookupAfterDestroy = true;
};

class ObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Get().Reset();
        // Cleared after the reset, so anything a leftover object might log while being torn down
        // is dropped too.
        calls.clear();
    }
    void TearDown() override { Engine::Get().Reset(); }
};

// Allows 1e-4 per axis, because poses taken through rotations and scales do not come back as exact
// floats.
void expectNear(const glm::vec3& a, const glm::vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
}

TEST_F(ObjectTest, ReparentKeepsWorldPoseUnderScaledRotatedParents) {
    auto* a = GameObject::Create("a");
    a->transform().SetLocalPosition({3, 1, 0});
    a->transform().SetLocalEulerAngles({0, 0, 90});
    a->transform().SetLocalScale({2, 2, 2});
    auto* b = GameObject::Create("b");
    b->transform().SetLocalPosition({-5, 4, 2});
    b->transform().SetLocalEulerAngles({0, 0, -30});
    b->transform().SetLocalScale({0.5f, 0.5f, 0.5f});
    auto* c = GameObject::Create("c", &a->transform());
    c->transform().SetLocalPosition({1, 0, 0});
    // Local (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0), then moved by (3, 1, 0).
    expectNear(c->transform().position(), {3, 3, 0});  // rotated 90 and scaled 2

    glm::vec3 world = c->transform().position();
    glm::vec3 euler = c->transform().eulerAngles();
    c->transform().SetParent(&b->transform(), true);
    expectNear(c->transform().position(), world);
    expectNear(c->transform().eulerAngles(), euler);
    // The world scale was 2 under a, so under b, whose scale is 0.5, the local scale has to become
    // 4. In the same way the local turn becomes 120 degrees, since b itself is turned by -30.
    expectNear(c->transform().lossyScale(), {2, 2, 2});

    c->transform().SetParent(&a->transform(), false);  // local values kept
    // The local position is now the one worked out for b, no longer (1, 0, 0), so the expected
    // point is taken through a's transform instead of being written out.
    expectNear(c->transform().position(), a->transform().TransformPoint(c->transform().localPosition()));
}

TEST_F(ObjectTest, SiblingIndexesFollowInsertionsAndRemovals) {
    auto* root = GameObject::Create("root");
    std::vector<GameObject*> kids;
    for (int i = 0; i < 4; ++i) kids.push_back(GameObject::Create("k" + std::to_string(i), &root->transform()));
    // The order becomes k3, k0, k1, k2, which puts k0 at 1. Taking k1 out below closes the gap:
    // k3, k0, k2, with k2 at 2.
    kids[3]->transform().SetSiblingIndex(0);
    EXPECT_EQ(root->transform().GetChild(0), &kids[3]->transform());
    EXPECT_EQ(kids[0]->transform().GetSiblingIndex(), 1);
    kids[1]->transform().SetParent(nullptr);
    EXPECT_EQ(root->transform().childCount(), 3);
    EXPECT_EQ(kids[2]->transform().GetSiblingIndex(), 2);
    // An index past the last child gives null.
    EXPECT_EQ(root->transform().GetChild(7), nullptr);
    EXPECT_EQ(root->transform().Find("k2"), &kids[2]->transform());
    EXPECT_EQ(root->transform().Find("k1"), nullptr);
}

TEST_F(ObjectTest, LifecycleOrderAndActivation) {
    auto* go = GameObject::Create("g");
    go->AddComponent<Lifecycle>("a");
    // On an active object both callbacks run inside AddComponent, before any tick; Start waits for
    // the first frame and comes ahead of that frame's Update.
    EXPECT_EQ(calls, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
    Engine::Get().Tick();
    EXPECT_EQ(calls, (std::vector<std::string>{"a:Awake", "a:OnEnable", "a:Start", "a:Update"}));
    calls.clear();
    go->SetActive(false);
    Engine::Get().Tick();
    EXPECT_EQ(calls, std::vector<std::string>{"a:OnDisable"});
    calls.clear();
    // Awake waits until an inactive object is first activated.
    auto* later = GameObject::Create("later");
    later->SetActive(false);
    later->AddComponent<Lifecycle>("b");
    EXPECT_TRUE(calls.empty());
    later->SetActive(true);
    // Activation itself runs the held-back callbacks; no tick is needed in between.
    EXPECT_EQ(calls, (std::vector<std::string>{"b:Awake", "b:OnEnable"}));
}

TEST_F(ObjectTest, DeferredDestroyRunsHandlersOnceAndLeavesNoDanglingHandle) {
    auto* killer = GameObject::Create("killer")->AddComponent<Lifecycle>("k");
    auto* victim = GameObject::Create("victim");
    auto* child = GameObject::Create("child", &victim->transform());
    child->AddComponent<Lifecycle>("v");
    // These handles can still be tested once the objects are gone, which the raw pointers cannot.
    // The second one covers a component on a child, which must go when only its parent is
    // destroyed.
    Ref<GameObject> ref(victim);
    Ref<Lifecycle> childScript(child->GetComponent<Lifecycle>());
    // Gets every Start and first Update out of the way, so the list checked below holds the frame
    // of the destroy alone.
    Engine::Get().Tick();
    calls.clear();

    killer->destroyTarget = victim;
    Engine::Get().Tick();
    EXPECT_FALSE(killer->lookupAfterDestroy);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childScript);
    // The child's update did not run after the destroy (it comes later in order).
    EXPECT_EQ(calls, (std::vector<std::string>{"k:Update", "v:OnDisable", "v:OnDestroy"}));
    calls.clear();
    Engine::Get().Tick();
    // A second frame shows that the victim's handlers are not run again.
    EXPECT_EQ(calls, std::vector<std::string>{"k:Update"});
}

TEST_F(ObjectTest, AsyncSceneLoadRisesToNinetyThenActivates) {
    int builds = 0;
    // Returns false for a name it cannot build; the counter shows that the scene is built exactly
    // once.
    SceneManager::SetBuilder([&](const std::string& name) {
        if (name != "Gameplay") return false;
        ++builds;
        GameObject::Create("FromScene");
        return true;
    });
    auto* keep = GameObject::Create("Keep");
    DontDestroyOnLoad(keep);
    GameObject::Create("Old");
    auto op = SceneManager::LoadSceneAsync("Gameplay");
    // While activation is withheld, progress stops at 0.9 and isDone stays false, however many of
    // the ten frames the load needed.
    op->allowSceneActivation = false;
    Engine::Get().TickFrames(10);
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_FALSE(op->isDone);
    op->allowSceneActivation = true;
    Engine::Get().Tick();
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(SceneManager::activeSceneName(), "Gameplay");
    EXPECT_NE(Engine::Get().FindPath("Keep"), nullptr);
    EXPECT_NE(Engine::Get().FindPath("FromScene"), nullptr);
    EXPECT_EQ(Engine::Get().FindPath("Old"), nullptr);
    // The builder holds a reference to the local counter, so it must be removed before this test
    // returns.
    SceneManager::SetBuilder(nullptr);
}

// Overriding rootsRegion is all that makes the object carrying this component the root of a
// region.
struct RegionRoot : Component {
    bool rootsRegion() const override { return true; }
};

// Plans kept of a region (the UI under its canvases) are redone only when a
// change reaches it: at, above or below its root. Changes elsewhere leave the
// version where it was, however often the board's objects come and go.
TEST_F(ObjectTest, RegionVersionMovesOnlyForChangesThatReachARegion) {
    // The region's root is ui, with screen above it and panel below. The board and its children
    // lie outside.
    GameObject* screen = GameObject::Create("screen");
    GameObject* ui = GameObject::Create("ui", &screen->transform());
    ui->AddComponent<RegionRoot>();
    GameObject* panel = GameObject::Create("panel", &ui->transform());
    GameObject* board = GameObject::Create("board");
    GameObject* piece = GameObject::Create("piece", &board->transform());
    GameObject* stray = GameObject::Create("stray", &board->transform());

    std::uint64_t seen = GameObject::regionVersion();
    // Compares with the version seen at the previous call and takes the new one as the baseline,
    // so each change is judged alone. It has to be called after every change, or two changes would
    // blur into one.
    auto moved = [&] {
        const std::uint64_t now = GameObject::regionVersion();
        const bool changed = now != seen;
        seen = now;
        return changed;
    };
    // Elsewhere: nothing moves.
    GameObject::Create("spark", &piece->transform());
    piece->SetActive(false);
    piece->AddComponent<Lifecycle>();
    Destroy(piece);
    // Destroy is deferred; flushing carries it out now, so its effect is included in the check.
    Engine::Get().FlushDestroys();
    EXPECT_FALSE(moved());

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The order matters, as each case works on the tree left by those before it: screen must be
    // off before it can be switched on, stray moves in before it moves out, and ui goes last
    // because earlier cases need it.
    const std::vector<Case> cases = {
        {"an object made below", [&] { GameObject::Create("label", &panel->transform()); }},
        {"switched off below", [&] { panel->SetActive(false); }},
        {"switched off above", [&] { screen->SetActive(false); }},
        {"switched on above", [&] { screen->SetActive(true); }},
        {"a component above", [&] { screen->AddComponent<Lifecycle>(); }},
        {"a component destroyed below", [&] { Destroy(panel->AddComponent<Lifecycle>()); }},
        {"moved in from elsewhere", [&] { stray->transform().SetParent(&panel->transform()); }},
        {"moved out to elsewhere", [&] { stray->transform().SetParent(&board->transform()); }},
        {"reordered below", [&] { GameObject::Create("x", &ui->transform())->transform().SetAsFirstSibling(); }},
        {"a new root of its own", [&] { GameObject::Create("popup")->AddComponent<RegionRoot>(); }},
        {"the root itself destroyed", [&] {
             Destroy(ui);
             Engine::Get().FlushDestroys();
         }},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_TRUE(moved()) << c.what;
    }
    // With that root gone, its old place is elsewhere too.
    GameObject::Create("after", &screen->transform());
    // The popup made above is still a region root, but screen is neither above nor below it.
    EXPECT_FALSE(moved());
}

TEST(RandomTest, SeededAndInRange) {
    Random::Seed(7);
    std::vector<int> first;
    for (int i = 0; i < 50; ++i) first.push_back(Random::Range(3, 6));
    Random::Seed(7);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Random::Range(3, 6), first[static_cast<size_t>(i)]);
    for (int v : first) {
        // The upper end is excluded, so Range(3, 6) gives 3, 4 or 5. With equal ends, as in
        // Range(5, 5), the lower one is returned.
        EXPECT_GE(v, 3);
        EXPECT_LT(v, 6);
    }
    EXPECT_EQ(Random::Range(5, 5), 5);
}

TEST(RandomTest, RangesDrawTheSameStreamAsSingleDraws) {
    // Long enough to cross the generator's refills; an empty range takes no draw.
    for (const auto& [lo, hi] : {std::pair{0, 50000}, std::pair{-3, 4}, std::pair{9, 9}}) {
        Random::Seed(21);
        std::vector<int> single;
        for (int i = 0; i < 2000; ++i) single.push_back(Random::Range(lo, hi));
        // One extra draw marks where the stream stands after 2000 single draws. The batch must
        // leave the generator at the same place, not just return equal values.
        const int after = Random::Range(0, 1 << 30);
        Random::Seed(21);
        std::vector<int> batch(2000, -1);
        // Split as 700 and 1300 so that the second call has to pick up in mid-stream where the
        // first stopped.
        Random::Ranges(lo, hi, batch.data(), 700);
        Random::Ranges(lo, hi, batch.data() + 700, 1300);
        EXPECT_EQ(batch, single) << lo << ".." << hi;
        EXPECT_EQ(Random::Range(0, 1 << 30), after) << "stream position after " << lo << ".." << hi;
    }
}

}  // namespace
