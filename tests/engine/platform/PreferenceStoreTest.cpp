/*
 * Checks the stores that keep integers and texts by key. The first tests run once for each kind of
 * store through a parameterised fixture, so the memory and SQLite versions must answer alike. The
 * others cover what only a file can show: reopening, two handles at once, the write-ahead log, and
 * a damaged file that is set aside and replaced. Where a test needs a closed store, it ends the
 * pointer's life with a scope or reset() first. The engine log, the last repair and the user data
 * folder are process-wide, so tests reset them around their use.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/core/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/UserData.h"
#include "tests/engine/platform/TempDir.h"

namespace tb {
namespace {

using Entries = std::vector<std::pair<std::string, PreferenceStore::Value>>;

// The same contract holds for every store the game can install.
struct StoreKind {
    const char* name;
    // The memory store ignores the path.
    std::function<std::unique_ptr<PreferenceStore>(const std::string& path)> make;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe the parameter, so it
// must stay in the namespace of StoreKind.
void PrintTo(const StoreKind& kind, std::ostream* os) { *os << kind.name; }

class PreferenceStoreContract : public ::testing::TestWithParam<StoreKind> {
protected:
    // The path is the same on every call, so a second call within one test would open the same
    // SQLite file again.
    std::unique_ptr<PreferenceStore> Make() { return GetParam().make((dir_ / "prefs.sqlite").string()); }
    test::TempDir dir_;
};

TEST_P(PreferenceStoreContract, ValuesKeepTheirTypeAndMismatchesReadAsDefault) {
    auto store = Make();
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->HasKey("Coin"));
    EXPECT_EQ(store->GetInt("Coin"), 0);
    EXPECT_EQ(store->GetInt("Coin", 7), 7);
    EXPECT_EQ(store->GetString("DataSave", "none"), "none");

    // The smallest 32-bit value, written as a subtraction because the literal 2147483648 does not
    // fit in an int.
    store->SetInt("Coin", -2147483647 - 1);
    store->SetString("DataSave", "{\"level\":3}");
    EXPECT_TRUE(store->HasKey("Coin"));
    EXPECT_EQ(store->GetInt("Coin"), -2147483647 - 1);
    EXPECT_EQ(store->GetString("DataSave"), "{\"level\":3}");
    // Reading the other type gives the default, not a conversion.
    EXPECT_EQ(store->GetString("Coin", "d"), "d");
    EXPECT_EQ(store->GetInt("DataSave", 5), 5);

    // Overwriting with the other type replaces the value and its type.
    store->SetString("Coin", "12");
    // Even a text that looks like a number is not converted: "12" reads as the default -1.
    EXPECT_EQ(store->GetInt("Coin", -1), -1);
    EXPECT_EQ(store->GetString("Coin"), "12");
    store->SetInt("DataSave", 2147483647);
    EXPECT_EQ(store->GetInt("DataSave"), 2147483647);
    EXPECT_EQ(store->GetString("DataSave", "d"), "d");
}

TEST_P(PreferenceStoreContract, EmptyTextIsAValueAndDeletesRemoveKeys) {
    auto store = Make();
    ASSERT_TRUE(store);
    store->SetString("Empty", "");
    EXPECT_TRUE(store->HasKey("Empty"));
    // A stored empty text must win over the default, or it could not be told from a missing key.
    EXPECT_EQ(store->GetString("Empty", "d"), "");

    store->SetInt("a", 1);
    store->SetInt("b", 2);
    store->DeleteKey("a");
    // Deleting an unknown key must leave the other entries alone.
    store->DeleteKey("never-there");
    EXPECT_FALSE(store->HasKey("a"));
    EXPECT_TRUE(store->HasKey("b"));
    store->DeleteAll();
    EXPECT_TRUE(store->All().empty());
    EXPECT_FALSE(store->HasKey("b"));
}

TEST_P(PreferenceStoreContract, AllListsEntriesOrderedByKey) {
    auto store = Make();
    ASSERT_TRUE(store);
    store->SetString("b", "two");
    store->SetInt("a", 1);
    store->SetInt("B", 3);
    store->SetInt("a", 4);
    // Order is by byte value, so "B" (0x42) comes before "a" (0x61). The key "a" was written twice
    // but is listed once, with the later value 4.
    EXPECT_EQ(store->All(), (Entries{{"B", 3}, {"a", 4}, {"b", std::string("two")}}));
}

INSTANTIATE_TEST_SUITE_P(Stores, PreferenceStoreContract,
                         ::testing::Values(StoreKind{"Memory", [](const std::string&) { return MakeMemoryPreferenceStore(); }},
                                           StoreKind{"Sqlite",
                                                     [](const std::string& p) { return MakeSqlitePreferenceStore(p); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SqlitePreferenceStore, ValuesSurviveReopeningAndTextsAreBinarySafe) {
    test::TempDir dir;
    const std::string path = (dir / "prefs.sqlite").string();
    // Built as a std::string because a C string would end at the NUL. Used as both key and value,
    // it shows that quotes, SQL text and the bytes after the NUL come back unchanged.
    const std::string odd = std::string("quote ' \" ; DROP TABLE prefs; --") + '\0' + "tail \xE2\x9C\x93";
    {
        auto store = MakeSqlitePreferenceStore(path);
        ASSERT_TRUE(store);
        store->SetInt("Level", 42);
        store->SetString(odd, odd);
        store->SetString("gone", "x");
        store->DeleteKey("gone");
    }
    auto store = MakeSqlitePreferenceStore(path);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("Level"), 42);
    EXPECT_EQ(store->GetString(odd), odd);
    EXPECT_FALSE(store->HasKey("gone"));
    EXPECT_EQ(store->All().size(), 2u);
}

TEST(SqlitePreferenceStore, ReadsSeeWritesOfAnotherConnectionAtOnce) {
    // Rows a handle keeps in memory go when another connection commits: a
    // second handle on the same file sees every write.
    test::TempDir dir;
    const std::string path = (dir / "prefs.sqlite").string();
    auto a = MakeSqlitePreferenceStore(path);
    auto b = MakeSqlitePreferenceStore(path);
    ASSERT_TRUE(a && b);
    // Reading before the other handle writes gives b the chance to remember that the key is
    // missing; the next read through b must not rely on that.
    EXPECT_EQ(b->GetInt("Coin", -1), -1);
    a->SetInt("Coin", 10);
    EXPECT_EQ(b->GetInt("Coin", -1), 10);
    EXPECT_EQ(a->GetInt("Coin", -1), 10);
    // Now the other way round: a has just read 10 and must notice what b commits.
    ASSERT_TRUE(b->SetMany({{"Coin", 7}, {"Name", std::string("x")}}));
    EXPECT_EQ(a->GetInt("Coin", -1), 7);
    EXPECT_EQ(a->GetString("Name"), "x");
    b->DeleteAll();
    EXPECT_FALSE(a->HasKey("Coin"));
    EXPECT_EQ(a->GetString("Name", "gone"), "gone");
}

TEST(SqlitePreferenceStore, RefusesPlacesItCannotUse) {
    test::TempDir dir;
    struct Case {
        std::string path;
        const char* why;
    } cases[] = {
        {(dir / "missing-folder" / "prefs.sqlite").string(), "folder does not exist"},
        {dir.path().string(), "a folder, not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        log::Clear();
        EXPECT_EQ(MakeSqlitePreferenceStore(c.path), nullptr);
        // Stops the test here if nothing was logged, since back() on an empty list is undefined.
        ASSERT_FALSE(log::Lines().empty());
        EXPECT_EQ(log::Lines().back().level, log::Level::Error);
        EXPECT_TRUE(log::Contains(c.path));
    }
}

// Folds the log into the file as any other SQLite program closing last
// does (the store itself leaves it for the next start).
void FoldLog(const std::filesystem::path& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // TRUNCATE copies the log's pages into the main file and cuts the log to zero bytes. Closing
    // the last connection then deletes the log, so any store on this path must be closed before
    // this is called.
    EXPECT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ASSERT_FALSE(std::filesystem::exists(path.string() + "-wal"));
}

// A store with a few entries, closed; its file's bytes.
std::string StoreFile(const std::filesystem::path& path, int entries) {
    {
        auto store = MakeSqlitePreferenceStore(path.string());
        EXPECT_TRUE(store);
        // With 200 entries the texts alone take 200 x 300 = 60000 bytes, which spreads them over
        // many 4096-byte pages. The damage cases need that, so that they can cut or spoil some
        // pages and leave others.
        for (int i = 0; i < entries; ++i)
            store->SetString("key" + std::to_string(1000 + i), std::string(300, char('a' + i % 26)));
        store->SetInt("Coin", 77);
    }
    // Must follow the closing scope above; the bytes read next then hold every entry without help
    // from a log.
    FoldLog(path);
    return *ReadFile(path);
}

std::uintmax_t LogSize(const std::filesystem::path& path) {
    std::error_code ec;
    // A missing log counts as empty: the error code makes the result 0 instead of throwing.
    const auto size = std::filesystem::file_size(path.string() + "-wal", ec);
    return ec ? 0 : size;
}

TEST(SqlitePreferenceStore, AReopenedStoreReadsEveryWriteBackFromItsLog) {
    test::TempDir dir;
    const auto path = dir / "prefs.sqlite";
    {
        auto store = MakeSqlitePreferenceStore(path.string());
        ASSERT_TRUE(store);
        for (int i = 0; i < 30; ++i) ASSERT_TRUE(store->SetInt("k" + std::to_string(i), i));
        ASSERT_TRUE(store->SetMany({{"k0", 100}, {"t", std::string("text")}}));
        ASSERT_TRUE(store->DeleteKey("k1"));
    }
    // Closing folds nothing in; the log's index is rebuilt from the log
    // when it is missing.
    std::filesystem::remove(path.string() + "-shm");
    auto store = MakeSqlitePreferenceStore(path.string());
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("k0"), 100);
    EXPECT_EQ(store->GetString("t"), "text");
    EXPECT_FALSE(store->HasKey("k1"));
    EXPECT_EQ(store->GetInt("k29"), 29);
    // k0 to k29 make 30 keys; "t" adds one and deleting k1 takes one away.
    EXPECT_EQ(store->All().size(), 30u);
}

TEST(SqlitePreferenceStore, OnceWritesPauseTheLogIsFoldedIntoTheFileAndStartsAfresh) {
    test::TempDir dir;
    const auto path = dir / "prefs.sqlite";
    auto store = MakeSqlitePreferenceStore(path.string());
    ASSERT_TRUE(store);
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(store->SetString("k" + std::to_string(i), std::string(200, 'x')));
    // The store stays open and is not called while this waits, so the folding has to come from the
    // store itself. The 20 s limit only bounds a failing run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (LogSize(path) > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(LogSize(path), 0u) << "the log was never folded in";
    // The file alone now holds every write, as after a power loss that
    // took the log's last pages.
    const auto copy = dir / "copy.sqlite";
    // Only the main file is copied, so a write that was still in the log alone would be missing
    // from the count below.
    std::filesystem::copy_file(path, copy);
    {
        auto alone = MakeSqlitePreferenceStore(copy.string());
        ASSERT_TRUE(alone);
        EXPECT_EQ(alone->All().size(), 40u);
    }
    // The emptied log takes new writes, and both generations read back.
    ASSERT_TRUE(store->SetInt("after", 1));
    ASSERT_TRUE(store->SetString("k0", "new"));
    store.reset();
    auto again = MakeSqlitePreferenceStore(path.string());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetInt("after"), 1);
    EXPECT_EQ(again->GetString("k0"), "new");
    EXPECT_EQ(again->GetString("k39"), std::string(200, 'x'));
    // The 40 first keys plus "after"; writing k0 again adds no entry.
    EXPECT_EQ(again->All().size(), 41u);
}

// Finds the copies a repair set aside: names that begin with the store's own file name and
// ".damaged-", such as prefs.sqlite.damaged-1. Log and index files kept beside such a copy are
// skipped, so one repair counts once.
std::vector<std::filesystem::path> Aside(const std::filesystem::path& path) {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(path.parent_path()))
        if (const std::string n = e.path().filename().string();
            n.rfind(path.filename().string() + ".damaged-", 0) == 0 && n.find("-wal") == std::string::npos &&
            n.find("-shm") == std::string::npos)
            out.push_back(e.path());
    return out;
}

TEST(SqlitePreferenceStore, ADamagedFileIsMovedAsideAndWhatCanBeReadIsCarriedOver) {
    struct Case {
        const char* why;
        std::function<std::string(const std::filesystem::path&)> damage;  // the damaged bytes
        // True when at least one entry must survive. False makes no demand on the number, so a
        // repair that saves more does not fail the test.
        bool someCarried;
    } cases[] = {
        {"not a database", [](const auto&) { return "this is not a database, just text" + std::string(4096, 'x'); },
         false},
        {"truncated", [](const auto& p) { return StoreFile(p, 200).substr(0, 4096 * 3); }, false},
        {"scribbled header",
         [](const auto& p) {
             std::string b = StoreFile(p, 20);
             // An SQLite file names its format in its first 16 bytes, so with these overwritten it
             // is no longer recognised as a database.
             for (int i = 0; i < 16; ++i) b[std::size_t(i)] = char(0xA5);
             return b;
         },
         false},
        {"scribbled last page",
         [](const auto& p) {
             std::string b = StoreFile(p, 200);
             // Keeps the first 8 bytes of the last page and overwrites the other 4088. The earlier
             // pages stay whole, which is why some entries must be carried over.
             for (std::size_t i = b.size() - 4096 + 8; i < b.size(); ++i) b[i] = char(0x5A);
             return b;
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        test::TempDir dir;
        const auto path = dir / "prefs.sqlite";
        const std::string damaged = c.damage(path);
        // A log left from building the store would be read together with the file, so both
        // companions go and the damaged bytes stand alone.
        std::filesystem::remove(path.string() + "-wal");
        std::filesystem::remove(path.string() + "-shm");
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before the store opens it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
        // Forgets the repair of the previous case, so what is read below comes from this opening.
        PreferenceStore::SetLastRepair({});
        log::Clear();

        auto store = MakeSqlitePreferenceStore(path.string());
        ASSERT_TRUE(store) << "the player must not be locked out";
        const auto& repair = PreferenceStore::LastRepair();
        EXPECT_TRUE(repair.happened);
        if (c.someCarried) {
            EXPECT_GT(repair.carried, 0);
        }
        // Checked before anything new is written, so the store holds exactly the entries that were
        // carried over.
        EXPECT_EQ(int(store->All().size()), repair.carried);
        // The damaged bytes are kept for support, as they were.
        const auto aside = Aside(path);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(aside[0].string(), repair.keptAs);
        EXPECT_EQ(*ReadFile(aside[0]), damaged);
        EXPECT_TRUE(log::Contains("was damaged"));
        // The new file is sound and keeps what is written to it.
        EXPECT_TRUE(store->SetInt("Level", 3));
        // Closes the replacement file, so the next read shows that it opens again and kept the
        // write.
        store.reset();
        auto again = MakeSqlitePreferenceStore(path.string());
        ASSERT_TRUE(again);
        EXPECT_EQ(again->GetInt("Level"), 3);
    }
    PreferenceStore::SetLastRepair({});
}

TEST(SqlitePreferenceStore, AZeroLengthFileIsANewPlayerNotARepair) {
    test::TempDir dir;
    const auto path = dir / "prefs.sqlite";
    // Opening the stream is enough to create the file, with no bytes in it.
    std::ofstream(path, std::ios::binary).flush();
    PreferenceStore::SetLastRepair({});
    auto store = MakeSqlitePreferenceStore(path.string());
    ASSERT_TRUE(store);
    EXPECT_FALSE(PreferenceStore::LastRepair().happened);
    EXPECT_TRUE(store->All().empty());
    EXPECT_TRUE(Aside(path).empty());
}

TEST(SqlitePreferenceStore, PersistentStoreLivesInTheUserDataFolder) {
    test::TempDir dir;
    SetUserDataDir(dir / "data");
    {
        auto store = MakePersistentPreferenceStore();
        ASSERT_TRUE(store);
        store->SetInt("Coin", 3);
    }
    // The setting is undone first, and the explicit path below then proves both the folder and the
    // file name.
    SetUserDataDir({});
    auto again = MakeSqlitePreferenceStore((dir / "data" / "preferences.sqlite").string());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetInt("Coin"), 3);
}

}  // namespace
}  // namespace tb
