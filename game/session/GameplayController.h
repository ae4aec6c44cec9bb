#pragma once
// The play scene's session controller: session start, the home menu and the
// level routine, level choice and the two level copies, timers, navigation
// and developer keys; the level HUD and preview; the win and lose panels'
// buttons and the direct end entry points; pooled effects, coin and gem
// flights credited piece by piece, the prize popup and the receive panel.
//
// Scene contract (child positions the operations rely on) is listed next to
// each reference below; the play scene's contract test walks them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "app/StaticVar.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/data/LevelData.h"

namespace tb {

class CameraComponent;
class GameObject;
class Text;
class Transform;

// One coin or gem flight (ranges are drawn per piece).
struct FlyParams {
    int amount = 0;
    int countSeed = 0;
    Transform* startTransform = nullptr;
    glm::vec3 offsetStart{0.0f};
    Transform* targetFly = nullptr;
    glm::vec2 offsetCurve{0.0f}, offsetX{0.0f}, offsetY{0.0f};
    glm::vec2 timeRange{1.0f, 1.0f}, timeDelayFly{0.0f, 0.0f};
    std::string source;
    float timeDelay = 0.0f;  // accepted, not used
    // Already in the store (a prize saved in one write) and held back on the
    // counters by the caller (UIController::holdShownCoin): landing pieces
    // only show it arriving.
    bool credited = false;
};

// A prize: its kind (Coin, Diamond, Head, Skin, Costume, Weapon) and value.
struct Gift {
    keyDataSave typeGift = keyDataSave::Coin;
    std::string value;
};

class GameplayController : public Behaviour {
public:
    static inline Ref<GameplayController> instance;

    // Session state.
    int levelCurrent = 0;              // 0-based; the challenge index in challenge mode
    bool isPlayChallenge = false;
    int levelCurrentChallengeId = 0;   // the challenge level picked (challenge screen)
    std::shared_ptr<LevelDataScriptable> levelDataStart;
    std::shared_ptr<LevelDataScriptable> levelDataCurrent;
    int timePlayLevelCount = 0;
    RoutineHandle timePlayLevelRoutine;
    bool isShowInterIngame = false;
    int countLvWin = 0;
    bool isShowDaily = false;
    bool isCanClaimDailyReward = false;
    float timeDelayLoadingScenePanel = 1.0f;
    // Run the session start when the component starts (scenes do; code that
    // only needs the session's state turns it off).
    bool startSession = true;
    RoutineHandle spinWinPanelRoutine;
    std::vector<int> valueBonusSpinWinPanel{2, 3, 5, 3, 2};

    // Scene references.
    Ref<GameObject> menuPanel;
    Ref<GameObject> ingamePanel;     // 0/2 target text; 1, 2 hidden in a new player's first level;
                                     // 2/0/0 hidden in challenges; 2/1/0/0/1 the coin counter
    Ref<GameObject> winPanel;        // 3/1/1 needle, 3/1/2 bar, 3/2 buttons, 1/1/0/0/1 coin counter
    Ref<GameObject> losePanel;       // 2/0/0 title, 3/2/0 skip, 3/2/1 retry, 3/2/2 no thanks,
                                     // 1/1/0/1/1 gem counter
    Ref<GameObject> checkNetworkPopup;
    Ref<CameraComponent> cameraInGame;
    Ref<Transform> cameraFollow;     // what the preview and level moves pan
    Ref<GameObject> hintLv1_0, hintLv1_1, hintLv2_0, hintLv3_0, hintLv3_1;
    std::vector<Ref<Transform>> processLevelTransformList;  // 0 title, 1 six marks (0 todo, 1 now, 2 done)
    Ref<GameObject> dailyRewardPanel;  // 0/1 day slots, 0/2 claim / claim x2 / taken, 1/0/0/1 and 1/0/1/1 counters
    std::vector<Ref<GameObject>> redDotHintDailyReward;
    Ref<GameObject> WeaponsAdsPanel, RewardAdsPlayPanel;
    Ref<GameObject> rewardPopupPanel;                 // 0/2/0 text, 0/2/1 prize pictures
    Ref<GameObject> receivePanel;                     // the variant in use
    std::vector<Ref<GameObject>> receivePanelSize;    // two variants, the second for more than three
    std::function<void()> isReceiveEvent;
    Ref<Transform> coinFlyEffectTransform, diamondFlyEffectTransform;
    Ref<Transform> effectPool, effectTransform;
    std::vector<Ref<GameObject>> listPlayerUI;
    Ref<GameObject> bottomIngameFHDPlus;  // the tall screen's bottom bar (none on other screens)

    // Level lists: the campaign and challenge lists of the template
    // registry unless replaced (a level pack).
    static void SetCampaignOverride(std::vector<LevelDataScriptable> levels);
    static void ClearCampaignOverride();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Session start and navigation.
    void tapPlay();
    void tapPlay(float timeDelaySound);
    void initStart(float timeDelay, float timeDelaySound);
    void initStart(float timeDelay, bool isChallengePanelShow);
    Routine initStartIEnumerator(float timeDelay, bool isChallengePanelShow, float timeDelaySound);
    void initPlay(float timeDelay, float timeDelaySound);
    void initPlayChallenge(float timeDelay, int levelChallengeId);
    Routine initPlayIEnumerator(float timeDelay, bool isChallenge, int levelChallengeId, float timeDelaySound);
    void setupDataTowerId();
    void startJoystick();
    Routine timePlayLevelCountIEnumerator();
    Routine timeIngameEnumerator();
    Routine delayActiveScene();
    void replay(bool isShowInter);
    void nextLevel(bool isShowInter);
    void jumpLv(int jump);
    void backMenuIngame();
    void pause(bool isPause);
    void reconnectNetwork();
    // The campaign asset for a level index (random authored levels past the end).
    const LevelDataScriptable* chooseCampaignLevel(int index);
    LevelAssetList* campaignList();
    LevelAssetList* challengeList();

