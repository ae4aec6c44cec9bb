/*
 * Checks how the user data folder is chosen and created, and how whole files are written and read
 * back. The folder choice depends on process-wide state, the environment and the override, so
 * EnvVar restores variables and the tests clear the override before they end. Failures show in
 * return values and in the log, which is cleared first so that older messages can't match.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "engine/core/Log.h"
#include "engine/platform/UserData.h"
#include "tests/engine/platform/TempDir.h"

namespace tb {
namespace {

namespace fs = std::filesystem;

// Sets or clears an environment variable for one scope.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        // Copied now, because getenv's pointer may go stale once setenv runs. An unset variable
        // leaves old_ empty, which differs from one set to an empty string.
        if (const char* old = std::getenv(name)) old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~EnvVar() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(UserDataDir, FollowsXdgThenHomeAndTheOverride) {
    test::TempDir tmp;
    const std::string xdg = (tmp / "xdg").string();
    const std::string home = (tmp / "home").string();
    EnvVar homeVar("HOME", home.c_str());
    struct Case {
        const char* xdgValue;
        fs::path expected;
    } cases[] = {
        {xdg.c_str(), tmp / "xdg" / "towerbrawl"},
        {nullptr, tmp / "home" / ".local" / "share" / "towerbrawl"},
        {"", tmp / "home" / ".local" / "share" / "towerbrawl"},
        // A relative XDG_DATA_HOME is invalid and ignored.
        {"relative/dir", tmp / "home" / ".local" / "share" / "towerbrawl"},
    };
    // Each pass changes the environment and asks again, so the answer has to follow the current
    // variables and not an earlier result.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdgValue ? c.xdgValue : "(unset)");
        EnvVar xdgVar("XDG_DATA_HOME", c.xdgValue);
        EXPECT_EQ(UserDataDir(), c.expected);
        EXPECT_TRUE(fs::is_directory(c.expected)) << "created on demand";
    }

    SetUserDataDir(tmp / "chosen" / "deep");
    EXPECT_EQ(UserDataDir(), tmp / "chosen" / "deep");
    EXPECT_TRUE(fs::is_directory(tmp / "chosen" / "deep"));
    // An empty path takes the override away, and the environment decides again.
    SetUserDataDir({});
    EnvVar xdgVar("XDG_DATA_HOME", xdg.c_str());
    EXPECT_EQ(UserDataDir(), tmp / "xdg" / "towerbrawl");
}

TEST(UserDataDir, ReportsAFolderItCannotCreate) {
    test::TempDir tmp;
    const fs::path blocker = tmp / "file";
    // A plain file can't have a folder under it, so the creation fails whatever the user's
    // permissions.
    ASSERT_TRUE(WriteFileAtomic(blocker, "x"));
    SetUserDataDir(blocker / "sub");
    log::Clear();
    UserDataDir();
    // Cleared before the check, as the override is shared by the whole process.
    SetUserDataDir({});
    EXPECT_TRUE(log::Contains("cannot be created"));
}

TEST(FileHelpers, AtomicWriteReplacesWholeFilesAndLeavesNoTemporaries) {
    for (WriteSync sync : {WriteSync::Durable, WriteSync::Cache}) {
        SCOPED_TRACE(sync == WriteSync::Durable ? "durable" : "cache");
        test::TempDir tmp;
        const fs::path file = tmp / "cache.json";
        EXPECT_FALSE(ReadFile(file).has_value());

        // The explicit length of 5 keeps the zero byte; built from the pointer alone, the string
        // would stop after "a".
        const std::string binary("a\0b\xff\n", 5);
        ASSERT_TRUE(WriteFileAtomic(file, binary, sync));
        EXPECT_EQ(ReadFile(file), binary);
        ASSERT_TRUE(WriteFileAtomic(file, "short", sync));
        EXPECT_EQ(ReadFile(file), "short");
        // Leftovers of the longer content would show here. An empty file reads as an empty string,
        // while the missing file above gave no value.
        ASSERT_TRUE(WriteFileAtomic(file, "", sync));
        EXPECT_EQ(ReadFile(file), "");

        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(tmp.path())) names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"cache.json"});
    }
}

TEST(FileHelpers, FailedWriteKeepsTheOldContent) {
    test::TempDir tmp;
    log::Clear();
    EXPECT_FALSE(WriteFileAtomic(tmp / "no-such-folder" / "f", "x"));
    EXPECT_TRUE(log::Contains("Cannot write"));

    // A folder in the way of the rename: the write fails, nothing is left behind.
    const fs::path target = tmp / "taken";
    fs::create_directory(target);
    ASSERT_TRUE(WriteFileAtomic(target / "inner", "keep"));
    EXPECT_FALSE(WriteFileAtomic(target, "new"));
    EXPECT_EQ(ReadFile(target / "inner"), "keep");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(tmp.path())) ++entries;
    // Only "taken" remains; a leftover temporary would make it 2.
    EXPECT_EQ(entries, 1u);
    EXPECT_FALSE(ReadFile(target).has_value());
}

}  // namespace
}  // namespace tb
