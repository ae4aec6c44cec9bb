#pragma once
// App start-up of the outside-service stand-ins, run once by the boot code
// before the loading scene starts: the frame hook that delivers their
// completions, the attribution client (from the service settings and the
// AppsFlyerConfig section), and the save store's analytics calls. The
// engine's web requests must be polled each frame by the app as well.
namespace tb {

void StartOutsideServices();

}  // namespace tb
