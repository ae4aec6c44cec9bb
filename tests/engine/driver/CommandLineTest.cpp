#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/driver/CommandLine.h"

namespace tb {
namespace {

CommandLine Parse(std::vector<std::string> args) {
    std::vector<const char*> argv{"towerbrawl"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    return ParseCommandLine(int(argv.size()), argv.data());
}

TEST(CommandLine, ScreenshotAndClicksForWindowRuns) {
    CommandLine c = Parse({"--scene", "Showcase", "--screenshot", "out.png", "--click", "270,787", "--click=0,12"});
    ASSERT_EQ(c.error, "");
    EXPECT_EQ(c.screenshot, "out.png");
    ASSERT_EQ(c.clicks.size(), 2u);
    EXPECT_EQ(c.clicks[0].x, 270);
    EXPECT_EQ(c.clicks[0].y, 787);
    EXPECT_EQ(c.clicks[1].x, 0);
    EXPECT_EQ(c.clicks[1].y, 12);
}

TEST(CommandLine, UnusableScreenshotAndClickOptions) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--screenshot", "a.png", "--click", "270"}, "--click needs X,Y in pixels, not '270'"},
        {{"--screenshot", "a.png", "--click", "-1,5"}, "--click needs X,Y in pixels, not '-1,5'"},
        {{"--screenshot", "a.png", "--click", "1.5,5"}, "--click needs X,Y in pixels, not '1.5,5'"},
        {{"--screenshot", "a.png", "--click", "5,"}, "--click needs X,Y in pixels, not '5,'"},
        {{"--screenshot", "a.png", "--click"}, "--click needs a value"},
        {{"--click", "1,2"}, "--click needs --screenshot (the run ends after that frame)"},
        {{"--headless", "--script", "s", "--report", "r", "--screenshot", "a.png"},
         "--screenshot and --click need a window (headless runs tap through the script)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.args).error, c.error) << c.args.back();
}

}  // namespace
}  // namespace tb
