/*
 * Pins the enum texts, their parsing and the item prices to fixed expectations. ExpectTexts runs a
 * full round trip for one enum, from member to text and back, and the first test applies it to one
 * type after another. The later tests cover what parsing must refuse, the link from stick enemies
 * to their weapons, and the price lists, where Price looks up a raw number and ReadPrice turns it
 * into a kind and an amount.
 */
#include <gtest/gtest.h>

#include "game/data/StaticKeyEnum.h"

using namespace tb;

namespace {

// Every member's text letter for letter, in value order, both ways.
template <typename T>
void ExpectTexts(const std::vector<std::string>& expected) {
    // One test runs this helper for many enums, so the trace puts the type's name on each failure
    // reported below.
    SCOPED_TRACE(std::string(EnumTypeName<T>()));
    // A fatal assertion leaves this helper only. A wrong count skips the loop for this enum, and
    // the calling test still goes on to the next one.
    ASSERT_EQ(EnumCount<T>(), expected.size());
    EXPECT_EQ(EnumToList<T>(), expected);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The list index is cast straight to the member, so the helper suits only enums whose
        // values run from 0 without gaps. For SkinId, index 8 must give Purple.
        const T member = static_cast<T>(i);
        EXPECT_EQ(ToText(member), expected[i]);
        const auto parsed = FromText<T>(expected[i]);
        // The optional is dereferenced on the next line, so a text that does not parse has to stop
        // the loop here.
        ASSERT_TRUE(parsed.has_value()) << expected[i];
        EXPECT_EQ(static_cast<std::size_t>(*parsed), i) << expected[i];
    }
}

}  // namespace

TEST(StaticKeyEnum, MemberTextsBothWays) {
    ExpectTexts<TowerType>({"Classic", "Castle"});
    ExpectTexts<TypeLevelTargetWin>({"KillAllEnemies", "SaveGirl", "KillGiantBoss", "FindTreasure",
                                     "SeduceGirl", "BonusLevel"});
    // A text may occur in more than one enum, so parsing depends on the type asked for: SaveGirl
    // is value 1 in TypeLevelTargetWin and value 5 here.
    ExpectTexts<ObjectType>({"PlayerCharacter", "EnemyCharacter", "WeaponsItem", "BuffItem",
                             "ObstacleObject", "SaveGirl", "SeduceGirls", "Treasure", "GIANT_BOSS",
                             "TreasureBonus", "GadsmeVideoObject", "GadsmeBannerObject",
                             "WeaponsItemReward"});
    ExpectTexts<WeaponsId>({"Null", "Melee", "Axe", "Dual", "GreatSword", "Hammer", "Katana", "Mace",
                            "MiniGun", "Pistol", "Rapier", "Scythe", "Spear", "Sword", "Twinblade"});
    ExpectTexts<EnemyCharacterId>({"Null", "A_Boss", "Bendee", "Boxy_AI", "Bunny", "Ghost_Base",
                                   "Green", "Huggy", "Killy_Willy", "Mommy", "Obbies", "Purple",
                                   "Yellow", "Stick_Axe", "Stick_Dual", "Stick_GreatSword",
                                   "Stick_Hammer", "Stick_Mace", "Stick_Rapier", "Stick_Scythe",
                                   "Stick_Sword"});
    ExpectTexts<BuffItemId>({"Null", "Key", "Thunder", "Shield", "Health"});
    ExpectTexts<ObstacleObjectId>({"Null", "Trap", "SawBlade"});
    ExpectTexts<FloorPosType>({"PosLeft", "PosCenter", "PosRight", "PosLastRight"});
    ExpectTexts<eventAnimationKey>({"eventDamageCall", "eventEndDamage"});
    ExpectTexts<animationKeyPlayerChracter>(
        {"Idle", "Attack", "Hit", "Win", "Cry", "Cry_Loop", "Run", "Charge", "Get", "OpenChest",
         "PickUp", "RagePower", "StartLanding", "EndLanding", "Dash", "StartTranform", "ATK_Kame",
         "ATK_Kick", "Tranform", "Stick_Trampling_A_Knockout", "Stick_Trampling_B_Kick",
         "Stick_Trampling_C_Kick", "Stick_Smoke", "Stick_Win_Boss"});
    ExpectTexts<animationKeyEnemyChracter>({"Idle", "Attack", "Hit", "Win"});
    ExpectTexts<animationKeyGirl>(
        {"Idle", "Crying", "Dance", "Girl_Secude_Dance", "Girl_Show_Ass", "Girl_Slap_Ass"});
    // Spellings such as Orage are part of the expectation. Changing one only here breaks the round
    // trip, and the parse test below relies on it as well.
    ExpectTexts<HeadSkinId>({"Default", "Blue", "Pumpkin", "WitchHat", "Green", "Wuggy", "Missy",
                             "Orage", "Purple"});
    ExpectTexts<SkinId>({"Blue", "Grape", "Gray", "Green", "Melon", "Limon", "LightGreen", "Pink",
                         "Purple"});
    ExpectTexts<CostumeSkinId>({"Default", "Armor_1", "Armor_2", "Armor_3", "Armor_4", "Demon_Wing"});
}

