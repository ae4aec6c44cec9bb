#include "engine/physics/Physics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <utility>

#include <glm/geometric.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace tb {
namespace {

constexpr float kPi = 3.14159265358979f;

struct World {
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    std::array<std::uint32_t, 32> ignore{};  // bit b of ignore[a]
    std::vector<Ref<Rigidbody>> bodies;
    std::vector<Ref<Collider>> colliders;
    std::vector<Ref<PointJoint>> joints;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> contacts;  // by registration ids, sorted
    int hook = 0;
    // Moves whenever a body, collider or joint joins or leaves the lists.
    std::uint64_t listsVersion = 1;
    // The lists and the scene as they were when the lists were last pruned:
    // while neither has changed, nothing in them can have become unusable.
    std::uint64_t prunedLists = 0, prunedScene = 0;
};
World& world() {
    static World w;
    return w;
}

template <class T>
void addOnce(std::vector<Ref<T>>& list, T* item) {
    for (auto& r : list)
        if (r.get() == item) return;
    list.emplace_back(item);
    ++world().listsVersion;
}
template <class T>
void removeItem(std::vector<Ref<T>>& list, T* item) {
    ++world().listsVersion;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const Ref<T>& r) { return !r || r.get() == item; }),
               list.end());
}

float zAngle(const Transform& t) { return t.eulerAngles().z; }
void setZAngle(Transform& t, float deg) {
    glm::vec3 e = t.eulerAngles();
    t.SetEulerAngles({e.x, e.y, deg});
}

glm::vec2 rotate(const glm::vec2& v, float deg) {
    float r = deg * kPi / 180.0f, c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}
float cross(const glm::vec2& a, const glm::vec2& b) { return a.x * b.y - a.y * b.x; }

// As isActiveAndEnabled, inline: the step asks it of every body, collider and joint.
bool usable(const Behaviour* b) {
    return b && b->enabled() && !b->destroyPending() && b->gameObject() && b->gameObject()->activeInHierarchy();
}

// Drops what was destroyed or switched off. Most steps drop nothing: only
// a list with a drop is compacted.
template <class T>
void pruneUnusable(std::vector<Ref<T>>& list) {
    auto first = std::find_if(list.begin(), list.end(), [](const Ref<T>& r) { return !usable(r.get()); });
    if (first == list.end()) return;
    list.erase(std::remove_if(first, list.end(), [](const Ref<T>& r) { return !usable(r.get()); }), list.end());
}

struct Shape {
    Collider* collider;
    Rigidbody* body;
    bool circle;
    glm::vec2 center;
    glm::vec2 half;  // box half extents
    float radius;
    float angle;
    glm::vec2 min, max;  // bounds
};

// body and circle as found by attachedRigidbody() and the collider's type.
Shape shapeOf(Collider* c, Rigidbody* body, CircleCollider* circle) {
    Shape s{};
    s.collider = c;
    s.body = body;
    Transform& t = c->transform();
    glm::vec3 ls = t.lossyScale();
    s.center = glm::vec2(t.TransformPoint(glm::vec3(c->offset, 0.0f)));
    s.angle = zAngle(t);
    if (circle) {
        s.circle = true;
        s.radius = circle->radius * std::max(std::fabs(ls.x), std::fabs(ls.y));
        s.min = s.center - glm::vec2(s.radius);
        s.max = s.center + glm::vec2(s.radius);
    } else {
        auto* box = static_cast<BoxCollider*>(c);
        s.half = glm::abs(box->size * glm::vec2(ls)) * 0.5f;
        glm::vec2 ax = rotate({s.half.x, 0}, s.angle), ay = rotate({0, s.half.y}, s.angle);
        glm::vec2 ext = glm::abs(ax) + glm::abs(ay);
        s.min = s.center - ext;
        s.max = s.center + ext;
    }
    return s;
}
CircleCollider* asCircle(Collider* c) { return c->isCircle() ? static_cast<CircleCollider*>(c) : nullptr; }
Shape shapeOf(Collider* c) { return shapeOf(c, c->attachedRigidbody(), asCircle(c)); }

struct Contact {
    glm::vec2 normal;  // a -> b
    float depth;
    glm::vec2 point;
};

