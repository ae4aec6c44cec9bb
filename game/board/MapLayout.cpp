/*
 * Turns level records into build decisions without touching the scene: the functions read only
 * their arguments and keep no state. A tower becomes one layout per floor, a label's value and
 * sign become text, and a record becomes a template pointer. Random draws are made by the caller
 * and passed in, so the same input gives the same answer.
 */
#include "game/board/MapLayout.h"

#include <cstdlib>

namespace tb {

std::vector<FloorLayout> LayoutTower(const TowerData& tower) {
    const auto& floors = tower.floorDatas;
    std::vector<FloorLayout> out(floors.size());
    for (std::size_t f = 0; f < floors.size(); ++f) {
        if (!floors[f].isShowStart) {
            out[f] = {false, FloorLook::Top};
            continue;
        }
        // Looks only at the floor directly above, so a gap gives two tops: with shown, hidden,
        // shown, both shown floors take Top. The size test runs first and keeps f + 1 in range on
        // the last floor.
        const bool top = f + 1 == floors.size() || !floors[f + 1].isShowStart;
        out[f] = {true, top ? FloorLook::Top : FloorLook::Middle};
    }
    return out;
}

std::string FloorObjectName(int floor, int tower) {
    return "Floor_" + std::to_string(floor) + "  Tower_" + std::to_string(tower);
}

std::optional<std::string> LabelSignFromRecord(std::string_view prefixChar) {
    // The match is exact and untrimmed: "+ " with a trailing space gives nothing here, although
    // LabelText would read it as "+".
    if (prefixChar == "+" || prefixChar == "-" || prefixChar == "x") return std::string(prefixChar);
    return std::nullopt;
}

std::string LabelText(bool onCharacter, int value, std::string_view prefixChar) {
    // Widen first: the size of the smallest int does not fit an int.
    const std::string number = std::to_string(std::llabs(static_cast<long long>(value)));
    // Characters return before the sign is read: -5 with "-" reads "5" on a character and "-5" on
    // another label.
    if (onCharacter) return number;
    const auto first = prefixChar.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return number;
    return std::string(1, prefixChar[first]) + number;
}

// With count 3 a draw of 4 gives 1 and a draw of 3 gives 0. An empty list also gives 0, which
// avoids a division by zero; Entry then turns that index into null.
int DrawnIndex(int draw, int count) { return count > 0 ? draw % count : 0; }

int DancingGroupIndex(TypeLevelTargetWin target, int draw, int count) {
    return target == TypeLevelTargetWin::SeduceGirl ? DrawnIndex(draw, count) : 0;
}

namespace {
const ObjectTemplate* Entry(const std::vector<ObjectTemplate>& list, int index) {
    if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
    return &list[static_cast<std::size_t>(index)];
}
const ObjectTemplate* Single(const std::optional<ObjectTemplate>& t) { return t ? &*t : nullptr; }
}  // namespace

const ObjectTemplate* ChooseTemplate(const ObjectTemplateListData& t, const PosDataObject& r,
                                     int girlSave, int girlGroup, const InGameAdSwitches& ads) {
    using L = ObjectTemplateListData;
    // There is no default case: an object type not listed here leaves the switch and gets null.
    switch (r.objectType) {
        case ObjectType::PlayerCharacter: return Single(t.playerChracterTemplate);
        case ObjectType::EnemyCharacter:
        case ObjectType::GIANT_BOSS:
            return L::getTemplateByName(t.enemyChracterTemplate, EnemyTemplateName(r.enemyCharacterId));
        case ObjectType::WeaponsItem:
        case ObjectType::WeaponsItemReward:
            // A record without a weapon ends here, before a name is looked up.
            if (r.weaponsId == WeaponsId::Null) return nullptr;
            return L::getTemplateByName(t.weaponsItemTemplate, WeaponTemplateName(r.weaponsId));
        case ObjectType::BuffItem:
            return L::getTemplateByName(t.buffItemTemplate, BuffTemplateName(r.buffItemId));
        case ObjectType::ObstacleObject:
            return L::getTemplateByName(t.obstacleObjectTemplate,
                                        ObstacleTemplateName(r.obstacleObjectId));
        case ObjectType::SaveGirl: return Entry(t.girlSaveTargetTemplate, girlSave);
        case ObjectType::SeduceGirls: return Entry(t.girlBonusTargetTemplate, girlGroup);
        case ObjectType::Treasure: return Single(t.treasureTargetTemplate);
        case ObjectType::TreasureBonus: return Single(t.treasureBonusTargetTemplate);
        case ObjectType::GadsmeVideoObject:
            // Both Gadsme switches must be on; isEnableAds is not consulted here.
            return ads.isEnableGadsme && ads.isEnableGadsmeIngame ? Single(t.gadsmeVideoIngameTemplate)
                                                                  : nullptr;
        case ObjectType::GadsmeBannerObject:
            return ads.isEnableGadsme && ads.isEnableGadsmeIngame ? Single(t.gadsmeBannerIngameTemplate)
                                                                  : nullptr;
    }
    return nullptr;
}

bool PlacementShown(bool leftTaken, bool rightTaken, bool lastRightTaken, bool adsEnabled) {
    return adsEnabled && !leftTaken && !rightTaken && !lastRightTaken;
}

}  // namespace tb
