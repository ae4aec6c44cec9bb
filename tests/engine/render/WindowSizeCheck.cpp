// Opens a window, resizes it as a player dragging its edge would, and checks
// that the sizes the game reads each frame follow once the events are in:
// the drawing buffer, the window, the letterboxed game rect and the mapping
// of pointer positions; and that making a window leaves the environment a
// program the game opens inherits (the compose table setting) as it was. Run under a virtual display:
//   xvfb-run -a -s "-screen 0 540x960x24" window_size_check
#include <GLFW/glfw3.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <thread>

#include "engine/platform/Letterbox.h"
#include "engine/platform/Window.h"
#include "tests/support/CheckTally.h"

using namespace tb;

namespace {

using tb::test::Check;

std::string Text(glm::ivec2 v) { return std::to_string(v.x) + "x" + std::to_string(v.y); }

// Pumps the events as the game's frames do until the window reports the
// size, for at most two seconds.
bool SettlesAt(Window& window, glm::ivec2 size) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
        window.PollEvents();
        if (window.framebufferSize() == size) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void ResizeTo(Window& window, GLFWwindow* handle, glm::ivec2 size) {
    glfwSetWindowSize(handle, size.x, size.y);
    const bool settled = SettlesAt(window, size);
    Check("the drawing buffer follows a resize to " + Text(size) + " (reads " + Text(window.framebufferSize()) + ")",
          settled);
    Check("the window size follows it (reads " + Text(window.windowSize()) + ")", window.windowSize() == size);
    const GameRect rect = window.gameRect();
    const GameRect expected = Letterbox(size);
    Check("the game rect is the letterbox of " + Text(size), rect.origin == expected.origin && rect.size == expected.size);
    // A click at the window's centre lands at the game rect's centre.
    const glm::vec2 centre = window.toFramebuffer(size.x / 2.0, size.y / 2.0);
    const glm::vec2 want = glm::vec2(size) / 2.0f - glm::vec2(expected.origin);
    Check("a pointer at the window's centre maps into the game rect at " + Text(size),
          std::abs(centre.x - want.x) < 0.01f && std::abs(centre.y - want.y) < 0.01f);
}

// The setting GLFW's start is given is put back once the window is made.
void ComposeSettingKept(const char* user, std::unique_ptr<Window>& window, const WindowConfig& config) {
    if (user)
        setenv("XCOMPOSEFILE", user, 1);
    else
        unsetenv("XCOMPOSEFILE");
    std::string error;
    window = Window::Create(config, &error);
    if (!window) std::fprintf(stderr, "window_size_check: %s\n", error.c_str());
    const char* now = std::getenv("XCOMPOSEFILE");
    const std::string label = user ? std::string("the user's ") + user : std::string("none");
    Check("the compose table setting is " + label + " again after a window is made (reads " + (now ? now : "none") + ")",
          user ? now && std::string(now) == user : now == nullptr);
}

}  // namespace

int main() {
    WindowConfig config;
    config.fitScreen = false;
    std::unique_ptr<Window> window;
    // A first window starts GLFW, and one made after the last closed starts it again.
    ComposeSettingKept("user-compose", window, config);
    window.reset();
    ComposeSettingKept(nullptr, window, config);
    if (!window) return 1;
    GLFWwindow* handle = glfwGetCurrentContext();
    Check("the new window reports the size it was made at", SettlesAt(*window, {config.width, config.height}) &&
                                                                window->windowSize() == glm::ivec2(540, 960));
    ResizeTo(*window, handle, {400, 300});  // landscape: bars left and right
    ResizeTo(*window, handle, {270, 480});
    return tb::test::FinishChecks();
}
