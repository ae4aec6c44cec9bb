#pragma once
// Completions of the service stand-ins. Outside services answer later, never
// inside the call that asked; their answers run here, on the main thread, at
// the start of a frame.
#include <functional>

namespace tb {

class ServiceTasks {
public:
    // Runs fn at the first frame start at least delaySeconds (realtime) from now.
    static void After(double delaySeconds, std::function<void()> fn);
    // Runs what is due (also called by the frame hook).
    static void Poll();
    static std::size_t PendingCount();
    // Hooks Poll (and the collector pump) into the frame start; idempotent.
    static void InstallFrameHook();
    // Drops every pending completion (tests).
    static void Clear();
};

}  // namespace tb
