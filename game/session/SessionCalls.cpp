/*
 * Sends the session's outgoing calls down one path: an installed hook wins, then the real module
 * where this code knows one, and last a fallback. A fallback does nothing, answers false or an
 * empty list, or runs the close callback, and many of them also leave a log line. Hooks and module
 * instances are looked up at the time of each call, so either may appear or vanish between two
 * calls. The hooks are static and shared by the whole process, so one stays in force until it is
 * overwritten or Reset clears it.
 */
#include "game/session/SessionCalls.h"

#include <set>

#include "ads/AdsController.h"
#include "analytics/EventLog.h"
#include "app/RealTime.h"
#include "engine/core/Log.h"
#include "game/meta/SetupUIPlatform.h"
#include "game/meta/Tutorial.h"
#include "game/meta/UIController.h"

namespace tb {

namespace {
std::set<std::string>& noted() {
    // Built on first use and handed out by reference, so later() and Reset() work on the same set.
    static std::set<std::string> names;
    return names;
}
// A call the game's boot should have connected: an error, once.
void unset(const char* call) { log::UnwiredSeam(std::string("SessionCalls ") + call); }
// A screen another part of the game brings (daily reward, challenges, the
// tutorial overlay): until it is there the session goes on without it.
void later(const char* call) {
    // insert reports true only for a name not yet in the set, so the test and the record are one
    // step: two loadDailyReward calls give one log line.
    if (noted().insert(call).second) log::Info(std::string(call) + ": screen still to come; skipped");
}
}  // namespace

bool SessionCalls::CheckShowInter() {
    if (checkShowInterHook) return checkShowInterHook();
    if (auto* ads = AdsController::instance.get()) return ads->CheckShowInter();
    return false;
}

bool SessionCalls::CheckRewardedAd() {
    if (checkRewardedAdHook) return checkRewardedAdHook();
    if (auto* ads = AdsController::instance.get()) return ads->CheckRewardedAd();
    return false;
}

void SessionCalls::ShowIntersitialAd(std::function<void()> onClosed) {
    // The return matters although the result is void: without it the default path would run as
    // well, with a callback that has already been moved from.
    if (showInterHook) return showInterHook(std::move(onClosed));
    if (auto* ads = AdsController::instance.get()) return ads->ShowIntersitialAd(std::move(onClosed));
    unset("ShowIntersitialAd");
    // Neither move above was reached, so onClosed is still whole here. An empty std::function is
    // skipped because calling one throws.
    if (onClosed) onClosed();  // callers rely on the close call in every case
}

void SessionCalls::ShowRewardedAd(std::function<void()> onRewarded) {
    if (showRewardedHook) return showRewardedHook(std::move(onRewarded));
    if (auto* ads = AdsController::instance.get())
        return ads->ShowRewardedAd(std::move(onRewarded), [] { UIController::setRewardNotEarnedNoti(); });
    // Unlike the interstitial, the callback is dropped here: running it would grant the reward
    // with no ad shown.
    unset("ShowRewardedAd");
}

void SessionCalls::ShowRewardedAdNoReward() {
    // Uses the same hook as ShowRewardedAd. It gets a lambda that does nothing, not an empty
    // std::function, so the hook may call it unchecked.
    if (showRewardedHook) return showRewardedHook([] {});
    if (auto* ads = AdsController::instance.get()) return ads->ShowRewardedAd([] {});
    unset("ShowRewardedAd");
}

void SessionCalls::logEvent(const std::string& name, const std::vector<Parameter>& parameters) {
    if (logEventHook) return logEventHook(name, parameters);
    if (parameters.empty())
        EventLog::logEvent(std::string_view(name));
    else
        EventLog::logEvent(std::string_view(name), parameters);
}

bool SessionCalls::checkNetwork() {
    if (checkNetworkHook) return checkNetworkHook();
    return RealTime::checkNetwork();
}

void SessionCalls::loadDailyReward() {
    if (loadDailyRewardHook) return loadDailyRewardHook();
    later("loadDailyReward");
}

void SessionCalls::showChallengePanel() {
    if (showChallengePanelHook) return showChallengePanelHook();
    // The note is filed under loadChallenge, so search the log for that name; boardWin and
    // heroPowerChanged likewise report as win and changeValue.
    later("loadChallenge");
}

void SessionCalls::showAdsPlayPanel() {
    if (showAdsPlayPanelHook) return showAdsPlayPanelHook();
    unset("showAdsPlayPanel");
}

void SessionCalls::showWeaponsAdsPanel(const std::vector<WeaponsAds>& offer) {
    if (showWeaponsAdsPanelHook) return showWeaponsAdsPanelHook(offer);
    unset("showWeaponsAdsPanel");
}

std::vector<WeaponsAds> SessionCalls::GetWeaponsAdsConfigByLv(int level) {
    if (weaponsAdsConfigHook) return weaponsAdsConfigHook(level);
    unset("GetWeaponsAdsConfigByLv");
    // An empty list keeps the caller's loop or empty() test valid when no source of offers is
    // connected.
    return {};
}

void SessionCalls::setTutorialIsCheckFirstTime(int step) {
    if (setTutorialIsCheckFirstTimeHook) return setTutorialIsCheckFirstTimeHook(step);
    if (auto* tutorial = Tutorial::instance.get()) return tutorial->setTutorialIsCheckFirstTime(step);
    later("setTutorialIsCheckFirstTime");
}

void SessionCalls::resetSkinCharacter(GameObject* figure) {
    if (resetSkinCharacterHook) return resetSkinCharacterHook(figure);
    unset("resetSkinCharacter");
}

void SessionCalls::boardWin(bool isDelay, float time) {
    if (boardWinHook) return boardWinHook(isDelay, time);
    unset("win");
}

void SessionCalls::heroPowerChanged(int oldValue, int newValue) {
    if (heroPowerChangedHook) return heroPowerChangedHook(oldValue, newValue);
    unset("changeValue");
}

void SessionCalls::setFHD_Plus() {
    if (setFHDPlusHook) return setFHDPlusHook();
    if (auto* setup = SetupUIPlatform::instance.get()) setup->setFHD_Plus();
}

// The session's question is whether the lowered layout's buttons are the ones in use.
bool SessionCalls::isPlusFHD() {
    if (isPlusFHDHook) return isPlusFHDHook();
    if (auto* setup = SetupUIPlatform::instance.get()) return setup->usesLoweredLayout();
    return false;
}

// Also drops what ConnectSessionCalls installed, so a test that needs those hooks must connect
// them again. A new hook needs its own line here, or it leaks into the next test.
void SessionCalls::Reset() {
    checkShowInterHook = nullptr;
    checkRewardedAdHook = nullptr;
    showInterHook = nullptr;
    showRewardedHook = nullptr;
    logEventHook = nullptr;
    checkNetworkHook = nullptr;
    loadDailyRewardHook = nullptr;
    showChallengePanelHook = nullptr;
    showAdsPlayPanelHook = nullptr;
    showWeaponsAdsPanelHook = nullptr;
    weaponsAdsConfigHook = nullptr;
    setTutorialIsCheckFirstTimeHook = nullptr;
    resetSkinCharacterHook = nullptr;
    boardWinHook = nullptr;
    heroPowerChangedHook = nullptr;
    setFHDPlusHook = nullptr;
    isPlusFHDHook = nullptr;
    noted().clear();
    log::ResetUnwiredSeams();
}

}  // namespace tb
