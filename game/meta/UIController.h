#pragma once
// The play scene's hub for screen-level UI: shared panels and overlays,
// camera and canvas fitting, balances, notices, the settings buttons, the
// rate popup and legal links, scene reloads behind a curtain, developer keys,
// the sound shortcuts and the UI motion operations.
//
// The shortcuts other modules call (onSound, setCoin, CurveMove, ...) are
// static: they act on the instance and are safe when there is none.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "app/StaticVar.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ease.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace tb {

class Canvas;
class CanvasGroup;
class GameObject;
class MainCamera;
class Scrollbar;
class Text;
struct Parameter;

class UIController : public Behaviour {
public:
    static inline Ref<UIController> instance;

    // Scene references.
    Ref<GameObject> noticationTextPanel;
    Ref<Text> noticationText;
    Ref<GameObject> notRaycast;       // 0.2 s blocker after a button press
    Ref<GameObject> notRaycastItem;   // held while the board or an ad is busy
    Ref<GameObject> whiteFade;
    Ref<GameObject> loadingAdsPanel;
    Ref<GameObject> loadingScenePanel;
    Ref<GameObject> settingPanel;
    Ref<GameObject> ratePanel;
    Ref<GameObject> noInternetNoticationObject;
    Ref<GameObject> adsNotReadyNoticationObject;
    std::vector<Ref<GameObject>> coinPos;     // first child of each carries the balance text
    std::vector<Ref<GameObject>> diamondPos;
    std::vector<Ref<MainCamera>> cameras;     // extra cameras fitted with the main one
    std::vector<Ref<Canvas>> canvas;

    Ease tweenEaseTypeOff = Ease::easeOutQuint;
    float rateScreenToCamera = 0.0f;
    float defaultCameraSize = 0.0f;

    // The D (wipe the save store) and R (reload the scene) keys. Off unless
    // the environment sets TB_DEVELOPER_KEYS=1: desktop and browser players
    // have keyboards, and one stray D would wipe their progress.
    static bool developerKeys();
    static void SetDeveloperKeys(bool on);

    // Where analytics events go (the event log when empty; tests capture).
    using EventSink = std::function<void(std::string_view name, const std::vector<Parameter>&)>;
    static inline EventSink eventSink;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void init();
    static void setCoin();
    static void setDiamond();
    // Currency already stored but still flying in: the counters show the
    // balance without it until its pieces land (delta > 0 holds, < 0 lands).
    static void holdShownCoin(int delta);
    static void holdShownDiamond(int delta);
    void setOrthographicSize(float size, float horizontalFieldOfView = 0.0f);
    static void pause(bool b);

    // Button feedback.
    void buttonMusic();
    void setNotRaycast();

    // Notices.
    void setNoticationText(const std::string& s);
    static void setNotiAds();
    // A rewarded video that ended without its reward (closed early, or it
    // could not play) says so instead of returning to the screen silently.
    static void setRewardNotEarnedNoti();
    static constexpr const char* kRewardNotEarned = "The video ended early: no reward this time.";
    void setNoInternetNoti();
    void setAdsNotReadyNoti();

    // Settings buttons.
    void setSound();
    void setMusic();
    void setVibration();

    // Rate popup and links.
    void showRateGame();
    void notRate();
    void rateGame();
    void openTerm();
    void openPolicy();
    // Trimmed; an empty or malformed address is refused with a log line.
    static bool openUrl(std::string_view url);

    // Scene reload: 1 "Gameplay", 0 "LoadingScene", anything else nothing.
    void reset(int i);
    static void reset(const std::string& nameScene);

    // Sound shortcuts.
    static void onSound(keySound key);
    // By key text ("CoinFly"); an unknown text is logged and plays nothing.
    static void onSound(std::string_view keyText);
    static void onMusic(keyMusic key);
    static void offMusic(keyMusic key);
    static void onVibrate(int milliseconds);
    static void vibrate();

    // Overlays other modules raise and lower.
    static void setNotRaycastItem(bool on);
    static bool isNotRaycastItem();
    static void setLoadingAdsPanel(bool on);
    static bool isLoadingAdsPanel();

    // Panels from buttons: open activates the panel and grows its first child
    // open; close shrinks it and deactivates the panel when the shrink ends.
    // While it shrinks it takes no taps: a tap right after the close goes to
    // what it uncovers (the win panel's bonus after the rate popup's "Later").
    void openPanel(GameObject* panel);
    void closePanel(GameObject* panel);

    // Popups and motion.
    void popupScale(GameObject* g);
    void popupScaleHorizontal(GameObject* g);
    void popupScaleVertical(GameObject* g);
    void popupScalePause(GameObject* g);
    void popupScaleOff(GameObject* g);
    void popupScaleHorizontalOff(GameObject* g);
    void popupScaleVerticalOff(GameObject* g);
    void ShakePosition(GameObject* g);
    void ShakeRotation(GameObject* g);
    void fly(GameObject* target);
    static void setScroll0f(Scrollbar* bar);
    static void setScroll1f(Scrollbar* bar);
    static void setScroll0_5f(Scrollbar* bar);
    static void setScroll0_25f(Scrollbar* bar);
    static void setScroll0_75f(Scrollbar* bar);
    static void setColorText(Text* t);
    static void delaySetActive(GameObject* g);
    static void delaySetActive(GameObject* g, float time, bool b);
    static RoutineHandle CurveMove(Transform* target, glm::vec3 destination, float maxOffset, float time,
                                   std::string type, std::function<void()> isDone = {}, float delayTime = 0.0f,
                                   bool isDontDestroy = false, bool isRotate = false, bool isDisable = false);
    static std::vector<int> caculatorEffectCount(int count, int value);

private:
    Routine loadSceneRoutine(std::string name);
    void popupOpen(GameObject* g, glm::vec3 from, bool sendPause);
    void popupClose(GameObject* g, glm::vec3 to);
    static void logEvent(eventKey key, const std::vector<Parameter>& parameters);
    static void restartNotice(GameObject* notice);
    void installSeams();
    void removeSeams();

    std::function<void()> savedSetCoin_;
    std::function<void(const std::string&)> savedNotice_;
    std::function<void(bool)> savedCurtain_;
    std::function<bool()> savedCurtainActive_;
    bool seamsInstalled_ = false;

    // Panels shrinking away: reopening one cancels its pending deactivation.
    struct PendingClose {
        Ref<GameObject> panel;
        RoutineHandle routine;
        Ref<CanvasGroup> group;
        bool blocked = true;
    };
    std::vector<PendingClose> closing_;
};

// On a notice: opens with the popup animation each time it is activated and,
// after autoHideSeconds (0: never), closes with the closing animation and
// deactivates itself.
// Turns its object about z on unscaled time (loading spinners keep turning
// while the game is paused).
class Spin : public Behaviour {
public:
    float degreesPerSecond = -300.0f;
    void Update() override;
};

class NoticePopup : public Behaviour {
public:
    float autoHideSeconds = 2.5f;
    void OnEnable() override;

private:
    Routine hideAfter(float seconds);
};

}  // namespace tb
