#pragma once
// Ties window, input, renderer and UI into the engine's frame loop:
//   begin frame: pump the window, apply input, deliver UI presses and clicks;
//   render:      draw the scene through the main camera, then every canvas,
//                save a requested screenshot, swap.
// Without a window (headless runs, the driver) the same hooks run with a
// virtual screen: input is fed by the driver, nothing is drawn, and screen
// points still convert to the world and hit UI targets.
#include <string>

#include <glm/vec2.hpp>

#include "engine/render/Color.h"

namespace tb {

class Window;

class Presentation {
public:
    // Idempotent. window may be null (headless).
    static void Install(Window* window, Color clear = Color(0.85f, 0.95f, 1.0f));
    static void Uninstall();
    static bool installed();

    // Screen size used without a window (default 1080 x 1920, a phone).
    static void SetHeadlessScreen(glm::ivec2 pixels);
    // The framebuffer of this frame (window) or the headless screen.
    static glm::ivec2 screen();

    // Written after the next rendered frame; the result is logged.
    static void RequestScreenshot(std::string path);
};

}  // namespace tb
