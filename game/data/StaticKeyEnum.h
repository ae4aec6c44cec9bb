#pragma once
// The game's vocabulary: every kind of board object, weapon, enemy, power-up,
// trap, skin piece and animation. Members are stored as numbers (levels, the
// running board) and used everywhere else by their texts, which are matched
// against content names and saved data — so the texts are never "corrected"
// (animationKeyPlayerChracter, StartTranform, Orage, Limon stay as they are).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tb {

enum class TowerType : std::int32_t { Classic, Castle };

enum class TypeLevelTargetWin : std::int32_t {
    KillAllEnemies, SaveGirl, KillGiantBoss, FindTreasure, SeduceGirl, BonusLevel
};

enum class ObjectType : std::int32_t {
    PlayerCharacter, EnemyCharacter, WeaponsItem, BuffItem, ObstacleObject, SaveGirl,
    SeduceGirls, Treasure, GIANT_BOSS, TreasureBonus, GadsmeVideoObject, GadsmeBannerObject,
    WeaponsItemReward
};

enum class WeaponsId : std::int32_t {
    Null, Melee, Axe, Dual, GreatSword, Hammer, Katana, Mace, MiniGun, Pistol, Rapier, Scythe,
    Spear, Sword, Twinblade
};

enum class EnemyCharacterId : std::int32_t {
    Null, A_Boss, Bendee, Boxy_AI, Bunny, Ghost_Base, Green, Huggy, Killy_Willy, Mommy, Obbies,
    Purple, Yellow, Stick_Axe, Stick_Dual, Stick_GreatSword, Stick_Hammer, Stick_Mace,
    Stick_Rapier, Stick_Scythe, Stick_Sword
};

enum class BuffItemId : std::int32_t { Null, Key, Thunder, Shield, Health };

enum class ObstacleObjectId : std::int32_t { Null, Trap, SawBlade };

enum class FloorPosType : std::int32_t { PosLeft, PosCenter, PosRight, PosLastRight };

enum class eventAnimationKey : std::int32_t { eventDamageCall, eventEndDamage };

enum class animationKeyPlayerChracter : std::int32_t {
    Idle, Attack, Hit, Win, Cry, Cry_Loop, Run, Charge, Get, OpenChest, PickUp, RagePower,
    StartLanding, EndLanding, Dash, StartTranform, ATK_Kame, ATK_Kick, Tranform,
    Stick_Trampling_A_Knockout, Stick_Trampling_B_Kick, Stick_Trampling_C_Kick, Stick_Smoke,
    Stick_Win_Boss
};

enum class animationKeyEnemyChracter : std::int32_t { Idle, Attack, Hit, Win };

enum class animationKeyGirl : std::int32_t {
    Idle, Crying, Dance, Girl_Secude_Dance, Girl_Show_Ass, Girl_Slap_Ass
};

enum class HeadSkinId : std::int32_t {
    Default, Blue, Pumpkin, WitchHat, Green, Wuggy, Missy, Orage, Purple
};

enum class SkinId : std::int32_t {
    Blue, Grape, Gray, Green, Melon, Limon, LightGreen, Pink, Purple
};

enum class CostumeSkinId : std::int32_t { Default, Armor_1, Armor_2, Armor_3, Armor_4, Demon_Wing };

// Member texts in value order, one table per enumeration.
template <typename T> struct EnumTexts;

#define TB_ENUM_TEXTS(Type, ...)                                                  \
    template <> struct EnumTexts<Type> {                                         \
        static constexpr std::string_view typeName = #Type;                      \
        static constexpr auto texts = std::to_array<std::string_view>({__VA_ARGS__}); \
    }

TB_ENUM_TEXTS(TowerType, "Classic", "Castle");
TB_ENUM_TEXTS(TypeLevelTargetWin, "KillAllEnemies", "SaveGirl", "KillGiantBoss", "FindTreasure",
              "SeduceGirl", "BonusLevel");
TB_ENUM_TEXTS(ObjectType, "PlayerCharacter", "EnemyCharacter", "WeaponsItem", "BuffItem",
              "ObstacleObject", "SaveGirl", "SeduceGirls", "Treasure", "GIANT_BOSS",
              "TreasureBonus", "GadsmeVideoObject", "GadsmeBannerObject", "WeaponsItemReward");
