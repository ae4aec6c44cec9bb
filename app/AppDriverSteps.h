#pragma once
// Driver steps of the app frame:
//   {"background": true | false}   the app goes to the background / comes back
//                                  (the same path as the window and the page)
//   {"clock": "2026-12-25T00:00:05Z"}  the device clock the game reads jumps there
//   {"advanceClock": seconds}       and moves on by that much
// and the report member "app": background, the clock's text.
namespace tb {

void RegisterAppDriverSteps();

}  // namespace tb