bool circleCircle(const Shape& a, const Shape& b, Contact& out) {
    glm::vec2 d = b.center - a.center;
    float dist = glm::length(d), r = a.radius + b.radius;
    if (dist >= r) return false;
    out.normal = dist > 1e-6f ? d / dist : glm::vec2(0, 1);
    out.depth = r - dist;
    out.point = a.center + out.normal * a.radius;
    return true;
}

bool circleBox(const Shape& circle, const Shape& box, Contact& out) {  // normal circle -> box
    glm::vec2 local = rotate(circle.center - box.center, -box.angle);
    glm::vec2 clamped = glm::clamp(local, -box.half, box.half);
    bool inside = clamped == local;
    glm::vec2 n;
    float depth;
    if (inside) {
        float dx = box.half.x - std::fabs(local.x), dy = box.half.y - std::fabs(local.y);
        if (dx < dy) {
            n = {local.x > 0 ? -1.0f : 1.0f, 0};
            depth = dx + circle.radius;
        } else {
            n = {0, local.y > 0 ? -1.0f : 1.0f};
            depth = dy + circle.radius;
        }
    } else {
        glm::vec2 d = clamped - local;
        float dist = glm::length(d);
        if (dist >= circle.radius) return false;
        n = dist > 1e-6f ? d / dist : glm::vec2(0, 1);
        depth = circle.radius - dist;
    }
    out.normal = rotate(n, box.angle);
    out.depth = depth;
    out.point = box.center + rotate(clamped, box.angle);
    return true;
}

bool boxBox(const Shape& a, const Shape& b, Contact& out) {
    glm::vec2 axes[4] = {rotate({1, 0}, a.angle), rotate({0, 1}, a.angle), rotate({1, 0}, b.angle),
                         rotate({0, 1}, b.angle)};
    auto project = [](const Shape& s, const glm::vec2& axis) {
        glm::vec2 ax = rotate({s.half.x, 0}, s.angle), ay = rotate({0, s.half.y}, s.angle);
        return std::fabs(glm::dot(ax, axis)) + std::fabs(glm::dot(ay, axis));
    };
    glm::vec2 d = b.center - a.center;
    float best = 1e30f;
    glm::vec2 bestAxis{0, 1};
    for (auto& axis : axes) {
        float overlap = project(a, axis) + project(b, axis) - std::fabs(glm::dot(d, axis));
        if (overlap <= 0) return false;
        if (overlap < best) {
            best = overlap;
            bestAxis = glm::dot(d, axis) < 0 ? -axis : axis;
        }
    }
    out.normal = bestAxis;
    out.depth = best;
    out.point = (a.center + b.center) * 0.5f;
    return true;
}

bool overlap(const Shape& a, const Shape& b, Contact& out) {
    if (a.max.x < b.min.x || b.max.x < a.min.x || a.max.y < b.min.y || b.max.y < a.min.y) return false;
    if (a.circle && b.circle) return circleCircle(a, b, out);
    if (a.circle) return circleBox(a, b, out);
    if (b.circle) {
        if (!circleBox(b, a, out)) return false;
        out.normal = -out.normal;
        return true;
    }
    return boxBox(a, b, out);
}

bool dynamicBody(const Rigidbody* b) { return b && usable(b) && !b->isKinematic; }
float invMass(const Rigidbody* b) { return dynamicBody(b) ? 1.0f / std::max(1e-4f, b->mass) : 0.0f; }

int depthOf(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
    return d;
}

struct BodyStep {
    Rigidbody* body;
    glm::vec2 prev;
    glm::vec2 pos;
    float prevAngle;
    float angle;
    int depth;
    BodyStep* above = nullptr;  // the nearest body step among its transform's ancestors
    bool dirty = true;          // the position changed since it was last written
    bool turnDirty = true;      // the angle is not written yet (only the prediction turns it)
    bool written = false;       // in the current write
    bool turned = false;        // its rotation was written in the current write
    std::uint64_t writtenAt = 0;  // when it was last written, in the step's count of writes
};