TB_ENUM_TEXTS(WeaponsId, "Null", "Melee", "Axe", "Dual", "GreatSword", "Hammer", "Katana", "Mace",
              "MiniGun", "Pistol", "Rapier", "Scythe", "Spear", "Sword", "Twinblade");
TB_ENUM_TEXTS(EnemyCharacterId, "Null", "A_Boss", "Bendee", "Boxy_AI", "Bunny", "Ghost_Base",
              "Green", "Huggy", "Killy_Willy", "Mommy", "Obbies", "Purple", "Yellow", "Stick_Axe",
              "Stick_Dual", "Stick_GreatSword", "Stick_Hammer", "Stick_Mace", "Stick_Rapier",
              "Stick_Scythe", "Stick_Sword");
TB_ENUM_TEXTS(BuffItemId, "Null", "Key", "Thunder", "Shield", "Health");
TB_ENUM_TEXTS(ObstacleObjectId, "Null", "Trap", "SawBlade");
TB_ENUM_TEXTS(FloorPosType, "PosLeft", "PosCenter", "PosRight", "PosLastRight");
TB_ENUM_TEXTS(eventAnimationKey, "eventDamageCall", "eventEndDamage");
TB_ENUM_TEXTS(animationKeyPlayerChracter, "Idle", "Attack", "Hit", "Win", "Cry", "Cry_Loop", "Run",
              "Charge", "Get", "OpenChest", "PickUp", "RagePower", "StartLanding", "EndLanding",
              "Dash", "StartTranform", "ATK_Kame", "ATK_Kick", "Tranform",
              "Stick_Trampling_A_Knockout", "Stick_Trampling_B_Kick", "Stick_Trampling_C_Kick",
              "Stick_Smoke", "Stick_Win_Boss");
TB_ENUM_TEXTS(animationKeyEnemyChracter, "Idle", "Attack", "Hit", "Win");
TB_ENUM_TEXTS(animationKeyGirl, "Idle", "Crying", "Dance", "Girl_Secude_Dance", "Girl_Show_Ass",
              "Girl_Slap_Ass");
TB_ENUM_TEXTS(HeadSkinId, "Default", "Blue", "Pumpkin", "WitchHat", "Green", "Wuggy", "Missy",
              "Orage", "Purple");
TB_ENUM_TEXTS(SkinId, "Blue", "Grape", "Gray", "Green", "Melon", "Limon", "LightGreen", "Pink",
              "Purple");
TB_ENUM_TEXTS(CostumeSkinId, "Default", "Armor_1", "Armor_2", "Armor_3", "Armor_4", "Demon_Wing");

#undef TB_ENUM_TEXTS

template <typename T>
constexpr std::size_t EnumCount() {
    return EnumTexts<T>::texts.size();
}

template <typename T>
constexpr std::string_view EnumTypeName() {
    return EnumTexts<T>::typeName;
}

// The member's text; an out-of-range value (a number read from elsewhere)
// gives an empty text rather than reading past the table.
template <typename T>
constexpr std::string_view ToText(T member) {
    const auto i = static_cast<std::int64_t>(member);
    if (i < 0 || i >= static_cast<std::int64_t>(EnumCount<T>())) return {};
    return EnumTexts<T>::texts[static_cast<std::size_t>(i)];
}

template <typename T>
std::string ToString(T member) {
    return std::string(ToText(member));
}

// Exact, case-sensitive parse of a member text.
template <typename T>
constexpr std::optional<T> FromText(std::string_view text) {
    for (std::size_t i = 0; i < EnumCount<T>(); ++i)
        if (EnumTexts<T>::texts[i] == text) return static_cast<T>(i);
    return std::nullopt;
}

// A member from its stored number, when the number names one.
template <typename T>
constexpr std::optional<T> FromValue(std::int64_t value) {
    if (value < 0 || value >= static_cast<std::int64_t>(EnumCount<T>())) return std::nullopt;
    return static_cast<T>(value);
}

// Texts of all members of T in value order (used to test whether a text
// names a member).
template <typename T>
std::vector<std::string> EnumToList() {
    std::vector<std::string> out;
    out.reserve(EnumCount<T>());
    for (auto t : EnumTexts<T>::texts) out.emplace_back(t);
    return out;
}

