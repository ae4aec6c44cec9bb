#pragma once
// The game window with its OpenGL ES 2 context. Input events go to tb::Input;
// pause (iconify) and focus changes go to the callbacks below.
#include <functional>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "engine/platform/Letterbox.h"

struct GLFWwindow;

namespace tb {

struct WindowConfig {
    std::string title = "Tower Brawl";
    int width = 540;  // portrait phone shape
    int height = 960;
    bool resizable = true;
    // Shrinks the size (keeping its shape) when it is taller or wider than
    // the work area of the screen the window opens on.
    bool fitScreen = true;
    bool vsync = true;
    int samples = 4;  // multisampling for smooth shape edges on a GPU (never on software GL); 0 turns it off
};

class Window {
public:
    // Sets what the window system reads from the environment while GLFW
    // starts. Call it before the process starts another thread (adding to
    // the environment is not safe beside them); Create does when it was not.
    static void PrepareEnvironment();
    // Null with a reason in error when no window or context can be made
    // (no display, no GLES driver).
    static std::unique_ptr<Window> Create(const WindowConfig& config, std::string* error = nullptr);
    ~Window();
    // Whether a GL_RENDERER name is a software rasteriser (no multisampling there).
    static bool IsSoftwareRenderer(const std::string& renderer);
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool shouldClose() const;
    void RequestClose();
    // Pumps the system queue; pointer and key events are queued on tb::Input.
    void PollEvents();
    void SwapBuffers();

    // Drawing size in pixels; read it every frame, the window can be resized.
    // On the desktop it is the size the last events gave.
    glm::ivec2 framebufferSize() const;
    glm::ivec2 windowSize() const;
    // The part of the drawing buffer the portrait game fills (the rest is bars).
    GameRect gameRect() const { return Letterbox(framebufferSize()); }
    bool paused() const { return paused_; }   // iconified / app in background
    bool focused() const { return focused_; }

    std::function<void(bool paused)> onPause;
    std::function<void(bool focused)> onFocus;

    // Used by the event callbacks.
    void handlePause(bool paused);
    void handleFocus(bool focused);
    // A pointer position in window coordinates, in game-rect pixels.
    glm::vec2 toFramebuffer(double x, double y) const;
    void handleFramebufferSize(glm::ivec2 pixels) { framebuffer_ = pixels; }
    void handleWindowSize(glm::ivec2 size) { size_ = size; }

private:
    Window() = default;
    GLFWwindow* window_ = nullptr;
    bool paused_ = false;
    bool focused_ = true;
    // Kept up to date by the size events (desktop).
    glm::ivec2 framebuffer_{0, 0}, size_{0, 0};
};

// Name used by tb::Input for a GLFW key code, empty for keys the game ignores.
std::string KeyName(int glfwKey);

}  // namespace tb