// Writes a step's predicted poses into the transforms, parents first so
// children land where computed. The first write places and turns every body
// that moved or sits below a written one (it carried them along); an angle is
// written only then, as joints and contacts only move bodies. Later, a body
// is written again when it moved or a body above it was written after it,
// and only once something reads its transform or one below it: a body's
// local position follows from its own target and the pose above it alone, so
// the writes skipped in between would be overwritten unread.
class Poses {
public:
    using ByTransform = std::vector<std::pair<const Transform*, BodyStep*>>;
    // order and byTransform: storage kept from step to step.
    // kept: order and byTransform still hold these steps (same bodies, same
    // places, same hierarchy); above gives each step's nearest step above,
    // as an index, or -1.
    Poses(std::vector<BodyStep>& steps, std::vector<BodyStep*>& order, ByTransform& byTransform,
          std::vector<std::int32_t>& above, bool kept)
        : order_(order), byTransform_(byTransform) {
        if (kept) {
            for (std::size_t i = 0; i < steps.size(); ++i) steps[i].above = above[i] < 0 ? nullptr : &steps[above[i]];
            return;
        }
        for (auto& s : steps) s.depth = depthOf(s.body->transform());
        order_.clear();
        byTransform_.clear();
        order_.reserve(steps.size());
        for (auto& s : steps) order_.push_back(&s);
        std::stable_sort(order_.begin(), order_.end(), [](BodyStep* a, BodyStep* b) { return a->depth < b->depth; });
        byTransform_.reserve(steps.size());
        for (auto& s : steps) byTransform_.emplace_back(&s.body->transform(), &s);
        std::sort(byTransform_.begin(), byTransform_.end());
        above.clear();
        for (auto& s : steps) {
            s.above = Nearest(s.body->transform().parent());
            above.push_back(s.above ? static_cast<std::int32_t>(s.above - steps.data()) : -1);
        }
    }

    void WriteFirst() {
        for (auto* s : order_) {
            const bool turn = s->turnDirty || (s->above && s->above->turned);
            if (!s->dirty && !turn && !(s->above && s->above->written)) continue;
            glm::vec3 cur = s->body->transform().position();
            s->body->transform().SetPosition({s->pos.x, s->pos.y, cur.z});
            if (turn && !s->body->freezeRotation) {
                setZAngle(s->body->transform(), s->angle);
                s->turned = true;
            }
            s->dirty = s->turnDirty = false;
            s->written = true;
            s->writtenAt = ++writes_;
        }
    }

    // Before a read of s's transform or one below it.
    void Settle(BodyStep* s) {
        if (!s) return;
        Settle(s->above);
        if (!s->dirty && !(s->above && s->above->writtenAt > s->writtenAt)) return;
        glm::vec3 cur = s->body->transform().position();
        s->body->transform().SetPosition({s->pos.x, s->pos.y, cur.z});
        s->dirty = false;
        s->writtenAt = ++writes_;
    }
    void SettleAll() {
        for (auto* s : order_) Settle(s);
    }

    // The nearest body step at or above a transform: what to settle before reading it.
    BodyStep* Nearest(const Transform* t) const {
        for (; t; t = t->parent()) {
            auto at = std::lower_bound(byTransform_.begin(), byTransform_.end(), t,
                                       [](const auto& e, const Transform* key) { return std::less<>()(e.first, key); });
            if (at != byTransform_.end() && at->first == t) return at->second;
        }
        return nullptr;
    }

private:
    std::vector<BodyStep*>& order_;
    ByTransform& byTransform_;
    std::uint64_t writes_ = 0;
};

// What the passes ask for again and again, looked up once a step.
struct JointStep {
    PointJoint* joint;
    Rigidbody* a;
    Rigidbody* b;
    float wa, wb;
    BodyStep* readA;  // the steps to settle before reading each end
    BodyStep* readB;
    BodyStep* stepA;  // the ends' own steps, null for a body without one
    BodyStep* stepB;
};
struct ColliderStep {
    Collider* collider;
    Rigidbody* body;
    CircleCollider* circle;
    bool hasBody, dynamic, trigger;
    bool moves;  // a dynamic body carries it: its shape changes between passes
    int layer;
    BodyStep* read;  // the step to settle before reading its shape
    BodyStep* step;  // its body's step
    // Some pair of the first pass, or of a later one, needs its shape.
    bool shapeFirst, shapeLater;
};
struct Enter {
    Ref<Collider> a, b;
    bool trigger;
    Collision ca, cb;
};
using ContactKey = std::pair<std::uint64_t, std::uint64_t>;  // registration ids

