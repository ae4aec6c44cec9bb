#pragma once
// A scene camera and the screen size the game fits itself to.
#include <glm/vec2.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"

namespace tb {

class MainCamera : public Behaviour {
public:
    // The first camera marked main that woke.
    static inline Ref<MainCamera> main;

    Camera camera;
    bool isMain = true;

    void Awake() override;
    void OnDestroy() override;
};

// Screen size in pixels. The window loop sets it every frame; headless runs
// keep the portrait reference size.
struct Screen {
    static glm::ivec2 size();
    static int width() { return size().x; }
    static int height() { return size().y; }
    static void SetSize(glm::ivec2 pixels);
};

}  // namespace tb
