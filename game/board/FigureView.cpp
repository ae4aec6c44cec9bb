/*
 * Fits a rig into a UI rectangle by its height, with the rig's origin standing on footPoint, and
 * leaves the drawing to DrawFigureParts; the report gives that same point in screen pixels.
 */
#include "game/board/FigureView.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "game/board/FigureParts.h"

namespace tb {

void FigureView::Draw(Renderer& r, const tb::Draw& d, glm::vec2 rectMin, glm::vec2 size, float alpha) const {
    Transform* root = figure.get();
    if (!root && gameObject()->transform().childCount() > 0) root = gameObject()->transform().GetChild(0);
    if (!root || !root->gameObject()->activeSelf() || size.y <= 0.0f || unitsHigh <= 0.0f) return;
    // Height alone sets the scale, so a wider rectangle never stretches the figure: 360 high over
    // 1.8 units gives 200 per unit.
    const float k = size.y / unitsHigh;
    // UI drawing coordinates run y down; the figure's run y up.
    glm::mat4 figureToFrame(1.0f);
    figureToFrame[0][0] = k;
    figureToFrame[1][1] = -k;
    figureToFrame[3][0] = rectMin.x + size.x * footPoint.x;
    // Negated because the rectangle runs y up: rectMin.y 100 plus 0.04 of 360 becomes -114.4.
    figureToFrame[3][1] = -(rectMin.y + size.y * footPoint.y);
    DrawFigureParts(r, d, *root, true, figureToFrame, Color{1, 1, 1, alpha});
}

void FigureView::DescribeForReport(ReportFields& out) const {
    const RectTransform* rt = gameObject()->GetComponent<RectTransform>();
    if (!rt || !rt->canvas()) return;
    const glm::vec2 feet = rt->canvas()->CanvasToScreen(rt->CanvasPoint(rt->rectMin() + rt->size() * footPoint));
    const float values[2] = {feet.x, feet.y};
    out.Vector("feet", values, 2);
}

}  // namespace tb
