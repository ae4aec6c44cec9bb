#pragma once
// Window runs with --profile FILE: start-up marks and, per shown frame, the
// wall milliseconds of the window system's events, the update (the engine
// tick without events and drawing), the drawing and the buffer swap;
// written as JSON when the run ends.
#include <string>

namespace tb::frameprofile {

// Starts the clock every mark counts from (the top of main).
void Start();
bool enabled();
void Enable(const std::string& file);
// A start-up moment ("window", "renderer", "boot", "firstFrame"); the first
// of each name counts.
void Mark(const char* name);
// The marks so far as a JSON object (milliseconds by name); kept in every run.
std::string MarksJson();
// Around the parts of one frame.
void BeginFrame();
// Pumping the window system's queue and reading the window's size: the
// display server's time as much as the game's, so not counted as update.
void BeginEvents();
void EndEvents();
void BeginRender();
// Render's last part: waiting for the GL to draw what it was given.
void BeginGLWait();
void EndRender();
void BeginSwap();
void EndFrame();
// Writes the report (marks, frames, peak memory); false when it cannot.
bool Write();

}  // namespace tb::frameprofile
