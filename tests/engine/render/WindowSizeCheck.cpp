// Opens a window, resizes it as a player dragging its edge would, and checks
// that the sizes the game reads each frame follow once the events are in:
// the drawing buffer, the window, the letterboxed game rect and the mapping
// of pointer positions; and that making the window leaves the compose table
// setting (which a program the game opens inherits) as the user had it, set
// or not: the tests run this with and without one. Run under a virtual display:
//   xvfb-run -a -s "-screen 0 540x960x24" window_size_check
#include <GLFW/glfw3.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <optional>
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

std::optional<std::string> ComposeSetting() {
    const char* value = std::getenv("XCOMPOSEFILE");
    return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

int main() {
    WindowConfig config;
    config.fitScreen = false;
    std::string error;
    const std::optional<std::string> userCompose = ComposeSetting();
    std::unique_ptr<Window> window = Window::Create(config, &error);
    if (!window) {
        std::fprintf(stderr, "window_size_check: %s\n", error.c_str());
        return 1;
    }
    const std::optional<std::string> compose = ComposeSetting();
    Check("the compose table setting is the user's again once the window is made (" + userCompose.value_or("none") +
              ", reads " + compose.value_or("none") + ")",
          compose == userCompose);
    GLFWwindow* handle = glfwGetCurrentContext();
    Check("the new window reports the size it was made at", SettlesAt(*window, {config.width, config.height}) &&
                                                                window->windowSize() == glm::ivec2(540, 960));
    ResizeTo(*window, handle, {400, 300});  // landscape: bars left and right
    ResizeTo(*window, handle, {270, 480});
    return tb::test::FinishChecks();
}
