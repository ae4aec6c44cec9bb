/*
 * Finds which weapon an armed stick figure carries by cutting it out of its enemy text.
 */
#include "game/data/StaticKeyEnum.h"

namespace tb {

std::optional<WeaponsId> StickWeapon(std::string_view enemyText) {
    if (enemyText.find("Stick") == std::string_view::npos) return std::nullopt;
    const auto cut = enemyText.find('_');
    if (cut == std::string_view::npos) return std::nullopt;
    // "Stick_Axe" is cut at index 5 and "Axe" is read; a rest that names no weapon gives nothing.
    return FromText<WeaponsId>(enemyText.substr(cut + 1));
}

}  // namespace tb
