// World transforms, hierarchy flags and scene-wide lookups are cached: each
// read after a change must see the change, however deep and whichever way
// it was made.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneQuery.h"

using namespace tb;

namespace {

// Engine::Get() is one instance shared by the whole process, so it is reset on both sides of every
// test. Objects left by an earlier test would otherwise still be among the roots and upset the
// scene-wide counts and orders below. The tests hold raw pointers and never delete them; they end
// objects through Destroy or leave them to the reset.
class CachedWorld : public ::testing::Test {
protected:
    void SetUp() override { Engine::Get().Reset(); }
    void TearDown() override { Engine::Get().Reset(); }
};

// Compares with an absolute tolerance per axis, because quarter turns go through float
// trigonometry and land close to, not on, whole numbers. The bit-exact tests further down must not
// use it.
void expectNear(const glm::vec3& a, const glm::vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
}

// Two empty component types are enough, since only their identity and order matter. Special
// derives from Marker so that a lookup by the base type also has to find the derived one.
struct Marker : Behaviour {};
struct Special : Marker {};

TEST_F(CachedWorld, EveryWayOfChangingAnAncestorReachesAGrandchildAlreadyRead) {
    auto* a = GameObject::Create("a");
    auto* b = GameObject::Create("b", &a->transform());
    auto* c = GameObject::Create("c", &b->transform());
    b->transform().SetLocalPosition({1, 0, 0});
    c->transform().SetLocalPosition({1, 0, 0});
    // The same reference is read after each change and nothing below sets c again, so a new value
    // can only come from its ancestors.
    Transform& t = c->transform();
    expectNear(t.position(), {2, 0, 0});

    // The lambdas capture nothing, which lets them convert to a plain function pointer; that is
    // why a and b are passed in.
    struct Change {
        const char* what;
        void (*apply)(GameObject* a, GameObject* b);
        glm::vec3 expected;
    };
    // The changes add up, so their order matters. With a at (0,5,0), the turn carries c's offset
    // (2,0) to (0,2), giving (0,7); doubling gives (0,9). Putting b at the world origin leaves c
    // one doubled, turned unit away at (0,2). Facing b straight again gives it a local turn of -90
    // and c (2,0). Taken out with its local values kept, b sits at (-2.5,0), the world origin as
    // seen from a, and its -90 turn puts c at (-2.5,-1).
    const Change changes[] = {
        {"root moved", [](GameObject* a, GameObject*) { a->transform().SetLocalPosition({0, 5, 0}); }, {2, 5, 0}},
        {"root turned", [](GameObject* a, GameObject*) { a->transform().SetLocalEulerAngles({0, 0, 90}); }, {0, 7, 0}},
        {"root scaled", [](GameObject* a, GameObject*) { a->transform().SetLocalScale({2, 2, 2}); }, {0, 9, 0}},
        {"middle set in world", [](GameObject*, GameObject* b) { b->transform().SetPosition({0, 0, 0}); }, {0, 2, 0}},
        {"middle turned in world",
         [](GameObject*, GameObject* b) { b->transform().SetRotation(Transform::EulerToQuat({0, 0, 0})); }, {2, 0, 0}},
        {"middle taken out", [](GameObject*, GameObject* b) { b->transform().SetParent(nullptr, false); }, {-2.5f, -1, 0}},
    };
    for (const Change& ch : changes) {
        ch.apply(a, b);
        SCOPED_TRACE(ch.what);
        expectNear(t.position(), ch.expected);
        // The local origin must map to the same place as position(), so the two ways of reading it
        // cannot disagree after a change.
        expectNear(t.TransformPoint({0, 0, 0}), ch.expected);
    }
    // Re-parented under a moved object, then that object moves again.
    auto* d = GameObject::Create("d");
    d->transform().SetLocalPosition({10, 0, 0});
    // Passing false keeps b's local values, here (-2.5,0,0) with a turn of -90. Under d at x = 10
    // that puts c at 10 - 2.5 = 7.5, still one unit down.
    b->transform().SetParent(&d->transform(), false);
    expectNear(t.position(), {7.5f, -1, 0});
    d->transform().SetLocalPosition({20, 0, 0});
    expectNear(t.position(), {17.5f, -1, 0});
    // The doubled scale belonged to a, which is no longer an ancestor, so c is back to 1 until d
    // is scaled.
    expectNear(t.lossyScale(), {1, 1, 1});
    d->transform().SetLocalScale({3, 3, 3});
    expectNear(t.lossyScale(), {3, 3, 3});
}

// A move of an ancestor keeps the rotations below; a turn, a scale or a new
// parent does not. Every world value read before the change must follow it.
TEST_F(CachedWorld, RotationsEulerAnglesAndInversesFollowWhatChangedAbove) {
    auto* a = GameObject::Create("a");
    auto* b = GameObject::Create("b", &a->transform());
    auto* c = GameObject::Create("c", &b->transform());
    b->transform().SetLocalPosition({1, 0, 0});
    b->transform().SetLocalEulerAngles({0, 0, 30});
    c->transform().SetLocalPosition({1, 0, 0});
    c->transform().SetLocalEulerAngles({0, 0, 15});
    Transform& t = c->transform();

    struct Change {
        const char* what;
        void (*apply)(GameObject* a, GameObject* b);
        float angle;  // c's world z angle afterwards
        float scale;
    };
    // The changes add up here too. c starts at 30 + 15 = 45 and the two moves must leave that
    // alone. Turning a by 90 gives 135. Setting b to 10 in the world gives 10 + 15 = 25 and makes
    // its local turn 10 - 90 = -80. Without a, that leaves -80 + 15 = -65, which is read as 295,
    // and the scale drops from 2 to 1.
    const Change changes[] = {
        {"root moved", [](GameObject* a, GameObject*) { a->transform().SetLocalPosition({3, 4, 0}); }, 45, 1},
        {"middle moved in world", [](GameObject*, GameObject* b) { b->transform().SetPosition({-2, 0, 0}); }, 45, 1},
        {"root turned", [](GameObject* a, GameObject*) { a->transform().SetLocalEulerAngles({0, 0, 90}); }, 135, 1},
        {"middle turned in world",
         [](GameObject*, GameObject* b) { b->transform().SetRotation(Transform::EulerToQuat({0, 0, 10})); }, 25, 1},
        {"root scaled", [](GameObject* a, GameObject*) { a->transform().SetLocalScale({2, 2, 2}); }, 25, 2},
        {"middle taken out (its local turn is -80)",
         [](GameObject*, GameObject* b) { b->transform().SetParent(nullptr, false); }, 295, 1},
    };
    // Read everything first, so each change lands on filled caches.
    (void)t.eulerAngles();
    (void)t.InverseTransformPoint({0, 0, 0});
    for (const Change& ch : changes) {
        ch.apply(a, b);
        SCOPED_TRACE(ch.what);
        EXPECT_NEAR(t.eulerAngles().z, ch.angle, 1e-3);
        // The angles are also worked out anew from rotation(), so a stale angle and a stale
        // quaternion show up as separate failures.
        EXPECT_NEAR(Transform::QuatToEuler(t.rotation()).z, ch.angle, 1e-3);
        EXPECT_NEAR(t.lossyScale().x, ch.scale, 1e-5);
        // The inverse takes a world point back to where it sits locally.
        const glm::vec3 local{0.5f, -2, 0};
        expectNear(t.InverseTransformPoint(t.TransformPoint(local)), local);
        expectNear(t.InverseTransformPoint(t.position()), {0, 0, 0});
    }
}

TEST_F(CachedWorld, HierarchyFlagFollowsActivationAndReparenting) {
    auto* on = GameObject::Create("on");
    auto* off = GameObject::Create("off");
    off->SetActive(false);
    auto* child = GameObject::Create("child", &on->transform());
    auto* leaf = GameObject::Create("leaf", &child->transform());
    auto* m = leaf->AddComponent<Marker>();
    EXPECT_TRUE(leaf->activeInHierarchy());
    EXPECT_TRUE(m->isActiveAndEnabled());
    on->SetActive(false);
    EXPECT_FALSE(leaf->activeInHierarchy());
    on->SetActive(true);
    EXPECT_TRUE(leaf->activeInHierarchy());
    // Only child is moved, yet leaf and its marker, a level further down, must turn inactive
    // without their own active state being touched.
    child->transform().SetParent(&off->transform());
    EXPECT_FALSE(leaf->activeInHierarchy());
    EXPECT_FALSE(m->isActiveAndEnabled());
    off->SetActive(true);
    EXPECT_TRUE(m->isActiveAndEnabled());
    // child was moved under off, so leaf and m are destroyed with it and must not be used after
    // the Tick. on has no children left and stays.
    Destroy(off);
    Engine::Get().Tick();
    // The marker went with its tree; what is left reads active.
    EXPECT_TRUE(on->activeInHierarchy());
}

TEST_F(CachedWorld, SceneLookupSeesNewMovedDisabledAndDestroyedComponents) {
    auto count = [] { return ActiveComponentsInScene<Marker>().size(); };
    auto* a = GameObject::Create("a");
    // Asking before any marker exists makes the empty answer the one that the first AddComponent
    // has to replace.
    EXPECT_EQ(count(), 0u);
    auto* m = a->AddComponent<Marker>();
    EXPECT_EQ(count(), 1u);
    auto* b = GameObject::Create("b");
    b->AddComponent<Marker>();
    // This stops the test on a wrong count, because the next line indexes into the result.
    ASSERT_EQ(count(), 2u);
    // a was created before b, so its marker comes first. Once a hangs under b, the walk meets b's
    // own marker first and m moves to index 1.
    EXPECT_EQ(ActiveComponentsInScene<Marker>()[0], m) << "roots in order";
    a->SetActive(false);
    EXPECT_EQ(count(), 1u);
    a->SetActive(true);
    a->transform().SetParent(&b->transform());
    ASSERT_EQ(count(), 2u);
    EXPECT_EQ(ActiveComponentsInScene<Marker>()[1], m) << "depth first under b now";
    Destroy(m);
    EXPECT_EQ(count(), 1u) << "gone as soon as it is destroyed";
    // The count already fell at Destroy; the Tick that follows must not change it again.
    Engine::Get().Tick();
    EXPECT_EQ(count(), 1u);
}

// The walk the scene lookup stands in for: roots in order, each depth first.
template <class T>
std::vector<T*> WalkedFromRoots() {
    std::vector<T*> out;
    // A root has no parent, so its own flag is enough to decide whether the tree is walked.
    for (GameObject* root : Engine::Get().roots())
        if (root->activeSelf())
            for (T* c : root->GetComponentsInChildren<T>()) out.push_back(c);
    return out;
}

// Applies random changes and, after each step, compares the lookup with a fresh walk from the
// roots. Both lists must hold the same pointers in the same order.
TEST_F(CachedWorld, SceneLookupKeepsTheWalkOrderThroughEveryKindOfChange) {
    // A fixed seed and a plain remainder give the same sequence with every standard library, which
    // a standard distribution would not promise. A failing step number can therefore be replayed.
    // n must be above zero.
    std::mt19937 rng(7);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::vector<GameObject*> objects;
    for (int i = 0; i < 40; ++i) {
        // The first object has to be a root as there is nothing to pick from; later ones are roots
        // about one time in four. Parents come from objects already made, so no cycle can arise.
        Transform* parent = objects.empty() || pick(4) == 0 ? nullptr : &objects[pick(int(objects.size()))]->transform();
        objects.push_back(GameObject::Create("o" + std::to_string(i), parent));
    }
    for (int step = 0; step < 400; ++step) {
        GameObject* go = objects[pick(int(objects.size()))];
        switch (pick(7)) {
            case 0: go->AddComponent<Marker>(); break;
            case 1: go->AddComponent<Special>(); break;
            case 2: go->SetActive(!go->activeSelf()); break;
            case 3: {
                // Never under its own subtree.
                GameObject* to = objects[pick(int(objects.size()))];
                // Four times in five go moves under to, otherwise it becomes a root.
                if (!to->transform().IsChildOf(&go->transform())) go->transform().SetParent(pick(5) ? &to->transform() : nullptr);
                break;
            }
            // Changes neither parents nor components, so only the order of the results can show
            // it.
            case 4: go->transform().SetSiblingIndex(pick(3)); break;
            case 5:
                // Asking for Marker can also return a Special. No Tick is forced here, so the
                // comparison often runs while the destruction is still pending.
                if (auto* m = go->GetComponent<Marker>()) Destroy(m);
                break;
            case 6:
                if (pick(8) == 0 && objects.size() > 10) {
                    // Destroying go takes its whole subtree along, so after the Tick some pointers
                    // in objects may be dead. The list is thrown away and rebuilt from the roots
                    // with an explicit stack. The order of the rebuilt list does not matter, as it
                    // is only picked from.
                    Destroy(go);
                    Engine::Get().Tick();
                    objects.clear();
                    std::vector<Transform*> open;
                    for (GameObject* root : Engine::Get().roots()) open.push_back(&root->transform());
                    while (!open.empty()) {
                        Transform* t = open.back();
                        open.pop_back();
                        objects.push_back(t->gameObject());
                        open.insert(open.end(), t->children().begin(), t->children().end());
                    }
                    // Keeps objects from being empty even if everything was destroyed, since
                    // pick(0) would divide by zero.
                    objects.push_back(GameObject::Create("late"));
                }
                break;
        }
        // Ticking on about one step in three lets changes pile up between Ticks as well as being
        // followed by one.
        if (pick(3) == 0) Engine::Get().Tick();
        ASSERT_EQ(ActiveComponentsInScene<Marker>(), WalkedFromRoots<Marker>()) << "step " << step;
        ASSERT_EQ(ActiveComponentsInScene<Special>(), WalkedFromRoots<Special>()) << "step " << step;
    }
    // Two empty lists compare equal, so this shows that the comparisons still had components to
    // order at the end.
    EXPECT_FALSE(ActiveComponentsInScene<Marker>().empty()) << "the walk ends with something to find";
}

TEST_F(CachedWorld, ComponentLookupsFollowAddedAndDestroyedComponents) {
    auto* go = GameObject::Create("go");
    EXPECT_EQ(go->GetComponent<Marker>(), nullptr);
    auto* special = go->AddComponent<Special>();
    EXPECT_EQ(go->GetComponent<Marker>(), special) << "found through its base once added";
    EXPECT_EQ(go->GetComponent<Special>(), special);
    auto* plain = go->AddComponent<Marker>();
    EXPECT_EQ(go->GetComponent<Marker>(), special) << "still the first in order";
    auto walk = [&] {
        std::vector<Marker*> seen;
        go->ForEachComponent<Marker>([&](Marker* m) { seen.push_back(m); });
        return seen;
    };
    EXPECT_EQ(walk(), (std::vector<Marker*>{special, plain}));
    EXPECT_EQ(walk(), (std::vector<Marker*>{special, plain})) << "the second walk knows there are two";
    Destroy(special);
    EXPECT_EQ(go->GetComponent<Marker>(), plain) << "a destroyed component is skipped at once";
    EXPECT_EQ(go->GetComponent<Special>(), nullptr);
    EXPECT_EQ(walk(), std::vector<Marker*>{plain});
    EXPECT_EQ(walk(), std::vector<Marker*>{plain}) << "the second walk knows there is one";
    auto* third = go->AddComponent<Special>();
    EXPECT_EQ(walk(), (std::vector<Marker*>{plain, third})) << "one added after a walk found one";
    Destroy(third);
    Engine::Get().Tick();
    EXPECT_EQ(go->GetComponent<Marker>(), plain);
    // No Tick follows, so the lookup below runs while go is still waiting to be destroyed,
    // although plain is still on it.
    Destroy(go);
    EXPECT_EQ(go->GetComponent<Marker>(), nullptr) << "nothing on an object being destroyed";
}

// The local matrix (a root's world) is built without full matrix products; it must equal the
// textbook translate * rotate * scale to the bit, signed zeros included, or
// replayed games would drift.
TEST_F(CachedWorld, LocalMatrixIsBitForBitTranslateRotateScale) {
    // The cases mix negative zeros, mirrored and zero scales, turns about several axes, and very
    // small next to very large positions, where a reordered sum or product would show in the last
    // bit or in a sign.
    struct Case {
        glm::vec3 pos, euler, scale;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
        {{-0.0f, 0.0f, -0.0f}, {0, 0, 180}, {-1, 1, 1}},
        {{3.5f, -2.25f, 10}, {0, 0, 37.5f}, {0.5f, 2, 1}},
        {{-1e-7f, 1e6f, -3}, {10, -20, -95}, {-2, -0.25f, 3}},
        {{0, -0.0f, 0}, {0, 0, -90}, {1, -1, -0.0f}},
        {{7, 8, -0.0f}, {180, 0, 0}, {0, 1, 1}},
    };
    auto* go = GameObject::Create("m");
    Transform& t = go->transform();
    auto check = [&](const glm::vec3& pos, const glm::vec3& scale) {
        glm::mat4 want = glm::translate(glm::mat4(1.0f), pos);
        // Uses the quaternion the transform itself holds, so the conversion from Euler angles is
        // not part of the comparison.
        want *= glm::mat4_cast(t.localRotation());
        want = glm::scale(want, scale);
        const glm::mat4 got = t.localToWorld();  // a root: its world is its local matrix
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                // Negative zero equals zero under ==, so the sign bit needs a check of its own.
                // The first index is the column, as glm stores matrices by column.
                EXPECT_EQ(std::signbit(got[i][j]), std::signbit(want[i][j])) << i << "," << j;
                EXPECT_EQ(got[i][j], want[i][j]) << i << "," << j;
            }
    };
    for (const Case& c : cases) {
        t.SetLocalPosition(c.pos);
        t.SetLocalEulerAngles(c.euler);
        t.SetLocalScale(c.scale);
        check(c.pos, c.scale);
        // Moved and rescaled without turning: the rotation's part is reused,
        // and the signs of the zeros still follow the new position.
        for (const glm::vec3& pos : {-c.pos, glm::vec3(-0.0f), glm::vec3(2.5f, -0.0f, -4), c.pos}) {
            t.SetLocalPosition(pos);
            check(pos, c.scale);
        }
        // The loop above ends on c.pos, which is why the mirrored scale is checked against that
        // position.
        t.SetLocalScale(-c.scale);
        check(c.pos, -c.scale);
        t.SetLocalScale(c.scale);
    }
}

