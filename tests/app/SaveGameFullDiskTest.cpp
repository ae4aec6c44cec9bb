// A store that refuses writes (full disk): nothing saved is lost, the game
// keeps the values in memory and retries, the player is told once, and a
// purchase or claim that cannot be saved is not granted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/SaveGame.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/PreferenceStore.h"

namespace tb {
namespace {

// A memory store whose writes fail while `full` is set, like SQLite on a
// full disk: the earlier value stays.
class FillableStore final : public PreferenceStore {
public:
    bool full = false;
    int refused = 0;
    std::unique_ptr<PreferenceStore> inner = MakeMemoryPreferenceStore();

    bool HasKey(std::string_view k) const override { return inner->HasKey(k); }
    int32_t GetInt(std::string_view k, int32_t d) const override { return inner->GetInt(k, d); }
    std::string GetString(std::string_view k, std::string_view d) const override { return inner->GetString(k, d); }
    bool SetInt(std::string_view k, int32_t v) override { return !refuse() && inner->SetInt(k, v); }
    bool SetString(std::string_view k, std::string_view v) override { return !refuse() && inner->SetString(k, v); }
    bool DeleteKey(std::string_view k) override { return !refuse() && inner->DeleteKey(k); }
    bool DeleteAll() override { return !refuse() && inner->DeleteAll(); }
    std::vector<std::pair<std::string, Value>> All() const override { return inner->All(); }

private:
    bool refuse() {
        refused += full;
        return full;
    }
};

class SaveGameFullDisk : public ::testing::Test {
protected:
    FillableStore* disk = nullptr;
    std::vector<std::string> notices;

    void SetUp() override {
        Engine::Get().Reset();
        auto s = std::make_unique<FillableStore>();
        disk = s.get();
        PreferenceStore::Install(std::move(s));
        log::Clear();
        SaveGame::hooks = {};
        SaveGame::hooks.notice = [this](const std::string& t) { notices.push_back(t); };
        GameObject::Create("SaveGame")->AddComponent<SaveGame>();
        Engine::Get().Tick(1.0f / 60);
    }
    void TearDown() override {
        SaveGame::hooks = {};
        Engine::Get().Reset();
        PreferenceStore::Install(MakeMemoryPreferenceStore());
    }
    int errors() const {
        int n = 0;
        for (const auto& l : log::Lines()) n += l.level == log::Level::Error;
        return n;
    }
    void run(float seconds) {
        for (int i = 0; i < int(seconds * 60); ++i) Engine::Get().Tick(1.0f / 60);
    }
};

TEST_F(SaveGameFullDisk, ProgressIsKeptInMemoryRetriedAndSavedOnceThereIsRoom) {
    SaveGame::setValueNode(keyDataSave::Level, 3, true);
    SaveGame::setKey(1, "IsDoneTutorial");
    disk->full = true;
    // Forty levels on a full disk: the game reads its own progress back...
    for (int i = 0; i < 40; ++i) {
        SaveGame::setValueNode(keyDataSave::Level, 1, false);
        SaveGame::setValueNode(keyDataSave::Score, 10, false);
    }
    SaveGame::setKey(5, "Music");
    SaveGame::deleteKey("IsDoneTutorial");
    EXPECT_EQ(SaveGame::getValueNode(keyDataSave::Level, 0), 43);
    EXPECT_EQ(SaveGame::getValueNode(keyDataSave::Score, 0), 400);
    EXPECT_EQ(SaveGame::getKey("Music", 0), 5);
    EXPECT_FALSE(SaveGame::checkKey("IsDoneTutorial"));
    EXPECT_FALSE(SaveGame::isSaving());
    // ...nothing on disk is lost or half written...
    EXPECT_NE(disk->inner->GetString("DataSave").find("\"Level\":3"), std::string::npos);
    EXPECT_EQ(disk->inner->GetInt("IsDoneTutorial", -1), 1);
    // ...and the player and the log hear of it once, not once per write.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "Progress cannot be saved right now. Free some storage space.");
    EXPECT_EQ(errors(), 1);

    // Retried while the game runs, even with no further write.
    const int before = disk->refused;
    run(2.5f);
    EXPECT_GT(disk->refused, before);
    disk->full = false;
    run(2.5f);
    EXPECT_TRUE(SaveGame::isSaving());
    EXPECT_NE(disk->inner->GetString("DataSave").find("\"Level\":43"), std::string::npos);
    EXPECT_EQ(disk->inner->GetInt("Music"), 5);
    EXPECT_FALSE(disk->inner->HasKey("IsDoneTutorial"));
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1], "Progress is being saved again.");
    EXPECT_EQ(errors(), 1);
}

TEST_F(SaveGameFullDisk, APurchaseOrClaimThatCannotBeSavedIsNotGranted) {
    ASSERT_TRUE(SaveGame::changeCoin(500, "win"));
    disk->full = true;
    int refreshes = 0;
    SaveGame::hooks.setCoin = [&] { ++refreshes; };
    EXPECT_FALSE(SaveGame::changeCoin(-200, "shop")) << "a purchase that cannot be saved";
    EXPECT_FALSE(SaveGame::changeCoin(100, "daily")) << "a claim that cannot be saved";
    EXPECT_EQ(SaveGame::getKey("Coin", 0), 500);
    EXPECT_EQ(refreshes, 0);
    disk->full = false;
    run(2.5f);
    EXPECT_EQ(disk->inner->GetInt("Coin"), 500) << "neither is saved later either";
    EXPECT_TRUE(SaveGame::changeCoin(-200, "shop"));
    EXPECT_EQ(disk->inner->GetInt("Coin"), 300);
}

TEST_F(SaveGameFullDisk, NoticesWaitForTheScreenThatShowsThem) {
    SaveGame::hooks.notice = {};
    disk->full = true;
    SaveGame::setValueNode(keyDataSave::Level, 2, true);
    EXPECT_TRUE(notices.empty());
    SaveGame::hooks.notice = [this](const std::string& t) { notices.push_back(t); };
    SaveGame::deliverNotices();
    ASSERT_EQ(notices.size(), 1u);
    SaveGame::deliverNotices();
    EXPECT_EQ(notices.size(), 1u) << "shown once";
}

}  // namespace
}  // namespace tb