// A step's working lists, kept from step to step so a step allocates nothing
// once they have grown.
struct StepLists {
    std::vector<BodyStep> steps;
    std::vector<std::pair<const Rigidbody*, BodyStep*>> byBody;  // sorted
    std::vector<const Transform*> dynamicSorted;
    std::vector<BodyStep*> order;
    Poses::ByTransform byTransform;
    std::vector<JointStep> joints;
    std::vector<ColliderStep> cols;
    std::vector<std::size_t> busy;
    // The pairs that may meet, in the order the passes take them: after the
    // checks that stay the same for the whole step (same body, layers, what
    // can be pushed), so a pass visits only those.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairsFirst, pairsLater;
    // What the lookups above found, kept while the hierarchy, the lists and
    // the bodies that take steps stay the same (most steps of a falling rig).
    struct Layout {
        std::uint64_t scene = 0, lists = 0;
        const BodyStep* base = nullptr;
        std::vector<const Rigidbody*> bodies;  // the steps' bodies, in order
        std::vector<std::int32_t> above;
        struct Joint {
            Rigidbody* a;
            const Rigidbody* b;  // the connected body the steps were found for
            bool found;          // looked up at its first use
            std::int32_t readA, readB, stepA, stepB;
        };
        std::vector<Joint> joints;  // one per world joint
        struct Col {
            Rigidbody* body;
            bool carried;
            std::int32_t read, step;
        };
        std::vector<Col> cols;  // one per world collider
        // The pairs were sorted out for these colliders and this layer matrix.
        bool pairsValid = false;
        std::vector<ColliderStep> paired;
        std::array<std::uint32_t, 32> pairedIgnore{};
    } layout;
    std::vector<Enter> enters;
    std::vector<Shape> shapes;
    std::vector<ContactKey> now;  // sorted
};

StepLists& keptLists() {
    static StepLists lists;
    return lists;
}

bool sortedHas(const std::vector<ContactKey>& keys, const ContactKey& key) {
    return std::binary_search(keys.begin(), keys.end(), key);
}
// Adds a key to a sorted list; false when it was there already.
bool sortedInsert(std::vector<ContactKey>& keys, const ContactKey& key) {
    auto at = std::lower_bound(keys.begin(), keys.end(), key);
    if (at != keys.end() && *at == key) return false;
    keys.insert(at, key);
    return true;
}

void notify(GameObject* go, Collider* other, const Collision* c) {
    for (auto& comp : go->components()) {
        if (!comp->isBehaviour() || comp->destroyPending()) continue;
        auto* l = dynamic_cast<CollisionListener*>(comp.get());
        if (!l) continue;
        if (c)
            l->OnCollisionEnter(*c);
        else
            l->OnTriggerEnter(other);
    }
}

void dispatch(Collider* self, Collider* other, const Collision* c) {
    GameObject* a = self->gameObject();
    notify(a, other, c);
    Rigidbody* body = self->attachedRigidbody();
    if (body && body->gameObject() != a) notify(body->gameObject(), other, c);
}

}  // namespace

// --- components -----------------------------------------------------------

void Rigidbody::AddImpulse(const glm::vec2& impulse) {
    if (isKinematic) return;
    velocity += impulse / std::max(1e-4f, mass);
}

void Rigidbody::AddImpulseAtPosition(const glm::vec2& impulse, const glm::vec2& point) {
    if (isKinematic) return;
    velocity += impulse / std::max(1e-4f, mass);
    if (!freezeRotation) angularVelocity += cross(point - position(), impulse) / inertia() * 180.0f / kPi;
}

void Rigidbody::AddForce(const glm::vec2& force) { pendingForce += force; }

float Rigidbody::inertia() const {
    // A unit disc scaled by the object's size keeps spins plausible.
    glm::vec3 s = const_cast<Rigidbody*>(this)->transform().lossyScale();
    float r = std::max(0.1f, 0.5f * std::max(std::fabs(s.x), std::fabs(s.y)));
    return std::max(1e-4f, 0.5f * mass * r * r);
}

glm::vec2 Rigidbody::position() const { return glm::vec2(const_cast<Rigidbody*>(this)->transform().position()); }

void Rigidbody::OnEnable() {
    Physics::Install();
    addOnce(world().bodies, this);
}
void Rigidbody::OnDisable() { removeItem(world().bodies, this); }

Collider::Collider() {
    static std::uint64_t next = 1;
    serial_ = next++;
}