// The weapon an armed stick figure carries: for a text containing "Stick",
// the part after its first "_" read as a weapon text. Nothing otherwise.
std::optional<WeaponsId> StickWeapon(std::string_view enemyText);
inline std::optional<WeaponsId> StickWeapon(EnemyCharacterId id) { return StickWeapon(ToText(id)); }

// How the shop reads a price.
enum class PriceKind {
    Starting,     // 0: owned from the start
    Coins,        // > 0: that many coins
    Video,        // -1: one rewarded video
    Gems,         // other negatives: |price| gems
    LuckySpin,    // -888888: won on the wheel only
    DailyReward,  // -777777: given by the daily reward only
    Locked,       // -999999: not obtainable in the shop
};

struct PriceReading {
    PriceKind kind;
    int amount;  // coins or gems to pay; 0 for every other kind

    bool operator==(const PriceReading&) const = default;
};

struct StaticKeyEnum {
    using TowerType = tb::TowerType;
    using TypeLevelTargetWin = tb::TypeLevelTargetWin;
    using ObjectType = tb::ObjectType;
    using WeaponsId = tb::WeaponsId;
    using EnemyCharacterId = tb::EnemyCharacterId;
    using BuffItemId = tb::BuffItemId;
    using ObstacleObjectId = tb::ObstacleObjectId;
    using FloorPosType = tb::FloorPosType;
    using eventAnimationKey = tb::eventAnimationKey;
    using animationKeyPlayerChracter = tb::animationKeyPlayerChracter;
    using animationKeyEnemyChracter = tb::animationKeyEnemyChracter;
    using animationKeyGirl = tb::animationKeyGirl;
    using HeadSkinId = tb::HeadSkinId;
    using SkinId = tb::SkinId;
    using CostumeSkinId = tb::CostumeSkinId;

    static constexpr int PriceVideo = -1;
    static constexpr int PriceLuckySpin = -888888;
    static constexpr int PriceDailyReward = -777777;
    static constexpr int PriceLocked = -999999;

    // Entry i is the price of the member of value i.
    static constexpr std::array<int, 15> CostWeapons{
        0, -100, -100, -200, -300, -300, -300, -300, -400, -999999, -300, -999999, -400, -400, -400};
    static constexpr std::array<int, 9> CostHead{0, -500, -999999, -500, 1000, 2000, -1, -999999, -1};
    static constexpr std::array<int, 9> CostSkin{0, -888888, 1000, 1000, -1, -888888, -200, -1, -1};
    static constexpr std::array<int, 6> CostCostume{0, -777777, -1, -500, -999999, -999999};

    static_assert(CostWeapons.size() == EnumCount<tb::WeaponsId>());
    static_assert(CostHead.size() == EnumCount<tb::HeadSkinId>());
    static_assert(CostSkin.size() == EnumCount<tb::SkinId>());
    static_assert(CostCostume.size() == EnumCount<tb::CostumeSkinId>());

    // The three marks are tested before the gem rule.
    static constexpr PriceReading ReadPrice(int price) {
        if (price == 0) return {PriceKind::Starting, 0};
        if (price > 0) return {PriceKind::Coins, price};
        if (price == PriceVideo) return {PriceKind::Video, 0};
        if (price == PriceLuckySpin) return {PriceKind::LuckySpin, 0};
        if (price == PriceDailyReward) return {PriceKind::DailyReward, 0};
        if (price == PriceLocked) return {PriceKind::Locked, 0};
        return {PriceKind::Gems, -price};
    }

    // A value outside the enumeration reads as not obtainable, never as owned.
    static constexpr int Price(tb::WeaponsId id) { return At(CostWeapons, id); }
    static constexpr int Price(tb::HeadSkinId id) { return At(CostHead, id); }
    static constexpr int Price(tb::SkinId id) { return At(CostSkin, id); }
    static constexpr int Price(tb::CostumeSkinId id) { return At(CostCostume, id); }

private:
    template <typename List, typename T>
    static constexpr int At(const List& list, T id) {
        const auto i = static_cast<std::int64_t>(id);
        if (i < 0 || i >= static_cast<std::int64_t>(list.size())) return PriceLocked;
        return list[static_cast<std::size_t>(i)];
    }
};

}  // namespace tb
