#pragma once
// The calls the board makes into the UI controller, the session's reward
// effects and panels, the ads policy, analytics and the configuration. Each
// hook is installed by its owner; the ads policy, analytics and the
// configuration are reached directly when no hook replaces them. A call whose
// owner is not connected is logged (once per call) and takes its safe
// fallback, so play never stops on a missing piece.
#include <functional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "analytics/Parameter.h"
#include "app/StaticVar.h"
#include "engine/core/Routine.h"

namespace tb {

class GameObject;
class Transform;

struct CoinFlight {
    int coin = 0;
    int countSeed = 0;
    Transform* startTransform = nullptr;
    glm::vec3 offsetStart{0.0f};
    Transform* targetFly = nullptr;
    glm::vec2 offsetCurve{0.0f}, offsetX{0.0f}, offsetY{0.0f}, timeRange{0.0f}, timeDelayFly{0.0f};
    std::string source;
    float timeDelay = 0.0f;
};

struct BoardCalls {
    // UI controller: sound, music, vibration, blocker, notices.
    static inline std::function<void(keySound)> onSoundHook;
    static inline std::function<void(keyMusic)> onMusicHook, offMusicHook;
    static inline std::function<void(int)> onVibrateHook;
    static inline std::function<void(bool)> setNotRaycastItemHook;
    static inline std::function<bool()> isLoadingAdsPanelHook;
    static inline std::function<void()> setNotiAdsHook, setDiamondHook, showRatePanelHook;
    static inline std::function<void(Transform* target, glm::vec3 destination, float maxOffset, float time,
                                     const std::string& type, std::function<void()> isDone, float delayTime,
                                     bool isDontDestroy, bool isRotate, bool isDisable)>
        curveMoveHook;
    static inline std::function<void(GameObject*, float, bool)> delaySetActiveHook;
    // Session reward effects and the win panel's needle.
    static inline std::function<void(const CoinFlight&)> coinFlyEffectHook;
    static inline std::function<void(const std::string& name, glm::vec3 pos)> setEffectHook;
    static inline std::function<RoutineHandle(GameObject* arrow, GameObject* bar, GameObject* bonusText, int coin)>
        spinWinPanelHook;
    // Ads policy (AdsController when unset).
    static inline std::function<bool()> checkShowInterIngameHook, checkRewardedAdHook;
    static inline std::function<void(std::function<void()>)> showIntersitialIngameAdHook;
    static inline std::function<void(std::function<void()>, std::function<void()>)> showRewardedAdHook;
    // Analytics and configuration (the event log and live configuration when unset).
    static inline std::function<void(const std::string&, const std::vector<Parameter>&)> logEventHook;
    static inline std::function<void(int level, float delay)> userPropertyLevelupHook;
    static inline std::function<int()> levelMaxFreeRewardWinHook;
    static inline std::function<bool()> checkNetworkHook;
    // The boot object's copy of the saved level.
    static inline std::function<void(int)> setBootLevelHook;
    // The camera-follow object: its transform, and its follow target
    // (nothing stops the follow).
    static inline std::function<Transform*()> cameraFollowTransformHook;
    static inline std::function<void(Transform*)> cameraFollowTargetHook;

    static void onSound(keySound key);
    static void onMusic(keyMusic key);
    static void offMusic(keyMusic key);
    static void onVibrate(int milliseconds);
    static void notRaycastItem(bool shown);
    static bool loadingAdsPanelActive();
    static void setNotiAds();
    static void setDiamond();
    static void showRatePanel();
    static void CurveMove(Transform* target, glm::vec3 destination, float maxOffset, float time,
                          const std::string& type, std::function<void()> isDone, float delayTime,
                          bool isDontDestroy, bool isRotate, bool isDisable);
    static void delaySetActive(GameObject* g, float time, bool active);
    static void coinFlyEffect(const CoinFlight& flight);
    static void setEffect(const std::string& name, glm::vec3 pos);
    static RoutineHandle spinWinPanel(GameObject* arrow, GameObject* bar, GameObject* bonusText, int coin);
    static bool CheckShowInterIngame();
    static void ShowIntersitialIngameAd(std::function<void()> onClosed);
    static bool CheckRewardedAd();
    static void ShowRewardedAd(std::function<void()> onRewarded, std::function<void()> onFailed);
    static void logEvent(const std::string& name, const std::vector<Parameter>& parameters = {});
    static void userProperty_Levelup(int level, float timeDelay);
    static int levelMaxFreeRewardWin();
    static bool checkNetwork();
    static void setBootLevel(int level);
    static Transform* cameraFollowTransform();
    static void cameraFollowTarget(Transform* target);

    // Drops every hook and the once-only warnings (tests).
    static void Reset();
};

}  // namespace tb