Rigidbody* Collider::attachedRigidbody() const {
    for (Transform* t = &transform(); t; t = t->parent())
        if (auto* b = t->gameObject()->GetComponent<Rigidbody>()) return b;
    return nullptr;
}
glm::vec2 Collider::worldCenter() const { return glm::vec2(transform().TransformPoint(glm::vec3(offset, 0.0f))); }
void Collider::OnEnable() {
    Physics::Install();
    addOnce(world().colliders, this);
}
void Collider::OnDisable() { removeItem(world().colliders, this); }

void PointJoint::OnEnable() {
    Physics::Install();
    addOnce(world().joints, this);
}
void PointJoint::OnDisable() { removeItem(world().joints, this); }

// --- world ------------------------------------------------------------------

glm::vec3 Physics::gravity() { return world().gravity; }
void Physics::SetGravity(const glm::vec3& g) { world().gravity = g; }

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    auto& w = world();
    if (ignore) {
        w.ignore[static_cast<size_t>(a)] |= 1u << b;
        w.ignore[static_cast<size_t>(b)] |= 1u << a;
    } else {
        w.ignore[static_cast<size_t>(a)] &= ~(1u << b);
        w.ignore[static_cast<size_t>(b)] &= ~(1u << a);
    }
}
bool Physics::GetIgnoreLayerCollision(int a, int b) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (world().ignore[static_cast<size_t>(a)] >> b) & 1u;
}
void Physics::ResetLayerMatrix() { world().ignore.fill(0); }

void Physics::Install() {
    auto& w = world();
    if (w.hook == 0) w.hook = Engine::Get().AddHook(FramePhase::FixedStep, [](float dt) { Physics::Step(dt); });
}

int Physics::bodyCount() {
    int n = 0;
    for (auto& b : world().bodies)
        if (usable(b.get())) ++n;
    return n;
}

void Physics::Reset() {
    auto& w = world();
    w.gravity = {0.0f, -9.81f, 0.0f};
    w.ignore.fill(0);
    w.bodies.clear();
    w.colliders.clear();
    w.joints.clear();
    w.contacts.clear();
    ++w.listsVersion;
}

std::vector<Collider*> Physics::OverlapPoint(const glm::vec2& point, std::uint32_t layerMask) {
    std::vector<Collider*> out;
    for (auto& r : world().colliders) {
        Collider* c = r.get();
        if (!usable(c) || !((layerMask >> c->gameObject()->layer()) & 1u)) continue;
        Shape s = shapeOf(c);
        if (s.circle) {
            if (glm::length(point - s.center) <= s.radius) out.push_back(c);
        } else {
            glm::vec2 local = rotate(point - s.center, -s.angle);
            if (std::fabs(local.x) <= s.half.x && std::fabs(local.y) <= s.half.y) out.push_back(c);
        }
    }
    return out;
}

