/*
 * Checks the board's layout rules as plain functions: which look a floor takes, what a label says,
 * when an ad placement shows and which template a record gets. Records and switches go in and
 * values come out, with no engine, scene or files involved, so the tests share no state and can
 * run in any order.
 */
#include <gtest/gtest.h>

#include "game/board/MapLayout.h"

using namespace tb;

namespace {
// One floor per flag, lowest floor first. Only the shown flag is set, since the look depends on
// nothing else here.
TowerData Tower(std::initializer_list<bool> shown) {
    TowerData t;
    for (bool s : shown) {
        FloorData f;
        f.isShowStart = s;
        t.floorDatas.push_back(f);
    }
    return t;
}
// The three outcomes: shown below another shown floor, shown as the highest one, and hidden. A
// hidden floor already carries the top look.
constexpr FloorLayout kMiddle{true, FloorLook::Middle};
constexpr FloorLayout kTop{true, FloorLook::Top};
constexpr FloorLayout kHidden{false, FloorLook::Top};
}  // namespace

TEST(MapLayout, FloorLooks) {
    struct Case { std::initializer_list<bool> shown; std::vector<FloorLayout> looks; };
    const Case cases[] = {
        {{true}, {kTop}},
        {{true, true, false}, {kMiddle, kTop, kHidden}},
        {{true, true, true}, {kMiddle, kMiddle, kTop}},
        {{true, false, false}, {kTop, kHidden, kHidden}},
        {{false}, {kHidden}},
        {{}, {}},
    };
    // For {true, true, false}, floor 0 has a shown floor above it and is Middle, while floor 1 has
    // only a hidden one above and is Top. An empty tower gives an empty list.
    for (const auto& c : cases) EXPECT_EQ(LayoutTower(Tower(c.shown)), c.looks);
}

TEST(MapLayout, FloorNamesHaveTwoSpaces) {
    EXPECT_EQ(FloorObjectName(2, 1), "Floor_2  Tower_1");
}

TEST(MapLayout, LabelSignsAndTexts) {
    EXPECT_EQ(LabelSignFromRecord("+"), "+");
    EXPECT_EQ(LabelSignFromRecord("-"), "-");
    EXPECT_EQ(LabelSignFromRecord("x"), "x");
    // The match is exact: a capital X, a trailing space or a doubled sign is refused, and the
    // result is then empty.
    for (const char* other : {"", "?", "/", "X", "*", "+ ", "xx"}) EXPECT_FALSE(LabelSignFromRecord(other)) << other;

    // The flag says whether the label belongs to a character, whose text leaves the sign out.
    struct Case { bool character; int value; const char* sign; const char* text; };
    // The text is the sign followed by the amount without its own minus, so -5 with "+" reads
    // "+5". Unlike the record check above, spaces around the sign are trimmed here. The last case
    // is the smallest int, whose amount does not fit an int; it is written as a subtraction
    // because the literal itself would not fit either.
    const Case cases[] = {
        {false, 2, "x", "x2"},   {false, -5, "+", "+5"}, {true, -5, "", "5"},
        {true, 7, "+", "7"},     {false, 4, "", "4"},    {false, 3, "  x ", "x3"},
        {false, -2147483647 - 1, "-", "-2147483648"},
    };
    for (const auto& c : cases) EXPECT_EQ(LabelText(c.character, c.value, c.sign), c.text) << c.text;
}

TEST(MapLayout, PlacementShowsOnlyOnAnOtherwiseEmptyFloor) {
    EXPECT_TRUE(PlacementShown(false, false, false, true));
    EXPECT_FALSE(PlacementShown(true, false, false, true));   // the hero beside it
    EXPECT_FALSE(PlacementShown(false, true, false, true));   // an enemy beside it
    // The third flag alone is enough to hide the placement, even with neither hero nor enemy
    // there.
    EXPECT_FALSE(PlacementShown(false, false, true, true));
    EXPECT_FALSE(PlacementShown(false, false, false, false));  // ads off
}

TEST(MapLayout, TemplateChoice) {
    ObjectTemplateListData t;
    t.playerChracterTemplate = ObjectTemplate{"PlayerCharacter", "p.json"};
    // Two entries share a name, to pin down that the earlier one wins.
    t.enemyChracterTemplate = {{"EnemyCharacter_Huggy", "h.json"}, {"EnemyCharacter_Huggy", "second.json"}};
    t.weaponsItemTemplate = {{"WeaponItem_Null", "n.json"}, {"WeaponItem_Axe", "a.json"}};
    t.girlSaveTargetTemplate = {{"GirlSave_0", "g0.json"}, {"GirlSave_1", "g1.json"}};
    t.girlBonusTargetTemplate = {{"GirlBonus_0", "b0.json"}, {"GirlBonus_1", "b1.json"}};
    t.gadsmeBannerIngameTemplate = ObjectTemplate{"Banner", "ban.json"};
    // Default switches leave in-game ads on.
    const InGameAdSwitches on{};

    PosDataObject r;
    r.objectType = ObjectType::EnemyCharacter;
    r.enemyCharacterId = EnemyCharacterId::Huggy;
    EXPECT_EQ(ChooseTemplate(t, r, 0, 0, on)->prefab, "h.json");  // the first match
    // An id without a registered template gives null, not some other enemy.
    r.enemyCharacterId = EnemyCharacterId::Bunny;
    EXPECT_EQ(ChooseTemplate(t, r, 0, 0, on), nullptr);

    r.objectType = ObjectType::WeaponsItem;
    r.weaponsId = WeaponsId::Null;  // even with a template of that name
    EXPECT_EQ(ChooseTemplate(t, r, 0, 0, on), nullptr);
    r.weaponsId = WeaponsId::Axe;
    EXPECT_EQ(ChooseTemplate(t, r, 0, 0, on)->name, "WeaponItem_Axe");

    r.objectType = ObjectType::SaveGirl;
    // A draw of 7 over two templates lands on index 1, as 7 modulo 2 does.
    EXPECT_EQ(ChooseTemplate(t, r, DrawnIndex(7, 2), 0, on)->name, "GirlSave_1");
    r.objectType = ObjectType::SeduceGirls;
    EXPECT_EQ(ChooseTemplate(t, r, 0, 1, on)->name, "GirlBonus_1");
    EXPECT_EQ(DancingGroupIndex(TypeLevelTargetWin::SeduceGirl, 999, 2), 1);
    // The same draw of 999 is ignored for any target other than the dancing one tested above, and
    // the first group is used.
    EXPECT_EQ(DancingGroupIndex(TypeLevelTargetWin::KillAllEnemies, 999, 2), 0);

    r.objectType = ObjectType::GadsmeBannerObject;
    EXPECT_EQ(ChooseTemplate(t, r, 0, 0, on)->name, "Banner");
    // Either of the first two switches, turned off alone, is enough to suppress the banner.
    EXPECT_EQ(ChooseTemplate(t, r, 0, 0, {false, true, true}), nullptr);
    EXPECT_EQ(ChooseTemplate(t, r, 0, 0, {true, false, true}), nullptr);
    r.objectType = ObjectType::GadsmeVideoObject;  // no template registered
    EXPECT_EQ(ChooseTemplate(t, r, 0, 0, on), nullptr);
}
