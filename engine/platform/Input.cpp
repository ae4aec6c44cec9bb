/*
 * Collects pointer and key events in a queue and turns them into one state per frame. The Feed
 * functions only append; BeginFrame replays the queue in arrival order and is where that state
 * changes, apart from Reset. Queue and state are process-wide and have no lock, so feeding and
 * reading belong on one thread.
 */
#include "engine/platform/Input.h"

#include <algorithm>

namespace tb {
namespace {

// Pointer events leave key empty; KeyUp leaves position at zero, and BeginFrame doesn't read it.
struct Event {
    enum Kind { Press, Release, Move, KeyUp } kind;
    glm::vec2 position{0.0f};
    std::string key;
};

// A function-local static is built on first use, so a source may feed events before the first
// BeginFrame.
std::vector<Event>& queue() {
    static std::vector<Event> q;
    return q;
}

}  // namespace

Input::State& Input::state() {
    static State s;
    return s;
}

void Input::BeginFrame() {
    State& s = state();
    // The one-frame flags start afresh; held and position carry over from the previous frame.
    s.down = false;
    s.up = false;
    s.keysUp.clear();
    std::vector<Event> events;
    // Swapping empties the shared queue in one step, so no event is applied twice.
    events.swap(queue());
    for (Event& e : events) {
        switch (e.kind) {
            case Event::Press:
                s.position = e.position;
                // A repeated press while held moves the position but doesn't report down again.
                // While held, a queued release then press gives up and down both true, with held
                // still true.
                if (!s.held) {
                    s.held = true;
                    s.down = true;
                }
                break;
            case Event::Release:
                s.position = e.position;
                // A release without a press before it, such as the first one after Reset, doesn't
                // report up.
                if (s.held) {
                    s.held = false;
                    s.up = true;
                }
                break;
            case Event::Move:
                s.position = e.position;
                break;
            case Event::KeyUp:
                // A key released twice in one frame is listed once, in the order of first release.
                if (std::find(s.keysUp.begin(), s.keysUp.end(), e.key) == s.keysUp.end())
                    s.keysUp.push_back(std::move(e.key));
                break;
        }
    }
}

bool Input::GetKeyUp(std::string_view name) {
    const auto& keys = state().keysUp;
    return std::find(keys.begin(), keys.end(), name) != keys.end();
}

void Input::FeedPointer(bool pressed, glm::vec2 p) {
    queue().push_back({pressed ? Event::Press : Event::Release, p, {}});
}

void Input::FeedPointerMove(glm::vec2 p) { queue().push_back({Event::Move, p, {}}); }

void Input::FeedKeyUp(std::string_view name) {
    queue().push_back({Event::KeyUp, {}, std::string(name)});
}

void Input::Reset() {
    queue().clear();
    state() = State{};
}

}  // namespace tb
