/*
 * Puts a whole prize into the save document and writes it with one call, which also carries the
 * new coin total when there are coins. The fields go in first, so a gem prize overrides a
 * "Diamond" field among them.
 */
#include "game/meta/PrizeGrant.h"

#include <cstdint>
#include <limits>

#include "app/SaveGame.h"

namespace tb {

namespace {
// Adds in 64 bits so the sum can't overflow, then clamps it to the int range: 2147483647 + 5 stays
// 2147483647, and 3 + (-10) gives 0.
int Add(std::int64_t a, std::int64_t b) {
    const std::int64_t s = a + b;
    if (s > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (s < 0) return 0;
    return static_cast<int>(s);
}
}  // namespace

std::vector<std::pair<ItemKind, std::string>> PrizeGrant::Save(const Prize& prize) {
    SaveGame::Document doc = SaveGame::getDataSave();
    for (const auto& [key, value] : prize.fields) doc[key] = value;
    if (prize.diamond != 0) doc["Diamond"] = Add(SaveGame::getValueNode(keyDataSave::Diamond, 0), prize.diamond);
    std::vector<std::pair<ItemKind, std::string>> unlocked;
    // UnlockIn works on the same doc, so the unlocks are stored by the write below and not before
    // it.
    for (const auto& [kind, id] : prize.items)
        if (ItemUnlocks::UnlockIn(doc, kind, id)) unlocked.emplace_back(kind, id);
    if (prize.coin != 0) {
        // A prize that cannot be saved is not granted (the player is told).
        if (!SaveGame::setDataSaveAndCoin(doc, Add(SaveGame::getKey(keySaveGame::Coin, 0), prize.coin))) return {};
    } else {
        SaveGame::setDataSave(doc);
    }
    return unlocked;
}

}  // namespace tb