TEST(StaticKeyEnum, ParseIsExactAndOutOfRangeHasNoText) {
    // The match respects case and does not trim blanks, so text from outside must be spelled
    // exactly as the member.
    EXPECT_FALSE(FromText<SkinId>("blue"));
    EXPECT_FALSE(FromText<SkinId>("Blue "));
    EXPECT_FALSE(FromText<HeadSkinId>("Orange"));  // the member is Orage
    EXPECT_FALSE(FromText<WeaponsId>(""));
    // SkinId has nine members with values 0 to 8, so 9 and -1 lie just past either end of the
    // range.
    EXPECT_EQ(ToText(static_cast<SkinId>(9)), "");
    EXPECT_EQ(ToText(static_cast<SkinId>(-1)), "");
    // The same limit seen from the number side: 8 is the last value accepted, and 9 gives an empty
    // optional instead of an invalid member.
    EXPECT_EQ(FromValue<SkinId>(8), SkinId::Purple);
    EXPECT_FALSE(FromValue<SkinId>(9));
}

TEST(StaticKeyEnum, StickEnemiesCarryTheirWeapon) {
    EXPECT_EQ(StickWeapon(EnemyCharacterId::Stick_GreatSword), WeaponsId::GreatSword);
    EXPECT_EQ(StickWeapon(EnemyCharacterId::Stick_Hammer), WeaponsId::Hammer);
    EXPECT_FALSE(StickWeapon(EnemyCharacterId::Huggy));
    EXPECT_FALSE(StickWeapon(EnemyCharacterId::Killy_Willy));  // has "_" but is no stick
    // The overload that takes text needs a weapon after the prefix; the prefix alone names none.
    EXPECT_FALSE(StickWeapon("Stick"));
    // Every stick member names a real weapon.
    for (const auto& text : EnumToList<EnemyCharacterId>()) {
        // The filter works on the text, so a stick member added later is checked without touching
        // this test, and it fails if its ending matches no weapon.
        if (text.find("Stick") != std::string::npos) {
            EXPECT_TRUE(StickWeapon(text)) << text;
        }
    }
}

TEST(StaticKeyEnum, PriceListsHaveOneEntryPerMember) {
    // These sizes equal the lengths of the text lists above: 15 weapons, 9 heads, 9 skins and 6
    // costumes. A new member therefore needs a price entry, a text and a new number here.
    EXPECT_EQ(StaticKeyEnum::CostWeapons.size(), 15u);
    EXPECT_EQ(StaticKeyEnum::CostHead.size(), 9u);
    EXPECT_EQ(StaticKeyEnum::CostSkin.size(), 9u);
    EXPECT_EQ(StaticKeyEnum::CostCostume.size(), 6u);
}

