#pragma once
// Power numbers that would cover each other's digits are stacked: the
// hero's number stays where it is, and every other shown number, taken
// from the lowest up, keeps its place or rises one row above it, whichever
// is clear of the numbers already placed. Two rows at most: a third would
// reach the floor above. The lift is worked out from where the labels'
// anchors are now, so it is the same whoever asks in a frame.
#include <glm/vec3.hpp>

namespace tb {

class NumberValue;

// Sets every shown label's lift for this frame (once a frame; cheap after).
void StackBoardLabels();

// Where the label is drawn: its anchor raised by its lift.
glm::vec3 LabelPosition(const NumberValue& label);

}  // namespace tb
