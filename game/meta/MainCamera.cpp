/*
 * Claims and gives up the shared main camera, and holds a screen size that rejects zero or
 * negative sides.
 */
#include "game/meta/MainCamera.h"

namespace tb {
namespace {
glm::ivec2 gScreen{1080, 1920};
}

void MainCamera::Awake() {
    if (isMain && !main) main = this;
}

void MainCamera::OnDestroy() {
    if (main.get() == this) main.reset();
}

glm::ivec2 Screen::size() { return gScreen; }
void Screen::SetSize(glm::ivec2 pixels) {
    if (pixels.x > 0 && pixels.y > 0) gScreen = pixels;
}

}  // namespace tb