    // HUD and preview.
    void setProcessLevel();
    static std::string getLevelDescription(TypeLevelTargetWin target);
    Routine previewLevel(std::function<void()> isDone);
    Routine previewKillGiantBoss(std::function<void()> isDone);
    static std::string convertTimeLength(int i);
    static std::string getDataByKey(int id, const std::string& key, const std::string& dataJsonArray);

    // Win and lose panels.
    Routine spinWinPanelIEnumerator(Ref<Transform> arrowRotate, Ref<Transform> xBonusBar, Ref<Text> bonusText,
                                    int startCoin);
    RoutineHandle startSpinWinPanel(Transform* arrowRotate, Transform* xBonusBar, Text* bonusText, int startCoin);
    int getAngleBonus(float pos, Transform* xBonusBar) const;
    void rewardCoinWinPanel();
    void collectWinPanel();
    void rewardSkipLosePanel();
    void rewardRetryLosePanel();
    void nothankLosePanel();
    void backMenuLosePanel();
    void rewardRestart();
    void rewardPowerX2();
    void rewardSkip();
    void win();
    void lose();
    void showInter();
    void showInter(float delayTime);
    void showInter(std::function<void()> isDone);
    void delayShowInter(std::function<void()> onClose);
    void showBanner() {}
    void hideBanner() {}
    void logLose() {}

    // Offer panels: the weapon offer before configured levels and the play
    // offer of levels played after a video. WeaponsAdsPanel child 0 holds
    // 1, 2 the cards (0 pictures "Weapon_<name>", 1 "+N", 2 video icon),
    // 3 the video note, 4 the first offer's pointer, 5 the decline button.
    static std::vector<WeaponsAds> GetWeaponsAdsConfigByLv(int levelId);
    void showWeaponsAdsPanel();
    void watchWeaponsAdsPanel(int weaponIndex);
    void noWeaponsAdsPanel();
    void showAdsPlayPanel();
    void watchAdsPlayPanel();
    void skipAdsPlayPanel();
    // Taking an offered weapon needs a rewarded video on this level.
    bool weaponOfferNeedsVideo() const;

    // Effects and flights.
    static Transform* setEffect(Transform* pool, const std::string& nameEffect, glm::vec3 pos);
    static Transform* setEffect(Transform* pool, const std::string& nameEffect);
    static Transform* setEffect(Transform* pool, glm::vec3 pos);
    static Transform* setEffectText(Transform* pool, const std::string& value, glm::vec3 pos);
    void coinFlyEffect(FlyParams flight);
    void diamondFlyEffect(FlyParams flight);
    Routine coinFlyEffectIEnumerator(FlyParams flight);
    Routine diamondFlyEffectIEnumerator(FlyParams flight);
    void showRewardGiftPopup(const Gift& gift);
    static void setGiftItem(keyDataSave typeGift, const std::string& value, Text* textValue, Transform* t_ListGift);
    void setReceivePanel(std::vector<keyDataSave> listTypeReceive, std::vector<std::string> count,
                         std::function<void()> isReceive, float delay);
    void receiveButton();
    void resetCharacterUI();

    // Daily reward: the seven-day track (plain and doubled amounts by day).
    static const std::vector<int>& dailyRewardValues(bool isX2);
    void loadDailyReward();
    void claimDailyReward();
    void claimX2DailyReward();
    void claimDaily(Transform* t_Day, bool isX2);
    // The day slot whose claim mark shows (null when none can be claimed).
    Transform* claimableDailySlot() const;

    // The win panel's coins (the board sets them when a level is won).
    int coinEnd() const;
    // The saved level as the boot object holds it.
    static int bootLevel();
    static void setBootLevel(int level);

private:
    Routine waitThen(float seconds, std::function<void()> fn);
    Routine flight(FlyParams flight, bool gems);
    Routine receivePanelRoutine(float delay);
    Routine winRoutine();
    Routine loseRoutine();
    void showBottomBar(bool shown);
    void hideHints();
    void stopMusic(std::initializer_list<keyMusic> tracks);
    void afterReward(std::function<void()> reward);
    void checkNetworkForLevel();
    void developerKeys();
    int needleBonus() const;
    void giveBonusCoins(int bonus);
    void flyGemFrom(Transform* from, const std::string& source);
    void takeOfferedWeapon(int weaponIndex);
    std::vector<std::string> receiveCounts_;
    Routine claimDailyRoutine(Ref<Transform> t_Day, bool isX2);
    bool claimingDaily_ = false;
};

// Connects the board's calls to the UI controller and the session (done at
// the session start).
void ConnectBoardCalls();
// Connects the lucky spin's and the daily reward's calls into the session.
void ConnectMetaScreens();
void RegisterDailyRewardOperations();

// Path helper: the node at child positions below root, or null.
Transform* ChildAt(Transform* root, std::initializer_list<int> path);
GameObject* ChildObject(GameObject* root, std::initializer_list<int> path);

}  // namespace tb
