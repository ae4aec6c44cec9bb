#pragma once
// The app going to the background and coming back, and window focus. The
// window (iconify, focus), the web page (visibility) and the driver's
// "background" step all come in here, and this is the one place that tells
// the services: the ads facade pauses the networks, and on return shows the
// resume app-open ad when its rules allow and reloads what focus reloads.
namespace tb::AppLifecycle {

// Begin-frame delivery of returns (idempotent). A return is handed on at the
// start of the next frame, after the engine clock has taken in the time
// spent away, so "now" in the ads rules includes the background time.
void Install();

void Pause(bool paused);
void Focus(bool focused);
// Both together, in the order a phone reports them: focus lost then pause;
// on return the resume (which also tells the networks they have focus).
void SetBackground(bool background);

bool inBackground();
// Forgets the state (tests, a new run in the same process).
void Reset();

}  // namespace tb::AppLifecycle
