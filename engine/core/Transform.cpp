/*
 * Stores a transform's local position, Euler angles and scale, and derives world values from them
 * up the parent chain on demand. Setters only mark caches stale through invalidate, which passes
 * the marks down to the children; readers go through refreshMatrix or refreshRotation, which bring
 * the ancestors up to date first. Matrix and rotation have separate marks, so a pure move leaves
 * cached world rotations valid. Changes to the hierarchy also call GameObject::SceneChanged, on
 * which cached scene lookups depend.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

#include "engine/core/GameObject.h"

namespace tb {

Transform& Component::transform() const { return gameObject_->transform(); }

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& s = parent_->children_;
    s.erase(std::find(s.begin(), s.end(), this));
    // Clamped against the list without this transform, so the size itself is a valid index and
    // means last; the huge index from SetAsLastSibling ends up there.
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
    GameObject::SceneChanged(gameObject());
}

bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

// Local values are left alone, so the world pose changes unless the caller restores it as
// SetParent does.
void Transform::detachFromParent() {
    if (!parent_) return;
    GameObject::SceneChanged(gameObject());  // where it leaves
    auto& s = parent_->children_;
    s.erase(std::find(s.begin(), s.end(), this));
    parent_ = nullptr;
    gameObject()->refreshActiveTree();
    GameObject::SceneChanged(gameObject());
    invalidateWorld();
}

void Transform::SetParent(Transform* parent, bool keepWorldPosition) {
    if (parent == parent_) return;
    if (parent && parent->IsChildOf(this)) return;  // would make a cycle
    // The old activity and world pose must be read before the detach, because they depend on the
    // old parent.
    bool wasActive = gameObject()->activeInHierarchy();
    glm::vec3 worldPos = position();
    glm::quat worldRot = rotation();
    glm::vec3 worldScale = lossyScale();
    detachFromParent();
    parent_ = parent;
    if (parent) parent->children_.push_back(this);
    gameObject()->refreshActiveTree();
    GameObject::SceneChanged(gameObject());
    invalidateWorld();
    if (keepWorldPosition) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        // Scale is divided axis by axis: world scale 2 under a parent of 4 gives local 0.5. A
        // parent axis of almost zero cannot be divided out, so the world figure is used as it is.
        glm::vec3 ps = parent ? parent->lossyScale() : glm::vec3(1.0f);
        auto div = [](float a, float b) { return std::fabs(b) < 1e-8f ? a : a / b; };
        SetLocalScale({div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)});
    }
    gameObject()->propagateActive(wasActive);
}

// Empty steps are skipped, so "a//b" equals "a/b" and an empty path returns this transform. Each
// step takes the first live child of that name and does not go back to try a later namesake.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const Transform* next = nullptr;
        for (auto* c : cur->children_)
            if (!c->gameObject()->destroyPending() && c->gameObject()->name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<Transform*>(cur);
}

glm::quat Transform::EulerToQuat(const glm::vec3& d) {
    glm::vec3 r = glm::radians(d);
    glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    // The rightmost factor acts first: Z, then X, then Y. QuatToEuler has to extract in the
    // matching order.
    return qy * qx * qz;
}

glm::vec3 Transform::QuatToEuler(const glm::quat& q) {
    // Inverse of Y * X * Z.
    glm::mat4 m = glm::mat4_cast(q);
    float x, y, z;
    glm::extractEulerAngleYXZ(m, y, x, z);
    glm::vec3 e = glm::degrees(glm::vec3(x, y, z));
    // Brings an angle into 0 to just under 360: -90 becomes 270 and 725 becomes 5. Rounding noise
    // such as -0.0001 would become 359.9999, so values that close to a full turn return as 0.
    auto wrap = [](float a) {
        if (!(a > -360.0f && a < 360.0f)) a = std::fmod(a, 360.0f);  // fmod keeps a smaller angle as it is
        if (a < 0) a += 360.0f;
        if (a > 359.9995f) a = 0;
        return a;
    };
    return {wrap(e.x), wrap(e.y), wrap(e.z)};
}

glm::quat Transform::localRotation() const {
    if (localRotationDirty_) {
        localRotationCache_ = EulerToQuat(localEuler_);
        localRotationDirty_ = false;
    }
    return localRotationCache_;
}
// The Euler angles are the only stored rotation; the quaternion is converted and later rebuilt
// from them, so it may come back slightly different.
void Transform::SetLocalRotation(const glm::quat& q) { SetLocalEulerAngles(QuatToEuler(q)); }

glm::mat4 Transform::localMatrix() const {
    // translate(I, p) * mat4_cast(q) * scale(s), with the products' known
    // zeros and ones filled in but every remaining term summed in the same
    // order, so the result is the same to the bit (signed zeros included).
    // The terms from the rotation alone are kept until it changes: bodies
    // and bones move far more often than they turn.
    if (rotationTermsDirty_) {
        const glm::mat3 r = glm::mat3_cast(localRotation());
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                const float e0 = j == 0 ? 1.0f : 0.0f, e1 = j == 1 ? 1.0f : 0.0f, e2 = j == 2 ? 1.0f : 0.0f;
                rotationTerms_[i][j] = e0 * r[i][0] + e1 * r[i][1] + e2 * r[i][2];
            }
            rotationTerms_[i][3] = 0.0f * r[i][0] + 0.0f * r[i][1] + 0.0f * r[i][2] + 1.0f * 0.0f;
        }
        rotationTermsDirty_ = false;
    }
    // Adding 0.0f turns a negative zero into a positive one and leaves other values as they are.
    const glm::vec3 t = localPosition_ + 0.0f;  // the translation column as translate() leaves it
    const glm::vec3 t0 = t * 0.0f;
    glm::mat4 m;
    for (int i = 0; i < 3; ++i) {
        const glm::vec4& r = rotationTerms_[i];
        m[i] = glm::vec4(r[0] + t0[0], r[1] + t0[1], r[2] + t0[2], r[3]) * localScale_[i];
    }
    m[3] = glm::vec4(t, 1.0f);
    return m;
}

void Transform::invalidate(std::uint8_t parts) const {
    // Only marks not yet set travel down. With the matrix already stale and both parts asked for,
    // fresh holds just the rotation bit, and the children are told of that alone.
    const std::uint8_t fresh = parts & static_cast<std::uint8_t>(~dirty_);
    if (!fresh) return;
    dirty_ |= fresh;
    for (const Transform* c : children_) c->invalidate(fresh);
}

void Transform::refreshMatrix() const {
    if (!(dirty_ & kWorldMatrix)) return;
    if (parent_) {
        // The parent must be clean before this mark is cleared, or a later change above would stop
        // at the stale parent and never reach this node.
        parent_->refreshMatrix();
        world_ = parent_->world_ * localMatrix();
    } else {
        world_ = localMatrix();
    }
    // The inverse is not computed here; worldToLocal builds it only when somebody asks.
    inverseValid_ = false;
    dirty_ &= static_cast<std::uint8_t>(~kWorldMatrix);
}

void Transform::refreshRotation() const {
    if (!(dirty_ & kWorldRotation)) return;
    if (parent_) {
        parent_->refreshRotation();
        worldRotation_ = parent_->worldRotation_ * localRotation();
        // A plain product per axis, which takes no account of how rotations between the levels
        // turn the axes.
        worldScale_ = parent_->worldScale_ * localScale_;
    } else {
        worldRotation_ = localRotation();
        worldScale_ = localScale_;
    }
    eulerValid_ = false;
    dirty_ &= static_cast<std::uint8_t>(~kWorldRotation);
}

const glm::mat4& Transform::localToWorld() const {
    refreshMatrix();
    return world_;
}
const glm::mat4& Transform::worldToLocal() const {
    refreshMatrix();
    if (!inverseValid_) {
        inverse_ = glm::inverse(world_);
        inverseValid_ = true;
    }
    return inverse_;
}

glm::vec3 Transform::position() const {
    if (!parent_) return localPosition_;
    if (!(dirty_ & kWorldMatrix)) return glm::vec3(world_[3]);
    // Only the translation column of parent * local is wanted: the same terms
    // in the same order as the full product, without building this world matrix.
    parent_->refreshMatrix();
    const glm::mat4& p = parent_->world_;
    const glm::vec3 t = localPosition_ + 0.0f;
    return glm::vec3(p[0] * t.x + p[1] * t.y + p[2] * t.z + p[3] * 1.0f);
}

void Transform::SetPosition(const glm::vec3& world) {
    if (!parent_) {
        SetLocalPosition(world);
        return;
    }
    // Inverting the parent's matrix gives the local point that the parent maps back onto world.
    SetLocalPosition(glm::vec3(parent_->worldToLocal() * glm::vec4(world, 1.0f)));
}

glm::quat Transform::rotation() const {
    refreshRotation();
    return worldRotation_;
}

void Transform::SetRotation(const glm::quat& world) {
    // World rotation is parent times local, so the parent's inverse goes on the left to leave the
    // local part.
    SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * world : world);
}

glm::vec3 Transform::eulerAngles() const {
    // Has to run before the test below, because it clears eulerValid_ when the rotation is
    // recomputed.
    refreshRotation();
    if (!eulerValid_) {
        worldEuler_ = QuatToEuler(worldRotation_);
        eulerValid_ = true;
    }
    return worldEuler_;
}

glm::vec3 Transform::lossyScale() const {
    refreshRotation();
    return worldScale_;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    return glm::vec3(localToWorld() * glm::vec4(local, 1.0f));
}
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(worldToLocal() * glm::vec4(world, 1.0f));
}

}  // namespace tb
