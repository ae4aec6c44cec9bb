/*
 * Builds small scenes of balls and boxes, lets the engine run for a set time and checks where the
 * bodies end up and which callbacks fired. The fixture supplies the ball and box builders and
 * resets both Engine and Physics, which are global, around every test. Recorder, placed on an
 * object, counts the contacts that object hears about. Many expected heights follow from one sum:
 * a ball of radius 0.5 on a box of height 1 centred at y = 0 rests with its centre at 1.0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"

using namespace tb;

namespace {

// Counts only the start of a contact, so a body at rest must not raise the number again on later
// steps.
struct Recorder : Behaviour, CollisionListener {
    int collisions = 0, triggers = 0;
    void OnCollisionEnter(const Collision&) override { ++collisions; }
    void OnTriggerEnter(Collider*) override { ++triggers; }
};

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Get().Reset();
        Physics::Reset();
    }
    void TearDown() override {
        Engine::Get().Reset();
        Physics::Reset();
    }
    // Makes a free body with a radius of 0.5. A gravity scale of 0 leaves it floating, so that
    // only its own velocity moves it.
    GameObject* ball(const char* name, glm::vec3 at, float gravityScale = 1) {
        auto* go = GameObject::Create(name);
        go->transform().SetPosition(at);
        auto* rb = go->AddComponent<Rigidbody>();
        rb->gravityScale = gravityScale;
        go->AddComponent<CircleCollider>()->radius = 0.5f;
        return go;
    }
    // Adds no Rigidbody, so the box stays where it is put unless a test adds one. The size is the
    // full width and height, not half of it.
    GameObject* box(const char* name, glm::vec3 at, glm::vec2 size, bool trigger = false) {
        auto* go = GameObject::Create(name);
        go->transform().SetPosition(at);
        auto* c = go->AddComponent<BoxCollider>();
        c->size = size;
        c->isTrigger = trigger;
        return go;
    }
};

TEST_F(PhysicsTest, GravityScaleAndImpulses) {
    auto* falling = ball("falling", {0, 10, 3});
    auto* floating = ball("floating", {5, 10, 3}, 0.0f);
    floating->GetComponent<Rigidbody>()->AddImpulse(glm::vec2(2, 0));  // mass 1: 2 units/s
    Engine::Get().TickSeconds(1.0);
    // Free fall for 1 s covers 0.5 * 9.81 = 4.905 units. The tolerance of 0.3 leaves room for the
    // error of stepping in fixed slices.
    EXPECT_NEAR(falling->transform().position().y, 10 - 0.5 * 9.81, 0.3);
    EXPECT_NEAR(floating->transform().position().x, 7.0, 0.05);
    EXPECT_FLOAT_EQ(floating->transform().position().y, 10.0f);
    EXPECT_FLOAT_EQ(falling->transform().position().z, 3.0f);  // depth untouched
    // An off-centre impulse spins the body.
    auto* rb = floating->GetComponent<Rigidbody>();
    // Pushing up at a point to the right of the centre turns the body counterclockwise, which is
    // the positive direction.
    rb->AddImpulseAtPosition({0, 1}, rb->position() + glm::vec2(1, 0));
    EXPECT_GT(rb->angularVelocity, 0.0f);
}

TEST_F(PhysicsTest, BodyRestsOnGroundAndBothSidesHearTheCollisionOnce) {
    auto* b = ball("b", {0, 2, 0});
    auto* ground = box("ground", {0, 0, 0}, {10, 1});
    auto* rb = b->AddComponent<Recorder>();
    auto* rg = ground->AddComponent<Recorder>();
    // The ball drops 1 unit in about 0.45 s and lies still for the rest, so a contact reported on
    // every step would show up as a count far above 1.
    Engine::Get().TickSeconds(2.0);
    EXPECT_NEAR(b->transform().position().y, 1.0, 0.05);
    EXPECT_EQ(rb->collisions, 1);
    EXPECT_EQ(rg->collisions, 1);
}

TEST_F(PhysicsTest, LayersFilterAndTriggersDoNotBlock) {
    auto* b = ball("b", {0, 2, 0});
    b->SetLayer(11);
    auto* trigger = box("trigger", {0, 0.5f, 0}, {4, 0.5f}, true);
    auto* ground = box("ground", {0, -3, 0}, {10, 1});
    ground->SetLayer(14);
    auto* rt = trigger->AddComponent<Recorder>();
    // Only the pair of layers 11 and 14 is switched off. The trigger stays on its default layer
    // and still hears the ball.
    Physics::IgnoreLayerCollision(11, 14);
    Engine::Get().TickSeconds(1.5);
    EXPECT_EQ(rt->triggers, 1);
    // If the ground had held the ball, it would have stopped at -3 + 0.5 + 0.5 = -2.
    EXPECT_LT(b->transform().position().y, -4.0f);  // fell through the ignored ground
    Physics::IgnoreLayerCollision(11, 14, false);
    // Asked with the layers swapped, because the setting belongs to the pair and not to an order.
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(14, 11));
}

TEST_F(PhysicsTest, JointHoldsLimbAtItsSocket) {
    auto* body = GameObject::Create("torso");
    auto* rbBody = body->AddComponent<Rigidbody>();
    // A kinematic torso is not moved by gravity or by the arm's weight, so the socket stays at
    // (0.5, 0).
    rbBody->isKinematic = true;
    // Starts half a unit away from the socket, so the joint has to pull the arm in as well as hold
    // it against gravity.
    auto* arm = ball("arm", {1, 0, 0});
    auto* j = arm->AddComponent<PointJoint>();
    j->connectedBody = rbBody;
    j->connectedAnchor = {0.5f, 0};
    Engine::Get().TickSeconds(1.0);
    glm::vec2 p(arm->transform().position());
    EXPECT_NEAR(p.x, 0.5f, 0.05f);
    EXPECT_NEAR(p.y, 0.0f, 0.05f);
}

// A limb whose object sits under the body it hangs from (a ragdoll's rig):
// the body's turn carries the limb along, but the limb keeps its own angle
// and stays at its socket.
TEST_F(PhysicsTest, NestedLimbStaysAtItsSocketWhileTheBodyAboveTurnsAndFlies) {
    auto* hips = GameObject::Create("hips");
    auto* rbHips = hips->AddComponent<Rigidbody>();
    rbHips->gravityScale = 0;
    rbHips->velocity = {2, 1};
    // In degrees per second. The limb's drag slows the turn, hence the wide range accepted for the
    // angle after 1 s.
    rbHips->angularVelocity = 90;
    auto* leg = GameObject::Create("leg", &hips->transform());
    leg->transform().SetLocalPosition({1, 0, 0});
    auto* rbLeg = leg->AddComponent<Rigidbody>();
    rbLeg->gravityScale = 0;
    auto* j = leg->AddComponent<PointJoint>();
    j->connectedBody = rbHips;
    j->connectedAnchor = {1, 0};
    Engine::Get().TickSeconds(1.0);
    const float hipsAngle = hips->transform().eulerAngles().z;
    // Shows that the hips really turned. Otherwise the limb's angle check below would pass without
    // proving anything.
    EXPECT_GT(hipsAngle, 30.0f);
    EXPECT_LT(hipsAngle, 95.0f);
    const float legAngle = leg->transform().eulerAngles().z;
    // Angles just below zero read as nearly 360, so the shorter way round is measured: 359.5
    // counts as 0.5 off.
    EXPECT_LT(std::min(legAngle, 360.0f - legAngle), 1.0f) << "the limb's own angle, not its parent's";
    // Turns the joint's anchor into a world point using the hips' final position and angle, which
    // is where the limb must be.
    const glm::vec2 socket(hips->transform().TransformPoint({1, 0, 0}));
    EXPECT_LT(glm::length(glm::vec2(leg->transform().position()) - socket), 0.05f);
    EXPECT_GT(hips->transform().position().x, 0.5f) << "and the pair moved";
}

// A free body under one that lands: the landing pushes the body above out of
// the ground, and the one below still ends every step where its own motion
// put it (here: nowhere), not carried along by the push.
TEST_F(PhysicsTest, BodyBelowALandingBodyEndsWhereItsOwnStepPutIt) {
    auto* hips = ball("hips", {0, 1.6f, 0});
    box("ground", {0, 0, 0}, {10, 1});
    auto* hand = GameObject::Create("hand", &hips->transform());
    // Set in world space although the hand is a child of the hips, so its local offset depends on
    // where the hips are now.
    hand->transform().SetPosition({3, 2, 0});
    hand->AddComponent<Rigidbody>()->gravityScale = 0;
    Engine::Get().TickSeconds(2.0);
    EXPECT_NEAR(hips->transform().position().y, 1.0f, 0.05f) << "the body above rests on the ground";
    const glm::vec3 p = hand->transform().position();
    // The hips drop by 0.6, so a hand carried along would miss this narrow tolerance by far.
    EXPECT_NEAR(p.x, 3.0f, 1e-3f);
    EXPECT_NEAR(p.y, 2.0f, 1e-3f);
}

// The step drops what left play only when the scene or its lists changed:
// every way a body leaves play must stop it, and every way back must move it.
TEST_F(PhysicsTest, BodyLeavingPlayStopsAndComingBackMovesAgain) {
    // Each case pairs one way out of play with its way back. A null back means the object is gone
    // for good.
    struct Case {
        const char* name;
        void (*leave)(GameObject* holder, GameObject* go);
        void (*back)(GameObject* holder, GameObject* go);
    } cases[] = {
        {"object switched off", [](GameObject*, GameObject* go) { go->SetActive(false); },
         [](GameObject*, GameObject* go) { go->SetActive(true); }},
        {"parent switched off", [](GameObject* holder, GameObject*) { holder->SetActive(false); },
         [](GameObject* holder, GameObject*) { holder->SetActive(true); }},
        {"body disabled", [](GameObject*, GameObject* go) { go->GetComponent<Rigidbody>()->SetEnabled(false); },
         [](GameObject*, GameObject* go) { go->GetComponent<Rigidbody>()->SetEnabled(true); }},
        {"moved under a switched-off object",
         [](GameObject*, GameObject* go) {
             auto* off = GameObject::Create("off");
             off->SetActive(false);
             go->transform().SetParent(&off->transform());
         },
         [](GameObject* holder, GameObject* go) { go->transform().SetParent(&holder->transform()); }},
        {"destroyed", [](GameObject*, GameObject* go) { Destroy(go); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture resets only once per test, and a body left over from the case before would
        // spoil the count of 1 below.
        Engine::Get().Reset();
        Physics::Reset();
        auto* holder = GameObject::Create("holder");
        auto* other = ball("other", {5, 10, 0}, 0.0f);  // keeps the lists busy
        other->GetComponent<Rigidbody>()->velocity = {1, 0};
        auto* go = ball("b", {0, 10, 0}, 0.0f);
        go->transform().SetParent(&holder->transform());
        auto* rb = go->GetComponent<Rigidbody>();
        rb->velocity = {0, -2};
        Engine::Get().TickSeconds(0.5);
        const float before = go->transform().position().y;
        // At 2 units per second the body should be near y = 9. This proves it was moving, so that
        // standing still later means something.
        ASSERT_LT(before, 9.5f);
        c.leave(holder, go);
        Engine::Get().TickSeconds(0.5);
        // Only the other ball may still be counted as a body.
        EXPECT_EQ(Physics::bodyCount(), 1);
        // The destroyed object must not be read again, so this case checks only the other ball,
        // which should be near x = 6 after 1 s, and skips the rest.
        if (!c.back) {
            EXPECT_GT(other->transform().position().x, 5.9f) << "the others still move";
            continue;
        }
        EXPECT_FLOAT_EQ(go->transform().position().y, before) << "no step while out of play";
        c.back(holder, go);
        Engine::Get().TickSeconds(0.5);
        // The velocity from before has to survive the pause: half a second at 2 units per second
        // covers about 1 unit.
        EXPECT_LT(go->transform().position().y, before - 0.5f) << "moves again";
    }
}

// The pairs that may meet are sorted out once a step: each kind still meets.
TEST_F(PhysicsTest, EveryKindOfPairStillMeets) {
    // A still box without a body, a kinematic platform, a trigger on a
    // kinematic body, and a ball whose layer is made to pass through mid-run.
    auto* ground = box("ground", {-6, 0, 0}, {4, 1});
    auto* platform = box("platform", {0, 0, 0}, {4, 1});
    platform->AddComponent<Rigidbody>()->isKinematic = true;
    auto* sensor = box("sensor", {6, 0.5f, 0}, {4, 0.5f}, true);
    sensor->AddComponent<Rigidbody>()->isKinematic = true;
    auto* rs = sensor->AddComponent<Recorder>();
    auto* onGround = ball("onGround", {-6, 2, 0});
    auto* onPlatform = ball("onPlatform", {0, 2, 0});
    auto* throughSensor = ball("throughSensor", {6, 2, 0});
    auto* ghost = ball("ghost", {-6, 4, 0});
    // Puts it 1.5 units beside the other ball. Two radii make 1.0, so they land next to each other
    // without touching, and x = -7.5 is still above the ground box, which starts at -8.
    ghost->transform().SetPosition({-7.5f, 4, 0});
    Engine::Get().TickSeconds(1.5);
    EXPECT_NEAR(onGround->transform().position().y, 1.0f, 0.05f);
    EXPECT_NEAR(onPlatform->transform().position().y, 1.0f, 0.05f);
    EXPECT_NEAR(ghost->transform().position().y, 1.0f, 0.05f) << "rests beside the other ball";
    EXPECT_EQ(rs->triggers, 1);
    // The trigger reports the ball but must not hold it up.
    EXPECT_LT(throughSensor->transform().position().y, -2.0f);
    ghost->SetLayer(11);
    ground->SetLayer(14);
    // The resting ball joins the ground's layer. Layer 14 still collides with itself, so this ball
    // has to stay put while the other falls through.
    onGround->SetLayer(14);
    Physics::IgnoreLayerCollision(11, 14);
    Engine::Get().TickSeconds(1.0);
    EXPECT_LT(ghost->transform().position().y, -1.0f) << "a layer change counts from the next step";
    EXPECT_NEAR(onGround->transform().position().y, 1.0f, 0.05f);
}

// Pairs found in one step must not outlive the colliders they were found for.
TEST_F(PhysicsTest, CollidersLeavingTakeTheirPairsAlong) {
    auto* b = ball("b", {0, 2, 0});
    auto* ground = box("ground", {0, 0, 0}, {10, 1});
    auto* rb = b->AddComponent<Recorder>();
    Engine::Get().TickSeconds(1.0);
    ASSERT_EQ(rb->collisions, 1);
    // One collider is disabled and the other destroyed, so a stored contact between them would
    // refer to two that no longer take part.
    b->GetComponent<CircleCollider>()->SetEnabled(false);
    Destroy(ground);
    Engine::Get().TickSeconds(0.5);  // a step with no collider at all
    EXPECT_LT(b->transform().position().y, 0.0f) << "nothing holds it any more";
    auto* floor = box("floor", {0, -5, 0}, {10, 1});
    floor->AddComponent<Recorder>();
    // By now the ball has fallen to around y = -0.2, still well above the floor's top at -4.5, so
    // it lands as a new contact.
    b->GetComponent<CircleCollider>()->SetEnabled(true);
    Engine::Get().TickSeconds(2.0);
    EXPECT_NEAR(b->transform().position().y, -4.0f, 0.05f) << "and new pairs are found";
    // One for the old ground and one for the new floor; switching the collider off and on does not
    // add any by itself.
    EXPECT_EQ(rb->collisions, 2);
}

TEST_F(PhysicsTest, SameInputsGiveTheSamePositions) {
    // Starts from a full reset and creates everything in the same order, so that nothing from the
    // first run can influence the second.
    auto run = [&]() {
        Engine::Get().Reset();
        Physics::Reset();
        box("ground", {0, 0, 0}, {20, 1});
        std::vector<GameObject*> balls;
        // The 1.1 spacing in height keeps the balls apart at first, while the 0.3 shift sideways
        // makes them topple onto each other, giving many contacts whose order could affect the
        // result.
        for (int i = 0; i < 6; ++i) balls.push_back(ball("b", {i * 0.3f, 2.0f + i * 1.1f, 0}));
        // The ball sits at (0.6, 4.2) and is hit at (0.7, 4.0), off its centre, so spin becomes
        // part of the comparison.
        balls[2]->GetComponent<Rigidbody>()->AddImpulseAtPosition({3, 1}, {0.7f, 4.0f});
        Engine::Get().TickSeconds(3.0);
        std::vector<glm::vec3> out;
        for (auto* b : balls) out.push_back(b->transform().position());
        return out;
    };
    auto a = run();
    auto b = run();
    ASSERT_EQ(a.size(), b.size());
    // No tolerance on purpose: the two runs must agree to the last bit, not just closely.
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]);
}

}  // namespace
