#pragma once
// Where the power numbers are drawn, so that each reads:
// - a number the interface's bars or buttons would cover (a giant hero's
//   badge under the top bar) moves out from under them, away from the edge
//   they sit on;
// - numbers that would cover each other's digits are moved apart: the
//   hero's stays, and every other one, taken from the lowest up, keeps its
//   place or takes the smaller of two moves clear of the numbers already
//   placed: sideways away from them (an enemy's beside the hero's in a
//   fight) or up just above them; at most 0.9 units (further would reach the
//   floor above; then it stays and the layout check reports it).
// The offset is worked out from where the labels' anchors are now, so it is
// the same whoever asks in a frame.
#include <glm/vec3.hpp>

namespace tb {

class NumberValue;

// Sets every shown label's offset for this frame (once a frame; cheap after).
void StackBoardLabels();

// Where the label is drawn: its anchor moved by its offset.
glm::vec3 LabelPosition(const NumberValue& label);

}  // namespace tb
