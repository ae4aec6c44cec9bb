#pragma once
// The board controller: lays out a level's towers, floors and objects from
// the level copies, clears the board, and turns scene objects back into
// tower and floor indexes.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/AnimationCurve.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "game/board/Characters.h"
#include "game/board/MapLayout.h"
#include "game/data/LevelData.h"
#include "game/data/ObjectTemplateList.h"

namespace tb {

class GameObject;
class Transform;

class LoadMapController : public Behaviour {
public:
    static Ref<LoadMapController> instance;

    Ref<Transform> mapPos;
    Ref<Transform> mapTransform;
    Ref<Transform> mapTowerTransform;
    Ref<Transform> draftPos;
    Ref<Transform> groundBorder;
    Ref<Transform> mapTowerClassic;
    Ref<Transform> mapTowerCastle;
    glm::vec3 gravityDefault{0.0f, -9.81f, 0.0f};
    int towerInteractive_1 = -1;
    int towerInteractive_2 = -1;
    RoutineHandle actionObjectRoutine;
    Ref<EnemyCharacterScript> giantBossScriptPunch;
    bool isGiantBossPunch = false;
    AnimationCurve curveScaleCamera;
    int coinEnd = 0;

    // The in-game ad placements of the current board (the session reads it).
    std::vector<Ref<GameObject>> listGadsmeIngame;

    // Makes a scene object from a template under parent (the template's
    // prefab through the content loader when unset). Nothing means the
    // template could not be made.
    using Instantiator = std::function<GameObject*(const ObjectTemplate&, Transform* parent)>;
    Instantiator instantiate;
    // The registry the build reads (ObjectTemplateList::instance when unset).
    const ObjectTemplateListData* templates = nullptr;
    // Configuration switches, read at every build and placement update
    // (the live configuration when unset).
    std::function<InGameAdSwitches()> readAdSwitches;

    void Awake() override;

    void instantiateMap(std::shared_ptr<LevelDataScriptable> levelDataStart,
                        std::shared_ptr<LevelDataScriptable> levelDataCurrent);
    Routine instantiateMapIEnumerator(std::shared_ptr<LevelDataScriptable> levelDataStart,
                                      std::shared_ptr<LevelDataScriptable> levelDataCurrent);
    void clearMap();
    static Transform* getPosParent(Transform* floorTrasform, FloorPosType posType);
    static FloorAddress getFloorByTransform(Transform* floorTransform);
    void setGadsmeIngame(bool isDestroy);
    // Re-anchors every limb joint of g and below before a ragdoll takes over.
    void resetCharacterJoint(GameObject* g);

    // Floor occupancy and floor moves.
    void objectDataChangeFloor(FloorAddress oldFloorId, FloorPosType oldFloorPosType, FloorAddress newFloorId,
                               FloorPosType newFloorPosType, bool isDisable, float timeDelayDisable);
    // With fightsOnly the first enemy of the floor is taken, whatever stands
    // before it (the hero going on by itself only ever fights).
    Routine checkFloorObject(Ref<Transform> floorCurrentTransform, bool fightsOnly = false);
    std::pair<bool, float> checkMoveFloorEmpty();
    Routine moveEmptyFloor(FloorAddress floorEmpty, float timeMoveFloor);
    Routine moveChangeFloor(FloorAddress floorChange, float timeMoveFloor);
    Routine actionObject(FloorAddress floorCurrentId, int posIndex);
    void doneActionObject();
    void continueJoystick();

    // Combat.
    Routine attackEnemyCounterVailingAttack(Ref<PlayerCharacterController> hero, FloorAddress floorCurrentId,
                                            FloorPosData floorPosData);
    Routine attackEnemy(Ref<PlayerCharacterController> hero, FloorAddress floorCurrentId, FloorPosData floorPosData,
                        glm::vec2 offsetDirection);
    Routine ObstacleObjectDamage(Ref<PlayerCharacterController> hero, FloorAddress floorCurrentId,
                                 FloorPosData floorPosData, glm::vec2 offsetDirection);
    // Counts a label from oldValue to newValue (at most 15 steps).
    Routine changeValue(Ref<NumberValue> textValue, int oldValue, int newValue, float timeDelay);
    void sfxWeapon(int weaponsId);
    void soundEnemyAttack(const std::string& enemyId);
    void setBloodEffect(const std::string& nameEffect, glm::vec3 pos);

    // Pickups and bonus targets.
    Routine buffItemGet(Ref<PlayerCharacterController> hero, FloorAddress floorCurrentId, FloorPosData floorPosData,
                        glm::vec2 offsetDirection);
    Routine weaponsItemGet(Ref<PlayerCharacterController> hero, FloorAddress floorCurrentId,
                           FloorPosData floorPosData, glm::vec2 offsetDirection);
    Routine weaponsItemGetReward(Ref<PlayerCharacterController> hero, FloorAddress floorCurrentId,
                                 FloorPosData floorPosData, glm::vec2 offsetDirection);
    Routine treasureBonusGet(Ref<PlayerCharacterController> hero, FloorAddress floorCurrentId,
                             FloorPosData floorPosData);
    Routine seduceGirlsGet(Ref<PlayerCharacterController> hero, FloorAddress floorCurrentId,
                           FloorPosData floorPosData);

