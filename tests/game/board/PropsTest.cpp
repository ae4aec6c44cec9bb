/*
 * Exercises the board's moving hazards, shrinking box, object pool, follow camera, boss collisions
 * and pointer-driven props without a full level. The tests build GameObjects in code, wire
 * component fields by hand, and tick the engine where a component has to start before it is used.
 * They then either let ticks drive the behaviour or call entry points such as FixedUpdate,
 * OnTriggerEnter and Drag directly. Results are read from transforms, component state and hook
 * callbacks. The engine, physics, hooks and instance pointers are global state, so the fixture
 * resets them around a test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/content/Content.h"
#include "engine/content/Operations.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "game/board/BoardContent.h"
#include "game/board/Characters.h"
#include "game/board/LoadMapController.h"
#include "game/board/Props.h"

using namespace tb;

namespace {

class Props : public ::testing::Test {
protected:
    // The engine and physics are emptied before physics is installed and the board components are
    // registered, so a test builds its objects on a fresh setup.
    void SetUp() override {
        Engine::Get().Reset();
        Physics::Reset();
        Physics::Install();
        PropHooks::Reset();
        CharacterHooks::Reset();
        RegisterBoardComponents();
    }
    void TearDown() override {
        Engine::Get().Reset();
        Physics::Reset();
        PropHooks::Reset();
        // These statics are set by individual tests and point at objects of the engine just reset;
        // left alone, they would carry over into the next test.
        LoadMapController::instance = nullptr;
        CameraFollow::instance = nullptr;
        EffectPools::effectTransform = nullptr;
    }
};

// Builds a mover whose blade is a child object, so the blade's local position is its offset from
// the ellipse centre. Callers must tick one frame before stepping it by hand, because the
// component only begins moving once it has started.
ElipMoveScript* Mover(float start, glm::vec2 size, float timeMove, bool clockwise = false) {
    GameObject* g = GameObject::Create("Mover");
    auto* m = g->AddComponent<ElipMoveScript>();
    m->startProcess = start;
    m->elipSize = size;
    m->timeMove = timeMove;
    m->directionMoveClockwise = clockwise;
    m->objectMove = &GameObject::Create("Blade", &g->transform())->transform();
    return m;
}

// Progress runs from -1 at the left end to 1 at the right, and x is progress times the ellipse
// width value. A full loop therefore covers 4 units: with timeMove 4 that is 1 unit a second, or
// 0.02 per physics step.
TEST_F(Props, MoverFromTheRightEndClosesItsLoopInTimeMoveSeconds) {
    ElipMoveScript* m = Mover(1.0f, {2.0f, 1.0f}, 4.0f);
    Engine::Get().TickFrames(1);  // starts; no delay
    ASSERT_TRUE(m->isMove);
    // The first physics step turns it back at the right end.
    m->FixedUpdate();
    // The turning step only flips the direction and leaves progress at the end value; movement
    // resumes with the next step.
    EXPECT_FLOAT_EQ(m->processMove.progress, 1.0f);
    EXPECT_EQ(m->processMove.direction, -1);
    m->FixedUpdate();
    EXPECT_LT(m->processMove.progress, 1.0f);
    // 4 s at 50 steps a second bring it back to the right end.
    float minX = 10, maxAbsZ = 0;
    // One moving step has already run, so these 199 make 200 in total: 200 x 0.02 = 4 units, from
    // 1 down to -1 and back.
    for (int i = 1; i < 200; ++i) {
        m->FixedUpdate();
        minX = std::min(minX, m->objectMove->localPosition().x);
        maxAbsZ = std::max(maxAbsZ, std::abs(m->objectMove->localPosition().z));
    }
    // The tolerance allows about one step of 0.02 either way; x gets twice that because the width
    // value is 2.
    EXPECT_NEAR(m->processMove.progress, 1.0f, 0.03f);
    EXPECT_NEAR(m->objectMove->localPosition().x, 2.0f, 0.06f);
    EXPECT_NEAR(minX, -2.0f, 1e-2f);
    EXPECT_NEAR(maxAbsZ, 1.0f, 1e-2f);

    // Driven by the engine's physics step: one loop per 4 s of frames too.
    ElipMoveScript* e = Mover(0.0f, {1.0f, 1.0f}, 4.0f);
    Engine::Get().TickFrames(1);
    // Read after the starting frame so that only the timed second is measured. Starting near 0,
    // one second adds about 1 and ends at the right end, before the way back would reduce the
    // difference.
    const float p0 = e->processMove.progress;
    Engine::Get().TickSeconds(1.0);
    EXPECT_NEAR(e->processMove.progress - p0, 1.0f, 0.03f);
}

TEST_F(Props, MoverHalvesRunOnOppositeSidesAndAFlatBladeStaysPut) {
    ElipMoveScript* m = Mover(0.0f, {1.0f, 1.0f}, 4.0f);
    Engine::Get().TickFrames(1);
    m->FixedUpdate();
    const float zOut = m->objectMove->localPosition().z;
    // From 0 the right end is 50 steps away, so 56 steps in all pass the turn. The z signs then
    // differ, which shows the two directions use opposite halves of the ellipse.
    for (int i = 0; i < 55; ++i) m->FixedUpdate();  // past the right end, coming back
    EXPECT_EQ(m->processMove.direction, -1);
    EXPECT_LT(zOut * m->objectMove->localPosition().z, 0.0f);

    GameObject* g = GameObject::Create("Saw");
    auto* saw = g->AddComponent<SawBladeMoveScript>();
    // A zero width flattens the path completely: z stays at 0 as well, even though the other size
    // is 3.
    saw->elipSize = {0.0f, 3.0f};
    saw->objectMove = &GameObject::Create("Blade", &g->transform())->transform();
    saw->blackHoleMove = &GameObject::Create("Slot", &g->transform())->transform();
    Engine::Get().TickFrames(1);
    for (int i = 0; i < 30; ++i) saw->FixedUpdate();
    EXPECT_FLOAT_EQ(saw->objectMove->localPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(saw->objectMove->localPosition().z, 0.0f);
    // With no width to stretch over, the slot keeps an x scale of 1 instead of collapsing to 0.
    saw->renderStartPos();
    EXPECT_FLOAT_EQ(saw->blackHoleMove->localScale().x, 1.0f);
}

// The length follows the number of resetBoxCollider calls, not the label: the label stays at 3
// while 2.0 shrinks by 2.0 / 5 = 0.4 a call. The last fifth is kept, so the fifth call still gives
// 0.4. Only a label of 0 removes the box.
TEST_F(Props, RedBoxShrinksStepByStepAndVanishesAtZero) {
    GameObject* holder = GameObject::Create("Effects");
    // The box takes its destroy effect from the pool under this transform, so both must exist
    // before the label reaches 0.
    EffectPools::effectTransform = &holder->transform();
    auto* pool = GameObject::Create("RedBoxDestroyEffect", &holder->transform())->AddComponent<PoolingScript>();
    pool->objectToPool = "prefabs/effects/RedBoxDestroyEffect";

    GameObject* g = GameObject::Create("RedBox");
    auto* label = g->AddComponent<NumberValue>();
    label->valueNumber = 3;
    auto* box = g->AddComponent<RedBoxScript>();
    box->numberValue = label;
    box->stepDamage = 5;
    box->sizeLength = 2.0f;
    box->lengthTransformScale = &GameObject::Create("Length", &g->transform())->transform();
    box->boxCollider = g->AddComponent<BoxCollider>();
    const std::vector<float> expected = {1.6f, 1.2f, 0.8f, 0.4f, 0.4f};  // 4/5 ... and 1/5 kept at 0 steps
    for (float z : expected) {
        box->resetBoxCollider();
        // The collider goes off during the resize and is back on within two frames, so code that
        // needs it must wait for those frames.
        EXPECT_FALSE(box->boxCollider->enabled());
        EXPECT_NEAR(box->lengthTransformScale->localScale().z, z, 1e-5f);
        Engine::Get().TickFrames(2);
        EXPECT_TRUE(box->boxCollider->enabled());
    }
    // At zero the box deactivates itself and switches on one pooled effect; the pool was empty
    // until then and grows by exactly one.
    label->valueNumber = 0;
    box->resetBoxCollider();
    EXPECT_FALSE(g->activeSelf());
    ASSERT_EQ(pool->pooledObjects.size(), 1u);
    EXPECT_TRUE(pool->pooledObjects[0]->activeSelf());
    EXPECT_NEAR(pool->pooledObjects[0]->transform().position().z, 0.05f, 1e-5f);
    // The effect switches itself off when done, ready to be taken again.
    Engine::Get().TickSeconds(1.5);
    EXPECT_FALSE(pool->pooledObjects[0]->activeSelf());
}

// With amountToPool left unset nothing is made ahead of time, and objects appear only on request.
TEST_F(Props, PoolOfNothingGrowsOnDemandAndSkipsExclusions) {
    auto* pool = GameObject::Create("Pool")->AddComponent<PoolingScript>();
    pool->objectToPool = "prefabs/effects/Confetti";
    Engine::Get().TickSeconds(1.0);
    EXPECT_TRUE(pool->pooledObjects.empty());
    GameObject* a = pool->GetPooledObject();
    ASSERT_TRUE(a);
    // The pool hands objects out inactive and treats inactive as free. A caller that wants two
    // different objects must activate the first or pass it as an exclusion.
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(pool->GetPooledObject(), a);  // still inactive, so handed out again
    GameObject* b = pool->GetPooledObject({a});
    ASSERT_TRUE(b);
    EXPECT_NE(a, b);
    EXPECT_EQ(pool->pooledObjects.size(), 2u);

    auto* filled = GameObject::Create("Filled")->AddComponent<PoolingScript>();
    filled->objectToPool = "prefabs/effects/Confetti";
    filled->amountToPool = 3;
    // The prefill happens somewhere between 0.3 and 0.6 seconds after creation, not on the first
    // frame.
    Engine::Get().TickSeconds(0.3);
    EXPECT_TRUE(filled->pooledObjects.empty());  // created after its delay
    Engine::Get().TickSeconds(0.3);
    EXPECT_EQ(filled->pooledObjects.size(), 3u);

    auto* empty = GameObject::Create("NoTemplate")->AddComponent<PoolingScript>();
    // A pool without a template answers with null, so callers have to check the result.
    EXPECT_EQ(empty->GetPooledObject(), nullptr);
}

// Only x comes from the target; y and z head for 0 whatever the target's height or depth. One
// frame closes 60 % of the gap: x 0 to 6 of 10, y 2 to 0.8, z -1 to -0.4.
TEST_F(Props, CameraFollowsTheTargetsXOnly) {
    auto* cam = GameObject::Create("CameraFollow")->AddComponent<CameraFollow>();
    GameObject* target = GameObject::Create("Boss");
    target->transform().SetPosition({10, 5, 3});
    cam->transform().SetPosition({0, 2, -1});
    Engine::Get().TickFrames(1);
    EXPECT_EQ(CameraFollow::instance.get(), cam);
    EXPECT_EQ(cam->transform().position(), glm::vec3(0, 2, -1));  // not following yet
    cam->targetFollowTransform = &target->transform();
    cam->isFollow = true;
    Engine::Get().TickFrames(1);
    EXPECT_NEAR(cam->transform().position().x, 6.0f, 1e-4f);
    EXPECT_NEAR(cam->transform().position().y, 0.8f, 1e-4f);
    EXPECT_NEAR(cam->transform().position().z, -0.4f, 1e-4f);
}

// The ground's top is at 0.5 and the boss has radius 0.5, so its centre drops from 3 to 1 before
// it lands. The same drop is made twice, first without the punch flag and then with it, so the
// flag alone decides whether landing counts.
TEST_F(Props, PunchedBossLandingRestoresGravityAndStartsTheWin) {
    auto* board = GameObject::Create("Board")->AddComponent<LoadMapController>();
    LoadMapController::instance = board;
    auto* follow = GameObject::Create("CameraFollow")->AddComponent<CameraFollow>();
    GameObject* bossObject = GameObject::Create("Boss");
    bossObject->SetLayer(14);
    bossObject->transform().SetPosition({0, 3, 0});
    auto* boss = bossObject->AddComponent<EnemyCharacterScript>();
    auto* body = bossObject->AddComponent<Rigidbody>();
    bossObject->AddComponent<CircleCollider>()->radius = 0.5f;
    boss->rootRigidbody = body;
    follow->targetFollowTransform = &bossObject->transform();
    follow->isFollow = true;

    GameObject* ground = GameObject::Create("Ground");
    ground->transform().SetPosition({0, 0, 0});
    ground->AddComponent<BoxCollider>()->size = {20, 1};
    ground->AddComponent<BossBoxCollision>();
    int wins = 0;
    PropHooks::win = [&](bool, float delay) {
        ++wins;
        EXPECT_FLOAT_EQ(delay, 2.0f);
    };

    // Not punched yet: a landing changes nothing.
    board->gravityDefault = {0, -9.81f, 0};
    // Deliberately different from gravityDefault, so that the later check can tell a restored
    // gravity from an untouched one.
    Physics::SetGravity({0, -20, 0});
    Engine::Get().TickSeconds(1.0);
    EXPECT_EQ(wins, 0);

    // Lifting the boss and clearing its velocity gives a second, separate landing, this time with
    // the punched boss and the flag set on the board.
    bossObject->transform().SetPosition({0, 3, 0});
    body->velocity = {0, 0};
    board->giantBossScriptPunch = boss;
    board->isGiantBossPunch = true;
    Engine::Get().TickSeconds(1.5);
    EXPECT_EQ(wins, 1);
    // Landing uses up the flag, which keeps the win at one call, and lets go of the camera target
    // so the view stops chasing the boss.
    EXPECT_FALSE(board->isGiantBossPunch);
    EXPECT_FALSE(follow->isFollow);
    EXPECT_FALSE(follow->targetFollowTransform);
    EXPECT_FLOAT_EQ(Physics::gravity().y, -9.81f);
    EXPECT_EQ(bossObject->layer(), 0);  // half a second after the landing
}

// The trigger reacts to layer 11 and ignores layer 0. The pieces that burst are the children of
// the wall, not the wall itself.
TEST_F(Props, BossThroughTheTowerBurstsItsPiecesOnce) {
    auto* board = GameObject::Create("Board")->AddComponent<LoadMapController>();
    LoadMapController::instance = board;
    board->giantBossScriptPunch = GameObject::Create("Boss")->AddComponent<EnemyCharacterScript>();
    std::vector<std::string> sounds;
    CharacterHooks::onSound = [&](const std::string& k) { sounds.push_back(k); };

    GameObject* tower = GameObject::Create("Tower");
    auto* trigger = tower->AddComponent<BoxCollider>();
    trigger->isTrigger = true;
    auto* hit = tower->AddComponent<TowerBossBoxCollision>();
    GameObject* wall = GameObject::Create("Wall", &tower->transform());
    std::vector<Transform*> pieces;
    for (int i = 0; i < 3; ++i) {
        GameObject* p = GameObject::Create("Piece", &wall->transform());
        p->transform().SetLocalPosition({float(i), 1, 0});
        pieces.push_back(&p->transform());
    }
    int burst = 0;
    // Receives the pieces in place of the built-in burst, so the count and arguments can be
    // checked without anything flying off.
    PropHooks::addForceFloor_1_Part = [&](Transform* piece, glm::vec3, glm::vec3 dir, float force, float gravity) {
        ++burst;
        EXPECT_EQ(piece->parent(), &wall->transform());
        EXPECT_LE(std::abs(dir.x), 1.0f);
        EXPECT_FLOAT_EQ(force, 3.0f);
        EXPECT_FLOAT_EQ(gravity, 0.3f);
    };
    GameObject* other = GameObject::Create("Limb");
    auto* limb = other->AddComponent<CircleCollider>();
    hit->OnTriggerEnter(limb);  // layer 0: not the boss
    EXPECT_EQ(burst, 0);
    other->SetLayer(11);
    hit->OnTriggerEnter(limb);
    EXPECT_EQ(burst, 3);
    // The trigger's own collider is switched off by the hit, so further boss limbs passing through
    // do not burst the tower again.
    EXPECT_FALSE(trigger->enabled());
    EXPECT_EQ(sounds, std::vector<std::string>{"BreakWall"});

    // The built-in burst: pieces fly off and switch off 5 s later.
    PropHooks::addForceFloor_1_Part = nullptr;
    // The piece sits at (2, 1, 0) and both vectors passed are zero, so the positive x velocity
    // carries it away from the origin. It had no Rigidbody before; the burst provides one.
    BurstPiece(pieces[2], {0, 0, 0}, {0, 0, 0}, 3.0f, 0.0f, 0.2f);
    auto* body = pieces[2]->gameObject()->GetComponent<Rigidbody>();
    ASSERT_TRUE(body);
    EXPECT_GT(body->velocity.x, 0.0f);
    Engine::Get().TickSeconds(5.2);
    EXPECT_FALSE(pieces[2]->gameObject()->activeSelf());
}

TEST_F(Props, InputProps) {
    // A 3D button clicks when pressed and released over it, not when released elsewhere.
    GameObject* b = GameObject::Create("Button");
    b->transform().SetPosition({2, 0, 0});
    b->AddComponent<BoxCollider>()->size = {1, 1};
    auto* button = b->AddComponent<ButtonObject>();
    int clicks = 0;
    // The operation has to be registered before Find can resolve it. The callback holds a
    // reference to the local counter, which is why it is unregistered before the test ends.
    Operations::Register("TestButtons", "Count", std::function<void()>([&clicks] { ++clicks; }));
    Action count;
    count.controller = "TestButtons";
    count.operation = "Count";
    count.op = Operations::Find("TestButtons", "Count");
    button->onClick.push_back(count);
    Engine::Get().TickFrames(1);
    // The button covers x 1.5 to 2.5 and y -0.5 to 0.5. Of the three press and release pairs only
    // the first has both ends inside; the second ends outside and the third begins outside.
    ButtonObject::Pointer(true, false, {2.2f, 0.1f});
    ButtonObject::Pointer(false, true, {2.1f, 0.0f});
    ButtonObject::Pointer(true, false, {2.2f, 0.1f});
    ButtonObject::Pointer(false, true, {5.0f, 0.0f});
    ButtonObject::Pointer(true, false, {5.0f, 0.0f});
    ButtonObject::Pointer(false, true, {2.0f, 0.0f});
    EXPECT_EQ(clicks, 1);
    Operations::Unregister("TestButtons", "Count");

    auto* area = GameObject::Create("Area")->AddComponent<DragTrigger>();
    GameObject* dino = GameObject::Create("Dino");
    dino->transform().SetEulerAngles({10, 30, 5});
    auto* rotate = GameObject::Create("Rotate")->AddComponent<RotateTrigger>();
    // The rotator and the camera pan listen to the same drag area, so one Drag call drives both.
    rotate->trigger = area;
    rotate->dinoTransform = &dino->transform();
    rotate->offset = 0.5f;
    GameObject* cam = GameObject::Create("Camera");
    cam->transform().SetPosition({-10, 8, 0});
    auto* pan = GameObject::Create("Pan")->AddComponent<MovePosCityMode>();
    pan->trigger = area;
    pan->cameraTransform = &cam->transform();
    Engine::Get().TickFrames(1);

    area->Drag({20, 0});
    // The yaw changes by the drag times the offset, against its sign: 30 - 20 x 0.5 = 20. The
    // starting tilt of 10 around x is dropped to 0.
    EXPECT_NEAR(dino->transform().eulerAngles().y, 20.0f, 1e-3f);
    EXPECT_NEAR(dino->transform().eulerAngles().x, 0.0f, 1e-3f);
    EXPECT_NEAR(cam->transform().position().y, 2.0f, 1e-4f);  // 75 % of the way to 0
    const glm::vec3 moved = cam->transform().position();
    EXPECT_NE(moved.x, -10.0f);
    area->Drag({1000, 0});  // would leave the city: ignored
    // An out-of-range drag is rejected whole rather than clamped to the edge, so even the height
    // easing does not advance.
    EXPECT_EQ(cam->transform().position(), moved);

    GameObject* basket = GameObject::Create("Basket");
    GameObject* group = GameObject::Create("Group", &basket->transform());
    for (int row = 0; row < 2; ++row) {
        GameObject* r = GameObject::Create("Row", &group->transform());
        for (int i = 0; i < (row == 0 ? 3 : 4); ++i) GameObject::Create("P", &r->transform());
    }
    // Sorting centres a row around 0 with a spacing of 0.425. Three points give -0.425, 0 and
    // 0.425; four start at -1.5 x 0.425 = -0.6375. It also renames the children to "Point".
    basket->AddComponent<SortPointBasketScript>()->sort();
    Transform* odd = group->transform().GetChild(0);
    Transform* even = group->transform().GetChild(1);
    EXPECT_NEAR(odd->GetChild(0)->localPosition().x, -0.425f, 1e-5f);
    EXPECT_NEAR(odd->GetChild(1)->localPosition().x, 0.0f, 1e-5f);
    EXPECT_NEAR(even->GetChild(0)->localPosition().x, -0.6375f, 1e-5f);
    EXPECT_NEAR(even->GetChild(3)->localPosition().x, 0.6375f, 1e-5f);
    EXPECT_EQ(even->GetChild(2)->gameObject()->name(), "Point");
}

}  // namespace
