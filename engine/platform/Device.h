#pragma once
// Device services: vibration, opening a web address or store page, network
// reachability and the wall clock. Each has a seam for tests.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tb {

// Vibrates for ms milliseconds (desktop: a log line). Non-positive does nothing.
void Vibrate(int ms);

// Opens an http, https, market or itms-apps address in the browser or store.
// Anything else (empty, malformed, another scheme, blanks or control
// characters) is refused with a log line and returns false.
bool OpenURL(std::string_view url);
// True when OpenURL would accept the address.
bool IsOpenableURL(std::string_view url);

// Starts a program from an argument vector (argv[0] is looked up on PATH)
// without a shell and without waiting for it. Returns false when it could not
// be started.
using ProcessSpawner = std::function<bool(const std::vector<std::string>& argv)>;
bool SpawnDetached(const std::vector<std::string>& argv);
// Replaces the spawner OpenURL uses (tests); an empty function restores it.
void SetProcessSpawner(ProcessSpawner spawner);

// True when any non-loopback network interface is up (a quick local check;
// no server is contacted). An answer holds for a second.
bool IsNetworkReachable();
// Forces the answer of IsNetworkReachable (tests); nullopt restores the check.
void SetNetworkReachableOverride(std::optional<bool> reachable);

// The device clock in UTC. Tests replace it to move "now".
class SystemClock {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    static TimePoint Now();
    // Replaces the clock; an empty function restores the system clock.
    static void Set(std::function<TimePoint()> now);
    static void Reset() { Set({}); }
};

}  // namespace tb
