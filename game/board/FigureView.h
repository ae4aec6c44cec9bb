#pragma once
// A hero figure shown inside a UI rectangle (home menu, win panel, shop
// preview). The figure is an ordinary rig below the view's node, posed by its
// animator and dressed by its equipment; the UI pass draws its looks scaled
// into the rectangle, so it sits between the panels it belongs to instead of
// under them with the world.
#include "engine/core/Ref.h"
#include "engine/driver/Describe.h"
#include "engine/ui/Ui.h"

namespace tb {

class Transform;

class FigureView : public Graphic, public DescribedInReport {
public:
    Ref<Transform> figure;   // the rig's root (default: the first child)
    float unitsHigh = 1.8f;  // figure units that fill the rectangle's height
    // Where the figure's origin (its feet) stands, as a fraction of the rectangle.
    glm::vec2 footPoint{0.5f, 0.04f};

    FigureView() { raycastTarget = false; }
    void Draw(Renderer& r, const tb::Draw& d, glm::vec2 rectMin, glm::vec2 size, float alpha) const override;
    // "feet": the screen pixel the figure stands on, after the last layout.
    void DescribeForReport(ReportFields& out) const override;
};

}  // namespace tb
