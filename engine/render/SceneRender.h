#pragma once
// Scene components the renderer draws: the board camera, vector sprites and
// world-space text labels, placed by their objects' transforms.
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/render/Outline.h"
#include "engine/render/Renderer.h"

namespace tb {

class Sprite;

// An orthographic camera at its object's world position (moving the object,
// or a parent it hangs on, moves the view).
class CameraComponent : public Component {
public:
    float orthographicSize = 5.0f;  // half the visible height, world units
    bool simpleRendering = false;   // Camera::simpleRendering

    Camera camera(glm::ivec2 viewport) const;
    // Through the renderer's current framebuffer size.
    glm::vec3 ScreenToWorld(glm::vec2 screen, float z = 0.0f) const;
    glm::vec2 WorldToScreen(const glm::vec3& world) const;

    // The active camera on an object tagged "MainCamera", else the first
    // active camera in the scene; null when there is none.
    static CameraComponent* Main();
};

class SpriteRenderer : public Component, public OutlineTarget {
public:
    const Sprite* sprite = nullptr;
    Color color = colors::White;  // tint
    int sortingLayer = SortingLayer::Default;
    int sortingOrder = 0;
    bool enabled = true;

    // Looks the sprite up in the sprite library; unknown names draw nothing.
    void SetSprite(std::string_view name);
};

class TextRenderer : public Component {
public:
    std::string text;
    TextStyle style{.size = 0.44f};  // world units
    int sortingLayer = SortingLayer::Effects;
    int sortingOrder = 0;
    bool enabled = true;
};

// Draws every sprite and label of the active objects through the main
// camera (inside the renderer's frame). Returns the number drawn.
int RenderScene(Renderer& r);

}  // namespace tb
