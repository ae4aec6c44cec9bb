#pragma once
// The device clock as the game reads it (RealTime, analytics timestamps).
// Scripted runs and window runs started with --clock put "now" at a chosen
// moment: from then on it runs on with the engine's real time, so a game
// that plays for an hour sees an hour go by, and an advance jumps it ahead
// (calendar-day features can be played across midnight without waiting).
#include <optional>
#include <string_view>

#include "engine/platform/Device.h"

namespace tb::GameClock {

// "2026-12-25T00:00:05Z" (UTC, whole seconds); nullopt for anything else,
// including impossible dates such as 2026-02-30.
std::optional<SystemClock::TimePoint> ParseUtc(std::string_view text);

// Now becomes t and runs on from there with real time.
void SetNow(SystemClock::TimePoint t);
// Moves now by seconds (negative turns the clock back, as a player can).
void Advance(double seconds);
// Back to the device clock.
void Reset();

}  // namespace tb::GameClock
