// The stored save document as a damaged disk or a hand edit leaves it: every
// read and write must work on it, and the repaired text must be readable.
#include <nlohmann/json.hpp>

#include "app/SaveGame.h"
#include "engine/core/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "tests/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tb;
    static bool once = [] {
        log::SetCapacity(64);
        return true;
    }();
    (void)once;
    PreferenceStore::Get().DeleteAll();
    PreferenceStore::Get().SetString("DataSave", FuzzText(data, size));
    const int level = SaveGame::getValueNode(keyDataSave::Level, 0);
    if (level < 0 || level > SaveGame::kMaxLevel) __builtin_trap();
    (void)SaveGame::getValueNode(keyDataSave::SkinChoose, "");
    (void)SaveGame::getValueNode(keyDataSave::SkinUnlock, std::vector<std::string>{});
    (void)SaveGame::getValueNode(keyDataSave::Diamond, 0.0);
    SaveGame::setValueNode(keyDataSave::Level, 1, false);
    SaveGame::setValueNode(keyDataSave::LuckySpinDate, "x", false);
    (void)SaveGame::setDefaultSaveGame();
    // Whatever came in, what is stored now is one JSON object.
    const auto stored = SaveGame::Document::parse(PreferenceStore::Get().GetString("DataSave"), nullptr, false);
    if (!stored.is_object()) __builtin_trap();
    return 0;
}