void Physics::Step(float dt) {
    auto& w = world();
    if (dt <= 0) return;
    // Drop what was destroyed or switched off since the last step: that takes
    // a change of the scene (destroy, activation, parent, components) or of
    // the lists themselves (a switched-off component leaves them).
    if (w.prunedLists != w.listsVersion || w.prunedScene != GameObject::sceneVersion()) {
        pruneUnusable(w.bodies);
        pruneUnusable(w.colliders);
        pruneUnusable(w.joints);
        w.prunedLists = w.listsVersion;
        w.prunedScene = GameObject::sceneVersion();
    }
    // A step started from inside one (an enter callback) gets lists of its own.
    static int running = 0;
    StepLists nested;
    StepLists& lists = running == 0 ? keptLists() : nested;
    struct Running {
        StepLists& lists;
        Running(StepLists& l) : lists(l) { ++running; }
        ~Running() {
            lists.enters.clear();  // lets go of the colliders' handles
            --running;
        }
    } runningNow{lists};

    // 1. Predict positions (position-based dynamics: velocities follow from moves).
    // Kinematic bodies follow their transforms: nothing is predicted, written
    // or corrected for them, so they have no step (idle rigs cost little).
    std::vector<BodyStep>& steps = lists.steps;
    steps.clear();
    const glm::vec2 g(w.gravity);
    for (auto& r : w.bodies) {
        Rigidbody* b = r.get();
        if (!b->isKinematic) {
            glm::vec2 p(b->transform().position());
            float a = zAngle(b->transform());
            BodyStep s{b, p, p, a, a, 0};
            b->velocity += (g * b->gravityScale + b->pendingForce / std::max(1e-4f, b->mass)) * dt;
            b->velocity *= 1.0f / (1.0f + b->drag * dt);
            b->angularVelocity *= 1.0f / (1.0f + b->angularDrag * dt);
            s.pos = p + b->velocity * dt;
            if (!b->freezeRotation) s.angle = a + b->angularVelocity * dt;
            steps.push_back(s);
        }
        b->pendingForce = glm::vec2(0.0f);
    }
    // The lookups below (steps above steps, what each joint and collider
    // reads and moves) depend only on the hierarchy, the lists and which
    // bodies take steps: kept while those stay the same.
    StepLists::Layout& layout = lists.layout;
    bool kept = layout.scene == GameObject::sceneVersion() && layout.lists == w.listsVersion &&
                layout.base == steps.data() && layout.bodies.size() == steps.size() &&
                layout.joints.size() == w.joints.size() && layout.cols.size() == w.colliders.size();
    for (std::size_t i = 0; kept && i < steps.size(); ++i) kept = layout.bodies[i] == steps[i].body;
    if (!kept) {
        layout.scene = GameObject::sceneVersion();
        layout.lists = w.listsVersion;
        layout.base = steps.data();
        layout.bodies.clear();
        for (auto& s : steps) layout.bodies.push_back(s.body);
        layout.joints.clear();
        layout.cols.clear();
        layout.pairsValid = false;
    }
    Poses poses(steps, lists.order, lists.byTransform, layout.above, kept);
    poses.WriteFirst();

    auto indexOf = [&](const BodyStep* s) { return s ? static_cast<std::int32_t>(s - steps.data()) : -1; };
    auto at = [&](std::int32_t i) { return i < 0 ? nullptr : &steps[static_cast<std::size_t>(i)]; };
    auto& byBody = lists.byBody;
    auto stepOf = [&](const Rigidbody* b) -> BodyStep* {
        if (!b) return nullptr;
        auto found = std::lower_bound(byBody.begin(), byBody.end(), b,
                                      [](const auto& e, const Rigidbody* key) { return std::less<>()(e.first, key); });
        return found != byBody.end() && found->first == b ? found->second : nullptr;
    };
    std::vector<const Transform*>& dynamicSorted = lists.dynamicSorted;
    // At or below a dynamic body's transform.
    auto carried = [&](const Transform* t) {
        if (dynamicSorted.empty()) return false;
        for (; t; t = t->parent())
            if (std::binary_search(dynamicSorted.begin(), dynamicSorted.end(), t, std::less<>())) return true;
        return false;
    };
    if (!kept) {
        // A body is in the list once, so it has at most one step.
        byBody.clear();
        for (auto& s : steps) byBody.emplace_back(s.body, &s);
        std::sort(byBody.begin(), byBody.end());
        dynamicSorted.clear();
        for (auto& s : steps)
            if (dynamicBody(s.body)) dynamicSorted.push_back(&s.body->transform());
        std::sort(dynamicSorted.begin(), dynamicSorted.end());
        for (auto& r : w.joints) {
            PointJoint* j = r.get();
            Rigidbody* a = j->gameObject()->GetComponent<Rigidbody>();
            layout.joints.push_back({a, nullptr, false, -1, -1, -1, -1});
        }
        for (auto& r : w.colliders) {
            Collider* c = r.get();
            Rigidbody* body = c->attachedRigidbody();
            layout.cols.push_back({body, carried(&c->transform()), indexOf(poses.Nearest(&c->transform())), indexOf(stepOf(body))});
        }
    }

    std::vector<JointStep>& joints = lists.joints;
    joints.clear();
    // With no dynamic body every joint has both ends held.
    for (std::size_t n = 0; n < w.joints.size(); ++n) {
        if (steps.empty()) break;
        PointJoint* j = w.joints[n].get();
        StepLists::Layout::Joint& lj = layout.joints[n];
        Rigidbody* a = lj.a;
        if (!a || !usable(a)) continue;
        Rigidbody* b = j->connectedBody.get();
        const float wa = invMass(a), wb = invMass(b);
        if (wa + wb <= 0) continue;  // both ends held: nothing to correct
        if (!lj.found || b != lj.b) {  // the connected body is a free field: looked up again when it changes
            lj.found = true;
            lj.readA = indexOf(poses.Nearest(&a->transform()));
            lj.stepA = indexOf(stepOf(a));
            lj.b = b;
            lj.readB = b ? indexOf(poses.Nearest(&b->transform())) : -1;
            lj.stepB = b ? indexOf(stepOf(b)) : -1;
        }
        joints.push_back({j, a, b, wa, wb, at(lj.readA), at(lj.readB), at(lj.stepA), at(lj.stepB)});
    }
    std::vector<ColliderStep>& cols = lists.cols;
    cols.clear();
    std::vector<std::size_t>& busy = lists.busy;  // colliders that move or are triggers, in order
    busy.clear();
    for (std::size_t n = 0; n < w.colliders.size(); ++n) {
        Collider* c = w.colliders[n].get();
        const StepLists::Layout::Col& lc = layout.cols[n];
        ColliderStep cs{c,       lc.body, asCircle(c), false, false, c->isTrigger, false,
                        c->gameObject()->layer(), nullptr, nullptr, false, false};
        cs.hasBody = cs.body && usable(cs.body);
        cs.dynamic = dynamicBody(cs.body);
        cs.moves = cs.dynamic || lc.carried;
        if (cs.moves) cs.read = at(lc.read);
        cs.step = at(lc.step);
        if (cs.moves || cs.trigger) busy.push_back(cols.size());
        cols.push_back(cs);
    }

    // The pairs each pass considers, in its order: a moving collider meets
    // every later one; a still one only what moves, or a trigger (and two
    // still colliders meet the same way in every pass, so only in the first).
    auto mayMeet = [&](std::size_t i, std::size_t k, bool first) {
        const ColliderStep& CA = cols[i];
        const ColliderStep& CB = cols[k];
        if (!first && !CA.moves && !CB.moves) return false;
        if (CA.body && CA.body == CB.body) return false;
        if (GetIgnoreLayerCollision(CA.layer, CB.layer)) return false;
        const bool trigger = CA.trigger || CB.trigger;
        return trigger ? CA.hasBody || CB.hasBody : CA.dynamic || CB.dynamic;
    };
    auto collectPairs = [&](bool first, std::vector<std::pair<std::uint32_t, std::uint32_t>>& out) {
        out.clear();
        auto add = [&](std::size_t i, std::size_t k) {
            if (!mayMeet(i, k, first)) return;
            out.emplace_back(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(k));
            bool& needI = first ? cols[i].shapeFirst : cols[i].shapeLater;
            bool& needK = first ? cols[k].shapeFirst : cols[k].shapeLater;
            needI = needK = true;
        };
        for (std::size_t i = 0; i < cols.size(); ++i) {
            const ColliderStep& CA = cols[i];
            if (CA.moves || (CA.trigger && first)) {
                for (std::size_t k = i + 1; k < cols.size(); ++k) add(i, k);
            } else if (CA.hasBody || first) {
                for (std::size_t k : busy)
                    if (k > i) add(i, k);
            } else {
                for (std::size_t k : busy)
                    if (k > i && cols[k].moves) add(i, k);
            }
        }
    };
    // The pairs follow from what the colliders are (body, layer, trigger,
    // whether they move) and the layer matrix: sorted out again only when
    // one of those changed.
    auto samePairing = [](const ColliderStep& x, const ColliderStep& y) {
        return x.collider == y.collider && x.body == y.body && x.hasBody == y.hasBody && x.dynamic == y.dynamic &&
               x.trigger == y.trigger && x.moves == y.moves && x.layer == y.layer;
    };
    bool samePairs = layout.pairsValid && layout.paired.size() == cols.size() && layout.pairedIgnore == w.ignore;
    for (std::size_t i = 0; samePairs && i < cols.size(); ++i) samePairs = samePairing(layout.paired[i], cols[i]);
    if (samePairs) {
        for (std::size_t i = 0; i < cols.size(); ++i) {
            cols[i].shapeFirst = layout.paired[i].shapeFirst;
            cols[i].shapeLater = layout.paired[i].shapeLater;
        }
    } else {
        collectPairs(true, lists.pairsFirst);
        collectPairs(false, lists.pairsLater);
        layout.paired = cols;
        layout.pairedIgnore = w.ignore;
        layout.pairsValid = true;
    }

    // 2. Constraints: joints, then contacts, a few passes.
    std::vector<ContactKey>& now = lists.now;
    now.clear();
    std::vector<Enter>& enters = lists.enters;
    enters.clear();
    const int passes = 4;
    std::vector<Shape>& shapes = lists.shapes;
    shapes.clear();
    // Reading a shape settles the poses it depends on first, whether or not
    // a pair needs the shape: the writes stay where they were.
    auto reshape = [&](std::size_t i) {
        const ColliderStep& cs = cols[i];
        poses.Settle(cs.read);
        shapes[i] = shapeOf(cs.collider, cs.body, cs.circle);
    };
    for (int pass = 0; pass < passes; ++pass) {
        for (const JointStep& js : joints) {
            poses.Settle(js.readA);
            poses.Settle(js.readB);
            glm::vec2 pa(js.a->transform().TransformPoint(glm::vec3(js.joint->anchor, 0.0f)));
            glm::vec2 pb = js.b ? glm::vec2(js.b->transform().TransformPoint(glm::vec3(js.joint->connectedAnchor, 0.0f)))
                                : js.joint->connectedAnchor;
            glm::vec2 err = pb - pa;
            if (BodyStep* sa = js.stepA) {
                sa->pos += err * (js.wa / (js.wa + js.wb));
                sa->dirty = true;
            }
            if (BodyStep* sb = js.stepB) {
                sb->pos -= err * (js.wb / (js.wa + js.wb));
                sb->dirty = true;
            }
        }
        // Contacts. Two colliders that do not move meet the same way in every
        // pass, so after the first they are skipped.
        if (pass == 0) {
            for (const ColliderStep& cs : cols) {
                poses.Settle(cs.read);
                if (cs.shapeFirst) {
                    shapes.push_back(shapeOf(cs.collider, cs.body, cs.circle));
                } else {
                    Shape unread{};  // no pair reads it
                    unread.collider = cs.collider;
                    unread.body = cs.body;
                    shapes.push_back(unread);
                }
            }
        } else {
            for (std::size_t i = 0; i < cols.size(); ++i) {
                if (!cols[i].moves) continue;
                if (cols[i].shapeLater) reshape(i);
                else poses.Settle(cols[i].read);
            }
        }
        for (const auto& [i, k] : pass == 0 ? lists.pairsFirst : lists.pairsLater) {
            const ColliderStep& CA = cols[i];
            const ColliderStep& CB = cols[k];
            Shape& A = shapes[i];
            Shape& B = shapes[k];
            const bool trigger = CA.trigger || CB.trigger;
            Contact c;
            if (!overlap(A, B, c)) continue;
            auto key = std::make_pair(A.collider->serial(), B.collider->serial());
            if (sortedInsert(now, key) && !sortedHas(w.contacts, key)) {
                Enter e;
                e.a = A.collider;
                e.b = B.collider;
                e.trigger = trigger;
                e.ca = {B.collider, B.body, c.point, c.normal};
                e.cb = {A.collider, A.body, c.point, -c.normal};
                enters.push_back(e);
            }
            if (trigger) continue;
            float wa = invMass(A.body), wb = invMass(B.body);
            if (wa + wb <= 0) continue;
            glm::vec2 push = c.normal * (c.depth / (wa + wb));
            if (BodyStep* sa = CA.step) {
                sa->pos -= push * wa;
                sa->dirty = true;
            }
            if (BodyStep* sb = CB.step) {
                sb->pos += push * wb;
                sb->dirty = true;
            }
            reshape(i);
            reshape(k);
        }
    }

    poses.SettleAll();

    // 3. Velocities from the corrected moves; kinematic bodies keep theirs.
    for (auto& s : steps) {
        glm::vec2 moved = s.pos - s.prev;
        glm::vec2 predicted = s.body->velocity * dt;
        // Contacts remove the blocked part of the motion, with a little friction.
        if (glm::length(moved - predicted) > 1e-6f) s.body->velocity = moved / dt * 0.98f;
        if (!s.body->freezeRotation) s.body->angularVelocity = (s.angle - s.prevAngle) / dt;
    }

    w.contacts.swap(now);
    for (auto& e : enters) {
        Collider* a = e.a.get();
        Collider* b = e.b.get();
        if (!a || !b) continue;
        if (e.trigger) {
            dispatch(a, b, nullptr);
            if (e.b.get() && e.a.get()) dispatch(b, a, nullptr);
        } else {
            dispatch(a, b, &e.ca);
            if (e.b.get() && e.a.get()) dispatch(b, a, &e.cb);
        }
    }
}

}  // namespace tb
