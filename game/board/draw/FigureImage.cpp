/*
 * Fits a figure's node tree into a UI rectangle with one scale-and-shift matrix, and registers the
 * component for content loading.
 */
#include "game/board/draw/FigureImage.h"

#include <glm/mat4x4.hpp>

#include "engine/content/Content.h"
#include "engine/core/GameObject.h"
#include "game/board/FigureParts.h"

namespace tb {

void FigureImage::Draw(Renderer& r, const tb::Draw& d, glm::vec2 rectMin, glm::vec2 size, float alpha) const {
    if (size.y <= 0.0f || unitsHigh <= 0.0f) return;
    // Figure units (y up) into the graphic's drawing frame (y down), feet at
    // the bottom centre of the rectangle.
    const float k = size.y * (1.0f - footroom) / unitsHigh;
    glm::mat4 figureToFrame(1.0f);
    figureToFrame[0][0] = k;
    figureToFrame[1][1] = -k;
    figureToFrame[3][0] = rectMin.x + size.x * 0.5f;
    figureToFrame[3][1] = -(rectMin.y + size.y * footroom);
    Color base = color * stateTint;
    base.a *= alpha;
    if (base.a <= 0.0f) return;
    DrawFigureParts(r, d, gameObject()->transform(), false, figureToFrame, base);
}

void RegisterFigureImageContent() {
    // Repeated calls return early, so the type is registered once.
    static bool done = false;
    if (done) return;
    done = true;
    ComponentRegistry::Register<FigureImage>("FigureImage", [](FigureImage& g, Fields& f) {
        AdoptRectNode(f.gameObject());
        f.get("unitsHigh", g.unitsHigh);
        f.get("footroom", g.footroom);
        if (glm::vec4 c; f.get("color", c)) g.color = Color{c.x, c.y, c.z, c.w};
    });
}

}  // namespace tb
