#pragma once
// A play scene for driving levels through the real drag input on the
// headless clock: board camera, tower set, board controller, drag input,
// session state with its panels, and code-built object templates whose
// clips carry blow events. Levels are written in code with the helpers
// below. The calls the board makes outward are recorded.
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "app/StaticVar.h"
#include "analytics/Parameter.h"
#include "game/board/BoardCalls.h"
#include "game/board/JoystickNumberController.h"
#include "game/board/LoadMapController.h"
#include "game/data/LevelData.h"
#include "game/data/ObjectTemplateList.h"
#include "game/session/GameplayController.h"

namespace tb {

class CameraComponent;

namespace level {
FloorPosData Hero(int power);
FloorPosData Enemy(int power, FloorPosType pos = FloorPosType::PosCenter,
                   EnemyCharacterId id = EnemyCharacterId::Huggy);
FloorPosData Buff(int value, const std::string& sign, FloorPosType pos = FloorPosType::PosCenter);
FloorPosData Weapon(WeaponsId w, int value, const std::string& sign, FloorPosType pos = FloorPosType::PosCenter,
                    bool reward = false);
FloorPosData Trap(int damage, FloorPosType pos = FloorPosType::PosCenter);
FloorPosData CaptiveGirl(FloorPosType pos = FloorPosType::PosRight);
FloorPosData Chest(FloorPosType pos = FloorPosType::PosRight);
FloorPosData Chests(FloorPosType pos = FloorPosType::PosCenter);
FloorPosData Dancers(FloorPosType pos = FloorPosType::PosCenter);
FloorPosData Boss(int power);
FloorPosData Ad(FloorPosType pos = FloorPosType::PosCenter);
FloorData Floor(std::vector<FloorPosData> records, bool shown = true);
LevelDataScriptable Level(TypeLevelTargetWin target, std::vector<std::vector<FloorData>> towers);
}  // namespace level

// Clip timings of the code-built characters.
inline constexpr float kAttackLength = 0.5f;
inline constexpr float kBlowTime = 0.15f;
inline constexpr float kFinalTime = 0.3f;

class PlayScene {
public:
    PlayScene();
    ~PlayScene();
    PlayScene(const PlayScene&) = delete;
    PlayScene& operator=(const PlayScene&) = delete;

    // Builds the level as the session does and opens the input.
    void Build(const LevelDataScriptable& level);

    // Pointer at world points, one frame each, through the camera.
    void Press(glm::vec3 world);
    void Move(glm::vec3 world);
    void Release(glm::vec3 world);
    // Press on the hero, drag over the floor's middle, release there.
    void DragHero(FloorAddress floor);
    // A world point inside the drag rectangle of a floor.
    glm::vec3 FloorPoint(FloorAddress floor);
    // Frames until the input is open again (or the limit passes); true when open.
    bool WaitForControl(double limitSeconds = 10.0);
    void Run(double seconds);

    PlayerCharacterController* hero() const;
    int heroPower() const;
    FloorAddress heroFloor() const;
    Transform* floorObject(FloorAddress a) const;
    const FloorData& floorData(FloorAddress a) const;
    int towerFloors(int tower) const;
    bool winShown() const;
    bool loseShown() const;
    int count(keySound s) const;
    const std::vector<std::pair<std::string, std::vector<Parameter>>>& events() const { return events_; }
    bool logged(const std::string& name) const;

    LoadMapController* map = nullptr;
    JoystickNumberController* joy = nullptr;
    GameplayController* session = nullptr;
    CameraComponent* camera = nullptr;
    Transform* cameraFollow = nullptr;
    ObjectTemplateListData templates;
    // Templates (by name) built from their shipped prefabs rather than the
    // code-built stand-ins; set before Build.
    std::set<std::string> shippedTemplates;
    std::shared_ptr<LevelDataScriptable> start, current;

    std::vector<keySound> sounds;
    std::vector<CoinFlight> flights;
    std::vector<std::string> effects;
    std::vector<std::pair<std::string, std::vector<Parameter>>> events_;
    bool blocker = false;
    int bootLevel = -1;
    int freeRewardBelow = 2;

private:
    void installCalls();
};

}  // namespace tb
