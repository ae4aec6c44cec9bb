#pragma once
// Owned and equipped hero looks in the save document. The shop, the lucky
// spin and the daily reward all unlock through here, so an item is added in
// one document write and never twice.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tb {

enum class ItemKind { Skin, Head, Costume, Weapon };

struct ItemUnlocks {
    // Document fields of a kind ("SkinUnlock" / "SkinChoose", ...).
    static std::string_view OwnedField(ItemKind kind);
    static std::string_view EquippedField(ItemKind kind);
    // Member texts of the kind's enumeration, in member order.
    static std::vector<std::string> AllIds(ItemKind kind);
    static bool IsKnownId(ItemKind kind, std::string_view id);

    // The owned list as stored (unknown names are kept, never dropped).
    static std::vector<std::string> Owned(ItemKind kind);
    // Known members, in member order, that are not owned.
    static std::vector<std::string> NotOwned(ItemKind kind);
    static bool IsOwned(ItemKind kind, std::string_view id);
    static std::string Equipped(ItemKind kind);

    // Adds id to the owned list and equips it, in one document write.
    // False (and nothing written) when it is owned already or not a member.
    static bool Unlock(ItemKind kind, const std::string& id);
    // The same change made on a document the caller writes itself, with
    // other changes, in one write; then it calls NotifyUnlocked.
    static bool UnlockIn(nlohmann::ordered_json& doc, ItemKind kind, const std::string& id);
    static void NotifyUnlocked(ItemKind kind, const std::string& id);
    // Equips an owned id; false when it is not owned or already equipped.
    static bool Equip(ItemKind kind, const std::string& id);

    // Called after every successful Unlock (redraws, celebration, prize pools).
    static inline std::vector<std::function<void(ItemKind, const std::string&)>> onUnlocked;
};

}  // namespace tb
