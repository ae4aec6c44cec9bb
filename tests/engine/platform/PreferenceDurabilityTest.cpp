// A writer process is killed at random points; every write whose call had
// returned must be in the store afterwards, and the file must stay sound.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "engine/platform/PreferenceStore.h"
#include "tests/engine/platform/TempDir.h"

namespace tb {
namespace {

constexpr int kKeys = 12;

// Write number n goes to key n % kKeys: an int on even keys, a text on odd.
std::string KeyOf(int64_t n) { return "k" + std::to_string(n % kKeys); }
bool IsTextKey(int64_t n) { return (n % kKeys) % 2 == 1; }

[[noreturn]] void Writer(const std::string& path, int64_t first, int reportFd) {
    auto store = MakeSqlitePreferenceStore(path);
    if (!store) _exit(3);
    for (int64_t n = first;; ++n) {
        if (IsTextKey(n)) {
            store->SetString(KeyOf(n), "v" + std::to_string(n));
        } else {
            store->SetInt(KeyOf(n), static_cast<int32_t>(n));
        }
        // The write has returned: tell the parent. 8 bytes are written to a
        // pipe atomically, so a kill never splits a report.
        if (::write(reportFd, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) _exit(4);
    }
}

std::string IntegrityCheck(const std::string& path) {
    sqlite3* db = nullptr;
    // Read-write, as the store itself opens it: a writer killed mid-write
    // leaves a hot journal that only a writable connection may roll back.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return "cannot open";
    }
    std::string result;
    char* error = nullptr;
    sqlite3_exec(
        db, "PRAGMA integrity_check",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) += values[0] ? values[0] : "null";
            return 0;
        },
        &result, &error);
    if (error) {
        result = std::string("error: ") + error;
        sqlite3_free(error);
    }
    sqlite3_close(db);
    return result;
}

TEST(SqlitePreferenceStoreDurability, KilledWriterLosesNoReturnedWrite) {
    test::TempDir dir;
    const std::string path = (dir / "prefs.sqlite").string();
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> killAfterUs(0, 40000);

    // What the store must hold per key: the number of the last write that
    // returned (or was found on disk), -1 when never written.
    std::map<std::string, int64_t> settled;
    int64_t next = 0;
    int rounds = 0, totalReturned = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (rounds < 8 || (std::chrono::steady_clock::now() < deadline && rounds < 200)) {
        ++rounds;
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const int64_t first = next;
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            Writer(path, first, fds[1]);
        }
        ::close(fds[1]);

        // Drain reports while the writer runs, then kill it mid-flight.
        std::vector<int64_t> returned;
        auto readSome = [&](int timeoutMs) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) return false;
            int64_t buf[512];
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0) return false;
            returned.insert(returned.end(), buf, buf + n / static_cast<ssize_t>(sizeof(int64_t)));
            return true;
        };
        // Every other round waits for the writer's first write, so kills land
        // among writes even on a loaded machine.
        if (rounds % 2 == 0) {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (returned.empty() && std::chrono::steady_clock::now() < giveUp) readSome(5);
        }
        const auto killAt = std::chrono::steady_clock::now() + std::chrono::microseconds(killAfterUs(rng));
        while (std::chrono::steady_clock::now() < killAt) readSome(1);
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer ended on its own, exit " << WEXITSTATUS(status);
        while (readSome(0)) {
        }
        ::close(fds[0]);

        // Reports arrive in order with no gaps.
        for (std::size_t i = 0; i < returned.size(); ++i) ASSERT_EQ(returned[i], first + static_cast<int64_t>(i));
        const int64_t inFlight = first + static_cast<int64_t>(returned.size());  // may or may not have landed
        for (int64_t n : returned) settled[KeyOf(n)] = n;
        totalReturned += static_cast<int>(returned.size());

        // A writer killed before it opened the store leaves no file; that is
        // only sound while no write has ever returned.
        if (std::filesystem::exists(path))
            ASSERT_EQ(IntegrityCheck(path), "ok") << "round " << rounds;
        else
            ASSERT_EQ(totalReturned, 0) << "round " << rounds << ": the store file is gone";
        auto store = MakeSqlitePreferenceStore(path);
        ASSERT_TRUE(store) << "round " << rounds;
        for (int k = 0; k < kKeys; ++k) {
            const std::string key = "k" + std::to_string(k);
            const int64_t want = settled.count(key) ? settled[key] : -1;
            const bool text = k % 2 == 1;
            int64_t have = -1;
            if (store->HasKey(key)) {
                have = text ? std::stoll(store->GetString(key).substr(1)) : store->GetInt(key, -1);
                ASSERT_EQ(text ? store->GetInt(key, -7) : -7, -7) << key << " changed type";
            }
            // Either the last returned write, or the one cut short by the kill.
            if (have != want) {
                ASSERT_EQ(have, inFlight) << "round " << rounds << " key " << key << " lost write " << want;
                ASSERT_EQ(KeyOf(inFlight), key);
                settled[key] = have;
            }
        }
        next = inFlight + 1;
    }
    RecordProperty("rounds", rounds);
    RecordProperty("returned_writes", totalReturned);
    // The kills must have landed among writes, not only before the first.
    EXPECT_GT(totalReturned, rounds);
}

// Write n stores n under three keys at once (two integers around a text), as
// a prize stores its day, its count and its coins together.
[[noreturn]] void ManyWriter(const std::string& path, int reportFd) {
    auto store = MakeSqlitePreferenceStore(path);
    if (!store) _exit(3);
    for (int32_t n = store->GetInt("first", 0) + 1;; ++n) {
        store->SetMany({{"first", n}, {"text", "v" + std::to_string(n)}, {"last", n}});
        if (::write(reportFd, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) _exit(4);
    }
}

TEST(SqlitePreferenceStoreDurability, KilledManyWriteLeavesAllOfItOrNone) {
    test::TempDir dir;
    const std::string path = (dir / "prefs.sqlite").string();
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> killAfterUs(0, 30000);
    int32_t lastReturned = 0, found = 0;  // last reported write; last seen on disk
    for (int round = 0; round < 16; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            ManyWriter(path, fds[1]);
        }
        ::close(fds[1]);
        auto drain = [&](int timeoutMs) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) return false;
            int32_t buf[512];
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0) return false;
            lastReturned = buf[n / static_cast<ssize_t>(sizeof(int32_t)) - 1];
            return true;
        };
        const auto killAt = std::chrono::steady_clock::now() + std::chrono::microseconds(killAfterUs(rng));
        while (std::chrono::steady_clock::now() < killAt) drain(1);
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        while (drain(0)) {
        }
        ::close(fds[0]);
        if (!std::filesystem::exists(path)) continue;
        ASSERT_EQ(IntegrityCheck(path), "ok");
        auto store = MakeSqlitePreferenceStore(path);
        ASSERT_TRUE(store);
        const int32_t first = store->GetInt("first", 0);
        // One transaction: the three keys never tell different writes apart.
        EXPECT_EQ(store->GetInt("last", 0), first) << "round " << round;
        if (first > 0) {
            EXPECT_EQ(store->GetString("text"), "v" + std::to_string(first)) << "round " << round;
        }
        EXPECT_GE(first, lastReturned) << "a returned write was lost";
        // At most the one write cut short between its commit and its report.
        EXPECT_LE(first, std::max(lastReturned, found) + 1);
        found = first;
    }
    EXPECT_GT(lastReturned, 16) << "the kills never landed among writes";
}

}  // namespace
}  // namespace tb
