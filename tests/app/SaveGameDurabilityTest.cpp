// The store is the only copy: a process killed right after a coin change
// returns must leave the new balance on disk.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/SaveGame.h"
#include "engine/core/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "tests/engine/platform/TempDir.h"

namespace tb {
namespace {

// Earns one coin at a time and reports each changeCoin that has returned.
[[noreturn]] void CoinWriter(const std::string& path, int reportFd) {
    log::SetEcho(false);
    auto store = MakeSqlitePreferenceStore(path);
    if (!store) _exit(3);
    PreferenceStore::Install(std::move(store));
    SaveGame::hooks.setCoin = [] {};
    SaveGame::hooks.logEvent = [](eventKey, const std::vector<SaveGame::EventParameter>&) {};
    SaveGame::hooks.userProperty_Resource = [](int, float) {};
    SaveGame::defaultKey();
    for (std::int64_t n = 1;; ++n) {
        if (!SaveGame::changeCoin(1, "durability")) _exit(4);
        if (::write(reportFd, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) _exit(5);
    }
}

TEST(SaveGameDurability, AKilledProcessKeepsEveryReturnedCoinChange) {
    test::TempDir dir;
    const std::string path = (dir / "prefs.sqlite").string();
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> killAfterMs(0, 30);

    int expected = 0;  // balance every returned change adds up to
    for (int round = 0; round < 6; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            CoinWriter(path, fds[1]);
        }
        ::close(fds[1]);

        std::int64_t returned = 0;
        auto drain = [&](int timeoutMs) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) return false;
            std::int64_t buf[256];
            const ssize_t got = ::read(fds[0], buf, sizeof buf);
            if (got <= 0) return false;
            returned = buf[got / static_cast<ssize_t>(sizeof(std::int64_t)) - 1];
            return true;
        };
        // Round 0 kills right after the first change returns.
        while (returned == 0) ASSERT_TRUE(drain(5000)) << "writer never reported";
        const auto killAt =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(round == 0 ? 0 : killAfterMs(rng));
        while (std::chrono::steady_clock::now() < killAt) drain(1);
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer exited with " << WEXITSTATUS(status);
        while (drain(0)) {
        }
        ::close(fds[0]);

        auto store = MakeSqlitePreferenceStore(path);
        ASSERT_TRUE(store);
        const int balance = store->GetInt("Coin", -1);
        // Every returned change is there; the one cut short may or may not be.
        EXPECT_TRUE(balance == expected + returned || balance == expected + returned + 1)
            << "round " << round << ": balance " << balance << ", returned " << expected + returned;
        const auto doc = nlohmann::ordered_json::parse(store->GetString("DataSave"), nullptr, false);
        EXPECT_TRUE(doc.is_object()) << store->GetString("DataSave");
        EXPECT_EQ(store->GetString("VersionDate"), "2023/01/14 08:00");
        expected = balance;
    }
    EXPECT_GT(expected, 6);
}

}  // namespace
}  // namespace tb
