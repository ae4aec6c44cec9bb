/*
 * Checks what the engine does on a desktop when it opens links, starts programs, vibrates, asks
 * for the network and reads the clock. The link tests install a recording spawner, so no browser
 * starts and the argument lists can be compared. The spawn test starts real programs and polls the
 * file system for their effects, because the call returns only a bool. Spawner, log, network
 * override and clock are shared by the whole process, so tests clear the log before checking it
 * and undo the overrides they set.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/Log.h"
#include "engine/platform/Device.h"
#include "tests/engine/platform/TempDir.h"

namespace tb {
namespace {

class OpenURLTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetProcessSpawner([this](const std::vector<std::string>& argv) {
            calls.push_back(argv);
            return spawnResult;
        });
        log::Clear();
    }
    // The recorder captures this, so it must be uninstalled before the fixture is destroyed.
    void TearDown() override { SetProcessSpawner({}); }

    std::vector<std::vector<std::string>> calls;
    // Read at the moment of each call, so a test may change it after SetUp.
    bool spawnResult = true;
};

TEST_F(OpenURLTest, OpensWebAndStoreAddressesAsOneArgument) {
    const char* accepted[] = {
        "https://play.example.com/store/apps/details?id=com.example.game",
        "http://example.com",
        "HTTPS://EXAMPLE.COM/a;b&c=$(x)|y",  // shell characters are harmless: there is no shell
        "market://details?id=com.example.game",
        "itms-apps://apps.example.com/app/id123456",
    };
    for (const char* url : accepted) {
        SCOPED_TRACE(url);
        calls.clear();
        EXPECT_TRUE(OpenURL(url));
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], (std::vector<std::string>{"xdg-open", url}));
    }
}

TEST_F(OpenURLTest, RefusesEverythingElseWithALogLine) {
    // These are std::string because one entry holds a NUL: its length of 22 is 20 characters of
    // address, the NUL and the x.
    const std::string refused[] = {
        "",
        "example.com",
        "://example.com",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "ftp://example.com/x",
        "-http://example.com",
        "--help",
        "http:example.com",
        "http://",
        "https:///path-without-host",
        "market:",
        "https://example.com/a b",
        " https://example.com",
        "https://example.com/\n--new-window",
        std::string("https://example.com/\0x", 22),
        "https://example.com/\x7f",
        "httpx://example.com",
    };
    for (const auto& url : refused) {
        SCOPED_TRACE(url);
        log::Clear();
        EXPECT_FALSE(OpenURL(url));
        EXPECT_TRUE(log::Contains("OpenURL refused"));
    }
    // The loop does not clear calls, so one spawn for any of the addresses would show here.
    EXPECT_TRUE(calls.empty());
}

TEST_F(OpenURLTest, ReportsASpawnFailure) {
    spawnResult = false;
    EXPECT_FALSE(OpenURL("https://example.com"));
    EXPECT_TRUE(log::Contains("could not start"));
}

TEST(SpawnDetached, PassesArgumentsWithoutAShell) {
    test::TempDir tmp;
    // Through a shell this would create two files, "a" and "b", or run "rm".
    const auto odd = tmp / "a;b $(rm -rf x) 'c'";
    ASSERT_TRUE(SpawnDetached({"touch", odd.string()}));
    // The child runs on its own after the call returns, so wait up to 400 x 5 ms = 2 s for its
    // file.
    for (int i = 0; i < 400 && !std::filesystem::exists(odd); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(std::filesystem::exists(odd));
    EXPECT_FALSE(std::filesystem::exists(tmp / "a"));

    // Our open files stay ours, even one opened without close-on-exec: the
    // child sees only the standard streams.
    const int leaky = ::open(tmp.path().c_str(), O_RDONLY);
    ASSERT_GE(leaky, 0);
    const auto fdList = tmp / "fds";
    // The shell takes the argument after the script as $0. Renaming only after ls has ended means
    // fds.done never appears half written.
    ASSERT_TRUE(SpawnDetached({"sh", "-c", "ls /proc/self/fd > \"$0\"; mv \"$0\" \"$0.done\"", fdList.string()}));
    const auto done = tmp / "fds.done";
    for (int i = 0; i < 400 && !std::filesystem::exists(done); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::ifstream in(done);
    std::vector<int> fds;
    for (int fd; in >> fd;) fds.push_back(fd);
    // 0-2, plus the one ls opens to read the folder.
    EXPECT_LE(fds.size(), 4u);
    for (int fd : fds) EXPECT_LE(fd, 3) << "inherited descriptor " << fd;
    ::close(leaky);

    EXPECT_FALSE(SpawnDetached({"tb-no-such-program-anywhere"}));
    EXPECT_FALSE(SpawnDetached({}));
}

TEST(Vibrate, LogsTheDurationOnDesktop) {
    log::Clear();
    Vibrate(30);
    EXPECT_TRUE(log::Contains("Vibrate 30 ms"));
    log::Clear();
    // Zero and negative durations must be dropped without a log line.
    Vibrate(0);
    Vibrate(-5);
    EXPECT_TRUE(log::Lines().empty());
}

TEST(NetworkReachable, OverrideWinsUntilCleared) {
    // Taken before any override, so the last check holds with or without a network.
    const bool real = IsNetworkReachable();
    SetNetworkReachableOverride(false);
    EXPECT_FALSE(IsNetworkReachable());
    SetNetworkReachableOverride(true);
    EXPECT_TRUE(IsNetworkReachable());
    SetNetworkReachableOverride(std::nullopt);
    EXPECT_EQ(IsNetworkReachable(), real);
}

TEST(SystemClockTest, TestsCanMoveNow) {
    using namespace std::chrono;
    const auto before = system_clock::now();
    EXPECT_GE(SystemClock::Now(), before);
    const SystemClock::TimePoint fixed = sys_days{2023y / January / 14} + 8h + 5min + 9s;
    SystemClock::Set([fixed] { return fixed; });
    EXPECT_EQ(SystemClock::Now(), fixed);
    SystemClock::Reset();
    // The fixed time lies in the past, so this would fail if Reset left it in place.
    EXPECT_GE(SystemClock::Now(), before);
}

}  // namespace
}  // namespace tb
