// Floor occupancy and floor moves, fights, traps and pickups of the board
// controller.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/SaveGame.h"
#include "app/StaticVar.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/core/Tween.h"
#include "engine/physics/Physics.h"
#include "game/data/Power.h"
#include "game/board/BoardCalls.h"
#include "game/board/BoardDriver.h"
#include "game/board/JoystickNumberController.h"
#include "game/board/LoadMapController.h"
#include "game/session/GameplayController.h"

namespace tb {

namespace {

// A null parent gives a null child, so nested lookups can be written without a test at every
// level.
Transform* Child(Transform* t, int i) { return t ? t->GetChild(i) : nullptr; }

void SetActive(Transform* t, bool on) {
    if (t) t->gameObject()->SetActive(on);
}


// Tested before many of the clips below are started, because a character may have been hidden or
// destroyed while a routine waited.
bool ActiveCharacter(AnimScript* a) { return a && a->gameObject()->activeInHierarchy(); }

std::string WeaponText(int weaponsId) { return ToString(static_cast<WeaponsId>(weaponsId)); }
std::string EnemyText(int enemyId) { return ToString(static_cast<EnemyCharacterId>(enemyId)); }
std::string HeroIdle(const PlayerCharacterController& hero) { return WeaponText(hero.weaponsId) + "_Idle"; }

// A missing hero or label counts as 0, which loses against any enemy of 0 or more.
int Power(PlayerCharacterController* hero) {
    return hero && hero->numberValueScript ? hero->numberValueScript->valueNumber : 0;
}

// Changes only the number that fights compare. The visible text is counted up or down separately
// by changeValue.
void SetPower(PlayerCharacterController* hero, int value) {
    if (hero && hero->numberValueScript) hero->numberValueScript->valueNumber = value;
}

// Decides what a landing has to deal with. PosLeft is the hero's own place, and the ad objects are
// scenery that must not start an action.
bool Qualifies(const FloorPosData& r) {
    if (r.posType == FloorPosType::PosLeft) return false;
    const ObjectType t = r.posDataObject.objectType;
    return t != ObjectType::PlayerCharacter && t != ObjectType::GadsmeVideoObject &&
           t != ObjectType::GadsmeBannerObject;
}

bool IsAd(ObjectType t) { return t == ObjectType::GadsmeVideoObject || t == ObjectType::GadsmeBannerObject; }

// The point of a character a blow shows at: Top, Middle and Bottom name the
// first three children of its hit-point holder.
glm::vec3 HitPoint(Transform* damagePos, Transform* fallback, const std::string& word) {
    // At least one of the two transforms must exist, since the holder is dereferenced at the end.
    // The callers pass the character's own transform as the fallback.
    Transform* holder = damagePos ? damagePos : fallback;
    int i = -1;
    if (word == "Top") i = 0;
    else if (word == "Middle") i = 1;
    else if (word == "Bottom") i = 2;
    // "Middle" picks child 1 of the holder. An unknown or empty word leaves the index at -1 and
    // the holder's own position is used.
    Transform* p = i >= 0 ? Child(holder, i) : nullptr;
    return (p ? p : holder)->position();
}

// Zero counts as positive, so the result can be used as a direction without a third case.
float Sign(float v) { return v < 0 ? -1.0f : 1.0f; }

}  // namespace

// --- records and floors ---------------------------------------------------

std::shared_ptr<LevelDataScriptable> LoadMapController::levelDataStart() const {
    // Data set on the board itself comes before the session's. The result is null when there is
    // neither.
    if (start_) return start_;
    return GameplayController::instance ? GameplayController::instance->levelDataStart : nullptr;
}

// Follows the same order as levelDataStart, but gives the lists that floor moves and pickups
// change during play.
std::shared_ptr<LevelDataScriptable> LoadMapController::levelDataCurrent() const {
    if (current_) return current_;
    return GameplayController::instance ? GameplayController::instance->levelDataCurrent : nullptr;
}

// Gives null for an address outside the lists. The pointer goes straight into the level's vector,
// so inserting or erasing a floor makes it invalid; look it up again after a wait instead of
// keeping it.
FloorData* LoadMapController::floorAt(FloorAddress a) const {
    auto current = levelDataCurrent();
    if (!current || a.IsOffBoard() || a.tower >= static_cast<int>(current->towerDatas.size())) return nullptr;
    auto& floors = current->towerDatas[a.tower].floorDatas;
    if (a.floor >= static_cast<int>(floors.size())) return nullptr;
    return &floors[a.floor];
}

// Moves the first record found at oldPos to another floor, or off the board when newId is off the
// board, as with {-1, -1}. The actions below use the second form to clear an object they have
// dealt with.
void LoadMapController::objectDataChangeFloor(FloorAddress oldId, FloorPosType oldPos, FloorAddress newId,
                                              FloorPosType newPos, bool isDisable, float timeDelayDisable) {
    // A bad address is logged here and goes no further, so the routine that called can still
    // finish its turn.
    try {
        FloorData* from = floorAt(oldId);
        if (!from)
            throw std::out_of_range("no floor (" + std::to_string(oldId.tower) + ", " +
                                    std::to_string(oldId.floor) + ")");
        FloorData* to = newId.IsOffBoard() ? nullptr : floorAt(newId);
        // Both addresses are checked before anything is erased, so a refused move leaves the lists
        // as they were.
        if (!newId.IsOffBoard() && (!to || !to->floorTransform))
            throw std::out_of_range("no floor (" + std::to_string(newId.tower) + ", " +
                                    std::to_string(newId.floor) + ")");
        auto& list = from->floorPosDatas;
        auto it = std::find_if(list.begin(), list.end(), [&](const FloorPosData& r) { return r.posType == oldPos; });
        // An already cleared place is no error. The second of two calls for the same place finds
        // nothing and returns.
        if (it == list.end()) return;
        // The record is moved out first because erase overwrites or destroys the element it sits
        // in.
        FloorPosData record = std::move(*it);
        list.erase(it);
        Transform* object = record.posDataObject.objectTransform.get();
        if (!to) {
            // An object leaving the board is parked under draftPos. The delay lets a falling body
            // or a shrinking item stay visible for a moment before it is switched off.
            if (object) {
                if (draftPos) object->SetParent(draftPos.get(), true);
                if (isDisable) BoardCalls::delaySetActive(object->gameObject(), timeDelayDisable, false);
            }
            return;
        }
        record.posType = newPos;
        // The record's slot must follow the object, because actionObject measures the hero's way
        // from posRootTransform.
        Transform* slot = getPosParent(to->floorTransform.get(), newPos);
        record.posDataObject.posRootTransform = slot;
        if (object && slot) object->SetParent(slot, true);
        to->floorPosDatas.push_back(std::move(record));
    } catch (const std::exception& e) {
        log::Error(std::string("objectDataChangeFloor ") + e.what());
    }
}

// Runs after a landing: it turns drags off, lets an emptied floor collapse, then starts the action
// for the first object that qualifies. Only one action is started per call. If nothing qualifies,
// the check of the enemy tower follows at once.
Routine LoadMapController::checkFloorObject(Ref<Transform> floor, bool fightsOnly) {
    if (auto* joy = JoystickNumberController::instance.get()) joy->isJoystick = false;
    co_await EndOfFrame{};
    co_await WaitSeconds{0.1f};
    const auto [moved, time] = checkMoveFloorEmpty();
    // A collapse takes 0.3 s, so the wait is 0.35 s when one was started and 0.3 s when not.
    co_await WaitSeconds{moved ? time + 0.05f : 0.3f};
    // The address is looked up only now because a collapse renumbers the floors: when floor 0
    // goes, floor 2 becomes floor 1. The Transform still names the right floor, an index taken
    // earlier might not.
    const FloorAddress address = getFloorByTransform(floor.get());
    setGadsmeIngame(false);
    if (FloorData* fd = floorAt(address))
        for (std::size_t k = 0; k < fd->floorPosDatas.size(); ++k)
            if (Qualifies(fd->floorPosDatas[k]) &&
                (!fightsOnly || fd->floorPosDatas[k].posDataObject.objectType == ObjectType::EnemyCharacter)) {
                startBoardRoutine(actionObject(address, static_cast<int>(k)));
                co_return;
            }
    co_await EndOfFrame{};
    startBoardRoutine(checkEmptyEnemyTowerInteractive());
}

// Starts at most one collapse per call and returns whether it did, with the time the caller should
// allow for it.
std::pair<bool, float> LoadMapController::checkMoveFloorEmpty() {
    auto start = levelDataStart();
    auto current = levelDataCurrent();
    if (!start || !current) return {false, 0.0f};
    // Levels with these two targets keep their floors even when they are empty.
    const auto target = start->typeLevelTargetWin;
    if (target == TypeLevelTargetWin::SeduceGirl || target == TypeLevelTargetWin::BonusLevel) return {false, 0.0f};
    const int towers = static_cast<int>(current->towerDatas.size());
    if (towerInteractive_1 < 0 || towerInteractive_2 >= towers || towerInteractive_2 < 0) return {false, 0.0f};
    auto& heroSide = current->towerDatas[towerInteractive_1].floorDatas;
    auto& conquered = current->towerDatas[towerInteractive_2].floorDatas;
    // A tower's last floor is not removed.
    if (conquered.size() < 2) return {false, 0.0f};

    int empty = -1;
    // Takes the lowest empty floor. A floor holding nothing but one ad counts as empty too, so
    // with one enemy on floor 0 and a lone ad on floor 1 the result is 1.
    for (std::size_t f = 0; f < conquered.size() && empty < 0; ++f) {
        const auto& list = conquered[f].floorPosDatas;
        if (list.empty() || (list.size() == 1 && IsAd(list[0].posDataObject.objectType))) empty = static_cast<int>(f);
    }
    if (empty < 0) return {false, 0.0f};

    startBoardRoutine(moveEmptyFloor({towerInteractive_2, empty}, 0.3f));
    // The hero's tower stops growing at four floors, but the conquered tower
    // still sheds its empty floors: the boss tower's gate waits for them.
    if (heroSide.size() < 4) {
        // A hidden reserve floor is used first. If there is none, the index stays one past the
        // end, which tells moveChangeFloor to build a floor: three shown floors give 3.
        int add = static_cast<int>(heroSide.size());
        for (std::size_t f = 0; f < heroSide.size(); ++f)
            if (!heroSide[f].isShowStart && heroSide[f].floorTransform &&
                !heroSide[f].floorTransform->gameObject()->activeSelf()) {
                add = static_cast<int>(f);
                break;
            }
        startBoardRoutine(moveChangeFloor({towerInteractive_1, add}, 0.3f));
    }
    return {true, 0.3f};
}

// Takes one floor out of its tower and closes the gap. The list is corrected at once and only the
// visible motion takes time. It ends in one of three ways: a new ground floor is shown, a top
// floor sinks onto the one below, or a floor in between is crushed.
Routine LoadMapController::moveEmptyFloor(FloorAddress at, float time) {
    // Holding the shared pointer keeps the level's lists alive while this routine waits.
    auto current = levelDataCurrent();
    if (!current || !floorAt(at)) co_return;
    auto& floors = current->towerDatas[at.tower].floorDatas;
    const int f = at.floor;
    // Means that no visible floor lies above; hidden reserve floors do not count. It is worked out
    // before the erase, which shifts the floors above down by one index.
    const bool highest = f + 1 >= static_cast<int>(floors.size()) || !floors[f + 1].floorTransform ||
                         !floors[f + 1].floorTransform->gameObject()->activeSelf();
    // Kept apart because the record is erased next, while the object is still needed for its
    // animation.
    Ref<Transform> emptied = floors[f].floorTransform;
    floors.erase(floors.begin() + f);
    if (emptied && draftPos) emptied->SetParent(draftPos.get(), true);

    // Every floor above moves down one slot, hidden reserve floors too, so
    // slot order and list order stay the same (the drag input finds floors
    // by their slot).
    Transform* tower = Child(mapTowerTransform.get(), at.tower);
    for (std::size_t i = f; i < floors.size(); ++i) {
        Transform* slot = Child(tower, static_cast<int>(i));
        if (!slot) continue;
        floors[i].floorRootTransform = slot;
        floors[i].floorId = static_cast<int>(i);
        // Visible floors glide to their new slot. Hidden ones are put there directly, so that they
        // are in place when they are shown later.
        if (Transform* obj = floors[i].floorTransform.get()) {
            obj->SetParent(slot, true);
            if (obj->gameObject()->activeSelf()) Tweens::Move(*obj, slot->position(), time).SetEase(Ease::easeInQuad);
            else obj->SetPosition(slot->position());
        }
    }

    if (highest && f == 0) {
        // A ground floor with only hidden floors above: the floor that drops
        // into its slot is shown, or its objects could never be reached.
        SetActive(emptied.get(), false);
        if (!floors.empty()) {
            FloorData& ground = floors[0];
            // Sprite child 0 is the look of a floor with another above it, child 1 the look of the
            // topmost floor. Just one of them is on.
            const bool top = floors.size() == 1 || !floors[1].floorTransform ||
                             !floors[1].floorTransform->gameObject()->activeSelf();
            ground.isShowStart = true;
            SetActive(ground.floorTransform.get(), true);
            SetActive(Child(ground.floorSpriteTransform.get(), 0), !top);
            SetActive(Child(ground.floorSpriteTransform.get(), 1), top);
        }
        co_await EndOfFrame{};
        co_return;
    }
    // The case f == 0 has returned above, so f - 1 is a valid index here.
    if (highest) {
        Ref<Transform> lower = floors[f - 1].floorTransform;
        Ref<Transform> lowerSprite = floors[f - 1].floorSpriteTransform;
        if (emptied && lower) Tweens::Move(*emptied, lower->position(), time).SetEase(Ease::easeInQuad);
        SetActive(Child(lowerSprite.get(), 0), false);
        co_await WaitSeconds{time};
        // The lower floor gets its top look only after the slide, when the emptied floor has
        // reached it and is about to disappear.
        SetActive(Child(lowerSprite.get(), 1), true);
        SetActive(emptied.get(), false);
        co_await EndOfFrame{};
        co_return;
    }
    // The emptied floor is crushed flat under the floors falling into its
    // place, then goes.
    if (emptied && emptied->gameObject()->activeInHierarchy() && time > 0.0f) {
        Tweens::Scale(*emptied, emptied->localScale() * glm::vec3(1.0f, 0.05f, 1.0f), time)
            .SetEase(Ease::easeInQuad)
            .OnComplete([emptied] { SetActive(emptied.get(), false); });
    } else {
        SetActive(emptied.get(), false);
    }
    co_await EndOfFrame{};
}

// Adds a floor at the bottom of a tower and lets the whole tower rise. An index inside the list
// reuses that reserve floor; an index at or past the end builds one from the floor template.
Routine LoadMapController::moveChangeFloor(FloorAddress at, float time) {
    auto current = levelDataCurrent();
    if (!current || at.tower < 0 || at.tower >= static_cast<int>(current->towerDatas.size())) co_return;
    auto& floors = current->towerDatas[at.tower].floorDatas;
    Transform* tower = Child(mapTowerTransform.get(), at.tower);
    FloorData added;
    if (at.floor >= static_cast<int>(floors.size())) {
        const ObjectTemplateListData* reg = registry();
        Transform* slot0 = Child(tower, 0);
        // Everything a new floor needs is tested before the list is touched, so a failure leaves
        // the tower as it was.
        if (!reg || !reg->floorTemplate || !slot0) {
            log::Error("moveChangeFloor no floor template or slot");
            co_return;
        }
        added.floorId = at.floor;
        added.isShowStart = true;
        added.floorRootTransform = slot0;
        GameObject* obj = make(*reg->floorTemplate, slot0);
        if (!obj) co_return;
        obj->SetActive(false);
        obj->AddComponent<BoardNodeReport>();
        added.floorTransform = &obj->transform();
        added.floorSpriteTransform = Child(&obj->transform(), 1);
        obj->SetName(FloorObjectName(at.floor, at.tower));
        obj->SetActive(true);
    } else {
        // The reserve floor is taken out of its old position first. Inserting it at the front
        // without this would list it twice.
        added = std::move(floors[at.floor]);
        floors.erase(floors.begin() + at.floor);
        SetActive(added.floorTransform.get(), true);
    }
    // The floor goes in at the bottom, so it takes the look of a floor with another above it.
    SetActive(Child(added.floorSpriteTransform.get(), 0), true);
    SetActive(Child(added.floorSpriteTransform.get(), 1), false);
    floors.insert(floors.begin(), std::move(added));

    // The insertion at the front raised the index of the floors above, so ids, names and slots are
    // all assigned anew from the list order.
    for (std::size_t a = 0; a < floors.size(); ++a) {
        Transform* slot = Child(tower, static_cast<int>(a));
        floors[a].floorId = static_cast<int>(a);
        if (!slot) continue;
        floors[a].floorRootTransform = slot;
        if (Transform* obj = floors[a].floorTransform.get()) {
            obj->gameObject()->SetName(FloorObjectName(static_cast<int>(a), at.tower));
            obj->SetParent(slot, true);
            // Puts the floor 2 units under its slot as the start of the rise: with the slot at y =
            // 4 it begins at y = 2 and the tween below brings it to 4.
            obj->SetPosition(slot->position() - glm::vec3(0, 2, 0));
        }
    }
    co_await EndOfFrame{};
    for (std::size_t a = 0; a < floors.size(); ++a) {
        Transform* slot = Child(tower, static_cast<int>(a));
        if (Transform* obj = floors[a].floorTransform.get(); obj && slot)
            Tweens::Move(*obj, slot->position(), time).SetEase(Ease::easeInQuad);
    }
    co_await EndOfFrame{};
}

// Picks the routine for one record of a floor, where k is the index in that floor's list. The
// handle is kept in actionObjectRoutine, while this routine ends a frame later without waiting for
// the action.
Routine LoadMapController::actionObject(FloorAddress at, int k) {
    FloorData* fd = floorAt(at);
    auto* joy = JoystickNumberController::instance.get();
    Ref<PlayerCharacterController> hero = joy ? joy->playerCharacterController : nullptr;
    if (!fd || k < 0 || k >= static_cast<int>(fd->floorPosDatas.size()) || !hero) {
        log::Error("actionObject nothing to act on");
        // Even a failed start has to hand the turn on. Otherwise the drags that checkFloorObject
        // turned off would have nothing to turn them on again.
        doneActionObject();
        co_return;
    }
    // A copy, because the action runs over many frames and the list may change or lose this record
    // meanwhile.
    const FloorPosData r = fd->floorPosDatas[k];
    Transform* slot = r.posDataObject.posRootTransform.get();
    Transform* left = getPosParent(hero->floorCurrent.get(), FloorPosType::PosLeft);
    // The signed way from the hero's place to the object: with the place at x = 1 and the slot at
    // x = 3.5 it is 2.5. If either is missing it is 0, and the hero acts from where it stands.
    const glm::vec2 d{slot && left ? slot->position().x - left->position().x : 0.0f, 0.0f};
    switch (r.posDataObject.objectType) {
        case ObjectType::EnemyCharacter:
            // The counter-attack version gets no offset because both fighters move in it, so it
            // measures their real positions before each step.
            actionObjectRoutine = StaticVar::isCounterVailingAttack
                                      ? startBoardRoutine(attackEnemyCounterVailingAttack(hero, at, r))
                                      : startBoardRoutine(attackEnemy(hero, at, r, d));
            break;
        case ObjectType::WeaponsItem: actionObjectRoutine = startBoardRoutine(weaponsItemGet(hero, at, r, d)); break;
        case ObjectType::BuffItem: actionObjectRoutine = startBoardRoutine(buffItemGet(hero, at, r, d)); break;
        case ObjectType::ObstacleObject:
            actionObjectRoutine = startBoardRoutine(ObstacleObjectDamage(hero, at, r, d));
            break;
        case ObjectType::SeduceGirls: actionObjectRoutine = startBoardRoutine(seduceGirlsGet(hero, at, r)); break;
        case ObjectType::TreasureBonus: actionObjectRoutine = startBoardRoutine(treasureBonusGet(hero, at, r)); break;
        case ObjectType::WeaponsItemReward:
            actionObjectRoutine = startBoardRoutine(weaponsItemGetReward(hero, at, r, d));
            break;
        // Kinds without an action of their own end the turn straight away.
        default: doneActionObject(); break;
    }
    co_await EndOfFrame{};
}

// Pickups, survived traps and won fights hand the turn on here. A lost fight or a deadly trap
// starts lose() instead.
void LoadMapController::doneActionObject() { startBoardRoutine(checkEmptyEnemyTowerInteractive()); }

// Gives control back to the player. The flags are set first, so a missing session or hero only
// costs the hints and not the ability to drag.
void LoadMapController::continueJoystick() {
    playingOut_ = false;
    auto* joy = JoystickNumberController::instance.get();
    if (!joy) return;
    joy->isJoystick = true;
    joy->isAttacking = false;
    GameplayController* s = GameplayController::instance.get();
    PlayerCharacterController* hero = joy->playerCharacterController.get();
    if (!s || !hero || s->isPlayChallenge) return;
    const FloorAddress a = getFloorByTransform(hero->floorCurrent.get());
    // Levels count from 0, so this is the first one. The hint shows only with the hero on floor 0
    // of tower 1 and the tutorial not yet recorded as done.
    if (!SaveGame::checkKey("IsDoneTutorial") && s->levelCurrent == 0 && a == FloorAddress{1, 0}) {
        if (s->hintLv1_1) s->hintLv1_1->SetActive(true);
    }
    if (s->levelCurrent == 2) {
        // Stays null when the hero is on neither of the two floors, and then no hint is shown.
        Ref<GameObject>* hint = nullptr;
        if (a == FloorAddress{1, 0}) hint = &s->hintLv3_0;
        else if (a == FloorAddress{0, 1}) hint = &s->hintLv3_1;
        // The hint is shown only while a weapon is still the first record on floor (0, 0). Once it
        // has been taken, the hint would have nothing to refer to.
        FloorData* first = floorAt({0, 0});
        if (hint && *hint && first && !first->floorPosDatas.empty() &&
            first->floorPosDatas[0].posDataObject.objectType == ObjectType::WeaponsItem)
            (*hint)->SetActive(true);
    }
}

// --- combat ---------------------------------------------------------------

void LoadMapController::setBloodEffect(const std::string& nameEffect, glm::vec3 pos) {
    BoardCalls::setEffect(nameEffect, pos);
}

// Weapons without a case of their own share four blade sounds. The random number picks one by its
// remainder: 10 % 4 is 2, which gives Weapon_Blade_4. The vibration follows whichever sound was
// played.
void LoadMapController::sfxWeapon(int weaponsId) {
    switch (static_cast<WeaponsId>(weaponsId)) {
        case WeaponsId::MiniGun:
        case WeaponsId::Pistol: BoardCalls::onSound(keySound::Weapon_Gun); break;
        case WeaponsId::Null: BoardCalls::onSound(keySound::Hit); break;
        case WeaponsId::Hammer: BoardCalls::onSound(keySound::Weapon_Hammer); break;
        default: {
            static constexpr keySound blades[] = {keySound::Weapon_Blade_2, keySound::Weapon_Blade_3,
                                                  keySound::Weapon_Blade_4, keySound::Weapon_Blade_5};
            BoardCalls::onSound(blades[Random::Range(0, 1000) % 4]);
        }
    }
    BoardCalls::onVibrate(30);
}

void LoadMapController::soundEnemyAttack(const std::string& enemyId) {
    // An empty id, which blowOnHero passes when the enemy is gone, also ends here with the plain
    // hit.
    if (enemyId.find("Stick") == std::string::npos) {
        BoardCalls::onSound(keySound::Hit);
        BoardCalls::onVibrate(30);
        return;
    }
    // The text after the first underscore names the weapon: "Stick_Hammer" gives "Hammer". Without
    // an underscore, or with a name that is no weapon, it falls back to Null and its plain hit
    // sound.
    const auto cut = enemyId.find('_');
    const auto weapon = FromText<WeaponsId>(cut == std::string::npos ? "" : enemyId.substr(cut + 1));
    sfxWeapon(static_cast<int>(weapon.value_or(WeaponsId::Null)));
}

// Counts the label's text from the old value to the new one. It does not touch valueNumber, which
// the callers set at once, so the logic need not wait for the display.
Routine LoadMapController::changeValue(Ref<NumberValue> label, int oldValue, int newValue, float timeDelay) {
    co_await EndOfFrame{};
    if (timeDelay > 0) co_await WaitSeconds{timeDelay};
    // In 64 bits: labels may be set to any number, and the difference of
    // two ints need not fit in one.
    const std::int64_t o = std::int64_t{newValue} - oldValue;
    // Up to a difference of 14 there is one step per unit, each held for two frames; beyond that
    // there are 15 steps of one frame. 10 to 13 shows 10, 11, 12 and then 13. 10 to 110 moves by
    // about 6.7 a step: 10, 17, 23 and so on. Equal values give no steps, so the division is not
    // reached.
    const int s = std::llabs(o) <= 14 ? static_cast<int>(std::llabs(o)) : 15;
    for (int i = 0; i < s; ++i) {
        const double shown = std::nearbyint(oldValue + static_cast<double>(i) * static_cast<double>(o) / s);
        // The label is tested at every step because it may be destroyed during the count. Negative
        // values are shown without their sign.
        if (label) label->valueText = std::to_string(std::abs(static_cast<long long>(shown)));
        co_await EndOfFrame{};
        if (s <= 14) co_await EndOfFrame{};
    }
    // Written outside the loop, which stops one step short, so the count ends on the exact value.
    if (label) label->valueText = std::to_string(std::llabs(static_cast<long long>(newValue)));
}

// Shows a blow without changing any number or killing anyone. attackSequence uses it for the blows
// before the last, and the counter-attack also for a last blow that the enemy survives.
void LoadMapController::blowOnEnemy(PlayerCharacterController* hero, EnemyCharacterScript* enemy,
                                    const std::string& word, bool boss) {
    if (!enemy) return;
    const std::string id = EnemyText(enemy->enemyCharacterId);
    if (ActiveCharacter(enemy)) enemy->setAnim(id + "_Hit", false, 0, 0, true, id + "_Idle", true, 0);
    setBloodEffect(boss ? "RedBloodBoss" : "RedBlood",
                   HitPoint(enemy->damagePos.get(), &enemy->transform(), word) + glm::vec3(0, 0, -2));
    sfxWeapon(hero ? hero->weaponsId : 0);
}

void LoadMapController::blowOnHero(PlayerCharacterController* hero, EnemyCharacterScript* enemy,
                                   const std::string& word, bool boss) {
    if (!hero) return;
    if (ActiveCharacter(hero)) hero->setAnim("Hit_" + word, false, 0, 0, true, HeroIdle(*hero), true, 0);
    // The effect is chosen by skin: a skin called "Blue" would ask for "BlueBlood", or
    // "BlueBloodBoss" against a boss.
    setBloodEffect(hero->skinChoose + (boss ? "BloodBoss" : "Blood"),
                   HitPoint(hero->damagePos.get(), &hero->transform(), word) + glm::vec3(0, 0, -1));
    soundEnemyAttack(enemy ? EnemyText(enemy->enemyCharacterId) : "");
}

// Detaches the weapon sockets from the hero and gives them a body, so physics moves them apart
// from the fallen hero.
void LoadMapController::dropHeroWeapons(PlayerCharacterController* hero) {
    if (!hero) return;
    for (auto& socket : hero->weaponsPos) {
        if (!socket) continue;
        if (draftPos) socket->SetParent(draftPos.get(), true);
        // A socket that already has a body keeps it, so calling this twice does not add a second
        // one.
        if (!socket->gameObject()->GetComponent<Rigidbody>()) socket->gameObject()->AddComponent<Rigidbody>();
    }
}

// Plays one attack clip and lands its blows at the times of the clip's events. The blows before
// the last are only shown; finalEffect decides what the last one does and is called once. The
// routine lasts until the clip ends, so a caller that waits for it goes on with the attack
// finished.
Routine LoadMapController::attackSequence(AnimScript* attacker, bool attackerIsHero, Ref<PlayerCharacterController> hero,
                                          Ref<EnemyCharacterScript> enemy, bool lastClip, bool boss,
                                          std::function<void(const std::string&)> finalEffect) {
    Ref<AnimScript> a(attacker);
    if (!a) co_return;
    // Clip names are built from the weapon or enemy name, such as "Hammer_Attack" and
    // "Hammer_Idle". A weapon or enemy without clips named this way cannot attack properly.
    const std::string family = attackerIsHero ? WeaponText(hero ? hero->weaponsId : 0) + "_Attack"
                                              : EnemyText(enemy ? enemy->enemyCharacterId : 0) + "_Attack";
    const std::string idle = attackerIsHero ? WeaponText(hero ? hero->weaponsId : 0) + "_Idle"
                                            : EnemyText(enemy ? enemy->enemyCharacterId : 0) + "_Idle";
    const auto clips = a->getListSameAnim(family);
    std::string clip = family;
    // Picks one variant at random unless the last is asked for. With no variants the family name
    // itself is used as the clip name.
    if (!clips.empty()) clip = lastClip ? clips.back() : clips[Random::Range(0, 1000) % clips.size()];
    const float length = a->getDurationClipByName(clip);
    if (ActiveCharacter(a.get())) a->setAnim(clip, false, 0, 0.05f, true, idle, true, 0.05f);
    const auto blows = a->getEventClipByName(clip, eventAnimationKey::eventDamageCall);
    const auto finals = a->getEventClipByName(clip, eventAnimationKey::eventEndDamage);
    AnimationEvent final;
    if (finals.empty()) {
        // Content fault: an attack clip needs its final blow. Land it at the
        // clip's end so the fight still settles.
        log::Error("attack clip " + clip + " has no final blow");
        // The later of the two times is taken so that the loop below does not drop any blow: a
        // clip of 1.0 s with a blow at 1.2 s gets its final blow at 1.2 s.
        final.time = std::max(length, blows.empty() ? 0.0f : blows.back().time);
    } else {
        final = finals.front();
    }
    // Time already waited, so each wait covers only the rest. Blows at 0.3 and 0.5, a final blow
    // at 0.9 and a length of 1.2 give waits of 0.3, 0.2, 0.4 and 0.3. This needs the events in
    // order of time.
    float p = 0;
    for (const auto& b : blows) {
        // Blows after the final one are dropped, as the fight is settled by then.
        if (b.time > final.time) break;
        co_await WaitSeconds{b.time - p};
        p = b.time;
        if (attackerIsHero) blowOnEnemy(hero.get(), enemy.get(), b.stringParameter, boss);
        else blowOnHero(hero.get(), enemy.get(), b.stringParameter, boss);
    }
    co_await WaitSeconds{final.time - p};
    finalEffect(final.stringParameter);
    co_await WaitSeconds{std::max(length - final.time, 0.0f)};
}

// The hero's last blow on a weaker enemy: the enemy falls and the hero's
// number counts up from h to h + e.
std::function<void(const std::string&)> LoadMapController::heroFinalBlow(Ref<PlayerCharacterController> hero,
                                                                        Ref<EnemyCharacterScript> enemy, int h, int e) {
    // Both numbers are captured as they were when the fight began, so the sum does not depend on
    // what the labels say when the blow lands. With h = 12 and e = 5 the hero ends at 17.
    return [this, hero, enemy, h, e](const std::string& word) {
        if (enemy) {
            setBloodEffect("RedBlood",
                           HitPoint(enemy->damagePos.get(), &enemy->transform(), word) + glm::vec3(0, 0, -2));
            enemy->dead({20, 20, 0});
        }
        sfxWeapon(hero ? hero->weaponsId : 0);
        const int after = AddPower(h, e);
        // The count gets its start and end as arguments, so the real number can be set right after
        // it without disturbing the display.
        if (hero) StartCoroutine(changeValue(hero->numberValueScript, h, after, 0));
        SetPower(hero.get(), after);
    };
}

// The side that will lose strikes first and its attack only shows; then the other side strikes and
// ends the fight. A tie counts as a loss for the hero.
Routine LoadMapController::attackEnemyCounterVailingAttack(Ref<PlayerCharacterController> hero, FloorAddress floor,
                                                           FloorPosData record) {
    Transform* object = record.posDataObject.objectTransform.get();
    Ref<EnemyCharacterScript> enemy = object ? object->gameObject()->GetComponent<EnemyCharacterScript>() : nullptr;
    if (!enemy || !hero) {
        log::Error("attackEnemyCounterVailingAttack no enemy on the record");
        doneActionObject();
        co_return;
    }
    // The label's number comes before the record's, which is used only when the enemy has no
    // label.
    const int e = enemy->numberValueScript ? enemy->numberValueScript->valueNumber : record.posDataObject.value;
    const int h = Power(hero.get());
    co_await WaitSeconds{0.1f};
    // Brings the enemy to 0.8 from the hero: with the enemy at x = 3 and the hero at x = 1 it goes
    // to 1.8. Returns false when it is already that close, so the caller can skip the wait.
    auto enemyStep = [&](bool remember, glm::vec3* before) {
        const float d = enemy->transform().position().x - hero->transform().position().x;
        if (std::abs(d) <= 0.8f) return false;
        if (remember) *before = enemy->transform().position();
        glm::vec3 to = enemy->transform().position();
        to.x -= Sign(d) * (std::abs(d) - 0.8f);
        Tweens::Move(enemy->transform(), to, 0.1f).SetEase(Ease::easeOutExpo);
        return true;
    };
    // The same step for the hero, with a distance of 0.75: from x = 1 towards an enemy at x = 3 it
    // goes to 2.25. It stores the starting point so that the hero can return there.
    auto heroStep = [&](glm::vec3* before) {
        const float d = enemy->transform().position().x - hero->transform().position().x;
        if (std::abs(d) <= 0.75f) return false;
        *before = hero->transform().position();
        hero->setAnim("Dash", false, 0, 0, false, "", false, 0);
        glm::vec3 to = hero->transform().position();
        to.x += Sign(d) * (std::abs(d) - 0.75f);
        Tweens::Move(hero->transform(), to, 0.1f).SetEase(Ease::easeOutExpo);
        return true;
    };

    // Decided once from the numbers read above, before either attack is played.
    if (h > e) {
        glm::vec3 before{};
        const bool stepped = enemyStep(true, &before);
        if (stepped) co_await WaitSeconds{0.1f};
        {
        // The last blow of this attack is just another hit, because the hero is going to win: it
        // loses no power and does not fall.
        const RoutineHandle sub = startBoardRoutine(attackSequence(
            enemy.get(), false, hero, enemy, false, false,
            [this, hero, enemy](const std::string& word) { blowOnHero(hero.get(), enemy.get(), word, false); }));
        co_await WaitRoutine{sub};
    }
        // The enemy returns to its place first, so that the hero's step is then measured from
        // there.
        if (stepped && enemy) {
            Tweens::Move(enemy->transform(), before, 0.1f).SetEase(Ease::easeInOutQuart);
            co_await WaitSeconds{0.1f};
        }
        co_await EndOfFrame{};
        glm::vec3 heroBefore{};
        if (enemy && heroStep(&heroBefore)) co_await WaitSeconds{0.1f};
        co_await WaitSeconds{0.05f};
        {
            const RoutineHandle sub = startBoardRoutine(
                attackSequence(hero.get(), true, hero, enemy, false, false, heroFinalBlow(hero, enemy, h, e)));
            co_await WaitRoutine{sub};
        }
        // Clears the record before the turn is handed on, so the next check does not find this
        // enemy again. The body stays visible for 2 s.
        objectDataChangeFloor(floor, record.posType, {-1, -1}, record.posType, true, 2.0f);
        co_await WaitSeconds{0.1f};
        doneActionObject();
        co_return;
    }

    // From here the hero is equal or weaker: its attack lands without effect and the enemy's
    // answer is fatal.
    glm::vec3 heroBefore{};
    const bool heroStepped = heroStep(&heroBefore);
    if (heroStepped) co_await WaitSeconds{0.1f};
    co_await WaitSeconds{0.05f};
    {
        const RoutineHandle sub = startBoardRoutine(attackSequence(
        hero.get(), true, hero, enemy, false, false,
        [this, hero, enemy](const std::string& word) { blowOnEnemy(hero.get(), enemy.get(), word, false); }));
        co_await WaitRoutine{sub};
    }
    if (heroStepped && hero) {
        Tweens::Move(hero->transform(), heroBefore, 0.1f).SetEase(Ease::easeInOutQuart);
        co_await WaitSeconds{0.1f};
    }
    co_await EndOfFrame{};
    glm::vec3 unused{};
    // The enemy's start is not kept, since it does not walk back after the final blow.
    if (enemy && hero && enemyStep(false, &unused)) co_await WaitSeconds{0.1f};
    {
        const RoutineHandle sub = startBoardRoutine(attackSequence(
        enemy.get(), false, hero, enemy, false, false, [this, hero, enemy](const std::string& word) {
            // blowOnHero is not used here because its hit clip leads back to idle, and the hero
            // falls instead.
            soundEnemyAttack(enemy ? EnemyText(enemy->enemyCharacterId) : "");
            if (!hero) return;
            dropHeroWeapons(hero.get());
            setBloodEffect(hero->skinChoose + "Blood",
                           HitPoint(hero->damagePos.get(), &hero->transform(), word) + glm::vec3(0, 0, -1));
            hero->dead({-30, 10, 0});
            BoardCalls::notRaycastItem(true);
        }));
        co_await WaitRoutine{sub};
    }
    // The turn is not handed on and the enemy's record stays on its floor, because the level ends
    // here.
    StartCoroutine(lose());
}

// The plain version of the fight, in which only the winner strikes. With 10 against 9 the hero
// attacks; with 10 against 10 the enemy does.
Routine LoadMapController::attackEnemy(Ref<PlayerCharacterController> hero, FloorAddress floor, FloorPosData record,
                                       glm::vec2 offset) {
    Transform* object = record.posDataObject.objectTransform.get();
    Ref<EnemyCharacterScript> enemy = object ? object->gameObject()->GetComponent<EnemyCharacterScript>() : nullptr;
    if (!enemy || !hero) {
        log::Error("attackEnemy no enemy on the record");
        doneActionObject();
        co_return;
    }
    const int e = enemy->numberValueScript ? enemy->numberValueScript->valueNumber : record.posDataObject.value;
    const int h = Power(hero.get());
    const float len = std::abs(offset.x);
    if (h > e) {
        // Stops 0.75 short of the enemy on whichever side it stands: an offset of 2.5 moves the
        // hero by 1.75, one of -2.5 by -1.75.
        if (len > 0.75f) {
            hero->setAnim("Dash", false, 0, 0, false, "", false, 0);
            Tweens::Move(hero->transform(), hero->transform().position() + glm::vec3(Sign(offset.x) * (len - 0.75f), 0, 0),
                         0.1f);
            co_await WaitSeconds{0.1f};
        }
        co_await WaitSeconds{0.05f};
        {
            const RoutineHandle sub = startBoardRoutine(
                attackSequence(hero.get(), true, hero, enemy, false, false, heroFinalBlow(hero, enemy, h, e)));
            co_await WaitRoutine{sub};
        }
        objectDataChangeFloor(floor, record.posType, {-1, -1}, record.posType, true, 2.0f);
        co_await WaitSeconds{0.1f};
        doneActionObject();
        co_return;
    }
    co_await WaitSeconds{0.15f};
    // Here the enemy comes to the hero, so the offset is applied the other way round: 2.5 moves it
    // by -1.7, leaving 0.8 between them.
    if (len > 0.8f) {
        Tweens::Move(enemy->transform(), enemy->transform().position() - glm::vec3(Sign(offset.x) * (len - 0.8f), 0, 0),
                     0.1f);
        co_await WaitSeconds{0.1f};
    }
    {
        const RoutineHandle sub = startBoardRoutine(attackSequence(
        enemy.get(), false, hero, enemy, false, false, [this, hero, enemy](const std::string& word) {
            soundEnemyAttack(enemy ? EnemyText(enemy->enemyCharacterId) : "");
            if (!hero) return;
            dropHeroWeapons(hero.get());
            setBloodEffect(hero->skinChoose + "Blood",
                           HitPoint(hero->damagePos.get(), &hero->transform(), word) + glm::vec3(0, 0, -1));
            hero->dead({-30, 10, 0});
            BoardCalls::notRaycastItem(true);
        }));
        co_await WaitRoutine{sub};
    }
    StartCoroutine(lose());
}

// Dashes the hero to within reach of an object: an offset of 2 with a reach of 0.3 moves it by
// 1.7. The answer is written through moved, so the caller's variable must live until this routine
// ends; the callers wait for it.
Routine LoadMapController::approach(Ref<PlayerCharacterController> hero, glm::vec2 offset, float reach, bool* moved) {
    *moved = false;
    const float len = std::abs(offset.x);
    if (!hero || len <= reach) co_return;
    if (ActiveCharacter(hero.get())) hero->setAnim("Dash", false, 0, 0, false, "", false, 0);
    Tweens::Move(hero->transform(), hero->transform().position() + glm::vec3(Sign(offset.x) * (len - reach), 0, 0), 0.1f)
        .SetEase(Ease::easeOutExpo);
    *moved = true;
    co_await WaitSeconds{0.1f};
}

// A trap takes its number from the hero and is used up whether the hero survives or not. The level
// is lost when the result is 0 or less.
Routine LoadMapController::ObstacleObjectDamage(Ref<PlayerCharacterController> hero, FloorAddress floor,
                                                FloorPosData record, glm::vec2 offset) {
    Transform* trap = record.posDataObject.objectTransform.get();
    // The children are searched as well, since the number may sit on a node below the trap itself.
    NumberValue* trapLabel = trap ? trap->gameObject()->GetComponentInChildren<NumberValue>(true) : nullptr;
    const int k = trapLabel ? trapLabel->valueNumber : record.posDataObject.value;
    bool moved = false;
    {
        const RoutineHandle sub = startBoardRoutine(approach(hero, offset, 0.3f, &moved));
        co_await WaitRoutine{sub};
    }
    co_await WaitSeconds{0.1f};
    if (!hero) co_return;
    BoardCalls::onSound(keySound::TrapHit);
    if (trap) Tweens::Scale(*trap, {0, 0, 0}, 0.25f).SetEase(Ease::easeOutExpo);
    setBloodEffect(hero->skinChoose + "Blood",
                   HitPoint(hero->damagePos.get(), &hero->transform(), "Bottom") + glm::vec3(0, 0, -2));
    hero->setAnim("Hit_Top", false, 0, 0.1f, true, HeroIdle(*hero), true, 0.05f);
    BoardCalls::onSound(keySound::Hit);
    BoardCalls::onVibrate(30);
    const int h = Power(hero.get());
    const int n = SubtractPower(h, k);
    StartCoroutine(changeValue(hero->numberValueScript, h, n, 0));
    SetPower(hero.get(), n);
    // Waits for the count on the label, capped at 15 steps: a loss of 4 waits 0.08 s, a loss of 15
    // or more 0.3 s. The difference is taken in 64 bits because that of two ints may not fit in
    // one.
    co_await WaitSeconds{0.02f * static_cast<float>(std::min<std::int64_t>(std::llabs(std::int64_t{n} - h), 15))};
    // Done before the result is tested, so the trap is gone in either case.
    objectDataChangeFloor(floor, record.posType, {-1, -1}, record.posType, true, 0.2f);
    co_await WaitSeconds{0.1f};
    if (n > 0) {
        doneActionObject();
        co_return;
    }
    if (hero) hero->dead({-20, 10, 0});
    BoardCalls::notRaycastItem(true);
    StartCoroutine(lose());
}

// --- pickups --------------------------------------------------------------

namespace {
// The hero's power after taking the item: "+" adds, "x" multiplies, any
// other sign leaves it as it was.
int AfterItem(Transform* item, int heroPower, int recordValue) {
    // With a hero at 8 and an item of 3, "+" gives 11 and "x" gives 24. The sign exists only on
    // the label, so an item without one changes nothing, whatever its record says.
    NumberValue* label = item ? item->gameObject()->GetComponentInChildren<NumberValue>(true) : nullptr;
    const int v = label ? label->valueNumber : recordValue;
    const std::string sign = label ? label->prefixChar : std::string();
    if (sign == "+") return AddPower(heroPower, v);
    if (sign == "x") return MultiplyPower(heroPower, v);
    return heroPower;
}
}  // namespace

// The hero walks up, plays the pickup clip and then takes the new power. The item has to stay on
// the floor until its label has been read.
Routine LoadMapController::buffItemGet(Ref<PlayerCharacterController> hero, FloorAddress floor, FloorPosData record,
                                       glm::vec2 offset) {
    Ref<Transform> item = record.posDataObject.objectTransform;
    bool moved = false;
    {
        const RoutineHandle sub = startBoardRoutine(approach(hero, offset, 0.3f, &moved));
        co_await WaitRoutine{sub};
    }
    co_await WaitSeconds{0.1f};
    if (!hero) co_return;
    hero->setAnim("Get", false, 0, 0.1f, true, HeroIdle(*hero), true, 0.05f);
    BoardCalls::onSound(keySound::GetItem);
    BoardCalls::onVibrate(30);
    co_await WaitSeconds{0.25f};
    // Read only now, after the waits, so the change starts from the number the hero has at this
    // moment.
    const int h = Power(hero.get());
    const int after = AfterItem(item.get(), h, record.posDataObject.value);
    StartCoroutine(changeValue(hero->numberValueScript, h, after, 0));
    SetPower(hero.get(), after);
    if (item) Tweens::Scale(*item, {0, 0, 0}, 0.25f).SetEase(Ease::easeOutExpo);
    // Slightly longer than the 0.25 s of the shrinking, so the item has vanished before it is
    // taken off the floor.
    co_await WaitSeconds{0.3f};
    objectDataChangeFloor(floor, record.posType, {-1, -1}, record.posType, true, 0.2f);
    co_await WaitSeconds{0.1f};
    doneActionObject();
}

// Like a buff pickup, but the hero also changes weapon. weaponsItemGetReward runs this as well
// once its ad has been watched.
Routine LoadMapController::weaponsItemGet(Ref<PlayerCharacterController> hero, FloorAddress floor, FloorPosData record,
                                          glm::vec2 offset) {
    co_await EndOfFrame{};
    Ref<Transform> item = record.posDataObject.objectTransform;
    bool moved = false;
    {
        const RoutineHandle sub = startBoardRoutine(approach(hero, offset, 0.3f, &moved));
        co_await WaitRoutine{sub};
    }
    co_await WaitSeconds{0.1f};
    if (!hero) co_return;
    // Set before the clip starts, because HeroIdle builds the name of the following idle clip from
    // this id.
    hero->weaponsId = static_cast<int>(record.posDataObject.weaponsId);
    hero->setWeapons();
    hero->setAnim("Get", false, 0, 0.1f, true, HeroIdle(*hero), true, 0.05f);
    BoardCalls::onSound(keySound::GetItem);
    BoardCalls::onVibrate(30);
    if (item) Tweens::Scale(*item, {0, 0, 0}, 0.15f).SetEase(Ease::easeOutExpo);
    co_await WaitSeconds{0.3f};
    const int h = Power(hero.get());
    // The item is already shrinking, but its label's number does not depend on its size.
    const int after = AfterItem(item.get(), h, record.posDataObject.value);
    StartCoroutine(changeValue(hero->numberValueScript, h, after, 0));
    SetPower(hero.get(), after);
    co_await WaitSeconds{0.3f};
    objectDataChangeFloor(floor, record.posType, {-1, -1}, record.posType, true, 0.2f);
    co_await WaitSeconds{0.1f};
    doneActionObject();
}

// Offers a weapon for watching an ad. The routine ends once the ad is requested, and the turn is
// carried on by whichever callback reports first.
Routine LoadMapController::weaponsItemGetReward(Ref<PlayerCharacterController> hero, FloorAddress floor,
                                                FloorPosData record, glm::vec2 offset) {
    co_await EndOfFrame{};
    bool moved = false;
    {
        const RoutineHandle sub = startBoardRoutine(approach(hero, offset, 0.29f, &moved));
        co_await WaitRoutine{sub};
    }
    co_await EndOfFrame{};
    if (!hero) co_return;
    // With no ad ready the weapon is removed without being given, and the turn goes on so the
    // player is not left waiting.
    if (!BoardCalls::CheckRewardedAd()) {
        BoardCalls::setNotiAds();
        objectDataChangeFloor(floor, record.posType, {-1, -1}, record.posType, true, 0);
        hero->setAnim(HeroIdle(*hero), true, 0.1f, 0, false, "", false, 0);
        co_await EndOfFrame{};
        doneActionObject();
        co_return;
    }
    co_await WaitSeconds{0.1f};
    // The callbacks may come after this controller is destroyed. A Ref shows that, where a plain
    // this pointer would not.
    Ref<LoadMapController> self(this);
    // Only the first report counts, and only on the board that asked: a
    // late or second report must not act on a board that has moved on.
    auto answered = std::make_shared<bool>(false);
    const int generation = boardGeneration_;
    // Both callbacks hold the same flag, so after a success a later failure report gets false here
    // and does nothing. A changed board generation refuses the report in the same way.
    auto first = [self, answered, generation] {
        if (!self || *answered || self->boardGeneration_ != generation) return false;
        *answered = true;
        return true;
    };
    BoardCalls::ShowRewardedAd(
        [self, hero, floor, record, first] {
            if (!first() || !hero) return;
            Transform* slot = record.posDataObject.posRootTransform.get();
            // Measured again because the hero has already walked up. It stopped 0.29 from the
            // slot, which is within the 0.3 reach of weaponsItemGet, so it does not dash a second
            // time.
            const glm::vec2 d{slot ? slot->position().x - hero->transform().position().x : 0.0f, 0.0f};
            self->actionObjectRoutine = self->startBoardRoutine(self->weaponsItemGet(hero, floor, record, d));
        },
        [self, hero, floor, record, first] {
            // Without a completed ad the weapon is lost, and the board goes on as after any other
            // action.
            if (!first()) return;
            self->objectDataChangeFloor(floor, record.posType, {-1, -1}, record.posType, true, 0.2f);
            if (hero) hero->setAnim(HeroIdle(*hero), true, 0.05f, 0, false, "", false, 0);
            self->doneActionObject();
        });
}

// Shared by the treasure and the girl groups, with girls choosing clips, sounds and coin numbers.
// The hero dashes past the group, each member sends off coins, and then the hero leaps back to its
// place.
Routine LoadMapController::bonusGroup(Ref<PlayerCharacterController> hero, FloorAddress floor, FloorPosData record,
                                      bool girls) {
    Transform* left = hero ? getPosParent(hero->floorCurrent.get(), FloorPosType::PosLeft) : nullptr;
    // Fixed before the dash, which moves the hero away from the point it has to return to.
    const glm::vec3 home = left ? left->position() : (hero ? hero->transform().position() : glm::vec3(0));
    Ref<Transform> group = record.posDataObject.objectTransform;
    std::vector<Ref<Transform>> members;
    // Only children with an AnimScript count as members; other nodes in the group are passed over.
    if (group)
        for (int i = 0; i < group->childCount(); ++i)
            if (group->GetChild(i)->gameObject()->GetComponent<AnimScript>()) members.emplace_back(group->GetChild(i));
    co_await WaitSeconds{0.1f};
    if (hero) {
        if (ActiveCharacter(hero.get())) hero->setAnim("Dash", false, 0, 0.05f, false, "", false, 0);
        Tweens::Move(hero->transform(), hero->transform().position() + glm::vec3(1.7f, 0, 0), 0.25f)
            .SetEase(Ease::linear);
    }
    Transform* counter = nullptr;
    // The coins' target is found by child position in the panel, so reordering the panel's
    // children changes where they fly. Without a panel the target stays null.
    if (auto* s = GameplayController::instance.get(); s && s->ingamePanel)
        counter = Child(Child(Child(Child(Child(&s->ingamePanel->transform(), 2), 1), 0), 0), 1);
    for (auto& m : members) {
        if (!m) continue;
        auto* anim = m->gameObject()->GetComponent<AnimScript>();
        if (anim && m->gameObject()->activeInHierarchy()) {
            if (girls) anim->setAnim("Girl_Slap_Ass", false, 0, 0.05f, true, "Girl_Secude_Dance", true, 0.1f);
            else anim->setAnim("Treasure_Open", false, 0, 0, false, "", false, 0);
        }
        if (girls) BoardCalls::onSound(keySound::Slap);
        // Spaces the members out: a group of three takes 0.3 s to go through.
        co_await WaitSeconds{0.1f};
        CoinFlight fl;
        fl.coin = girls ? 10 : 20;
        fl.countSeed = girls ? 6 : 10;
        fl.startTransform = m.get();
        fl.offsetStart = girls ? glm::vec3(0, 1.55f, 0) : glm::vec3(0, 0.6f, 0);
        fl.targetFly = counter;
        fl.offsetCurve = {-2, 1};
        fl.timeRange = {1, 1.4f};
        fl.timeDelayFly = {0.25f, 0.6f};
        fl.source = girls ? "seduceGirls" : "treasureBonus";
        fl.timeDelay = 0.25f;
        BoardCalls::coinFlyEffect(fl);
    }
    if (girls) BoardCalls::onSound(keySound::Ahhh);
    co_await EndOfFrame{};
    // The group leaves the floor but is not switched off, because the delayed coin flights start
    // from its members.
    objectDataChangeFloor(floor, record.posType, {-1, -1}, record.posType, false, 0);
    if (hero && ActiveCharacter(hero.get())) hero->setAnim("StartLanding", false, 0, 0.05f, false, "", false, 0);
    co_await EndOfFrame{};
    if (hero) {
        BoardCalls::CurveMove(&hero->transform(), home, 0.7f, 0.4f, "Y", nullptr, 0, true, false, false);
        hero->setAnim("EndLanding", false, 0, 0.1f, true, HeroIdle(*hero), true, 0.1f);
    }
    co_await WaitSeconds{0.15f};
    doneActionObject();
}

// Waits for the shared routine, so the handle in actionObjectRoutine stays in use until the whole
// bonus has played.
Routine LoadMapController::treasureBonusGet(Ref<PlayerCharacterController> hero, FloorAddress floor,
                                            FloorPosData record) {
    {
        const RoutineHandle sub = startBoardRoutine(bonusGroup(hero, floor, std::move(record), false));
        co_await WaitRoutine{sub};
    }
}

Routine LoadMapController::seduceGirlsGet(Ref<PlayerCharacterController> hero, FloorAddress floor, FloorPosData record) {
    {
        const RoutineHandle sub = startBoardRoutine(bonusGroup(hero, floor, std::move(record), true));
        co_await WaitRoutine{sub};
    }
}

}  // namespace tb
