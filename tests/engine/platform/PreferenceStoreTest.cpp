#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>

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
    std::function<std::unique_ptr<PreferenceStore>(const std::string& path)> make;
};

void PrintTo(const StoreKind& kind, std::ostream* os) { *os << kind.name; }

class PreferenceStoreContract : public ::testing::TestWithParam<StoreKind> {
protected:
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
    EXPECT_EQ(store->GetString("Empty", "d"), "");

    store->SetInt("a", 1);
    store->SetInt("b", 2);
    store->DeleteKey("a");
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
    // No cache: a second handle on the same file sees every write.
    test::TempDir dir;
    const std::string path = (dir / "prefs.sqlite").string();
    auto a = MakeSqlitePreferenceStore(path);
    auto b = MakeSqlitePreferenceStore(path);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->GetInt("Coin", -1), -1);
    a->SetInt("Coin", 10);
    EXPECT_EQ(b->GetInt("Coin", -1), 10);
    b->DeleteAll();
    EXPECT_FALSE(a->HasKey("Coin"));
}

TEST(SqlitePreferenceStore, RefusesFilesItCannotUse) {
    test::TempDir dir;
    const auto garbage = dir / "garbage.sqlite";
    std::ofstream(garbage) << "this is not a database, just some text that fills the header page......."
                           << std::string(4096, 'x');
    const auto foreign = dir / "foreign.sqlite";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE prefs (name TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    struct Case {
        std::string path;
        const char* why;
    } cases[] = {
        {(dir / "missing-folder" / "prefs.sqlite").string(), "folder does not exist"},
        {dir.path().string(), "a folder, not a file"},
        {garbage.string(), "not a database"},
        {foreign.string(), "a database of another layout"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        log::Clear();
        EXPECT_EQ(MakeSqlitePreferenceStore(c.path), nullptr);
        ASSERT_FALSE(log::Lines().empty());
        EXPECT_EQ(log::Lines().back().level, log::Level::Error);
        EXPECT_TRUE(log::Contains(c.path));
    }
    // The garbage file is left as it was for the player to recover.
    EXPECT_EQ(ReadFile(garbage)->substr(0, 12), "this is not ");
}

TEST(SqlitePreferenceStore, PersistentStoreLivesInTheUserDataFolder) {
    test::TempDir dir;
    SetUserDataDir(dir / "data");
    {
        auto store = MakePersistentPreferenceStore();
        ASSERT_TRUE(store);
        store->SetInt("Coin", 3);
    }
    SetUserDataDir({});
    auto again = MakeSqlitePreferenceStore((dir / "data" / "preferences.sqlite").string());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetInt("Coin"), 3);
}

}  // namespace
}  // namespace tb
