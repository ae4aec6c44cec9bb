#pragma once
// The challenge panel of the home menu: browse the challenge levels one by
// one (number, towers, featured enemy, gem and coin reward) and play the
// shown one for a rewarded video. There is no saved challenge progress:
// every challenge can always be chosen, and winning one never moves the
// campaign level.
//
// Panel contract ("body" is challengePanel 0/1):
//   body/0        title text
//   body/1/1/0    tower marks, one child per possible tower
//   body/1/0/1    enemy figures, named "EnemyCharacter_" + enemy, each an enemy
//   body/1/2/0    reward box: 1/0 the gem text, 2/0 the coin text
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "game/data/LevelData.h"

namespace tb {

class GameObject;
class Transform;

class ChallengeController : public Behaviour {
public:
    static inline Ref<ChallengeController> instance;

    Ref<Transform> challengePanel;
    Ref<GameObject> previousButton, nextButton;

    // Zero-based index of the shown challenge; kept only in memory. The
    // session keeps a copy for its lose panel and HUD, written here.
    int LevelCurrentChallengeId() const { return levelCurrentChallengeId; }
    void SetLevelCurrentChallengeId(int id);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void loadChallenge();
    void setNextLevelChallengeUI();
    void setPreviousLevelChallengeUI();
    void playChallengeLevel();
    // The home menu's challenge button: the first challenge, panel shown.
    void openChallenge();
    void closeChallenge();

    // The challenge levels (the template registry's list).
    static const LevelAssetList* challenges();
    // index when it names a challenge, else 0 (the first challenge).
    static int validIndex(int index);

private:
    int levelCurrentChallengeId = 0;
    void showFigure(EnemyCharacterId enemy);
};

}  // namespace tb
