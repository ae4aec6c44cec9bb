/*
 * Converts points between world units, normalised device coordinates and framebuffer pixels, all
 * centred on position and scaled by halfExtents, so the two directions undo each other while the
 * viewport and size stay positive.
 */
#include "engine/render/Camera.h"

#include <algorithm>

namespace tb {

namespace {
float SafeSize(float s) { return std::max(s, 1e-6f); }
}  // namespace

// With a viewport 960 pixels high and a size of 5, this is 960 / 10 = 96.
float Camera::pixelsPerUnit() const { return float(viewport_.y) / (2.0f * SafeSize(orthographicSize)); }

glm::vec2 Camera::WorldToNdc(const glm::vec3& w) const {
    glm::vec2 half = halfExtents();
    return {(w.x - position.x) / std::max(half.x, 1e-6f), (w.y - position.y) / SafeSize(half.y)};
}

glm::vec2 Camera::WorldToScreen(const glm::vec3& w) const {
    glm::vec2 n = WorldToNdc(w);
    return {(n.x + 1.0f) * 0.5f * float(viewport_.x), (1.0f - n.y) * 0.5f * float(viewport_.y)};
}

glm::vec3 Camera::ScreenToWorld(glm::vec2 s, float z) const {
    glm::vec2 half = halfExtents();
    float nx = viewport_.x > 0 ? s.x / float(viewport_.x) * 2.0f - 1.0f : 0.0f;
    float ny = viewport_.y > 0 ? 1.0f - s.y / float(viewport_.y) * 2.0f : 0.0f;
    return {position.x + nx * half.x, position.y + ny * half.y, z};
}

}  // namespace tb
