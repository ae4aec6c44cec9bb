#pragma once
// The session controller of the play scene. This holds the state the board
// reads and writes during a level: the level being played, the challenge
// switch, the tutorial hints, the two level copies, the win counter, the
// panels and the board camera. The session's own operations build on it.
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/data/LevelData.h"

namespace tb {

class CameraComponent;
class GameObject;
class Transform;

class GameplayController : public Behaviour {
public:
    static inline Ref<GameplayController> instance;

    int levelCurrent = 0;              // the campaign level played (0-based)
    bool isPlayChallenge = false;
    int levelCurrentChallengeId = 0;   // the challenge level played (0-based)
    int countLvWin = 0;                // levels won this session
    bool isShowInterIngame = false;    // an in-level interstitial was asked for

    // Drag hints of the first levels.
    Ref<GameObject> hintLv1_0, hintLv1_1, hintLv2_0, hintLv3_0, hintLv3_1;

    // The level as it began and as the board changes it.
    std::shared_ptr<LevelDataScriptable> levelDataStart;
    std::shared_ptr<LevelDataScriptable> levelDataCurrent;

    Ref<GameObject> ingamePanel, winPanel, losePanel;
    Ref<CameraComponent> cameraInGame;  // the board camera
    Ref<Transform> effectTransform;     // the effect pools
    RoutineHandle spinWinPanelRoutine;  // the win panel's needle

    void Awake() override {
        if (!instance) instance = this;
    }
    void OnDestroy() override {
        if (instance.get() == this) instance = nullptr;
    }
};

}  // namespace tb
