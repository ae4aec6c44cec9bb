#pragma once
// The session's side of the content and the executable: its component types
// and button operations, its driver report member, and level packs.
#include <string>

namespace tb {

// "GameplayController" with the session's button operations, and the
// designer tweens its panels use (once).
void RegisterSessionContent();
// Every content type and operation the game's scenes use: UI toolkit, meta
// screens, scene drawing, board and characters, boot, session (once).
void RegisterGameContent();
// Report member "screen": screen setup, outlines and overlay tutorial.
void RegisterMetaReport();
// Report member "session": screen, level, panels and hints shown; the step
// {"kill": true} that ends the process at once.
void RegisterSessionDriverSteps();
// Report member "meta": the lucky spin's prizes and wheel, the daily track.
void RegisterMetaReportSection();
// Ends the process at once (SIGKILL), as when the app is closed mid-run.
[[noreturn]] void KillProcessNow();
// Plays the campaign list in file instead of the shipped one. False with the
// loader's messages (one per line) when the file or any level is broken.
bool UseLevelPack(const std::string& file, std::string* error);

}  // namespace tb
