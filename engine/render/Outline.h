#pragma once
// Coloured outlines around chosen drawings. A drawable component carries the
// outline group it belongs to (0: none) and hands it to its Draw; the
// renderer draws each group's drawings as a silhouette into a small target
// (the screen divided by offset), blurs it across and down, and lays the
// blur's rim outside the silhouette over the frame in the group's colour.
// Drawings that land in front of a group's last drawing dim its outline to
// occludedOpacity where they cover it.
#include <vector>

#include "engine/render/Color.h"

namespace tb {

struct OutlineGroupStyle {
    Color color = colors::White;
    float blurSize = 1.0f;  // blur step at 1080 lines, in small-target texels
    float occludedOpacity = 0.3f;
};

struct OutlineSettings {
    std::vector<OutlineGroupStyle> groups;  // group g is groups[g - 1]
    int offset = 4;                         // down-sampling of the targets
    float alphaCutoff = 0.1f;               // fainter parts of a drawing make no silhouette
};

// Mixed into the components that draw (sprites, board looks, UI graphics).
class OutlineTarget {
public:
    virtual ~OutlineTarget() = default;
    int outlineGroup = 0;
};

}  // namespace tb
