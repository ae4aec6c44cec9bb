#pragma once
// The frame wiring shared by the window and the headless run: the input and
// UI pass at the frame start, the drawing of one frame (world through the
// main camera, extra world drawers, then the UI), the screen size the game
// fits itself to and the frame-rate cap.
#include <functional>
#include <optional>

#include <glm/vec2.hpp>

namespace tb {

class Camera;
class Renderer;

class AppFrame {
public:
    // Input, then UI layout, presses and clicks, at every frame start; the
    // driver's world and node seams. Idempotent.
    static void Install();

    // Screen size in pixels (the window's framebuffer; a portrait phone
    // size when headless).
    static void SetScreen(glm::ivec2 pixels);
    static glm::ivec2 screen();

    // Frames per second the window loop aims at (0: as fast as vsync allows).
    static void SetTargetFrameRate(int fps);
    static int targetFrameRate();

    // Draws that go with the world, after the scene's sprites and labels
    // (board looks, effects). Returns an id for RemoveWorldDrawer.
    static int AddWorldDrawer(std::function<void(Renderer&)> draw);
    static void RemoveWorldDrawer(int id);

    // The camera the world is seen through this frame, if any.
    static std::optional<Camera> WorldCamera(glm::ivec2 viewport);

    // One frame of drawing: begin, world, UI, end.
    static void Render(Renderer& r, glm::ivec2 framebuffer);
};

}  // namespace tb

namespace tb {
// Content types of the scene drawing components: "Camera", "SpriteRenderer",
// "TextRenderer" (engine/ui/RenderContent.h; once).
void RegisterSceneDrawContent();
}  // namespace tb

namespace tb {
// The board's looks in the window's world pass (once).
void InstallBoardLooks();
}  // namespace tb
