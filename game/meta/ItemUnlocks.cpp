/*
 * Keeps the owned list and the equipped choice of each kind of look as two fields of the save
 * document. The kind picks the field names and the enumeration whose texts are the valid ids.
 * Unlock loads the document, lets UnlockIn change it, writes it back and then tells the listeners.
 * A caller with further changes uses UnlockIn on its own document and must write it before calling
 * NotifyUnlocked.
 */
#include "game/meta/ItemUnlocks.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "app/SaveGame.h"
#include "game/data/StaticKeyEnum.h"

namespace tb {

namespace {
template <typename T>
std::vector<std::string> Texts() {
    return EnumToList<T>();
}
}  // namespace

std::string_view ItemUnlocks::OwnedField(ItemKind kind) {
    switch (kind) {
        case ItemKind::Skin: return "SkinUnlock";
        case ItemKind::Head: return "HeadUnlock";
        case ItemKind::Costume: return "CostumeUnlock";
        case ItemKind::Weapon: return "WeaponUnlock";
    }
    // Reached only by a value outside the four kinds.
    return {};
}

std::string_view ItemUnlocks::EquippedField(ItemKind kind) {
    switch (kind) {
        case ItemKind::Skin: return "SkinChoose";
        case ItemKind::Head: return "HeadChoose";
        case ItemKind::Costume: return "CostumeChoose";
        case ItemKind::Weapon: return "WeaponChoose";
    }
    return {};
}

std::vector<std::string> ItemUnlocks::AllIds(ItemKind kind) {
    switch (kind) {
        case ItemKind::Skin: return Texts<SkinId>();
        case ItemKind::Head: return Texts<HeadSkinId>();
        case ItemKind::Costume: return Texts<CostumeSkinId>();
        case ItemKind::Weapon: return Texts<WeaponsId>();
    }
    return {};
}

bool ItemUnlocks::IsKnownId(ItemKind kind, std::string_view id) {
    const auto all = AllIds(kind);
    return std::find(all.begin(), all.end(), id) != all.end();
}

std::vector<std::string> ItemUnlocks::Owned(ItemKind kind) {
    // A save without the field reads as an empty list.
    return SaveGame::getValueNode(OwnedField(kind), std::vector<std::string>{}).value_or(std::vector<std::string>{});
}

bool ItemUnlocks::IsOwned(ItemKind kind, std::string_view id) {
    const auto owned = Owned(kind);
    return std::find(owned.begin(), owned.end(), id) != owned.end();
}

std::vector<std::string> ItemUnlocks::NotOwned(ItemKind kind) {
    const auto owned = Owned(kind);
    std::vector<std::string> out;
    for (auto& id : AllIds(kind))
        if (std::find(owned.begin(), owned.end(), id) == owned.end()) out.push_back(id);
    return out;
}

std::string ItemUnlocks::Equipped(ItemKind kind) { return SaveGame::getValueNode(EquippedField(kind), ""); }

bool ItemUnlocks::Unlock(ItemKind kind, const std::string& id) {
    SaveGame::Document doc = SaveGame::getDataSave();
    if (!UnlockIn(doc, kind, id)) return false;
    SaveGame::setDataSave(doc);  // one write: owned and equipped land together
    // Told after the write, because listeners read the save again: the wheel asks NotOwned for its
    // new pool.
    NotifyUnlocked(kind, id);
    return true;
}

bool ItemUnlocks::UnlockIn(nlohmann::ordered_json& doc, ItemKind kind, const std::string& id) {
    // Tested before the document is touched, so an unknown id leaves it as it was.
    if (!IsKnownId(kind, id)) return false;
    const std::string owned(OwnedField(kind));
    // A missing field, or one that holds something other than an array, starts over as an empty
    // list; push_back below needs an array.
    if (!doc.contains(owned) || !doc[owned].is_array()) doc[owned] = SaveGame::Document::array();
    for (const auto& v : doc[owned])
        if (v.is_string() && v.get<std::string>() == id) return false;
    doc[owned].push_back(id);
    doc[std::string(EquippedField(kind))] = id;
    return true;
}

void ItemUnlocks::NotifyUnlocked(ItemKind kind, const std::string& id) {
    // A copy: a listener may add or drop listeners.
    const auto listeners = onUnlocked;
    for (auto& listener : listeners)
        if (listener) listener(kind, id);
}

bool ItemUnlocks::Equip(ItemKind kind, const std::string& id) {
    // Equipping the current look again returns false without a write. Listeners of onUnlocked are
    // not called from here, as nothing new is owned.
    if (!IsOwned(kind, id) || Equipped(kind) == id) return false;
    SaveGame::setValueNode(EquippedField(kind), std::string_view(id), true);
    return true;
}

}  // namespace tb
