/*
 * Runs randomly damaged save documents through SaveGame's read and write functions and checks that
 * nothing throws. Each round starts from an empty memory store, plants one damaged variant of
 * kDocument under DataSave and reads it once, which is when the repair and the backup happen. It
 * then reads and writes a fixed set of keys and checks the text left in the store.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/SaveGame.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "tests/support/FuzzInput.h"

using namespace tb;

namespace {

const std::string kDocument =
    R"({"Level":3,"SessionOpen":2,"Score":10,"Diamond":7,"LuckySpinDate":"2026-01-02",)"
    R"("SkinUnlock":["Blue","Red"],"SkinChoose":"Red","WeaponUnlock":["Null"],"DailyRewardDayCount":1,)"
    R"("Nested":{"a":[1,2,{"b":"c"}]}})";

const char* const kKeys[] = {"Level", "Score", "LuckySpinDate", "SkinUnlock", "SkinChoose", "Nested", "Absent"};

// Backups sit under the plain key, then _1, _2 and so on. The search stops at the first absent
// key, so it relies on the numbers having no gaps.
bool BackedUp(PreferenceStore& store, const std::string& text) {
    for (int n = 0; n < 100; ++n) {
        const std::string key = std::string(SaveGame::corruptBackupKey) + (n ? "_" + std::to_string(n) : "");
        if (!store.HasKey(key)) return false;
        if (store.GetString(key) == text) return true;
    }
    return false;
}

// Whatever the stored document text is, reads and writes of every kind go on
// without throwing, an unreadable text is kept word for word under a backup
// key, and the store is left holding a readable object.
TEST(SaveGameFuzz, DamagedDocumentsAreKeptAndEveryAccessorCopes) {
    std::mt19937 rng(77);
    for (int i = 0; i < fuzz::Rounds(400); ++i) {
        // A fresh store and an empty log each round keep an earlier round's backup or message from
        // satisfying the checks below.
        Engine::Get().Reset();
        PreferenceStore::Install(MakeMemoryPreferenceStore());
        log::Clear();
        PreferenceStore& store = PreferenceStore::Get();
        const std::string text = fuzz::MalformedJson(rng, kDocument);
        SCOPED_TRACE("iteration " + std::to_string(i) + ": " + text);
        store.SetString("DataSave", text);

        const auto parsed = nlohmann::json::parse(text, nullptr, false);
        // Empty or whitespace-only text is not JSON either, but it holds nothing to keep, so no
        // backup is demanded for it.
        bool blank = text.find_first_not_of(" \t\r\n") == std::string::npos;
        SaveGame::Document doc;
        ASSERT_NO_THROW(doc = SaveGame::getDataSave());
        EXPECT_TRUE(doc.is_object());
        if (!blank && !parsed.is_object()) {
            EXPECT_TRUE(BackedUp(store, text));
            EXPECT_TRUE(log::Contains("not readable"));
        }

        for (const char* key : kKeys) {
            SCOPED_TRACE(key);
            ASSERT_NO_THROW({
                SaveGame::getValueNode(key, 0);
                SaveGame::getValueNode(key, 0.0);
                SaveGame::getValueNode(key, "");
                SaveGame::getValueNode(key, std::vector<std::string>{});
                SaveGame::getValueNodeJson(key);
                SaveGame::hasValueNode(key);
            });
            // The stored members are numbers, texts, lists and an object, so a random overload
            // often meets a member of another type.
            switch (fuzz::Pick(rng, 4)) {
                case 0: ASSERT_NO_THROW(SaveGame::setValueNode(key, 5, false)); break;
                case 1: ASSERT_NO_THROW(SaveGame::setValueNode(key, 1.5, false)); break;
                case 2: ASSERT_NO_THROW(SaveGame::setValueNode(key, "x", false)); break;
                default: ASSERT_NO_THROW(SaveGame::setValueNode(key, std::vector<std::string>{"a"}, true)); break;
            }
        }
        EXPECT_TRUE(nlohmann::json::parse(store.GetString("DataSave"), nullptr, false).is_object());
        ASSERT_NO_THROW(SaveGame::changeCoin(3, "fuzz"));
    }
    Engine::Get().Reset();
}

}  // namespace
