#pragma once
namespace tb {
// In-game ad placements and cross promotion in the running game: their
// content types, the music ducking of the audio ad and the boot object's
// cross-promotion restart.
void InstallAdPlacements();
}
