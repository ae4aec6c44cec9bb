/*
 * Turns pointer input into a hero's move from floor to floor. Update starts a hold and, while it
 * lasts, pulls the hero after the pointer and records the floor beneath it in floorDragTransform;
 * LateUpdate ends the hold through release. That either sends the hero back or makes the new floor
 * current, moves its entry in the map's data and starts the floor check, at once or after an
 * interstitial. The map is walked as towers, then slots, then floors, with the floors' children
 * addressed by index.
 */
#include "game/board/JoystickNumberController.h"

#include <memory>

#include "app/SaveGame.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/Tween.h"
#include "engine/platform/Input.h"
#include "engine/render/SceneRender.h"
#include "game/board/BoardCalls.h"
#include "game/board/LoadMapController.h"
#include "game/session/GameplayController.h"
#include "game/session/SessionCalls.h"

namespace tb {

Ref<JoystickNumberController> JoystickNumberController::instance;

namespace {

// A null parent gives null, so lookups can be chained and tested once at the end.
Transform* Child(Transform* t, int i) { return t ? t->GetChild(i) : nullptr; }

void SetActive(Transform* t, bool on) {
    if (t) t->gameObject()->SetActive(on);
}

bool Shown(Transform* t) { return t && t->gameObject()->activeSelf(); }

bool HintShown(const Ref<GameObject>& g) { return g && g->activeSelf(); }

std::string IdleClip(const PlayerCharacterController& hero) {
    return ToString(static_cast<WeaponsId>(hero.weaponsId)) + "_Idle";
}

// Each pair holds the lower and upper offset from a floor's position. For a floor at (3, 5), a
// press counts with x between 2 and 4, a drag with x between 1.6 and 4, and both with y between 5
// and 7.
const glm::vec2 kPressX{-1.0f, 1.0f}, kDragX{-1.4f, 1.0f}, kAreaY{0.0f, 2.0f};

}  // namespace

void JoystickNumberController::Awake() {
    // The first one awake keeps the role; OnDestroy clears it only for that same object, so a
    // duplicate going away leaves it alone.
    if (!instance) instance = this;
}

void JoystickNumberController::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

// The bounds themselves lie outside, and z is ignored.
bool JoystickNumberController::checkNearArea(glm::vec3 p1, glm::vec3 p2, glm::vec2 offsetX, glm::vec2 offsetY) {
    return p1.x > p2.x + offsetX.x && p1.y < p2.y + offsetY.y && p1.x < p2.x + offsetX.y && p1.y > p2.y + offsetY.x;
}

glm::vec3 JoystickNumberController::screenToWorld(glm::vec2 screen) const {
    CameraComponent* cam = mainCamTouch ? mainCamTouch.get() : CameraComponent::Main();
    if (!cam) {
        log::Error("JoystickNumberController no board camera");
        // So far out that it falls in no floor's area, so a press without a camera starts no hold.
        return glm::vec3(1e9f);
    }
    return cam->ScreenToWorld(screen, 0.0f);
}

// Ends a hold without going through release, so the highlights and the hero's position stay as
// they are.
void JoystickNumberController::disableJoystick() {
    isJoystick = false;
    isAttacking = false;
    isHold = false;
}

// True means the ads loading panel is not up and the press may count.
bool JoystickNumberController::checkPanelOvercast() { return !BoardCalls::loadingAdsPanelActive(); }

void JoystickNumberController::Update() {
    if (!isAttacking && isJoystick && playerCharacterController) checkMove();
}

void JoystickNumberController::LateUpdate() {
    // Tests isHold alone, so a hold already begun still ends after isJoystick or isAttacking has
    // changed. Running after Update, it sees the floor found in this same frame.
    if (Input::GetPointerUp() && isHold) release();
}

void JoystickNumberController::checkMove() {
    PlayerCharacterController* hero = playerCharacterController.get();
    if (Input::GetPointerDown() && !isHold) {
        const glm::vec3 w = screenToWorld(Input::pointerPosition());
        Transform* floor = hero->floorCurrent.get();
        // The press is tested against the hero's floor, not the hero's own position.
        if (floor && checkNearArea(w, floor->position(), kPressX, kAreaY) && checkPanelOvercast()) {
            isHold = true;
            // The overlay tutorial's "hold your hero" steps (only the current one counts).
            SessionCalls::setTutorialIsCheckFirstTime(0);
            SessionCalls::setTutorialIsCheckFirstTime(2);
            hero->setAnim("StartLanding", false, 0, 0.1f, false, "", false, 0);
            BoardCalls::onSound(keySound::Hold);
        }
    }
    if (isHold) {
        const glm::vec3 w = screenToWorld(Input::pointerPosition());
        const glm::vec3 h = hero->transform().position();
        const glm::vec3 target{w.x, w.y - 0.3f, -5.0f};
        // Covers half the remaining distance each frame, so a gap of 4 becomes 2, then 1.
        hero->transform().SetPosition(h + (target - h) * 0.5f);
        // The scan only ever sets this, so it must be cleared first, or leaving all floors would
        // keep the last one as the drop target.
        floorDragTransform = nullptr;
        checkFloorNear(w);
    }
}

void JoystickNumberController::checkFloorNear(glm::vec3 w) {
    LoadMapController* map = LoadMapController::instance.get();
    Transform* towers = map ? map->mapTowerTransform.get() : nullptr;
    if (!towers) return;
    for (int t = 0; t < towers->childCount(); ++t) {
        Transform* tower = towers->GetChild(t);
        for (int f = 0; f < tower->childCount(); ++f) {
            Transform* slot = tower->GetChild(f);
            if (slot->childCount() == 0) continue;
            Transform* floor = slot->GetChild(0);
            if (!floor->gameObject()->activeSelf()) continue;
            const bool over = checkNearArea(w, floor->position(), kDragX, kAreaY);
            // Chosen before the checks below, so a floor that gets no highlight can still be
            // dropped on. Where areas overlap, the last one visited wins.
            if (over) floorDragTransform = floor;

            // A floor's children are the highlight at 0, the sprite at 1 and the positions at 2.
            // Position 0 is left out of the count.
            Transform* positions = Child(floor, 2);
            int count = 0;
            for (int i = 1; i <= 3; ++i)
                if (Transform* p = Child(positions, i)) count += p->childCount();
            Transform* sprite = Child(floor, 1);
            Transform* highlight = Child(floor, 0);
            bool available = false, hovered = false;
            if (count > 0 && Shown(sprite) && (Shown(Child(sprite, 0)) || Shown(Child(sprite, 1)))) {
                Transform* center = Child(positions, 1);
                const bool onlyAd = count == 1 && center && center->childCount() > 0 &&
                                    center->GetChild(0)->gameObject()->tag() == "GadsmeAds";
                if (!onlyAd) {
                    hovered = over;
                    available = !over;
                }
            }
            // Written for both states every frame, so a highlight goes out as soon as its floor no
            // longer qualifies.
            SetActive(Child(highlight, 0), available);
            SetActive(Child(highlight, 1), hovered);
        }
    }
}

void JoystickNumberController::resetFloorHighlight() {
    LoadMapController* map = LoadMapController::instance.get();
    Transform* towers = map ? map->mapTowerTransform.get() : nullptr;
    if (!towers) return;
    for (int t = 0; t < towers->childCount(); ++t) {
        Transform* tower = towers->GetChild(t);
        for (int f = 0; f < tower->childCount(); ++f) {
            Transform* slot = tower->GetChild(f);
            // Clears every child of the slot, including those the drag scan passes over.
            for (int i = 0; i < slot->childCount(); ++i) {
                Transform* highlight = Child(slot->GetChild(i), 0);
                SetActive(Child(highlight, 0), false);
                SetActive(Child(highlight, 1), false);
            }
        }
    }
}

// True refuses the drop. The first hint found showing decides: with hintLv1_0 up, a drop on {1, 0}
// hides it and goes ahead, while one on {0, 0} is refused and leaves it up.
bool JoystickNumberController::checkHint() {
    if (!floorDragTransform) return false;
    const FloorAddress a = LoadMapController::getFloorByTransform(floorDragTransform.get());
    GameplayController* s = GameplayController::instance.get();
    if (!s) return false;
    auto gate = [&](Ref<GameObject>& hint, FloorAddress wanted) {
        if (!(a == wanted)) return true;
        hint->SetActive(false);
        return false;
    };
    if (HintShown(s->hintLv1_0)) return gate(s->hintLv1_0, {1, 0});
    if (HintShown(s->hintLv1_1)) {
        if (!(a == FloorAddress{1, 1})) return true;
        s->hintLv1_1->SetActive(false);
        // The saved key keeps tutorial_complete from being logged again when the level is
        // replayed.
        if (!SaveGame::checkKey("IsDoneTutorial")) {
            SaveGame::setKey(0, "IsDoneTutorial");
            BoardCalls::logEvent("tutorial_complete");
        }
        return false;
    }
    if (HintShown(s->hintLv2_0)) return gate(s->hintLv2_0, {1, 0});
    if (HintShown(s->hintLv3_0)) return gate(s->hintLv3_0, {0, 0});
    if (HintShown(s->hintLv3_1)) return gate(s->hintLv3_1, {0, 0});
    return false;
}

void JoystickNumberController::release() {
    // Cleared before the early return, so the hold ends even without a hero or a map.
    isHold = false;
    resetFloorHighlight();
    PlayerCharacterController* hero = playerCharacterController.get();
    LoadMapController* map = LoadMapController::instance.get();
    if (!hero || !map) return;
    const std::string idle = IdleClip(*hero);
    // A tap, a release over no floor, a drop back where the hero stood or
    // one a hint refuses: the hero goes back to its place and nothing else
    // happens (the floor check would start a fight the game left waiting).
    const bool stays = !floorDragTransform || floorDragTransform.get() == hero->floorCurrent.get();
    // The order matters: checkHint can hide a hint, so it runs only for a drop on another floor.
    if (stays || checkHint()) {
        if (Transform* left = LoadMapController::getPosParent(hero->floorCurrent.get(), FloorPosType::PosLeft))
            Tweens::Move(hero->transform(), left->position(), 0.1f).SetEase(Ease::easeOutExpo);
        hero->setAnim("EndLanding", false, 0, 0.1f, true, idle, true, 0.2f);
    } else {
        // Read before floorCurrent is overwritten, since the map's data needs both the old and the
        // new address.
        const FloorAddress oldId = LoadMapController::getFloorByTransform(hero->floorCurrent.get());
        hero->floorCurrent = floorDragTransform;
        const FloorAddress newId = LoadMapController::getFloorByTransform(hero->floorCurrent.get());
        if (Transform* left = LoadMapController::getPosParent(hero->floorCurrent.get(), FloorPosType::PosLeft))
            Tweens::Move(hero->transform(), left->position(), 0.1f).SetEase(Ease::easeOutExpo);
        hero->setAnim("EndLanding", false, 0, 0.1f, true, idle, true, 0.2f);
        map->objectDataChangeFloor(oldId, FloorPosType::PosLeft, newId, FloorPosType::PosLeft, false, 0);
        // ...and its "drop it there" steps.
        SessionCalls::setTutorialIsCheckFirstTime(1);
        SessionCalls::setTutorialIsCheckFirstTime(3);
        Ref<LoadMapController> mapRef(map);
        Ref<Transform> floor = hero->floorCurrent;
        Ref<PlayerCharacterController> heroRef(hero);
        // Shared, so that copies of the callback see the same flag.
        auto done = std::make_shared<bool>(false);
        // Once, and only while the hero still stands where it landed: an ad
        // that reports late (or twice) must not check a floor of another board.
        auto continuation = [mapRef, floor, heroRef, done] {
            if (*done) return;
            *done = true;
            if (mapRef && floor && heroRef && heroRef->floorCurrent.get() == floor.get())
                mapRef->startBoardRoutine(mapRef->checkFloorObject(floor));
        };
        if (BoardCalls::CheckShowInterIngame()) {
            // Nothing in this class sets it again, so new presses wait until other code does.
            isJoystick = false;
            if (GameplayController::instance) GameplayController::instance->isShowInterIngame = true;
            BoardCalls::ShowIntersitialIngameAd(continuation);
        } else {
            continuation();
        }
    }
    BoardCalls::onSound(keySound::TouchGround);
}

}  // namespace tb
