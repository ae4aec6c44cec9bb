#pragma once
// A small deterministic 2D rigid-body world in the x-y plane (z is only a
// drawing depth). Stepped on the engine's fixed step (50 Hz). Bodies,
// box and circle colliders, triggers, layers with a collision matrix,
// enter callbacks and point joints for ragdoll limbs.
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Behaviour.h"

namespace tb {

class Collider;
class Rigidbody;

struct Collision {
    Collider* collider = nullptr;       // the other collider
    Rigidbody* rigidbody = nullptr;     // the other body (may be null)
    glm::vec2 point{0.0f};
    glm::vec2 normal{0.0f};             // from this object towards the other
};

// Behaviours that want contact notifications also derive from this. Both
// objects of a pair are told; a body's object hears of its colliders too.
class CollisionListener {
public:
    virtual ~CollisionListener() = default;
    virtual void OnCollisionEnter(const Collision& collision) { (void)collision; }
    virtual void OnTriggerEnter(Collider* other) { (void)other; }
};

class Rigidbody : public Behaviour {
public:
    float mass = 1.0f;
    float gravityScale = 1.0f;
    float drag = 0.0f;         // linear damping per second
    float angularDrag = 0.05f;
    bool isKinematic = false;  // follows its transform; pushes but is not pushed
    bool freezeRotation = false;
    glm::vec2 velocity{0.0f};
    float angularVelocity = 0.0f;  // degrees per second

    // An instantaneous change of momentum at the centre.
    void AddImpulse(const glm::vec2& impulse);
    void AddImpulse(const glm::vec3& impulse) { AddImpulse(glm::vec2(impulse)); }
    // At a world point: also spins the body.
    void AddImpulseAtPosition(const glm::vec2& impulse, const glm::vec2& point);
    void AddForce(const glm::vec2& force);  // applied over the next step
    float inertia() const;
    glm::vec2 position() const;

    void OnEnable() override;
    void OnDisable() override;

    // World side.
    glm::vec2 pendingForce{0.0f};
};

class Collider : public Behaviour {
public:
    bool isTrigger = false;
    glm::vec2 offset{0.0f};
    float friction = 0.4f;
    float bounciness = 0.1f;

    Collider();
    // Stable identity for contact bookkeeping (addresses can be reused).
    std::uint64_t serial() const { return serial_; }
    Rigidbody* attachedRigidbody() const;
    glm::vec2 worldCenter() const;
    void OnEnable() override;
    void OnDisable() override;
    // Fixed at construction: the step asks it of every collider.
    bool isCircle() const { return circle_; }

protected:
    bool circle_ = false;

private:
    std::uint64_t serial_;
};

class BoxCollider : public Collider {
public:
    glm::vec2 size{1.0f, 1.0f};
};

class CircleCollider : public Collider {
public:
    CircleCollider() { circle_ = true; }
    float radius = 0.5f;
};

// Holds a point of this body at a point of another (a limb at its socket).
class PointJoint : public Behaviour {
public:
    Ref<Rigidbody> connectedBody;
    glm::vec2 anchor{0.0f};           // in this body's local space
    glm::vec2 connectedAnchor{0.0f};  // in the connected body's local space
    void OnEnable() override;
    void OnDisable() override;
};

class Physics {
public:
    static glm::vec3 gravity();
    static void SetGravity(const glm::vec3& g);
    static void IgnoreLayerCollision(int a, int b, bool ignore = true);
    static bool GetIgnoreLayerCollision(int a, int b);
    static void ResetLayerMatrix();
    // Installs the fixed-step hook on the engine (once).
    static void Install();
    static void Step(float dt);
    static int bodyCount();
    // Colliders overlapping a world point (topmost first by registration).
    static std::vector<Collider*> OverlapPoint(const glm::vec2& point, std::uint32_t layerMask = 0xffffffffu);
    static void Reset();
};

}  // namespace tb