    // Level resolution.
    Routine checkEmptyEnemyTowerInteractive();
    bool autoLastAction();
    Routine actionTreasure(Ref<Transform> treasureObject);
    Routine actionSaveGirl(Ref<Transform> girlSaveObject);
    Routine win(bool isSetWinAnim, float timeDelay);
    Routine lose();

    // Giant boss finale.
    Routine actionGiantBossCounterVailingAttack(Ref<PlayerCharacterController> hero,
                                                Ref<EnemyCharacterScript> giantBossScript);
    Routine actionGiantBossNormal(Ref<PlayerCharacterController> hero, Ref<EnemyCharacterScript> giantBossScript);
    Routine scaleCamera(float offset, float time);
    void addForceFloorPart(Transform* floorPartParent, glm::vec3 centerPoint, glm::vec3 direction, float forceOffset,
                           float gravity);
    void addForceFloor_1_Part(Transform* item, glm::vec3 centerPoint, glm::vec3 direction, float forceOffset,
                              float gravity);
    // The landing of the flying boss (the landing collider calls it; the
    // flight guard calls it when the boss never arrives).
    void giantBossLanded();
    // Longest flight before the landing is handled without the collider.
    float giantBossFlightLimit = 6.0f;

    // True while the board plays on without the player (a last fight that
    // goes on by itself, a finale, the win or the loss): no drag is taken
    // then, however long it runs. False again once drags are handed back or
    // the board is cleared.
    bool isPlayingOut() const { return playingOut_; }

    // Starts a routine that plays on the current board: floor checks, floor
    // moves, actions, the decision after them, walks and finales. clearMap
    // stops every one of them, so none goes on acting on the next board.
    RoutineHandle startBoardRoutine(Routine r);

    // The session's copies the board plays on (the session's when unset).
    std::shared_ptr<LevelDataScriptable> levelDataStart() const;
    std::shared_ptr<LevelDataScriptable> levelDataCurrent() const;

private:
    // Floor (t, f) of the current copy, or nothing.
    FloorData* floorAt(FloorAddress a) const;
    int enemyCountOfPair() const;
    void startAction(Routine r);
    Routine attackSequence(AnimScript* attacker, bool attackerIsHero, Ref<PlayerCharacterController> hero,
                           Ref<EnemyCharacterScript> enemy, bool lastClip, bool boss, std::function<void(const std::string&)> finalEffect);
    std::function<void(const std::string&)> heroFinalBlow(Ref<PlayerCharacterController> hero,
                                                          Ref<EnemyCharacterScript> enemy, int h, int e);
    void blowOnEnemy(PlayerCharacterController* hero, EnemyCharacterScript* enemy, const std::string& word, bool boss);
    void blowOnHero(PlayerCharacterController* hero, EnemyCharacterScript* enemy, const std::string& word, bool boss);
    void dropHeroWeapons(PlayerCharacterController* hero);
    Routine approach(Ref<PlayerCharacterController> hero, glm::vec2 offsetDirection, float reach, bool* moved);
    Routine bonusGroup(Ref<PlayerCharacterController> hero, FloorAddress floorCurrentId, FloorPosData floorPosData,
                       bool girls);
    Routine giantBossOpening(Ref<PlayerCharacterController> hero, Ref<EnemyCharacterScript> boss);
    Routine giantBossTransform(Ref<PlayerCharacterController> hero, Ref<EnemyCharacterScript> boss, bool exchange);
    Routine giantBossKnockOut(Ref<PlayerCharacterController> hero, Ref<EnemyCharacterScript> boss);
    Routine giantBossDefeat(Ref<PlayerCharacterController> hero, Ref<EnemyCharacterScript> boss, bool exchange);
    Routine giantBossFlightGuard(Ref<EnemyCharacterScript> boss);
    Routine giantBossFrame(Ref<PlayerCharacterController> hero, Ref<EnemyCharacterScript> boss, RoutineHandle zoom);
    InGameAdSwitches adSwitches() const;
    std::shared_ptr<LevelDataScriptable> start_, current_;
    bool playingOut_ = false;
    RoutineHandle flightGuard_;
    // Where the finale's camera frames the fight (valid while framed).
    bool finaleFramed_ = false;
    float finaleRight_ = 0.0f;
    std::vector<RoutineHandle> boardRoutines_;
    // Counts clearMap calls: a late ad callback of an earlier board does nothing.
    int boardGeneration_ = 0;
    const ObjectTemplateListData* registry() const;
    GameObject* make(const ObjectTemplate& t, Transform* parent);
    void chooseTowerSet(TowerType type);
    void buildLayout(const LevelDataScriptable& start, LevelDataScriptable& current);
    void placeGiantBoss(GameObject* boss, Transform* floor, float size);
};

}  // namespace tb
