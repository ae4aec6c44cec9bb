/*
 * Feeds argument lists to ParseCommandLine and checks the resulting settings or the exact error
 * text. Parse turns a list of strings into the argc and argv form the parser takes, and an empty
 * error means the options were accepted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/driver/CommandLine.h"

namespace tb {
namespace {

// The pointers in argv borrow from args and are valid only during this call. The result is read
// afterwards, so it must hold its own copies of the text.
CommandLine Parse(std::vector<std::string> args) {
    std::vector<const char*> argv{"towerbrawl"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    return ParseCommandLine(int(argv.size()), argv.data());
}

TEST(CommandLine, ScriptPlayedInTheWindowWithAScreenshot) {
    CommandLine c = Parse({"--scene", "Showcase", "--script", "s.json", "--report", "r.json", "--screenshot",
                           "out.png", "--screenshot-after", "0.5", "--seed", "7", "--screen", "1200x800"});
    ASSERT_EQ(c.error, "");
    EXPECT_FALSE(c.headless);
    EXPECT_EQ(c.script, "s.json");
    EXPECT_EQ(c.report, "r.json");
    EXPECT_EQ(c.screenshot, "out.png");
    EXPECT_DOUBLE_EQ(c.screenshotAfter, 0.5);
    // Stops the test here when no seed was parsed, since the next line dereferences the optional.
    ASSERT_TRUE(c.seed.has_value());
    EXPECT_EQ(*c.seed, 7u);
    EXPECT_EQ(c.screenWidth, 1200);
    EXPECT_EQ(c.screenHeight, 800);
}

// The size cases cover a missing height, values under the minimum of 64 and text left over after
// the height.
TEST(CommandLine, UnusableCombinations) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--script", "s.json"}, "a script run in the window needs both --script FILE and --report FILE"},
        {{"--report", "r.json"}, "a script run in the window needs both --script FILE and --report FILE"},
        {{"--headless", "--script", "s"}, "--headless needs --script FILE and --report FILE"},
        {{"--headless", "--script", "s", "--report", "r", "--screenshot", "a.png"},
         "--screenshot needs a window (not --headless)"},
        {{"--fresh", "--data-dir", "d"}, "--fresh and --data-dir cannot be used together"},
        {{"--screen", "1200x"}, "--screen needs WIDTHxHEIGHT in pixels (64 to 8192), not '1200x'"},
        {{"--screen", "10x10"}, "--screen needs WIDTHxHEIGHT in pixels (64 to 8192), not '10x10'"},
        {{"--screen", "800x600x2"}, "--screen needs WIDTHxHEIGHT in pixels (64 to 8192), not '800x600x2'"},
    };
    // Compares the whole message, and prints the last argument to tell apart cases that expect
    // similar errors.
    for (const Case& c : cases) EXPECT_EQ(Parse(c.args).error, c.error) << c.args.back();
}

}  // namespace
}  // namespace tb
