#pragma once
// Scene props and hazard parts: the camera rig, elliptic movers and saw
// blades on the physics step, the shrinking red box, the colliders that end
// the giant boss's flight, the object pool, and a few input props.
#include <functional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/content/Operations.h"
#include "engine/core/AnimationCurve.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/physics/Physics.h"

namespace tb {

class NumberValue;
struct Action;

// Calls the props make into the session, the board and the UI controller;
// each owner installs its own. A missing one is logged and skipped.
struct PropHooks {
    static inline std::function<void(bool, float)> win;       // the board's win routine
    static inline std::function<float()> rateScreenToCamera;  // UI controller
    // Bursts one tower piece (the board's addForceFloor_1_Part); the built-in
    // burst below runs when nobody installed one.
    static inline std::function<void(Transform*, glm::vec3, glm::vec3, float, float)> addForceFloor_1_Part;
    static void Reset();
};

// Pushes a piece away from a centre: gravity scale, impulse at a shifted
// point, switched off after 5 s.
void BurstPiece(Transform* item, glm::vec3 centerPoint, glm::vec3 direction, float forceOffset, float gravity,
                float shift);

// The object the level camera hangs on.
class CameraFollow : public Behaviour {
public:
    static inline Ref<CameraFollow> instance;
    bool isFollow = false;
    Ref<Transform> targetFollowTransform;
    void Awake() override;
    void OnDestroy() override;
    void Update() override;
};

// Moves objectMove around an ellipse, one loop every timeMove seconds.
class ElipMoveScript : public Behaviour {
public:
    float startProcess = 0;
    glm::vec2 elipSize{0.0f, 0.0f};
    float timeMove = 4.0f;
    float timeDelay = 0;
    bool directionMoveClockwise = false;
    struct Process {
        float progress = 0;
        int direction = 1;
    } processMove;
    Ref<Transform> objectMove;
    AnimationCurve animationCurve;
    bool isMove = false;

    void Start() override;
    void FixedUpdate() override;
    void renderStartPos();

protected:
    glm::vec3 positionAt(float progress, int direction) const;
    void step();

private:
    Routine delayMove();
};

class SawBladeMoveScript : public ElipMoveScript {
public:
    Ref<Transform> blackHoleMove;
    Ref<Collider> boxCollider;
    void renderStartPos();
    void resetBoxCollider();

private:
    Routine resetCollider();
};

// A hazard whose length shrinks one step per hit.
class RedBoxScript : public Behaviour {
public:
    Ref<NumberValue> numberValue;
    int stepDamage = 5;
    float sizeWidth = 0.35f;
    Ref<Transform> widthTransformScale;
    float sizeLength = 1.0f;
    Ref<Transform> lengthTransformScale;
    int damagePerStep = 1;
    float timeDelayPerStep = 0;
    Ref<Collider> boxCollider;
    int stepCurrent = 0;

    void Awake() override;
    void renderSize();
    void resetBoxCollider();

private:
    Routine resetStep();
};

// The ground the punched giant boss lands on.
class BossBoxCollision : public Behaviour, public CollisionListener {
public:
    void OnCollisionEnter(const Collision& collision) override;

private:
    Routine bossLayer(Ref<GameObject> model);
};

// The tower the punched giant boss flies through.
class TowerBossBoxCollision : public Behaviour, public CollisionListener {
public:
    void OnTriggerEnter(Collider* other) override;
};

class PoolingScript : public Behaviour {
public:
    std::vector<Ref<GameObject>> pooledObjects;
    std::string objectToPool;  // prefab path
    int amountToPool = 0;
    float timedelayCreatPool = 0.5f;

    void Start() override;
    GameObject* GetPooledObject();
    GameObject* GetPooledObject(const std::vector<GameObject*>& exclude);

private:
    Routine createPool();
    GameObject* grow();
};

// Effects handed out by name from the pools under one holder (the session's
// effect holder): the child named after the effect carries its pool.
struct EffectPools {
    static inline Ref<Transform> effectTransform;
    static GameObject* Show(const std::string& name, glm::vec3 position);
};

// Pressed and released over its object: runs onClick.
class ButtonObject : public Behaviour {
public:
    std::vector<Action> onClick;
    void OnMouseDown();
    void OnMouseUp(bool overObject);
    // The pointer as the input sees it this frame, in world units: buttons
    // under it (by their colliders) are pressed and released.
    static void Pointer(bool downThisFrame, bool upThisFrame, glm::vec2 world);

private:
    bool pressed_ = false;
};

// A pointer-event area that reports drags to its listeners.
class DragTrigger : public Behaviour {
public:
    std::vector<std::function<void(glm::vec2)>> onDrag;
    void Drag(glm::vec2 delta);
};

class MovePosCityMode : public Behaviour {
public:
    Ref<DragTrigger> trigger;
    Ref<Transform> cameraTransform;
    float offset = 1.0f;
    void Start() override;
    void OnDrag(glm::vec2 delta);
};

class RotateTrigger : public Behaviour {
public:
    Ref<DragTrigger> trigger;
    Ref<Transform> dinoTransform;
    float offset = 1.0f;
    void Start() override;
    void OnDrag(glm::vec2 delta);
};

class SortPointBasketScript : public Behaviour {
public:
    void sort();
};

}  // namespace tb
