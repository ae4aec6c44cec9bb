#pragma once
// The layout check as driver steps and report members.
//
// {"layoutWatch": 6} looks at the screen every 6th frame from here on (0
// stops) and checks it with CheckLayout against the look before; the
// report's "layoutCheck" member sums it up: "every", "samples", "faults"
// (each distinct fault once: kind, message, first frame, how many looks
// showed it, the frame it was worst at) and "worst" (the worst moments of
// the largest faults: frame, time, the script step running, the faults
// then and the items on screen).
// Options: "shots": [frame, ...] with "shotPrefix": "dir/name" asks a
// window run to save those frames as dir/name-<frame>.png (headless runs
// draw nothing: the test replays the script in a window for them).
//
// The "screenLayout" report member is the screen as it stands: every
// visible text, button and world label with its rect, letters and clip state.
#include <optional>
#include <string>

namespace tb {

void RegisterLayoutDriverSteps();

// For the window's drawing: the file a frame is to be saved to, if asked.
std::optional<std::string> LayoutShotDue(long frame);

}  // namespace tb
