/*
 * Installs the SessionCalls hooks that are answered by the gameplay controller, the board and the
 * character components. The lambdas capture nothing and find their targets when called, so
 * connecting may come before those objects exist; a missing panel controller or hero simply ends
 * the call. SessionCalls::Reset removes these hooks again.
 */
#include "game/session/SessionWiring.h"

#include "engine/core/GameObject.h"
#include "game/board/Characters.h"
#include "game/board/JoystickNumberController.h"
#include "game/board/LoadMapController.h"
#include "game/session/GameplayController.h"
#include "game/session/SessionCalls.h"

namespace tb {

void ConnectSessionCalls() {
    SessionCalls::weaponsAdsConfigHook = [](int level) { return GameplayController::GetWeaponsAdsConfigByLv(level); };
    // The offer passed in is not used: the controller's method takes no list.
    SessionCalls::showWeaponsAdsPanelHook = [](const std::vector<WeaponsAds>&) {
        if (GameplayController* g = GameplayController::instance.get()) g->showWeaponsAdsPanel();
    };
    SessionCalls::showAdsPlayPanelHook = [] {
        if (GameplayController* g = GameplayController::instance.get()) g->showAdsPlayPanel();
    };
    // A power gain off the board (an offered weapon, the doubled power): the
    // hero's pick-up clip, then its label counts up to the new value.
    SessionCalls::heroPowerChangedHook = [](int oldValue, int newValue) {
        auto* joy = JoystickNumberController::instance.get();
        PlayerCharacterController* hero = joy ? joy->playerCharacterController.get() : nullptr;
        if (!hero) return;
        // Built from the weapon held at this moment, so weaponsId must be updated before
        // heroPowerChanged is called.
        const std::string idle =
            std::string(StaticVar::ToText(static_cast<WeaponsId>(hero->weaponsId))) + "_Idle";
        hero->setAnim("Get", false, 0, 0.05f, true, idle, true, 0.05f);
        // The map runs the counting coroutine. Without a map the label jumps straight to newValue.
        if (auto* map = LoadMapController::instance.get())
            map->StartCoroutine(map->changeValue(hero->numberValueScript, oldValue, newValue, 0.1f));
        else if (hero->numberValueScript)
            hero->numberValueScript->valueText = std::to_string(newValue);
    };
    SessionCalls::resetSkinCharacterHook = [](GameObject* figure) {
        if (!figure) return;
        // Menu figures are tried first, then the board's hero; a figure with neither component is
        // left alone.
        if (auto* ui = figure->GetComponent<PlayerUICharacter>()) ui->resetSkinCharacter();
        else if (auto* hero = figure->GetComponent<PlayerCharacterController>()) hero->resetSkinCharacter();
    };
}

}  // namespace tb
