#pragma once
// Primary pointer (mouse button 0 or the first touch) and released keys.
// Events are queued by the window (or fed by the headless driver) and take
// effect at BeginFrame, so every reader in a frame sees the same state.
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace tb {

class Input {
public:
    // Frame start: applies the queued events. A press and a release queued in
    // the same frame both show (down and up this frame, not held afterwards).
    static void BeginFrame();

    static bool GetPointerDown() { return state().down; }  // went down this frame
    static bool GetPointer() { return state().held; }      // held now
    static bool GetPointerUp() { return state().up; }      // went up this frame
    // Pixels, origin top-left of the framebuffer.
    static glm::vec2 pointerPosition() { return state().position; }

    // Key released this frame, by name: "A".."Z", "0".."9", "Space",
    // "Escape", "Enter", "Backspace", "Tab", "Left", "Right", "Up", "Down".
    static bool GetKeyUp(std::string_view name);
    static const std::vector<std::string>& keysUp() { return state().keysUp; }

    // Event sources: the window callbacks and the headless driver.
    static void FeedPointer(bool pressed, glm::vec2 screenPosition);
    static void FeedPointerMove(glm::vec2 screenPosition);
    static void FeedKeyUp(std::string_view name);

    // Forgets queued events and state (tests, scene resets).
    static void Reset();

private:
    struct State {
        bool down = false;
        bool held = false;
        bool up = false;
        glm::vec2 position{0.0f};
        std::vector<std::string> keysUp;
    };
    static State& state();
};

}  // namespace tb
