#pragma once
// Where the portrait game sits in a drawing surface. A surface wider than
// the portrait phone shape shows the game at full height, centred, with
// bars at the sides (as the browser page does); a narrower one (a tall
// phone) is used whole.
#include <glm/vec2.hpp>

namespace tb {

struct GameRect {
    glm::ivec2 origin{0, 0};  // pixels from the surface's top-left
    glm::ivec2 size{0, 0};
};

inline constexpr int kPortraitWidth = 9;
inline constexpr int kPortraitHeight = 16;

inline GameRect Letterbox(glm::ivec2 surface) {
    if (surface.x <= 0 || surface.y <= 0) return {{0, 0}, surface};
    if (long(surface.x) * kPortraitHeight <= long(surface.y) * kPortraitWidth) return {{0, 0}, surface};
    const int w = int((long(surface.y) * kPortraitWidth + kPortraitHeight / 2) / kPortraitHeight);
    return {{(surface.x - w) / 2, 0}, {w, surface.y}};
}

}  // namespace tb
