/*
 * Forwards the board's requests to whoever can serve them. A function tries its hook first, and an
 * installed hook replaces the default entirely. Without one, the request goes to a static function
 * or a live instance, or is logged as unconnected and answered with a fallback. The hooks and the
 * set of logged names are static state shared by the whole program, so an installed hook stays
 * until it is replaced or Reset runs.
 */
#include "game/board/BoardCalls.h"

#include <set>

#include "ads/AdsController.h"
#include "analytics/EventLog.h"
#include "analytics/FirebaseAnalytist.h"
#include "app/RealTime.h"
#include "app/SaveGame.h"
#include "config/LiveConfiguration.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/core/Tween.h"
#include "game/board/Props.h"
#include "game/meta/UIController.h"

namespace tb {

namespace {

// Kept inside a function so the set is built on first use, whatever the order in which other
// static objects are initialised.
std::set<std::string>& warned() {
    static std::set<std::string> w;
    return w;
}

// One error per missing owner and call.
void notConnected(const std::string& call) {
    // insert reports true only for a name not yet in the set, so a hundred calls to an unconnected
    // setEffect log "board setEffect" once.
    if (warned().insert(call).second) log::UnwiredSeam("board " + call);
}

}  // namespace

void BoardCalls::onSound(keySound key) {
    if (onSoundHook) return onSoundHook(key);
    UIController::onSound(key);
}

void BoardCalls::onMusic(keyMusic key) {
    if (onMusicHook) return onMusicHook(key);
    UIController::onMusic(key);
}

void BoardCalls::offMusic(keyMusic key) {
    if (offMusicHook) return offMusicHook(key);
    UIController::offMusic(key);
}

void BoardCalls::onVibrate(int milliseconds) {
    if (onVibrateHook) return onVibrateHook(milliseconds);
    UIController::onVibrate(milliseconds);
}

void BoardCalls::notRaycastItem(bool shown) {
    if (setNotRaycastItemHook) return setNotRaycastItemHook(shown);
    // The missing controller is only logged here; the static call below is made either way, unlike
    // showRatePanel, which needs the instance itself.
    if (!UIController::instance) notConnected("notRaycastItem");
    UIController::setNotRaycastItem(shown);
}

bool BoardCalls::loadingAdsPanelActive() {
    if (isLoadingAdsPanelHook) return isLoadingAdsPanelHook();
    return UIController::isLoadingAdsPanel();
}

void BoardCalls::setNotiAds() {
    if (setNotiAdsHook) return setNotiAdsHook();
    if (!UIController::instance) notConnected("setNotiAds");
    UIController::setNotiAds();
}

void BoardCalls::setDiamond() {
    if (setDiamondHook) return setDiamondHook();
    UIController::setDiamond();
}

void BoardCalls::showRatePanel() {
    if (showRatePanelHook) return showRatePanelHook();
    // showRateGame is a member function, so the instance is tested before use; with no controller
    // the request is logged and dropped.
    if (UIController::instance) return UIController::instance->showRateGame();
    notConnected("ratePanel");
}

void BoardCalls::CurveMove(Transform* target, glm::vec3 destination, float maxOffset, float time,
                           const std::string& type, std::function<void()> isDone, float delayTime,
                           bool isDontDestroy, bool isRotate, bool isDisable) {
    // isDone is moved in both branches, which is fine because this one returns before the second
    // move is reached.
    if (curveMoveHook)
        return curveMoveHook(target, destination, maxOffset, time, type, std::move(isDone), delayTime,
                             isDontDestroy, isRotate, isDisable);
    UIController::CurveMove(target, destination, maxOffset, time, type, std::move(isDone), delayTime, isDontDestroy,
                            isRotate, isDisable);
}

void BoardCalls::delaySetActive(GameObject* g, float time, bool active) {
    if (delaySetActiveHook) return delaySetActiveHook(g, time, active);
    UIController::delaySetActive(g, time, active);
}

// The hook takes over the crediting along with the animation, since changeCoin is skipped when it
// is installed. Without a hook, a flight with coin 50 and source "win" becomes changeCoin(50,
// "win") at once; the delays and positions are ignored.
void BoardCalls::coinFlyEffect(const CoinFlight& flight) {
    if (coinFlyEffectHook) return coinFlyEffectHook(flight);
    notConnected("coinFlyEffect");
    // Without the flight the coins are still credited.
    SaveGame::changeCoin(flight.coin, flight.source);
}

void BoardCalls::setEffect(const std::string& name, glm::vec3 pos) {
    if (setEffectHook) return setEffectHook(name, pos);
    notConnected("setEffect");
}

RoutineHandle BoardCalls::spinWinPanel(GameObject* arrow, GameObject* bar, GameObject* bonusText, int coin) {
    if (spinWinPanelHook) return spinWinPanelHook(arrow, bar, bonusText, coin);
    notConnected("spinWinPanelIEnumerator");
    // An empty handle stands for a spin that never started, so the caller gets no running routine
    // to wait on.
    return {};
}

bool BoardCalls::CheckShowInterIngame() {
    if (checkShowInterIngameHook) return checkShowInterIngameHook();
    if (AdsController::instance) return AdsController::instance->CheckShowInterIngame();
    notConnected("CheckShowInterIngame");
    // False means no interstitial is due, so a board without an ads controller simply plays on.
    return false;
}

// The callback is handed to exactly one party. With neither a hook nor a controller, onClosed runs
// immediately, before this function returns, so a caller that resumes play from it isn't left
// waiting; it must therefore be ready for the callback before making the call.
void BoardCalls::ShowIntersitialIngameAd(std::function<void()> onClosed) {
    if (showIntersitialIngameAdHook) return showIntersitialIngameAdHook(std::move(onClosed));
    if (AdsController::instance) return AdsController::instance->ShowIntersitialIngameAd(std::move(onClosed));
    notConnected("ShowIntersitialIngameAd");
    if (onClosed) onClosed();
}

bool BoardCalls::CheckRewardedAd() {
    if (checkRewardedAdHook) return checkRewardedAdHook();
    if (AdsController::instance) return AdsController::instance->CheckRewardedAd();
    notConnected("CheckRewardedAd");
    return false;
}

// Only the controller path shows the not-earned notice; a hook receives onFailed unwrapped and has
// to show any notice itself. With no owner, onFailed runs before this function returns and
// onRewarded is never called, so no reward is given without an ad.
void BoardCalls::ShowRewardedAd(std::function<void()> onRewarded, std::function<void()> onFailed) {
    if (showRewardedAdHook) return showRewardedAdHook(std::move(onRewarded), std::move(onFailed));
    if (AdsController::instance)
        return AdsController::instance->ShowRewardedAd(std::move(onRewarded), [onFailed = std::move(onFailed)] {
            // The notice comes before the caller's own failure handling, and is shown even when
            // onFailed is empty.
            UIController::setRewardNotEarnedNoti();
            if (onFailed) onFailed();
        });
    notConnected("ShowRewardedAd");
    if (onFailed) onFailed();
}

void BoardCalls::logEvent(const std::string& name, const std::vector<Parameter>& parameters) {
    if (logEventHook) return logEventHook(name, parameters);
    // An event without parameters goes to the overload that takes just a name.
    if (parameters.empty())
        EventLog::logEvent(name);
    else
        EventLog::logEvent(name, parameters);
}

void BoardCalls::userProperty_Levelup(int level, float timeDelay) {
    if (userPropertyLevelupHook) return userPropertyLevelupHook(level, timeDelay);
    if (FirebaseAnalytist::instance) {
        // The member call produces the routine and StartCoroutine runs it on the same instance, so
        // this function returns without waiting for timeDelay.
        FirebaseAnalytist::instance->StartCoroutine(FirebaseAnalytist::instance->userProperty_Levelup(level, timeDelay));
        return;
    }
    notConnected("userProperty_Levelup");
}

int BoardCalls::levelMaxFreeRewardWin() {
    if (levelMaxFreeRewardWinHook) return levelMaxFreeRewardWinHook();
    // Both the live configuration and its integration section can be null. Either gap falls
    // through to the same log entry and a result of 0.
    if (auto* live = LiveConfiguration::Current())
        if (const auto* c = live->configureIntegration()) return c->ingameConfig.levelMaxFreeRewardWin;
    notConnected("levelMaxFreeRewardWin");
    return 0;
}

bool BoardCalls::checkNetwork() {
    if (checkNetworkHook) return checkNetworkHook();
    return RealTime::checkNetwork();
}

void BoardCalls::setBootLevel(int level) {
    if (setBootLevelHook) return setBootLevelHook(level);
    // There is no default owner for this call: without the hook the level is logged as unconnected
    // and not stored here.
    notConnected("DontDestroyOnload.level");
}

Transform* BoardCalls::cameraFollowTransform() {
    if (cameraFollowTransformHook) return cameraFollowTransformHook();
    if (CameraFollow::instance) return &CameraFollow::instance->transform();
    notConnected("CameraFollow");
    // Callers have to handle null, which is the result when neither a hook nor a camera-follow
    // object exists. The name logged is shared with cameraFollowTarget, so the two produce one log
    // entry between them.
    return nullptr;
}

void BoardCalls::cameraFollowTarget(Transform* target) {
    if (cameraFollowTargetHook) return cameraFollowTargetHook(target);
    if (CameraFollow::instance) {
        CameraFollow::instance->targetFollowTransform = target;
        // The flag is derived from the target so the two can't disagree: passing null clears the
        // target and stops the follow in one call.
        CameraFollow::instance->isFollow = target != nullptr;
        return;
    }
    notConnected("CameraFollow");
}

// A hook added to the struct must be cleared here too, or it would carry over from one test to the
// next. The chained assignments work because the hooks in each chain have the same signature.
void BoardCalls::Reset() {
    onSoundHook = {};
    onMusicHook = offMusicHook = {};
    onVibrateHook = {};
    setNotRaycastItemHook = {};
    isLoadingAdsPanelHook = {};
    setNotiAdsHook = setDiamondHook = showRatePanelHook = {};
    curveMoveHook = {};
    delaySetActiveHook = {};
    coinFlyEffectHook = {};
    setEffectHook = {};
    spinWinPanelHook = {};
    checkShowInterIngameHook = checkRewardedAdHook = {};
    showIntersitialIngameAdHook = {};
    showRewardedAdHook = {};
    logEventHook = {};
    userPropertyLevelupHook = {};
    levelMaxFreeRewardWinHook = {};
    checkNetworkHook = {};
    setBootLevelHook = {};
    cameraFollowTransformHook = {};
    cameraFollowTargetHook = {};
    // With the names forgotten, a call that is still unconnected is logged once more.
    warned().clear();
}

}  // namespace tb