// A world position read straight after a move skips building the world
// matrix; it must be the matrix's own translation to the bit.
TEST_F(CachedWorld, WorldPositionReadBeforeTheMatrixEqualsTheMatrixColumn) {
    auto* parent = GameObject::Create("p");
    auto* child = GameObject::Create("c", &parent->transform());
    parent->transform().SetLocalPosition({1.3f, -7.1f, 0.25f});
    parent->transform().SetLocalEulerAngles({0, 0, 33.3f});
    // The turn and the uneven, mirrored scale mix x and y, so the order of the float operations
    // matters to the result.
    parent->transform().SetLocalScale({1.7f, -0.6f, 1});
    const glm::vec3 points[] = {{0, 0, 0}, {-0.0f, 0.0f, -0.0f}, {0.1f, 0.2f, 0.3f}, {-123.456f, 1e-6f, 5}};
    for (const glm::vec3& p : points) {
        Transform& t = child->transform();
        t.SetLocalPosition(p);
        // Must come before localToWorld() below; once the matrix has been built, this read would
        // no longer exercise the short way.
        const glm::vec3 quick = t.position();
        const glm::vec3 full(t.localToWorld()[3]);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(quick[i], full[i]) << i;
            EXPECT_EQ(std::signbit(quick[i]), std::signbit(full[i])) << i;
        }
        // Moving the parent afterwards reaches the quick read too.
        parent->transform().SetLocalPosition(parent->transform().localPosition() + glm::vec3(0.5f, 0, 0));
        EXPECT_EQ(t.position(), glm::vec3(t.localToWorld()[3]));
    }
}

}  // namespace
