#pragma once
// Ties the platform services that need a turn every frame to the engine's
// frame loop (web requests are polled at the start of each frame).
namespace tb {

// Idempotent; the app calls it once at start.
void InstallPlatformFrameHooks();

}  // namespace tb
