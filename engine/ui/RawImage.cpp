/*
 * Draws a run-time picture centred in its rectangle, fitted or stretched, and falls back to a
 * plain rectangle or nothing.
 */
#include "engine/ui/RawImage.h"

#include <algorithm>

namespace tb {

void RawImage::Draw(Renderer& r, const tb::Draw& d, glm::vec2 rectMin, glm::vec2 size, float alpha) const {
    Color c = color * stateTint;
    c.a *= alpha;
    if (c.a <= 0.0f || size.x <= 0.0f || size.y <= 0.0f) return;
    // The drawing frame is flipped: y grows downwards.
    const glm::vec2 center{rectMin.x + size.x * 0.5f, -(rectMin.y + size.y * 0.5f)};
    const glm::ivec2 px = texture ? r.TextureSize(texture) : glm::ivec2(0);
    if (px.x <= 0 || px.y <= 0) {
        if (showEmpty) r.Rect(d, center, size, c);
        return;
    }
    glm::vec2 drawn = size;
    if (preserveAspect) {
        // The smaller ratio fits both sides: a 200 x 100 picture in a 100 x 100 rectangle is drawn
        // at 100 x 50.
        const float scale = std::min(size.x / float(px.x), size.y / float(px.y));
        drawn = glm::vec2(px) * scale;
    }
    r.DrawImage(d, texture, center, drawn, c);
}

}  // namespace tb
