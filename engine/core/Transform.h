#pragma once
// Position, rotation (Euler degrees, applied Z then X then Y) and scale of a
// GameObject, relative to its parent; children keep their order.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x4.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Component.h"

namespace tb {

class Transform final : public Component {
public:
    Transform* parent() const { return parent_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    // nullptr when out of range.
    Transform* GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    // keepWorldPosition keeps world position, rotation and (as far as it can) scale.
    void SetParent(Transform* parent, bool keepWorldPosition = true);
    // Child path by names, "a/b/c"; nullptr when any step is missing.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* other) const;

    const glm::vec3& localPosition() const { return localPosition_; }
    // A value written again to the bit changes nothing: what was computed
    // from it below stays as it is.
    void SetLocalPosition(const glm::vec3& p) {
        if (sameBits(p, localPosition_)) return;
        localPosition_ = p;
        invalidate(kWorldMatrix);  // rotations and scales below stay as they are
    }
    const glm::vec3& localEulerAngles() const { return localEuler_; }
    void SetLocalEulerAngles(const glm::vec3& e) {
        if (sameBits(e, localEuler_)) return;
        localEuler_ = e;
        changed();
    }
    glm::quat localRotation() const;
    void SetLocalRotation(const glm::quat& q);
    const glm::vec3& localScale() const { return localScale_; }
    void SetLocalScale(const glm::vec3& s) {
        if (sameBits(s, localScale_)) return;
        localScale_ = s;
        invalidateWorld();  // the local rotation and its terms do not depend on the scale
    }

    glm::vec3 position() const;
    void SetPosition(const glm::vec3& world);
    glm::quat rotation() const;
    void SetRotation(const glm::quat& world);
    glm::vec3 eulerAngles() const;
    void SetEulerAngles(const glm::vec3& worldEuler) { SetRotation(EulerToQuat(worldEuler)); }
    glm::vec3 lossyScale() const;

    const glm::mat4& localToWorld() const;
    const glm::mat4& worldToLocal() const;
    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;

    static glm::quat EulerToQuat(const glm::vec3& degrees);
    static glm::vec3 QuatToEuler(const glm::quat& q);

    // Engine side: detach without touching world values (used on destroy).
    void detachFromParent();
    const std::vector<Transform*>& children() const { return children_; }

private:
    friend class GameObject;
    glm::mat4 localMatrix() const;
    // World values are cached until this transform or an ancestor changes:
    // the matrix (and its inverse) after any change, the rotation (with its
    // Euler angles) and scale only after a rotation, scale or parent change.
    // A transform clean in one part has ancestors clean in it, so marking
    // stops at the first node already marked.
    enum : std::uint8_t { kWorldMatrix = 1, kWorldRotation = 2 };
    static bool sameBits(const glm::vec3& a, const glm::vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
    void changed() {
        localRotationDirty_ = true;
        rotationTermsDirty_ = true;
        invalidateWorld();
    }
    void invalidate(std::uint8_t parts) const;
    void invalidateWorld() const { invalidate(kWorldMatrix | kWorldRotation); }
    void refreshMatrix() const;
    void refreshRotation() const;

    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    glm::vec3 localPosition_{0.0f};
    glm::vec3 localEuler_{0.0f};
    glm::vec3 localScale_{1.0f};

    mutable std::uint8_t dirty_ = kWorldMatrix | kWorldRotation;
    mutable bool localRotationDirty_ = true;
    mutable bool rotationTermsDirty_ = true;
    mutable bool inverseValid_ = false;
    mutable bool eulerValid_ = false;
    mutable glm::quat localRotationCache_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable glm::mat3x4 rotationTerms_{1.0f};  // the local matrix's columns before translation and scale
    mutable glm::mat4 world_{1.0f};
    mutable glm::mat4 inverse_{1.0f};
    mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable glm::vec3 worldEuler_{0.0f};
    mutable glm::vec3 worldScale_{1.0f};
};

}  // namespace tb
