/*
 * Moves, shrinks, bursts and pools scene props, and turns pointer input into clicks and drags.
 * Waits run as coroutines or tweens, while ellipse motion advances on the fixed step. Props reach
 * the rest of the game through static hooks and the camera and board instances, which may be empty
 * and are tested before use. A punched giant boss passes two colliders here: the tower bursts its
 * pieces, and the ground ends the flight, restores gravity and calls the win routine.
 */
#include "game/board/Props.h"

#include <cmath>

#include "engine/content/Content.h"
#include "engine/content/Operations.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/core/Tween.h"
#include "game/board/Characters.h"
#include "game/board/LoadMapController.h"

namespace tb {

// Also frees whatever the installed functions captured. Until new ones are set, tower pieces burst
// through BurstPiece and camera drags use a rate of 1.
void PropHooks::Reset() {
    win = nullptr;
    rateScreenToCamera = nullptr;
    addForceFloor_1_Part = nullptr;
}

void BurstPiece(Transform* item, glm::vec3 centerPoint, glm::vec3 direction, float forceOffset, float gravity,
                float shift) {
    if (!item) return;
    GameObject* g = item->gameObject();
    auto* body = g->GetComponent<Rigidbody>();
    if (!body) body = g->AddComponent<Rigidbody>();
    body->isKinematic = false;
    body->gravityScale = gravity;
    const glm::vec3 p = item->position();
    glm::vec3 u = p - centerPoint;
    // A piece sitting on the centre has no outward direction, and dividing by its zero length
    // would give NaN, so it follows the given direction alone.
    u = glm::length(u) > 1e-6f ? u / glm::length(u) : glm::vec3(0.0f);
    // The given direction leads and the outward one adds 40 percent: direction (0, 1) with u (1,
    // 0) gives (0.4, 1), normalised to about (0.37, 0.93). Normalising leaves the impulse's
    // strength to forceOffset.
    glm::vec2 v(direction.x + 0.4f * u.x, direction.y + 0.4f * u.y);
    v = glm::length(v) > 1e-5f ? v / glm::length(v) : glm::vec2(0.0f);
    // Pushing at a point beside the piece's position makes it spin as well as fly; a shift of 0
    // pushes straight through that position.
    const glm::vec2 at(p.x + Random::Range(-shift, shift), p.y + Random::Range(-shift, shift));
    body->AddImpulseAtPosition(v * forceOffset, at);
    Ref<GameObject> piece = g;
    // The tween changes nothing and serves as a 5 second timer. The Ref is tested at the end
    // because the piece may be gone by then.
    Tweens::Value(g, 0.0f, 1.0f, 5.0f, [](float) {}).OnComplete([piece] {
        if (piece) piece->SetActive(false);
    });
}

// --- CameraFollow --------------------------------------------------------------------

void CameraFollow::Awake() {
    // The first camera to wake keeps the slot, and OnDestroy clears it only for that camera, so
    // destroying a second one does not unregister the first.
    if (!instance) instance = this;
}

void CameraFollow::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

void CameraFollow::Update() {
    if (!isFollow || !targetFollowTransform) return;
    const glm::vec3 p = transform().position();
    const glm::vec3 goal(targetFollowTransform->position().x, 0.0f, 0.0f);
    // Covers 60 percent of the remaining way per update: a gap of 10 becomes 4, then 1.6. Only x
    // follows the target; y and z settle at 0.
    transform().SetPosition(p + (goal - p) * 0.6f);
}

// --- elliptic movers -------------------------------------------------------------------

void ElipMoveScript::Start() {
    processMove = {startProcess, directionMoveClockwise ? -1 : 1};
    StartCoroutine(delayMove());
}

Routine ElipMoveScript::delayMove() {
    if (timeDelay > 0) co_await WaitSeconds{timeDelay};
    isMove = true;
}

// Progress from -1 to 1 gives x across the ellipse, and direction picks which half z lies on. With
// elipSize (2, 1), no curve and clockwise off, progress 0.5 gives x = 1 and z = 0.87, negated
// while direction is 1.
glm::vec3 ElipMoveScript::positionAt(float progress, int direction) const {
    const float a = elipSize.x, b = elipSize.y;
    // The curve is sampled on the absolute progress and the sign put back afterwards, so both
    // sides of the centre share one shape.
    const float shaped = animationCurve.empty() ? std::abs(progress) : animationCurve.Evaluate(std::abs(progress));
    const float sign = progress > 0 ? 1.0f : (progress < 0 ? -1.0f : 0.0f);
    const float x = sign * a * shaped;
    float z = 0.0f;
    // A curve may overshoot 1 and push x past a; the clamp keeps the root real. A zero width
    // leaves z at 0 instead of dividing by zero.
    if (a != 0.0f) z = std::sqrt(std::max(0.0f, b * b * (a * a - x * x) / (a * a)));
    const bool otherSide = directionMoveClockwise ? direction < 0 : direction > 0;
    if (otherSide) z = -z;
    return {x, 0.0f, z};
}

void ElipMoveScript::step() {
    auto& pm = processMove;
    // A loop is four passes of length 1 (0 to 1, back, 0 to -1, back), and the divisor is the
    // number of steps in one pass at 50 steps a second. A timeMove of 4 gives 50 steps of 0.02.
    pm.progress += static_cast<float>(pm.direction) / (timeMove * 0.25f * 50.0f);
    if (pm.progress >= 1.0f) {
        // Progress is pinned to the end before turning, so rounding cannot build up past it. The
        // turned direction also sends positionAt to the other half of the ellipse.
        pm.progress = 1.0f;
        pm.direction = -1;
    } else if (pm.progress <= -1.0f) {
        pm.progress = -1.0f;
        pm.direction = 1;
    }
    if (objectMove) objectMove->SetLocalPosition(positionAt(pm.progress, pm.direction));
}

void ElipMoveScript::FixedUpdate() {
    // The timeMove test also protects the division in step().
    if (isMove && timeMove > 0) step();
}

void ElipMoveScript::renderStartPos() {
    // Reads startProcess rather than processMove, so the start can be shown before Start() has
    // filled processMove.
    if (objectMove) objectMove->SetLocalPosition(positionAt(startProcess, directionMoveClockwise ? -1 : 1));
}

void SawBladeMoveScript::renderStartPos() {
    // The base method is not virtual, so this version runs only when called on a
    // SawBladeMoveScript; it places the blade, then stretches blackHoleMove.
    ElipMoveScript::renderStartPos();
    if (blackHoleMove) {
        glm::vec3 s = blackHoleMove->localScale();
        // The full travel width plus 0.2, measured in units of 0.2: an elipSize.x of 1 gives 2.2 /
        // 0.2 = 11.
        s.x = (2.0f * elipSize.x + 0.2f) / 0.2f;
        blackHoleMove->SetLocalScale(s);
    }
}

void SawBladeMoveScript::resetBoxCollider() { StartCoroutine(resetCollider()); }

Routine SawBladeMoveScript::resetCollider() {
    if (boxCollider) boxCollider->SetEnabled(false);
    co_await WaitSeconds{0.02f};
    if (boxCollider) boxCollider->SetEnabled(true);
}

// --- red box ---------------------------------------------------------------------------

void RedBoxScript::Awake() { stepCurrent = stepDamage; }

// Uses the full sizeLength and ignores stepCurrent, so it suits the initial layout, not a box
// already shortened by hits.
void RedBoxScript::renderSize() {
    if (widthTransformScale) {
        glm::vec3 s = widthTransformScale->localScale();
        s.x = sizeWidth;
        widthTransformScale->SetLocalScale(s);
    }
    if (lengthTransformScale) {
        glm::vec3 s = lengthTransformScale->localScale();
        s.z = sizeLength;
        lengthTransformScale->SetLocalScale(s);
    }
    if (numberValue) numberValue->renderValueNumber();
}

void RedBoxScript::resetBoxCollider() { StartCoroutine(resetStep()); }

// Handles one hit. The number's value, not stepCurrent, decides whether the box survives, so that
// value must be lowered before this runs.
Routine RedBoxScript::resetStep() {
    if (boxCollider) boxCollider->SetEnabled(false);
    if (numberValue) numberValue->renderValueNumber();
    stepCurrent -= 1;
    auto setLength = [this](float z) {
        if (!lengthTransformScale) return;
        glm::vec3 s = lengthTransformScale->localScale();
        s.z = z;
        lengthTransformScale->SetLocalScale(s);
    };
    const float steps = stepDamage != 0 ? static_cast<float>(stepDamage) : 1.0f;
    // With sizeLength 1 and stepDamage 5, the first hit leaves 4 / 5 = 0.8 of the length.
    setLength(sizeLength * static_cast<float>(stepCurrent) / steps);
    // A box without a number counts as value 0 and is destroyed by its first hit.
    const int value = numberValue ? numberValue->valueNumber : 0;
    if (value != 0) {
        // Steps have run out but value is left: the box keeps one step's length, 0.2 in the
        // example above, instead of vanishing.
        if (stepCurrent == 0) setLength(sizeLength / steps);
        // Off for at least a frame, so whatever stands in it is hit again.
        co_await WaitSeconds{timeDelayPerStep};
        if (boxCollider) boxCollider->SetEnabled(true);
        co_await NextFrame{};
    } else {
        EffectPools::Show("RedBoxDestroyEffect", transform().position() + glm::vec3(0, 0.05f, 0.05f));
        gameObject()->SetActive(false);
    }
}

// --- giant boss colliders -------------------------------------------------------------------

static bool BossLayer(const GameObject* g) { return g && (g->layer() == 11 || g->layer() == 14); }

void BossBoxCollision::OnCollisionEnter(const Collision& collision) {
    if (!collision.collider || !BossLayer(collision.collider->gameObject())) return;
    LoadMapController* board = LoadMapController::instance.get();
    if (!board || !board->giantBossScriptPunch || !board->isGiantBossPunch) return;
    EnemyCharacterScript* boss = board->giantBossScriptPunch.get();
    // Cleared at once, so further boss parts touching the ground return at the test above and the
    // win routine runs once per punch.
    board->isGiantBossPunch = false;
    if (CameraFollow::instance) {
        // Stops the camera where it is, so it does not track the body after landing.
        CameraFollow::instance->targetFollowTransform = nullptr;
        CameraFollow::instance->isFollow = false;
    }
    Physics::SetGravity(board->gravityDefault);
    StartCoroutine(bossLayer(boss->model ? boss->model : Ref<GameObject>(boss->gameObject())));
    if (PropHooks::win) PropHooks::win(false, 2.0f);
    else log::Warning("BossBoxCollision no win routine installed");
    if (boss->rootRigidbody) boss->rootRigidbody->AddImpulse(glm::vec2(0.0f, 100.0f));
}

Routine BossBoxCollision::bossLayer(Ref<GameObject> model) {
    // After half a second the bodies move to layer 0, which BossLayer does not match, so neither
    // boss collider reacts to them any more. The model may be destroyed during the wait, hence the
    // test that follows.
    co_await WaitSeconds{0.5f};
    if (!model) co_return;
    for (Rigidbody* b : model->GetComponentsInChildren<Rigidbody>(true)) b->gameObject()->SetLayer(0);
}

void TowerBossBoxCollision::OnTriggerEnter(Collider* other) {
    if (!other || !BossLayer(other->gameObject())) return;
    LoadMapController* board = LoadMapController::instance.get();
    if (!board || !board->giantBossScriptPunch) return;
    // Switched off first, so the boss's other parts do not burst the same tower again.
    for (Collider* c : gameObject()->GetComponents<Collider>()) c->SetEnabled(false);
    const glm::vec3 center = other->transform().position();
    // Pieces are the grandchildren of this object. They are gathered before the first burst, so a
    // hook that moves a piece elsewhere cannot disturb the walk over the children.
    std::vector<Transform*> pieces;
    for (Transform* child : transform().children())
        for (Transform* piece : child->children()) pieces.push_back(piece);
    for (Transform* piece : pieces) {
        const float r1 = Random::Range(-1.0f, 1.0f);
        const float r2 = Random::Range(-1.0f, 1.0f);
        const glm::vec3 dir = glm::vec3(0, 1, 0) * r1 + glm::vec3(1, 0, 0) * r2;
        if (PropHooks::addForceFloor_1_Part) PropHooks::addForceFloor_1_Part(piece, center, dir, 3.0f, 0.3f);
        else BurstPiece(piece, center, dir, 3.0f, 0.3f, 0.2f);
    }
    CharacterHooks::Sound("BreakWall");
}

// --- pool -------------------------------------------------------------------------------------

void PoolingScript::Start() {
    if (amountToPool > 0) StartCoroutine(createPool());
}

Routine PoolingScript::createPool() {
    if (timedelayCreatPool > 0) co_await WaitSeconds{timedelayCreatPool};
    pooledObjects.clear();
    for (int i = 0; i < amountToPool; ++i) grow();
}

// Adds one object to the pool and returns it switched off; null means no prefab path or a failed
// instantiation.
GameObject* PoolingScript::grow() {
    if (objectToPool.empty()) return nullptr;
    GameObject* g = Instantiate(objectToPool, &transform());
    if (!g) return nullptr;
    g->SetActive(false);
    pooledObjects.emplace_back(g);
    return g;
}

GameObject* PoolingScript::GetPooledObject() { return GetPooledObject({}); }

// Returns the first inactive object, or a new one when none is free, so the pool has no upper
// limit. Nothing is reserved: until the caller activates the object, the next call may return it
// again. To collect several first, pass those already taken in exclude.
GameObject* PoolingScript::GetPooledObject(const std::vector<GameObject*>& exclude) {
    for (auto& r : pooledObjects) {
        if (!r || r->activeSelf()) continue;
        if (std::find(exclude.begin(), exclude.end(), r.get()) != exclude.end()) continue;
        return r.get();
    }
    return grow();
}

GameObject* EffectPools::Show(const std::string& name, glm::vec3 position) {
    Transform* holder = effectTransform.get();
    Transform* node = holder ? holder->Find(name) : nullptr;
    PoolingScript* pool = node ? node->gameObject()->GetComponent<PoolingScript>() : nullptr;
    if (!pool) {
        log::Warning("effect " + name + " has no pool");
        return nullptr;
    }
    GameObject* g = pool->GetPooledObject();
    if (!g) return nullptr;
    // Placed before it is switched on, so code that runs on enabling already sees the final
    // position.
    g->transform().SetPosition(position);
    g->SetActive(true);
    return g;
}

// --- input props ---------------------------------------------------------------------------------

void ButtonObject::OnMouseDown() { pressed_ = true; }

void ButtonObject::OnMouseUp(bool overObject) {
    const bool click = pressed_ && overObject;
    // Cleared before the actions run, so a second release without a new press does not click
    // again.
    pressed_ = false;
    if (click) InvokeAll(onClick);
}

static std::vector<Ref<ButtonObject>>& PressedButtons() {
    static std::vector<Ref<ButtonObject>> pressed;
    return pressed;
}

// The press is handled before the release, so a tap that starts and ends in one frame still
// clicks. A button with several colliders under the pointer is listed more than once, but its
// first release clears the pressed flag and it clicks once.
void ButtonObject::Pointer(bool downThisFrame, bool upThisFrame, glm::vec2 world) {
    std::vector<Ref<ButtonObject>> under;
    for (Collider* c : Physics::OverlapPoint(world))
        if (auto* b = c->gameObject()->GetComponent<ButtonObject>(); b && b->isActiveAndEnabled()) under.emplace_back(b);
    auto isUnder = [&](ButtonObject* b) {
        for (auto& u : under)
            if (u.get() == b) return true;
        return false;
    };
    if (downThisFrame)
        for (auto& b : under)
            if (b) {
                b->OnMouseDown();
                PressedButtons().push_back(b);
            }
    if (upThisFrame) {
        // The shared list is emptied before the callbacks, so a click action that changes it
        // cannot upset this loop. Buttons destroyed since the press are skipped.
        auto pressed = std::move(PressedButtons());
        PressedButtons().clear();
        for (auto& b : pressed)
            if (b) b->OnMouseUp(isUnder(b.get()));
    }
}

void DragTrigger::Drag(glm::vec2 delta) {
    auto listeners = onDrag;  // a listener may add another
    for (auto& l : listeners)
        if (l) l(delta);
}

void MovePosCityMode::Start() {
    if (!trigger) return;
    // The listener stays in the trigger's list, so it holds a Ref and does nothing once this
    // object is gone.
    Ref<MovePosCityMode> self = this;
    trigger->onDrag.push_back([self](glm::vec2 d) {
        if (self) self->OnDrag(d);
    });
}

void MovePosCityMode::OnDrag(glm::vec2 delta) {
    if (!cameraTransform) return;
    // Turns the drag by -45 degrees before it is applied to the ground plane: (1, 0) becomes about
    // (0.71, -0.71).
    const float c = std::cos(glm::radians(-45.0f)), s = std::sin(glm::radians(-45.0f));
    glm::vec2 d(delta.x * c - delta.y * s, delta.x * s + delta.y * c);
    const float rate = PropHooks::rateScreenToCamera ? PropHooks::rateScreenToCamera() : 1.0f;
    d *= rate * offset;
    glm::vec3 cam = cameraTransform->position();
    // Subtracting moves the camera against the drag, so the scene appears to follow the pointer.
    // The second component is world z.
    const glm::vec2 next(cam.x - d.x, cam.z - d.y);
    // A goal more than 25 units from (-10, 0) drops the whole move rather than being clamped.
    // Accepted moves go 75 percent of the way, so a camera inside the circle stays inside.
    if (glm::length(next - glm::vec2(-10.0f, 0.0f)) > 25.0f) return;
    cam.x += (next.x - cam.x) * 0.75f;
    cam.z += (next.y - cam.z) * 0.75f;
    cam.y += (0.0f - cam.y) * 0.75f;
    cameraTransform->SetPosition(cam);
}

void RotateTrigger::Start() {
    if (!trigger) return;
    Ref<RotateTrigger> self = this;
    trigger->onDrag.push_back([self](glm::vec2 d) {
        if (self) self->OnDrag(d);
    });
}

void RotateTrigger::OnDrag(glm::vec2 delta) {
    if (!dinoTransform) return;
    // Dragging towards +x lowers the yaw. The next line sets pitch and roll to 0, discarding a
    // tilt the object had.
    const float y = dinoTransform->eulerAngles().y - delta.x * offset;
    dinoTransform->SetEulerAngles({0.0f, y, 0.0f});
}

void SortPointBasketScript::sort() {
    for (Transform* child : transform().children()) {
        for (int r = 0; r < 2; ++r) {
            Transform* row = child->GetChild(r);
            if (!row) continue;
            const int n = row->childCount();
            for (int i = 0; i < n; ++i) {
                Transform* p = row->GetChild(i);
                // Centres the row on 0 at a spacing of 0.425. Three points get k = -1, 0, 1; four
                // get -1.5, -0.5, 0.5, 1.5, where the extra half corrects the integer division for
                // even counts.
                const float k = static_cast<float>(i - n / 2) + (n % 2 == 0 ? 0.5f : 0.0f);
                p->SetLocalPosition({k * 0.425f, 0.0f, 0.0f});
                p->gameObject()->SetName("Point");
            }
        }
    }
}

}  // namespace tb
