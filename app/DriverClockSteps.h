#pragma once
// Driver steps that move the device clock the game reads (tb::SystemClock):
//   {"clock": "2026-12-25T00:00:05Z"}  the clock reads that UTC instant now
//                                      and runs on with the game from there
//   {"advanceClock": seconds}          moves it on (negative: back)
namespace tb {
void RegisterClockDriverSteps();
}
