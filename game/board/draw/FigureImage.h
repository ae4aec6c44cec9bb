#pragma once
// A board figure shown on a UI panel: the node's own subtree (an enemy or
// hero prefab with its rig and animator) is drawn into the node's rectangle
// in the canvas pass, exactly as the board draws it, so menus show the same
// character the player meets in a level. The world pass skips canvases, so
// the figure is drawn once.
#include "engine/ui/Ui.h"

namespace tb {

class FigureImage : public Graphic {
public:
    // Figure units (world units of the prefab) that fill the rectangle's
    // height; the figure's origin (its feet) sits at the bottom centre.
    float unitsHigh = 2.2f;
    // Room below the feet, as a share of the rectangle's height.
    float footroom = 0.06f;

    FigureImage() { raycastTarget = false; }
    void Draw(Renderer& r, const tb::Draw& d, glm::vec2 rectMin, glm::vec2 size, float alpha) const override;
};

// Registers "FigureImage" (fields unitsHigh, footroom, color) for content.
void RegisterFigureImageContent();

}  // namespace tb
