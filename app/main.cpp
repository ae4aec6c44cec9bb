/*
 * Turns the command line into GameOptions and hands them to a headless or a windowed run, whose
 * result becomes the exit code. A help request, a malformed argument or an unreadable clock ends
 * the process before that. Driver input is connected ahead of either run, so a script can also
 * play in a window.
 */
#include <cstdio>

#include "app/GameApp.h"
#include "app/GameClock.h"
#include "engine/driver/CommandLine.h"
#include "engine/driver/Driver.h"

int main(int argc, char** argv) {
    tb::CommandLine cl = tb::ParseCommandLine(argc, argv);
    if (cl.help) {
        std::fputs(tb::CommandLineUsage(), stdout);
        return 0;
    }
    if (!cl.error.empty()) {
        std::fprintf(stderr, "towerbrawl: %s\n%s", cl.error.c_str(), tb::CommandLineUsage());
        return tb::Driver::kExitUsage;
    }
    if (!cl.clock.empty() && !tb::GameClock::ParseUtc(cl.clock)) {
        std::fprintf(stderr, "towerbrawl: --clock needs a UTC time such as 2026-12-25T00:00:05Z, not '%s'\n%s",
                     cl.clock.c_str(), tb::CommandLineUsage());
        return tb::Driver::kExitUsage;
    }
    // Filled by position, so the order must follow GameOptions; two swapped neighbours of one type
    // would still compile.
    tb::GameOptions options{cl.headless,       cl.dataDir, cl.contentDir, cl.scene,  cl.levelPack, cl.fresh,
                            cl.fastBoot,       cl.screenshot, cl.screenshotAfter, cl.script, cl.report, cl.seed,
                            cl.clock,          cl.windowWidth, cl.windowHeight};
    if (cl.headless || !cl.script.empty()) tb::ConnectDriverInput();
    if (cl.headless) {
        return tb::RunHeadless(options);
    }
    // Tested after the headless branch, which must work without a display.
    if (!tb::HasDisplay()) {
        std::fprintf(stderr,
                     "towerbrawl: no display to open a window on. To run without one:\n"
                     "  towerbrawl --headless --script FILE --report FILE [--data-dir DIR] [--seed N]\n"
                     "(towerbrawl --help lists every option)\n");
        return tb::Driver::kExitUsage;
    }
    return tb::RunWindowed(options);
}
