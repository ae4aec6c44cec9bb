#pragma once
// Keeps the giant-boss finale on screen: the grown hero with its badge, the
// transformed figure, the boss and the tower it is thrown through are framed
// together in the part of the screen the level's top bar and the banner
// leave free, zooming out (never in) from the board's own view.
#include <glm/glm.hpp>

namespace tb {

class CameraComponent;
class EnemyCharacterScript;
class Transform;

// An axis-aligned world rectangle in the x-y plane.
struct WorldBox {
    glm::vec2 min{1e9f, 1e9f}, max{-1e9f, -1e9f};
    void Add(glm::vec2 p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    bool empty() const { return min.x > max.x || min.y > max.y; }
};

// A camera placement: the view's centre and its orthographic size.
struct FinaleView {
    glm::vec2 center{0.0f, 0.0f};
    float size = 0.0f;
};

// Screen fractions covered by the level's top bar and by the banner.
struct ScreenInsets {
    float top = 0.0f, bottom = 0.0f;
};

// Insets of the portrait play screen of `pixels`; the interface scales with
// the width, so a taller screen gives them a smaller share of its height.
ScreenInsets FinaleInsets(glm::ivec2 pixels);

// The view that shows `box` (padded by `pad`) inside the free band, at
// least `from.size` and at most `maxZoomOut` times it; its bottom edge stays
// where `from`'s is, so the ground never lifts off the banner.
FinaleView FrameBox(WorldBox box, float pad, const FinaleView& from, float aspect, ScreenInsets insets,
                    float maxZoomOut = 2.0f);

// What the finale shows: the hero standing at `feet` once grown `scale`
// times (its badge `badgeHeight` above its feet at normal size, its reach
// `halfWidth` to each side), and the boss from its feet to its badge.
WorldBox FinaleBox(glm::vec2 feet, float scale, float badgeHeight, float halfWidth, const EnemyCharacterScript& boss);

// Moves the board camera (through the object it hangs on, `rig`) to `to` in
// `seconds`, easing in and out. The level's start puts both back.
void MoveFinaleCamera(CameraComponent& camera, Transform& rig, const FinaleView& to, float seconds);

// The board camera's view now.
FinaleView CurrentView(const CameraComponent& camera);

}  // namespace tb