TEST(StaticKeyEnum, PriceReadings) {
    // One int holds both the kind of price and its amount. Zero is a starting item, a positive
    // number is coins, -1 is a video, and other negatives are gems with the sign dropped, so -300
    // reads as 300 gems. Three large negatives are markers and carry the amount 0.
    struct Case { int price; PriceKind kind; int amount; };
    const Case cases[] = {
        {0, PriceKind::Starting, 0},       {1000, PriceKind::Coins, 1000},
        {1, PriceKind::Coins, 1},          {-1, PriceKind::Video, 0},
        {-2, PriceKind::Gems, 2},          {-300, PriceKind::Gems, 300},
        {-888888, PriceKind::LuckySpin, 0}, {-777777, PriceKind::DailyReward, 0},
        {-999999, PriceKind::Locked, 0},   {-888887, PriceKind::Gems, 888887},
        {-1000000, PriceKind::Gems, 1000000},
    };
    // The markers must match exactly: -888888 is a lucky spin, while its neighbour -888887 reads
    // as 888887 gems. A value below all of the markers, -1000000, is still gems.
    for (const auto& c : cases) {
        const auto r = StaticKeyEnum::ReadPrice(c.price);
        EXPECT_EQ(r.kind, c.kind) << c.price;
        EXPECT_EQ(r.amount, c.amount) << c.price;
    }
}

TEST(StaticKeyEnum, ItemPricesReadFromTheLists) {
    using K = StaticKeyEnum;
    // The first member of each of the four lists must read as a starting item, so the player has
    // something to wear and hold without paying.
    EXPECT_EQ(K::ReadPrice(K::Price(WeaponsId::Null)).kind, PriceKind::Starting);
    EXPECT_EQ(K::ReadPrice(K::Price(HeadSkinId::Default)).kind, PriceKind::Starting);
    EXPECT_EQ(K::ReadPrice(K::Price(SkinId::Blue)).kind, PriceKind::Starting);
    EXPECT_EQ(K::ReadPrice(K::Price(CostumeSkinId::Default)).kind, PriceKind::Starting);
    // Comparing the whole PriceReading checks the amount along with the kind. The rows that
    // compare only the kind are those where no amount applies.
    EXPECT_EQ(K::ReadPrice(K::Price(WeaponsId::MiniGun)), (PriceReading{PriceKind::Gems, 400}));
    EXPECT_EQ(K::ReadPrice(K::Price(WeaponsId::Pistol)).kind, PriceKind::Locked);
    EXPECT_EQ(K::ReadPrice(K::Price(WeaponsId::Twinblade)), (PriceReading{PriceKind::Gems, 400}));
    EXPECT_EQ(K::ReadPrice(K::Price(HeadSkinId::Wuggy)), (PriceReading{PriceKind::Coins, 2000}));
    EXPECT_EQ(K::ReadPrice(K::Price(HeadSkinId::Missy)).kind, PriceKind::Video);
    EXPECT_EQ(K::ReadPrice(K::Price(SkinId::Grape)).kind, PriceKind::LuckySpin);
    EXPECT_EQ(K::ReadPrice(K::Price(SkinId::Limon)).kind, PriceKind::LuckySpin);
    EXPECT_EQ(K::ReadPrice(K::Price(SkinId::LightGreen)), (PriceReading{PriceKind::Gems, 200}));
    EXPECT_EQ(K::ReadPrice(K::Price(CostumeSkinId::Armor_1)).kind, PriceKind::DailyReward);
    EXPECT_EQ(K::ReadPrice(K::Price(CostumeSkinId::Demon_Wing)).kind, PriceKind::Locked);
    // A value from outside the enumeration is never read as owned.
    EXPECT_EQ(K::ReadPrice(K::Price(static_cast<SkinId>(42))).kind, PriceKind::Locked);
}
