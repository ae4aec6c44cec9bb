#pragma once
// The rules a screen's layout must keep so every number and caption reads:
// no label (text or world label) covered by another label or by a button
// drawn over it, no button over a world label, no world label under a bar
// or card of the UI, no text cut by its box or by the screen edge. Only what the player looks at counts: items under a
// full-screen cover, under the finger, or still moving since the previous
// look are left out (a sliding panel or a walking hero is judged at rest).
#include <string>
#include <vector>

#include "engine/ui/ScreenLayout.h"

namespace tb {

enum class LayoutFaultKind { LabelCovered, ButtonOverLabel, PanelOverLabel, Clipped };

struct LayoutFault {
    LayoutFaultKind kind = LayoutFaultKind::LabelCovered;
    LayoutItem hidden;  // the label covered, over-drawn or cut
    LayoutItem over;    // what covers it (empty kind Text / path for a cut)
    ScreenBox where;    // the covered or cut-away part
    float area = 0.0f;  // its pixels
    std::string message;
};

struct LayoutRules {
    // Overlaps thinner than this (pixels, either way) are outlines touching.
    float minOverlap = 3.0f;
    // An item whose box moved further than this since the previous look is in motion.
    float restDistance = 1.5f;
};

// previous: the layout at the previous look (null: everything is at rest).
std::vector<LayoutFault> CheckLayout(const ScreenLayout& now, const ScreenLayout* previous, const LayoutRules& rules = {});

const char* ToString(LayoutFaultKind kind);

}  // namespace tb
