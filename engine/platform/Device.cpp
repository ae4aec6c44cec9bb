/*
 * Wraps vibration, opening addresses, network reachability and the wall clock for the browser
 * build and for desktop, chosen by the preprocessor. OpenURL puts an address through
 * IsOpenableURL, then hands it to an installed spawner or else to window.open or SpawnDetached.
 * Reachability and clock calls look for an override before they ask the system. Those replacements
 * live in function-local statics and stay in force until they are set back.
 */
#include "engine/platform/Device.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>

#include "engine/core/Log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace tb {
namespace {

#ifndef __EMSCRIPTEN__
constexpr std::chrono::milliseconds kReachableHoldsFor{1000};
#endif

#ifdef __EMSCRIPTEN__
// clang-format off
EM_JS(void, tb_vibrate, (int ms), {
    try { if (navigator.vibrate) navigator.vibrate(ms); } catch (e) {}
});
EM_JS(int, tb_open_url, (const char* url), {
    try {
        var w = window.open(UTF8ToString(url), '_blank');
        if (!w) return 0;
        // Cuts the new page's handle on this window. A failure here is swallowed because the
        // window is already open, so the call still reports 1.
        try { w.opener = null; } catch (e) {}
        return 1;
    } catch (e) { return 0; }
});
// Only an explicit onLine of false counts as offline; a missing navigator or property is taken as
// online.
EM_JS(int, tb_online, (void), {
    return (typeof navigator === 'undefined' || navigator.onLine !== false) ? 1 : 0;
});
// clang-format on
#endif

ProcessSpawner& spawner() {
    static ProcessSpawner s;
    return s;
}

std::optional<bool>& reachableOverride() {
    static std::optional<bool> v;
    return v;
}

std::function<SystemClock::TimePoint()>& clockOverride() {
    static std::function<SystemClock::TimePoint()> f;
    return f;
}

// The sizes are compared first so std::equal cannot read past the end of b. The casts matter
// because tolower is undefined for negative char values.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

#ifndef __EMSCRIPTEN__
// Children of SpawnDetached that have not been collected yet.
std::vector<pid_t>& spawned() {
    static std::vector<pid_t> pids;
    return pids;
}

void ReapFinished() {
    auto& pids = spawned();
    pids.erase(std::remove_if(pids.begin(), pids.end(),
                              [](pid_t pid) {
                                  int status = 0;
                                  // WNOHANG gives 0 while the child still runs, which keeps it in
                                  // the list. The pid (collected now) or -1 (no such child) drops
                                  // the entry, so no pid is waited for after it has gone.
                                  return waitpid(pid, &status, WNOHANG) != 0;  // done, or not ours any more
                              }),
               pids.end());
}
#endif

}  // namespace

void Vibrate(int ms) {
    if (ms <= 0) return;
#ifdef __EMSCRIPTEN__
    tb_vibrate(ms);
#else
    log::Info("Vibrate " + std::to_string(ms) + " ms");
#endif
}

bool IsOpenableURL(std::string_view url) {
    if (url.empty()) return false;
    // No blanks, control characters or DEL anywhere: they never belong in an
    // address and could smuggle a second argument or line into a handler.
    for (char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) return false;
    }
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    const std::string_view scheme = url.substr(0, colon);
    if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
    for (char c : scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    const std::string_view rest = url.substr(colon + 1);
    if (EqualsNoCase(scheme, "http") || EqualsNoCase(scheme, "https")) {
        // Needs an authority with a host: "http://h...".
        return rest.size() > 2 && rest.substr(0, 2) == "//" && rest[2] != '/' && rest[2] != '?' && rest[2] != '#';
    }
    if (EqualsNoCase(scheme, "market") || EqualsNoCase(scheme, "itms-apps")) {
        return !rest.empty() && rest != "//";
    }
    return false;
}

bool OpenURL(std::string_view url) {
    if (!IsOpenableURL(url)) {
        std::string shown;
        // Caps the logged text at 200 characters and masks control characters, so a refused
        // address cannot break the log line. Spaces stay visible.
        for (char c : url.substr(0, 200)) {
            const auto u = static_cast<unsigned char>(c);
            shown += (u < 0x20 || u == 0x7f) ? '?' : c;
        }
        log::Warning("OpenURL refused \"" + shown + "\": only http, https, market and itms-apps addresses open");
        return false;
    }
    const std::string target(url);
#ifdef __EMSCRIPTEN__
    // The spawner sees "window.open" in place of a program name, so a test can tell this path from
    // the desktop one.
    if (spawner()) return spawner()({"window.open", target});
    if (tb_open_url(target.c_str()) == 0) {
        log::Warning("OpenURL: the browser did not open " + target);
        return false;
    }
    return true;
#else
    const std::vector<std::string> argv{"xdg-open", target};
    const bool ok = spawner() ? spawner()(argv) : SpawnDetached(argv);
    if (!ok) log::Warning("OpenURL could not start xdg-open for " + target);
    return ok;
#endif
}

bool SpawnDetached(const std::vector<std::string>& argv) {
#ifdef __EMSCRIPTEN__
    (void)argv;
    return false;
#else
    if (argv.empty() || argv[0].empty()) return false;
    // Each spawn first collects children of earlier ones that have ended. This keeps zombies from
    // piling up without ever blocking on a running child.
    ReapFinished();
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers borrow from argv's strings, which outlive the spawn call. The cast only
    // satisfies the char* signature, and the closing null marks the end of the list.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The child gets stdin, stdout and stderr only, none of our files or
    // sockets.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    pid_t pid = 0;
    // posix_spawnp returns an error number instead of setting errno. Zero says that the child was
    // created, nothing about how the program later fares.
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    spawned().push_back(pid);
    return true;
#endif
}

void SetProcessSpawner(ProcessSpawner s) { spawner() = std::move(s); }

bool IsNetworkReachable() {
    // Tested ahead of the held answer, so setting or clearing an override takes effect at once.
    if (reachableOverride()) return *reachableOverride();
#ifdef __EMSCRIPTEN__
    return tb_online() != 0;
#else
    // Listing the interfaces is a netlink dump; callers ask at every level
    // start and every few seconds, so an answer holds for a moment.
    using Clock = std::chrono::steady_clock;
    static Clock::time_point checkedAt;
    static bool answer = false, checked = false;
    const auto now = Clock::now();
    // With an answer from 400 ms ago the old value is returned; at 1000 ms the interfaces are
    // listed again. The checked flag is needed because checkedAt starts at the clock's epoch,
    // which may be less than a second back just after boot.
    if (checked && now - checkedAt < kReachableHoldsFor) return answer;
    checked = true;
    checkedAt = now;
    // Set before the listing so that a failed getifaddrs also holds as "not reachable" for the
    // same interval.
    answer = false;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    for (const ifaddrs* a = list; a && !up; a = a->ifa_next) {
        // An interface may have no address at all, and reading its family would then dereference
        // null.
        if (!a->ifa_addr) continue;
        const int family = a->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        const unsigned flags = a->ifa_flags;
        up = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    answer = up;
    return up;
#endif
}

void SetNetworkReachableOverride(std::optional<bool> reachable) { reachableOverride() = reachable; }

SystemClock::TimePoint SystemClock::Now() {
    if (clockOverride()) return clockOverride()();
    return std::chrono::system_clock::now();
}

void SystemClock::Set(std::function<TimePoint()> now) { clockOverride() = std::move(now); }

}  // namespace tb
