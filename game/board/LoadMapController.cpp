/*
 * Lays out a level's board and takes it down again. A build is a routine spread over frames: it
 * clears the old board, keeps the two level copies, picks one of two tower sets, then walks
 * towers, floors and positions. The start copy says what to make; the current copy gets the
 * transforms of what was made. Child indexes of the scene nodes serve as the addresses throughout,
 * so the order of children in the tower sets and templates must match the code. Clearing also
 * stops the routines registered through startBoardRoutine and takes the hero away from the
 * joystick.
 */
#include "game/board/LoadMapController.h"

#include <string>

#include "engine/content/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "config/LiveConfiguration.h"
#include "game/board/BoardDriver.h"
#include "game/board/JoystickNumberController.h"
#include "game/board/Props.h"

namespace tb {

Ref<LoadMapController> LoadMapController::instance;

namespace {

// Lets a null parent through as null, so nested lookups such as Child(Child(model, 1), 0) need
// only one test at the end.
Transform* Child(Transform* t, int i) { return t ? t->GetChild(i) : nullptr; }

void ResetLocal(Transform& t) {
    t.SetLocalPosition({0, 0, 0});
    t.SetLocalEulerAngles({0, 0, 0});
    t.SetLocalScale({1, 1, 1});
}

void SetActive(Transform* t, bool active) {
    if (t) t->gameObject()->SetActive(active);
}

}  // namespace

// The first controller to wake becomes the instance, and a hook that is already set is left alone.
// The lambdas look the instance up at each call instead of capturing this, so they do nothing, or
// return null, when there is no board.
void LoadMapController::Awake() {
    if (!instance) instance = this;
    // The props and characters reach the board through their hooks.
    if (!PropHooks::win)
        PropHooks::win = [](bool isSetWinAnim, float timeDelay) {
            if (auto* board = instance.get()) board->StartCoroutine(board->win(isSetWinAnim, timeDelay));
        };
    if (!PropHooks::addForceFloor_1_Part)
        PropHooks::addForceFloor_1_Part = [](Transform* item, glm::vec3 c, glm::vec3 d, float f, float g) {
            if (auto* board = instance.get()) board->addForceFloor_1_Part(item, c, d, f, g);
        };
    if (!CharacterHooks::levelDataStart)
        CharacterHooks::levelDataStart = [] {
            // The caller gets a raw pointer without ownership: the shared pointer it comes from is
            // a temporary that ends with this return.
            auto* board = instance.get();
            return board ? board->levelDataStart().get() : nullptr;
        };
    if (!CharacterHooks::levelDataCurrent)
        CharacterHooks::levelDataCurrent = [] {
            auto* board = instance.get();
            return board ? board->levelDataCurrent().get() : nullptr;
        };
}

// The readAdSwitches override wins over the live configuration. Nothing is cached, so a build and
// a later placement update can see different switches.
InGameAdSwitches LoadMapController::adSwitches() const {
    if (readAdSwitches) return readAdSwitches();
    // Without a configuration nothing is enabled.
    InGameAdSwitches s{false, false, false};
    if (auto* live = LiveConfiguration::Current())
        if (const auto* c = live->configureIntegration()) {
            s.isEnableGadsme = c->gadsmeConfig.isEnableGadsme;
            s.isEnableGadsmeIngame = c->gadsmeConfig.isEnableGadsmeIngame;
            s.isEnableAds = c->adsSettingConfig.isEnableAds;
        }
    return s;
}

// Can return null when neither source is set; buildLayout checks for that before it makes
// anything.
const ObjectTemplateListData* LoadMapController::registry() const {
    if (templates) return templates;
    return ObjectTemplateList::instance.get();
}

// Returns null after logging when the object could not be made, and callers then skip that floor
// or record. On success the object sits exactly on its parent, whatever local transform its prefab
// root had.
GameObject* LoadMapController::make(const ObjectTemplate& t, Transform* parent) {
    GameObject* g = instantiate ? instantiate(t, parent) : Instantiate(t.prefab, parent);
    if (!g) {
        log::Error("instantiateMap template \"" + t.name + "\" (" + t.prefab + ") could not be made");
        return nullptr;
    }
    // A custom instantiator may not have attached the object to the parent it was given, so this
    // makes sure before the local transform is reset.
    if (g->transform().parent() != parent) g->transform().SetParent(parent, false);
    ResetLocal(g->transform());
    return g;
}

void LoadMapController::instantiateMap(std::shared_ptr<LevelDataScriptable> levelDataStart,
                                       std::shared_ptr<LevelDataScriptable> levelDataCurrent) {
    StartCoroutine(instantiateMapIEnumerator(std::move(levelDataStart), std::move(levelDataCurrent)));
}

// The level copies are taken by value, so they stay alive across the waits. Clearing comes before
// the null check: a call without level data still removes the old board and leaves it empty.
Routine LoadMapController::instantiateMapIEnumerator(std::shared_ptr<LevelDataScriptable> start,
                                                     std::shared_ptr<LevelDataScriptable> current) {
    co_await EndOfFrame{};
    clearMap();
    start_ = start;
    current_ = current;
    co_await EndOfFrame{};
    if (!start || !current) {
        log::Error("instantiateMap without level data");
        co_return;
    }
    chooseTowerSet(start->towerType);
    co_await EndOfFrame{};
    buildLayout(*start, *current);
    // Play starts on the first two towers; both indexes are -1 until a board has been built.
    towerInteractive_1 = 0;
    towerInteractive_2 = 1;
    // This has to follow buildLayout, because whether a placement shows depends on which
    // neighbouring slots have been filled.
    setGadsmeIngame(false);
}

// Every type other than Classic uses the castle set. In both sets child 1 holds the towers, child
// 2 the draft objects and child 3 the ground border; clearMap relies on the same indexes 1 and 2.
void LoadMapController::chooseTowerSet(TowerType type) {
    const bool classic = type == TowerType::Classic;
    SetActive(mapTowerClassic.get(), classic);
    SetActive(mapTowerCastle.get(), !classic);
    mapTransform = classic ? mapTowerClassic : mapTowerCastle;
    mapTowerTransform = Child(mapTransform.get(), 1);
    draftPos = Child(mapTransform.get(), 2);
    groundBorder = Child(mapTransform.get(), 3);
}

void LoadMapController::buildLayout(const LevelDataScriptable& start, LevelDataScriptable& current) {
    const ObjectTemplateListData* reg = registry();
    if (!reg || !reg->floorTemplate) {
        log::Error("instantiateMap without a floor template");
        return;
    }
    // Only the number of towers is compared here. Shorter floor or position lists in the current
    // copy are caught one by one further down.
    if (start.towerDatas.size() != current.towerDatas.size()) {
        log::Error("instantiateMap level copies differ in shape");
        return;
    }
    const InGameAdSwitches ads = adSwitches();
    const auto target = start.typeLevelTargetWin;
    const int groupCount = static_cast<int>(reg->girlBonusTargetTemplate.size());
    // Drawn once per build, so every record of the level is matched against the same group. The
    // girlSave index below is drawn afresh for each record that needs it.
    const int girlGroup = target == TypeLevelTargetWin::SeduceGirl
                              ? DancingGroupIndex(target, Random::Range(1, 1000), groupCount)
                              : 0;

    for (std::size_t t = 0; t < start.towerDatas.size(); ++t) {
        const auto& tower = start.towerDatas[t];
        auto& towerOut = current.towerDatas[t];
        // Indexed by floor below without a range check, so it must hold an entry for each floor of
        // the tower.
        const auto looks = LayoutTower(tower);
        Transform* towerSlot = Child(mapTowerTransform.get(), static_cast<int>(t));
        for (std::size_t f = 0; f < tower.floorDatas.size(); ++f) {
            const auto& floor = tower.floorDatas[f];
            Transform* slot = Child(towerSlot, static_cast<int>(f));
            // The scene has a fixed set of slots. A floor without one is logged and left out,
            // while the rest of the tower is still built.
            if (!slot || f >= towerOut.floorDatas.size()) {
                log::Error("instantiateMap no floor slot " + std::to_string(f) + " on tower " +
                           std::to_string(t));
                continue;
            }
            GameObject* floorObject = make(*reg->floorTemplate, slot);
            if (!floorObject) continue;
            Transform* floorT = &floorObject->transform();
            floorObject->AddComponent<BoardNodeReport>();
            floorObject->SetName(FloorObjectName(static_cast<int>(f), static_cast<int>(t)));
            auto& floorOut = towerOut.floorDatas[f];
            // The root is the fixed slot in the tower set, which outlives the board;
            // floorTransform is the object made under it, which clearMap destroys.
            floorOut.floorRootTransform = slot;
            floorOut.floorTransform = floorT;
            Transform* sprite = Child(floorT, 1);
            floorOut.floorSpriteTransform = sprite;

            const FloorLayout look = looks[f];
            // Child 0 is the middle look and child 1 the top look; any other look hides both.
            SetActive(Child(sprite, 0), look.look == FloorLook::Middle);
            SetActive(Child(sprite, 1), look.look == FloorLook::Top);
            // A floor switched off here is still filled below, so its objects exist and are
            // recorded in the current copy, only hidden.
            if (!look.active) floorObject->SetActive(false);

            for (std::size_t k = 0; k < floor.floorPosDatas.size(); ++k) {
                const auto& rec = floor.floorPosDatas[k];
                const auto& data = rec.posDataObject;
                Transform* posSlot = getPosParent(floorT, rec.posType);
                if (!posSlot) continue;
                // The random draw is made only for SaveGirl records; for the others the index is a
                // plain 0.
                const int girlSave =
                    data.objectType == ObjectType::SaveGirl
                        ? DrawnIndex(Random::Range(1, 1000),
                                     static_cast<int>(reg->girlSaveTargetTemplate.size()))
                        : 0;
                const ObjectTemplate* tpl = ChooseTemplate(*reg, data, girlSave, girlGroup, ads);
                if (!tpl) {
                    // An ad placement without a template is an expected result when ads are
                    // switched off, so it passes silently. For other types it points to a gap in
                    // the registry and is logged.
                    const bool adsOff = (data.objectType == ObjectType::GadsmeVideoObject ||
                                         data.objectType == ObjectType::GadsmeBannerObject);
                    if (!adsOff)
                        log::Warning("instantiateMap no template for " +
                                     ToString(data.objectType) + " on tower " + std::to_string(t) +
                                     " floor " + std::to_string(f));
                    continue;
                }
                GameObject* obj = make(*tpl, posSlot);
                if (!obj) continue;
                Transform* objT = &obj->transform();

                switch (data.objectType) {
                    // Both weapon types toggle child 2 of their object: hidden for the plain item,
                    // shown for the reward.
                    case ObjectType::WeaponsItem: SetActive(Child(objT, 2), false); break;
                    case ObjectType::WeaponsItemReward: SetActive(Child(objT, 2), true); break;
                    case ObjectType::SeduceGirls:
                        for (int i = 0; i < objT->childCount(); ++i) {
                            GameObject* girl = objT->GetChild(i)->gameObject();
                            auto* anim = girl->GetComponent<AnimScript>();
                            // Girls on a hidden floor, or hidden in their own group, are skipped,
                            // since activeInHierarchy also takes the parents into account.
                            if (anim && girl->activeInHierarchy())
                                anim->setAnim("Girl_Show_Ass", false, 0, 0, false, "", false, 0);
                        }
                        break;
                    case ObjectType::GadsmeVideoObject:
                    case ObjectType::GadsmeBannerObject: listGadsmeIngame.emplace_back(obj); break;
                    default: break;
                }

                // The value and sign must be set before the label is rendered. If the record's
                // character gives no sign, the label keeps the one it already has.
                if (auto* label = obj->GetComponent<NumberValue>()) {
                    label->valueNumber = data.value;
                    if (auto sign = LabelSignFromRecord(data.prefixChar)) label->prefixChar = *sign;
                    label->renderValueNumber();
                }

                // Index k is shared by both copies: position k of the start copy fills position k
                // of the current one. This is how later code finds the scene object that belongs
                // to a record.
                if (k < floorOut.floorPosDatas.size()) {
                    floorOut.floorPosDatas[k].posDataObject.posRootTransform = posSlot;
                    floorOut.floorPosDatas[k].posDataObject.objectTransform = objT;
                }

                if (data.objectType == ObjectType::GIANT_BOSS) {
                    placeGiantBoss(obj, floorT, data.sizeObject);
                } else if (data.objectType == ObjectType::PlayerCharacter) {
                    auto* hero = obj->GetComponent<PlayerCharacterController>();
                    if (!hero) {
                        log::Error("instantiateMap hero template without a hero controller");
                        continue;
                    }
                    // The joystick gets the hero of this board; clearMap sets it back to null, so
                    // it does not keep a hero that is about to be destroyed.
                    if (JoystickNumberController::instance)
                        JoystickNumberController::instance->playerCharacterController = hero;
                    hero->floorCurrent = floorT;
                    if (!obj->GetComponent<BoardNodeReport>()) obj->AddComponent<BoardNodeReport>();
                    hero->resetSkinCharacter();
                    // On these two level types the hero's number is hidden. The hero's own label
                    // reference is tried first, then a label component on the same object.
                    if (target == TypeLevelTargetWin::SeduceGirl ||
                        target == TypeLevelTargetWin::BonusLevel) {
                        NumberValue* label = hero->numberValueScript.get();
                        if (!label) label = obj->GetComponent<NumberValue>();
                        if (label) SetActive(label->numberPos.get(), false);
                    }
                }
            }
        }
    }
}

// The order matters. The model is scaled first because positions below it move with the scale,
// then the second child is put on its anchor, then the whole boss is shifted sideways, and last
// the ground border is placed from the boss's final position.
void LoadMapController::placeGiantBoss(GameObject* boss, Transform* floor, float size) {
    Transform* bossT = &boss->transform();
    auto* enemy = boss->GetComponent<EnemyCharacterScript>();
    if (enemy) enemy->isBoss = true;
    // Child 1 is the floor's sprite node, the one buildLayout stores as floorSpriteTransform, so
    // the floor under a giant boss is not drawn.
    SetActive(Child(floor, 1), false);
    Transform* model = Child(bossT, 0);
    if (model) model->SetLocalScale(glm::vec3(size));
    Transform* second = Child(bossT, 1);
    if (Transform* anchor = Child(Child(model, 1), 0); anchor && second)
        second->SetPosition(anchor->position());
    if (Transform* ring = Child(second, 0)) ring->SetLocalScale(glm::vec3(3.5f));
    // Stand the boss so its outline's left edge is 1.5 units left of the floor.
    if (Transform* edge = enemy ? Child(enemy->borderPos.get(), 2) : nullptr) {
        // With the floor at x = 10 and the edge at x = 12, dx is 8.5 - 12 = -3.5, so the boss
        // moves 3.5 units left and its edge ends at 8.5.
        const float dx = (floor->position().x - 1.5f) - edge->position().x;
        bossT->SetPosition(bossT->position() + glm::vec3(dx, 0, 0));
    } else {
        log::Warning("instantiateMap giant boss without an outline edge");
    }
    if (Transform* far = Child(groundBorder.get(), 0))
        far->SetPosition(bossT->position() + glm::vec3(33, 0, 0));
}

// Finished handles are dropped on each call, so the list does not grow through a long level. A
// routine that has already ended when StartCoroutine returns is not stored, but its handle is
// still returned.
RoutineHandle LoadMapController::startBoardRoutine(Routine r) {
    std::erase_if(boardRoutines_, [](const RoutineHandle& h) { return !h.IsRunning(); });
    RoutineHandle h = StartCoroutine(std::move(r));
    if (h.IsRunning()) boardRoutines_.push_back(h);
    return h;
}

// Routines are stopped before any object is destroyed, so none of them resumes on a half-cleared
// board. It can be called when no board has been built: the null checks and empty lists then leave
// nothing to destroy.
void LoadMapController::clearMap() {
    if (actionObjectRoutine) StopCoroutine(actionObjectRoutine);
    actionObjectRoutine = {};
    for (auto& h : boardRoutines_)
        if (h.IsRunning()) StopCoroutine(h);
    boardRoutines_.clear();
    ++boardGeneration_;
    playingOut_ = false;
    if (flightGuard_) StopCoroutine(flightGuard_);
    flightGuard_ = {};
    // A board cleared while the boss flies must not leave the world weightless.
    if (isGiantBossPunch) {
        isGiantBossPunch = false;
        Physics::SetGravity(gravityDefault);
    }
    if (JoystickNumberController::instance)
        JoystickNumberController::instance->playerCharacterController = nullptr;
    listGadsmeIngame = {};
    // Objects are collected first and destroyed afterwards, so the child lists are not changed
    // while they are being walked.
    std::vector<Ref<GameObject>> doomed;
    // Both tower sets are emptied, not just the one in use, since the next level may switch to the
    // other. The slots themselves stay.
    for (Transform* set : {mapTowerClassic.get(), mapTowerCastle.get()}) {
        if (Transform* towers = Child(set, 1))
            for (int t = 0; t < towers->childCount(); ++t) {
                Transform* tower = towers->GetChild(t);
                for (int f = 0; f < tower->childCount(); ++f) {
                    Transform* slot = tower->GetChild(f);
                    for (int i = 0; i < slot->childCount(); ++i)
                        doomed.emplace_back(slot->GetChild(i)->gameObject());
                }
            }
        if (Transform* draft = Child(set, 2))
            for (int i = 0; i < draft->childCount(); ++i) doomed.emplace_back(draft->GetChild(i)->gameObject());
    }
    for (auto& g : doomed)
        if (g) Destroy(g.get());
    giantBossScriptPunch = nullptr;
}

// The enum value is the child index under the floor's child 2. Values outside 0 to 3 give null,
// which buildLayout treats as a record to skip.
Transform* LoadMapController::getPosParent(Transform* floorTrasform, FloorPosType posType) {
    const int i = static_cast<int>(posType);
    if (i < 0 || i > 3) return nullptr;
    return Child(Child(floorTrasform, 2), i);
}

// Climbs from the floor object to its slot and then its tower, and reads their sibling indexes: a
// floor in the third slot of the first tower gives {0, 2}. A null floor, or one with fewer than
// two ancestors, gives {-1, -1}.
FloorAddress LoadMapController::getFloorByTransform(Transform* floorTransform) {
    if (!floorTransform || !floorTransform->parent() || !floorTransform->parent()->parent())
        return {-1, -1};
    Transform* slot = floorTransform->parent();
    return {slot->parent()->GetSiblingIndex(), slot->GetSiblingIndex()};
}

// With isDestroy the placements are hidden and destroyed; otherwise each is shown or hidden again
// by the current switches and its neighbours. The list is not emptied here, so entries can be null
// and are tested before use.
void LoadMapController::setGadsmeIngame(bool isDestroy) {
    if (isDestroy) {
        for (auto& g : listGadsmeIngame)
            if (g) {
                g->SetActive(false);
                Destroy(g.get());
            }
        return;
    }
    const bool adsOn = adSwitches().isEnableAds;
    for (auto& g : listGadsmeIngame) {
        if (!g) continue;
        Transform* slot = g->transform().parent();
        Transform* container = slot ? slot->parent() : nullptr;
        // A slot counts as taken as soon as it has a child, even a hidden one. The placement's own
        // slot is tested the same way.
        auto taken = [&](FloorPosType p) {
            Transform* s = Child(container, static_cast<int>(p));
            return s && s->childCount() > 0;
        };
        g->SetActive(PlacementShown(taken(FloorPosType::PosLeft), taken(FloorPosType::PosRight),
                                    taken(FloorPosType::PosLastRight), adsOn));
    }
}

void LoadMapController::resetCharacterJoint(GameObject* g) {
    if (!g) return;
    for (PointJoint* joint : g->GetComponentsInChildren<PointJoint>(true)) {
        // The body is held in a local because the joint lets go of it on the next line; the same
        // body is then attached again. The anchor is set last, so it ends at zero whatever
        // reattaching did to it.
        Ref<Rigidbody> body = joint->connectedBody;
        joint->connectedBody = nullptr;
        joint->connectedBody = body;
        joint->connectedAnchor = {0.0f, 0.0f};
    }
}

}  // namespace tb
