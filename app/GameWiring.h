#pragma once
// Connects the modules of the running game to each other: every seam the
// game needs is set here at boot, so no rule of one module is silently off
// because its owner never told it where the rest of the game is.
namespace tb {

// Idempotent; BootGame calls it before the first scene.
void WireGame();

}  // namespace tb
