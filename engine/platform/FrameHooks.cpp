/*
 * Registers web request polling with the engine's frame loop, once per process however often it is
 * called.
 */
#include "engine/platform/FrameHooks.h"

#include "engine/core/Engine.h"
#include "engine/platform/WebRequest.h"

namespace tb {

void InstallPlatformFrameHooks() {
    // Negative means not yet registered; the stored hook number turns later calls into no-ops, so
    // requests aren't polled twice a frame.
    static int hook = -1;
    if (hook >= 0) return;
    hook = Engine::Get().AddHook(FramePhase::BeginFrame, [](float) { WebRequests::Poll(); });
}

}  // namespace tb
