#pragma once
// The board controller: lays out a level's towers, floors and objects from
// the level copies, clears the board, and turns scene objects back into
// tower and floor indexes.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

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
    const ObjectTemplateList* templates = nullptr;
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

private:
    InGameAdSwitches adSwitches() const;
    const ObjectTemplateList* registry() const;
    GameObject* make(const ObjectTemplate& t, Transform* parent);
    void chooseTowerSet(TowerType type);
    void buildLayout(const LevelDataScriptable& start, LevelDataScriptable& current);
    void placeGiantBoss(GameObject* boss, Transform* floor, float size);
};

}  // namespace tb
