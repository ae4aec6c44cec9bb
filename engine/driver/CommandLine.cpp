/*
 * Turns the argument vector into one CommandLine value and holds the usage text. The parser walks
 * the arguments once from left to right, stops at the first mistake, and then checks which options
 * may go together. It does not print or exit: a problem comes back in the error field. A caller
 * has to look at that field first, since the others may be half filled when it is set.
 */
#include "engine/driver/CommandLine.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tb {

const char* CommandLineUsage() {
    return "Usage:\n"
           "  towerbrawl [--data-dir DIR | --fresh] [--content-dir DIR] [--scene NAME] [--level-pack FILE]\n"
           "             [--fast-boot] [--clock UTC] [--screenshot FILE [--screenshot-after SECONDS]]\n"
           "             [--window WxH]"
           "             [--script FILE --report FILE [--seed N]]   (a script played in the window)\n"
           "  towerbrawl --headless --script FILE --report FILE [--data-dir DIR] [--content-dir DIR]\n"
           "             [--scene NAME] [--seed N] [--fresh] [--level-pack FILE] [--fast-boot] [--clock UTC]\n"
           "Options:\n"
           "  --headless         no window; fixed 1/60 s clock, as fast as the machine allows\n"
           "  --script FILE      driver script (JSON: {\"seed\": N, \"steps\": [...]})\n"
           "  --report FILE      where the JSON report is written (also when the run fails)\n"
           "  --data-dir DIR     user data folder (preference store) instead of the default\n"
           "  --content-dir DIR  content folder instead of the one found next to the build\n"
           "  --scene NAME       first scene instead of the game's own\n"
           "  --seed N           random seed; wins over the script's \"seed\"\n"
           "  --level-pack FILE  play this campaign level list instead of the shipped one\n"
           "  --fresh            start from a new, empty user data folder (nothing saved is touched)\n"
           "  --fast-boot        the loading bar skips its opening count (development)\n"
           "  --clock UTC        the device clock starts at this moment, e.g. 2026-12-25T23:59:30Z\n"
           "  --screenshot FILE  write a rendered frame as PNG and exit (window runs)\n"
           "  --screenshot-after SECONDS  play this long before that frame (default 0: the first frame)\n"
           "  --window WxH       window size in pixels (default 540x960, shrunk to fit the screen)\n";
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine c;
    // Keeps the first message, so a follow-up check cannot hide the real cause behind a
    // consequence of it.
    auto fail = [&c](std::string msg) {
        if (c.error.empty()) c.error = std::move(msg);
    };
    for (int i = 1; i < argc && c.error.empty(); ++i) {
        std::string_view arg = argv[i];
        std::string_view name = arg, value;
        bool inlineValue = false;
        // Splits at the first '=', so "--scene=a=b" gives the name "--scene" and the value "a=b".
        // An argument without leading dashes stays whole.
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inlineValue = true;
        }
        // Gives the inline value or, without one, the next argument. Stepping i here keeps the
        // loop from reading that value again as an option.
        auto takeValue = [&](std::string& out) {
            if (!inlineValue) {
                if (i + 1 >= argc) {
                    fail(std::string(name) + " needs a value");
                    return;
                }
                value = argv[++i];
            }
            // Catches "--scene=" as well as an empty argument passed by the shell.
            if (value.empty()) fail(std::string(name) + " needs a value");
            out = std::string(value);
        };
        // A flag with an inline value, such as "--headless=1", matches no branch and ends as an
        // unknown option.
        if (name == "--headless" && !inlineValue) {
            c.headless = true;
        } else if ((name == "--help" || name == "-h") && !inlineValue) {
            c.help = true;
        } else if (name == "--script") {
            takeValue(c.script);
        } else if (name == "--report") {
            takeValue(c.report);
        } else if (name == "--data-dir") {
            takeValue(c.dataDir);
        } else if (name == "--content-dir") {
            takeValue(c.contentDir);
        } else if (name == "--scene") {
            takeValue(c.scene);
        } else if (name == "--seed") {
            std::string text;
            takeValue(text);
            std::uint64_t seed = 0;
            // from_chars takes no leading spaces or plus sign, and no minus for an unsigned type.
            // Comparing end with the end of the text refuses "12x", and a number above 64 bits
            // sets ec.
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
            if (c.error.empty() && (ec != std::errc() || end != text.data() + text.size()))
                fail("--seed needs a whole number, not '" + text + "'");
            c.seed = seed;
        } else if (name == "--level-pack") {
            takeValue(c.levelPack);
        } else if (name == "--fresh" && !inlineValue) {
            c.fresh = true;
        } else if (name == "--fast-boot" && !inlineValue) {
            c.fastBoot = true;
        } else if (name == "--clock") {
            takeValue(c.clock);
        } else if (name == "--screenshot") {
            takeValue(c.screenshot);
        } else if (name == "--screenshot-after") {
            std::string text;
            takeValue(text);
            char* end = nullptr;
            // After a missing value strtod is skipped and end stays null; the error test that
            // comes first below keeps it from being compared.
            double v = c.error.empty() ? std::strtod(text.c_str(), &end) : 0.0;
            // Written as !(v >= 0.0) so that "nan", which strtod accepts, is refused too. Infinity
            // fails the upper bound.
            if (c.error.empty() && (end != text.c_str() + text.size() || !(v >= 0.0) || v > 3600.0))
                fail("--screenshot-after needs seconds from 0 to 3600, not '" + text + "'");
            c.screenshotAfter = v;
        } else if (name == "--window") {
            std::string text;
            takeValue(text);
            int w = 0, h = 0;
            char tail = 0;
            // The extra %c detects trailing text: "1200x800" converts two items and passes,
            // "1200x800p" converts three and is refused.
            if (c.error.empty() && (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 64 ||
                                    h < 64 || w > 8192 || h > 8192))
                fail("--window needs a size such as 1200x800, not '" + text + "'");
            c.windowWidth = w;
            c.windowHeight = h;
        } else {
            fail("unknown option '" + std::string(arg) + "'");
        }
    }
    // Combinations are judged once everything is read, so the order of options does not matter.
    // Asking for help skips these checks.
    if (c.error.empty() && !c.help) {
        if (c.headless && (c.script.empty() || c.report.empty()))
            fail("--headless needs --script FILE and --report FILE");
        // Comparing the two empty() results is true when exactly one of the files was given;
        // giving neither is a normal windowed start.
        if (!c.headless && c.script.empty() != c.report.empty())
            fail("a script run in the window needs both --script FILE and --report FILE");
        if (c.fresh && !c.dataDir.empty()) fail("--fresh and --data-dir cannot be used together");
        if (c.headless && !c.screenshot.empty()) fail("--screenshot needs a window (not --headless)");
    }
    return c;
}

}  // namespace tb
