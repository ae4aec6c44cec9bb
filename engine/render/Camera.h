#pragma once
// Orthographic camera. Screen points are framebuffer pixels with the origin
// at the top-left; world y points up. Depth comes from z: smaller z is
// nearer the viewer and draws over larger z.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace tb {

class Camera {
public:
    float orthographicSize = 5.0f;  // half the visible height, world units
    glm::vec3 position{0.0f, 0.0f, -10.0f};
    // The simplest rendering path: the world seen through it gets no
    // outline passes (slow devices, after the frame-rate check).
    bool simpleRendering = false;

    void SetViewport(glm::ivec2 pixels) { viewport_ = pixels; }
    glm::ivec2 viewport() const { return viewport_; }
    float aspect() const { return viewport_.y > 0 ? float(viewport_.x) / float(viewport_.y) : 1.0f; }
    float pixelsPerUnit() const;
    // Half extents of the visible world rectangle.
    glm::vec2 halfExtents() const { return {orthographicSize * aspect(), orthographicSize}; }

    glm::vec2 WorldToScreen(const glm::vec3& world) const;
    // World point under a screen point, on the plane at depth z.
    glm::vec3 ScreenToWorld(glm::vec2 screen, float z = 0.0f) const;
    // Normalised device coordinates (-1..1, y up) of a world point.
    glm::vec2 WorldToNdc(const glm::vec3& world) const;

private:
    glm::ivec2 viewport_{540, 960};
};

}  // namespace tb
