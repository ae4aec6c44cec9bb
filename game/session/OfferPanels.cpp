// The two panels that may stand between a loaded level and play: the weapon
// offer (two weapons with a power bonus, free on early levels, else for a
// video) and the play offer (a level played after a video, or skipped).
#include <algorithm>

#include "app/Boot.h"
#include "app/SaveGame.h"
#include "config/ConfigLists.h"
#include "config/LiveConfiguration.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/ui/Ui.h"
#include "game/board/Characters.h"
#include "game/board/JoystickNumberController.h"
#include "game/meta/UIController.h"
#include "game/session/GameplayController.h"
#include "game/session/SessionCalls.h"

namespace tb {

namespace {

// An object marked for destruction can still be reached through its reference, so it is treated
// here as already gone.
GameObject* alive(const Ref<GameObject>& r) {
    GameObject* g = r.get();
    return g && !g->destroyPending() ? g : nullptr;
}

void setActive(Transform* t, bool on) {
    if (t) t->gameObject()->SetActive(on);
}

// The boot object's configuration comes first and the live one is the fallback. Both may be
// absent, so callers must check for null.
const ConfigureIntegration* config() {
    if (auto* b = DontDestroyOnload::instance.get())
        if (auto* c = b->configureIntegration()) return c;
    LiveConfiguration* live = LiveConfiguration::Current();
    return live ? live->configureIntegration() : nullptr;
}

bool menuShown(const GameplayController& g) {
    GameObject* menu = alive(g.menuPanel);
    return menu && menu->activeSelf();
}

// The panel's first child, which holds the offer's cards and extra items; null when the panel is
// gone.
Transform* box(const Ref<GameObject>& panel) {
    GameObject* p = alive(panel);
    return p ? ChildAt(&p->transform(), {0}) : nullptr;
}

}  // namespace

std::vector<WeaponsAds> GameplayController::GetWeaponsAdsConfigByLv(int levelId) {
    std::vector<WeaponsAds> out;
    const ConfigureIntegration* c = config();
    if (!c) return out;
    // The list is flat, with the two weapons of a pair next to each other, which is why the loop
    // steps by two.
    const std::vector<WeaponOffer> offers = WeaponOffersForLevel(c->dataLevelConfig.dataWeaponsAdsPanel, levelId);
    // Offers come in pairs, one pair per configured element; a pair naming
    // a weapon the game does not have is left out, so the level still starts.
    for (std::size_t i = 0; i + 1 < offers.size(); i += 2) {
        // Both names are resolved before anything is added, so the result never holds half a pair.
        // Testing i + 1 against the size also covers an empty list and drops an odd last entry: of
        // five offers, the first four are read.
        const auto first = StaticVar::FromText<WeaponsId>(offers[i].weapon);
        const auto second = StaticVar::FromText<WeaponsId>(offers[i + 1].weapon);
        if (!first || !second || *first == WeaponsId::Null || *second == WeaponsId::Null) {
            log::Warning("GetWeaponsAdsConfigByLv: level " + std::to_string(levelId) + " offers '" + offers[i].weapon +
                         "' / '" + offers[i + 1].weapon + "', not both weapons of the game; left out");
            continue;
        }
        out.push_back({*first, offers[i].value});
        out.push_back({*second, offers[i + 1].value});
    }
    return out;
}

// Decides between a free offer and one for a video. With a limit of 5, level 4 is free and level 5
// needs the video; a challenge needs it at any level. Without a configuration the limit is 0, so
// levels from 0 up need it.
bool GameplayController::weaponOfferNeedsVideo() const {
    const ConfigureIntegration* c = config();
    const int freeBelow = c ? c->ingameConfig.levelMaxFreeRewardWeapon : 0;
    return isPlayChallenge || levelCurrent >= freeBelow;
}

// Fills the two cards from the level's offer and shows the panel. Drags start later, from the
// button handlers, so an offer that cannot be shown has to start them here or the level would stay
// stuck.
void GameplayController::showWeaponsAdsPanel() {
    Transform* b = box(WeaponsAdsPanel);
    if (!b || !levelDataStart || levelDataStart->weaponsIdAds.size() != 2) {
        log::Warning("showWeaponsAdsPanel: no panel or no offer of two weapons; play starts");
        startJoystick();
        return;
    }
    const bool video = weaponOfferNeedsVideo();
    for (int k = 0; k < 2; ++k) {
        const WeaponsAds& offer = levelDataStart->weaponsIdAds[static_cast<std::size_t>(k)];
        // Child 0 of the box is not a card; the two weapons sit at children 1 and 2. In each card,
        // child 0 holds the pictures, 1 the bonus text and 2 the item shown for a video offer.
        Transform* card = ChildAt(b, {k + 1});
        if (!card) continue;
        if (Transform* pictures = ChildAt(card, {0})) {
            const std::string shown = "Weapon_" + std::string(StaticVar::ToText(offer.weaponsId));
            for (int i = 0; i < pictures->childCount(); ++i) {
                Transform* picture = pictures->GetChild(i);
                // Pictures are chosen by object name, so one must be called "Weapon_" plus the
                // weapon's text name; if none matches, the card shows no picture.
                picture->gameObject()->SetActive(picture->gameObject()->name() == shown);
            }
        }
        if (Transform* bonus = ChildAt(card, {1}))
            if (auto* text = bonus->gameObject()->GetComponent<Text>()) text->text = "+" + std::to_string(offer.value);
        setActive(ChildAt(card, {2}), video);
    }
    setActive(ChildAt(b, {3}), video);
    setActive(ChildAt(b, {4}), levelCurrent == 1 && !isPlayChallenge);
    // Behind the home menu the cards are filled but the panel is not raised here.
    if (!menuShown(*this)) WeaponsAdsPanel->SetActive(true);
}

// Answers a tap on a card: a free offer is taken at once, a video offer only from the reward
// callback.
void GameplayController::watchWeaponsAdsPanel(int weaponIndex) {
    if (!levelDataStart || levelDataStart->weaponsIdAds.size() != 2) return;
    // The index comes from outside and later selects from the two offers; -1 becomes 0 and 5
    // becomes 1.
    weaponIndex = std::clamp(weaponIndex, 0, 1);
    if (!weaponOfferNeedsVideo()) {
        takeOfferedWeapon(weaponIndex);
        return;
    }
    if (!SessionCalls::CheckRewardedAd()) {
        UIController::setNotiAds();
        return;
    }
    // The video may outlast this controller, so the callback keeps a reference that it can test,
    // not a bare pointer.
    Ref<GameplayController> self(this);
    SessionCalls::ShowRewardedAd([self, weaponIndex] {
        if (GameplayController* g = self.get()) g->takeOfferedWeapon(weaponIndex);
    });
}

// Closes the panel, arms the hero and starts play. It checks the panel and offer again, because
// the free path and the video callback both lead here and the scene may have changed during the
// video.
void GameplayController::takeOfferedWeapon(int weaponIndex) {
    GameObject* panel = alive(WeaponsAdsPanel);
    // A second tap (or a late video) after the panel closed takes nothing more.
    if (!panel || !panel->activeSelf() || !levelDataStart || levelDataStart->weaponsIdAds.size() != 2) return;
    setActive(ChildAt(box(WeaponsAdsPanel), {4}), false);
    panel->SetActive(false);
    const WeaponsAds offer = levelDataStart->weaponsIdAds[static_cast<std::size_t>(weaponIndex)];
    auto* joy = JoystickNumberController::instance.get();
    PlayerCharacterController* hero = joy ? joy->playerCharacterController.get() : nullptr;
    NumberValue* label = hero ? hero->numberValueScript.get() : nullptr;
    if (hero && label) {
        // The id has to be in place first, since setWeapons is given no argument to tell it which
        // weapon to use.
        hero->weaponsId = static_cast<int>(offer.weaponsId);
        hero->setWeapons();
        const int v = label->valueNumber;
        label->valueNumber = v + offer.value;
        // Reports the power before and after: a hero at 10 taking a +5 weapon gets a label of 15
        // and the call (10, 15).
        SessionCalls::heroPowerChanged(v, v + offer.value);
    } else {
        log::Warning("watchWeaponsAdsPanel: no hero on the board to take the weapon");
    }
    UIController::onSound(keySound::GetItem);
    // Reached even when no hero was found, so a lost bonus does not also block the level.
    startJoystick();
}

void GameplayController::noWeaponsAdsPanel() {
    if (GameObject* panel = alive(WeaponsAdsPanel)) panel->SetActive(false);
    startJoystick();
}

void GameplayController::showAdsPlayPanel() {
    GameObject* panel = alive(RewardAdsPlayPanel);
    if (!panel) {
        // Without the panel the level would never start.
        log::Warning("showAdsPlayPanel: no play-offer panel in the scene; play starts");
        startJoystick();
        return;
    }
    if (!menuShown(*this)) panel->SetActive(true);
}

// Play starts only from the reward callback. The panel must still be open by then, so a callback
// that comes after it was closed does not start play again.
void GameplayController::watchAdsPlayPanel() {
    if (!SessionCalls::CheckRewardedAd()) {
        UIController::setNotiAds();
        return;
    }
    Ref<GameplayController> self(this);
    SessionCalls::ShowRewardedAd([self] {
        GameplayController* g = self.get();
        if (!g) return;
        GameObject* panel = alive(g->RewardAdsPlayPanel);
        if (!panel || !panel->activeSelf()) return;
        panel->SetActive(false);
        g->startJoystick();
    });
}

void GameplayController::skipAdsPlayPanel() {
    GameObject* panel = alive(RewardAdsPlayPanel);
    // Without this check two quick taps would skip two levels. A missing panel does not stop the
    // skip.
    if (panel && !panel->activeSelf()) return;  // a second tap in the same frame
    if (panel) panel->SetActive(false);
    // Skipping level 7 leads to 8, while at the last level the same level is loaded again.
    const int level = std::min(bootLevel() + 1, SaveGame::kMaxLevel);
    SaveGame::setValueNode(keyDataSave::Level, level, true);
    // The save and the boot level both move before the coroutine starts, so the new round cannot
    // pick up the skipped level from either.
    setBootLevel(level);
    StartCoroutine(initPlayIEnumerator(0.0f, false, -1, 0.0f));
}

}  // namespace tb
