#pragma once
// Where the power numbers are drawn, so that each reads:
// - a number the interface's bars or buttons would cover (a giant hero's
//   badge under the top bar) moves out from under them, away from the edge
//   they sit on;
// - numbers that would cover each other's digits are stacked: the hero's
//   stays, and every other one, taken from the lowest up, keeps its place or
//   rises just above the numbers already placed that it meets, by a row at
//   most (further would reach the floor above; then it stays and the layout
//   check reports it).
// The lift is worked out from where the labels' anchors are now, so it is
// the same whoever asks in a frame.
#include <glm/vec3.hpp>

namespace tb {

class NumberValue;

// Sets every shown label's lift for this frame (once a frame; cheap after).
void StackBoardLabels();

// Where the label is drawn: its anchor raised (or lowered) by its lift.
glm::vec3 LabelPosition(const NumberValue& label);

}  // namespace tb
