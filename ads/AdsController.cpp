/*
 * Decides whether an ad may be shown, asks the facade to show it behind a curtain, and records the
 * views. The Check functions weigh configuration, level, session and elapsed time before asking
 * the facade whether an ad is ready. The interstitial and rewarded requests do not repeat those
 * checks, so a caller has to make them first. The two success reports close the loop: they stop
 * the waiting coroutine, stamp the times that later checks read, and raise the counters behind the
 * milestone events.
 */
#include "ads/AdsController.h"

#include <climits>
#include <cmath>

#include "ads/AdvertisementsController.h"
#include "config/ConfigLists.h"
#include "config/ConfigureIntegration.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace tb {

namespace {
// Can be null, so each caller tests it. The coroutines fetch it after their wait rather than
// before, because it may have changed in the meantime.
AdvertisementsController* Facade() { return AdvertisementsController::instance.get(); }
void Curtain(bool show) {
    if (auto& set = AdsHost::Get().setCurtain) set(show);
}
}  // namespace

void AdsController::Awake() {
    if (!instance) instance = this;
}

// Only the registered controller clears the slot, so destroying a second one leaves the first in
// place.
void AdsController::OnDestroy() {
    if (instance.get() == this) instance.reset();
}

double AdsController::Now() { return Time::realtimeSinceStartup(); }

// Drops the fraction, and gives INT32_MIN for NaN or a value outside the int range, where the cast
// would be undefined. Stamps made this way lie up to a second early: an ad shown at 12.9 is stored
// as 12, so a 30-second delay is over at 42.0, not 42.9.
std::int32_t AdsController::Truncate(double seconds) {
    if (std::isnan(seconds) || seconds >= 2147483648.0 || seconds < -2147483648.0) return INT32_MIN;
    return static_cast<std::int32_t>(seconds);
}

bool AdsController::IsMilestone(int count) {
    for (int m : kMilestones)
        if (m == count) return true;
    return false;
}

// ---- decisions -----------------------------------------------------------------

bool AdsController::CheckShowInter() const {
    const AdsSettingConfig& cfg = CurrentAdsSettings();
    // Either flag is enough; interstitials are off only when both are false.
    if (!(cfg.isEnableAds || cfg.isEnableInter)) return false;
    if (!CheckTimeShowInter()) return false;
    AdvertisementsController* f = Facade();
    return f && f->checkInterAvailable();
}

// Two delays must both have passed, one since the last stamped interstitial and one since the last
// rewarded or app-open ad. A gap equal to the delay already counts as passed.
bool AdsController::CheckTimeShowInter() const {
    const AdsSettingConfig& cfg = CurrentAdsSettings();
    if (AdsHost::Get().savedLevel() < cfg.levelShowInter) return false;
    double now = Now();
    if (now - lastTimeShowInter < cfg.timeDelayInter) return false;
    if (now - lastTimeShowRewardOrAppOpenAds < cfg.timeDelayInterAfterAds) return false;
    return true;
}

bool AdsController::CheckShowInterIngame() const {
    const AdsSettingConfig& cfg = CurrentAdsSettings();
    if (!(cfg.isEnableAds || cfg.isEnableInterIngame)) return false;
    if (!CheckTimeShowInterIngame()) return false;
    AdvertisementsController* f = Facade();
    return f && f->checkInterAvailable();
}

// Depends on the running session alone and does not look at the time stamps that space the
// ordinary interstitials.
bool AdsController::CheckTimeShowInterIngame() const {
    std::optional<SessionState> s = AdsHost::Get().session();
    if (!s) return false;  // no level is running
    if (s->isShowInterIngame || s->isPlayChallenge) return false;
    const AdsSettingConfig& cfg = CurrentAdsSettings();
    // The configured list counts levels one higher than levelCurrent, so a levelCurrent of 4 is
    // looked up as 5.
    if (!LevelListContains(cfg.levelConfigShowInterIngame, s->levelCurrent + 1)) return false;
    return s->timePlayLevelCount >= cfg.timeCountShowInterIngame;
}

bool AdsController::CheckRewardedAd() const {
    AdvertisementsController* f = Facade();
    return f && f->checkRewardReady();
}

bool AdsController::checkAppOpenAds() const {
    AdvertisementsController* f = Facade();
    return f && f->IsAppOpenAdAvailable();
}

// ---- requests --------------------------------------------------------------------

void AdsController::ShowIntersitialAd(std::function<void()> onClosed) {
    // The handle is kept so that showInterSuccessful can stop the routine once the ad has been
    // reported.
    interRoutine_ = StartCoroutine(InterRoutine(std::move(onClosed)));
}

// Curtain waits run on real time: a paused game is never left under the curtain.
Routine AdsController::InterRoutine(std::function<void()> onClosed) {
    co_await EndOfFrame{};
    Curtain(true);
    // The setting is in milliseconds: 1500 waits 1.5 seconds.
    co_await WaitRealtime{CurrentAdsSettings().timeShowLoadingAds / 1000.0f};
    logEvent(eventKey::ad_inter_show);
    // Without a facade the callback runs at once, so the caller's flow goes on as if the ad had
    // closed.
    if (auto* f = Facade()) f->ShowInterstitialAd(std::move(onClosed), true);
    else if (onClosed) onClosed();
    // Reached to the end only when no success report has stopped the routine; the curtain then
    // comes down by itself after two seconds.
    co_await WaitRealtime{2.0f};
    Curtain(false);
    interRoutine_ = {};
}

void AdsController::ShowIntersitialIngameAd(std::function<void()> onClosed) {
    StartCoroutine(InterIngameRoutine(std::move(onClosed)));
}

// No handle is stored for this routine, so a success report does not stop it and it runs on to
// lower its own curtain. It also passes false to the facade where InterRoutine passes true.
Routine AdsController::InterIngameRoutine(std::function<void()> onClosed) {
    co_await EndOfFrame{};
    Curtain(true);
    co_await WaitRealtime{CurrentAdsSettings().timeShowLoadingAds / 1000.0f};
    if (auto* f = Facade()) f->ShowInterstitialAd(std::move(onClosed), false);
    else if (onClosed) onClosed();
    logEvent(eventKey::ad_inter_show, {{"ad_video_position", std::string("in_game")}});
    co_await WaitRealtime{2.0f};
    Curtain(false);
}

void AdsController::ShowRewardedAd(std::function<void()> onRewarded, std::function<void()> onFailed) {
    rewardRoutine_ = StartCoroutine(RewardRoutine(std::move(onRewarded), std::move(onFailed)));
}

// The callbacks are taken by value because the coroutine outlives the call that started it;
// references would dangle after the first wait. With no facade onFailed runs, so the caller still
// gets an answer.
Routine AdsController::RewardRoutine(std::function<void()> onRewarded, std::function<void()> onFailed) {
    co_await EndOfFrame{};
    Curtain(true);
    co_await WaitRealtime{CurrentAdsSettings().timeShowLoadingAds / 1000.0f};
    logEvent(eventKey::ad_video_show);
    if (auto* f = Facade()) f->ShowRewardedAd(std::move(onRewarded), std::move(onFailed));
    else if (onFailed) onFailed();
    co_await WaitRealtime{2.0f};
    Curtain(false);
    rewardRoutine_ = {};
}

void AdsController::showAppOpenAds() {
    // The stored count is raised by one before the comparison, so with a threshold of 3 a
    // sessionOpen of 2 is enough.
    if (AdsHost::Get().sessionOpen() + 1 >= CurrentAdsSettings().sessionShowAppOpenAds)
        if (auto* f = Facade()) f->ShowAppOpenAd(true);
}

void AdsController::HideBannerAD() {
    if (auto* f = Facade()) f->HideBanner();
}

void AdsController::StartLaunchAppOpen() { StartCoroutine(LaunchAppOpenRoutine()); }

// Looks for a ready ad up to six times, one second apart after a two-second start, so at about 2
// to 7 seconds, and then gives up.
Routine AdsController::LaunchAppOpenRoutine() {
    co_await WaitSeconds{2.0f};
    AdsHost& host = AdsHost::Get();
    for (int check = 0; check < 6; ++check) {
        // Ends the search as soon as the loading scene is gone or a session exists, so the launch
        // ad does not come up over a running level.
        if (!CurrentAdsSettings().isEnableAppOpenAds || !host.loadingScenePresent() || host.session().has_value())
            co_return;
        if (checkAppOpenAds() && CurrentAdsSettings().isEnableAppOpenAds) {
            // The routine ends here even if showAppOpenAds declines because of the session count.
            showAppOpenAds();
            co_return;
        }
        co_await WaitSeconds{1.0f};
    }
}

// ---- reports -----------------------------------------------------------------------

void AdsController::showInterSuccessful(bool isSetTimeShow) {
    if (interRoutine_.IsRunning()) StopCoroutine(interRoutine_);
    interRoutine_ = {};
    // With isSetTimeShow false the view is still counted below, but the spacing of the next
    // interstitial does not change.
    if (isSetTimeShow) lastTimeShowInter = Truncate(Now());
    AdsHost& host = AdsHost::Get();
    int inter = host.addToCounter(StaticVar::ToText(keyDataSave::Inter_TotalCount));
    int total = host.addToCounter(StaticVar::ToText(keyDataSave::TotalAds_TotalCount));
    if (host.userProperty_Viewads) host.userProperty_Viewads(1, 0.1f);
    // The two counters reach their milestones independently, so one view can log two events.
    if (IsMilestone(inter)) Milestone("campaign_ad_inter_view_", inter);
    if (IsMilestone(total)) Milestone("campaign_ad_total_view_", total);
}

// Both kinds stamp the same time and raise the shared total, but only a rewarded ad stops a
// routine and has a counter of its own. For an app-open ad reward stays 0 and is never tested as a
// milestone.
void AdsController::showRewardOrAppOpenAdsSuccessful(bool isReward) {
    AdsHost& host = AdsHost::Get();
    int reward = 0;
    if (isReward) {
        if (rewardRoutine_.IsRunning()) StopCoroutine(rewardRoutine_);
        rewardRoutine_ = {};
        lastTimeShowRewardOrAppOpenAds = Truncate(Now());
        reward = host.addToCounter(StaticVar::ToText(keyDataSave::Reward_TotalCount));
    } else {
        lastTimeShowRewardOrAppOpenAds = Truncate(Now());
    }
    int total = host.addToCounter(StaticVar::ToText(keyDataSave::TotalAds_TotalCount));
    if (host.userProperty_Viewads) host.userProperty_Viewads(1, 0.1f);
    if (isReward && IsMilestone(reward)) Milestone("campaign_ad_video_view_", reward);
    if (IsMilestone(total)) Milestone("campaign_ad_total_view_", total);
}

// The count becomes part of the event name: a total of 10 would give "campaign_ad_total_view_10".
void AdsController::Milestone(const char* prefix, int count) {
    logEvent(std::string(prefix) + std::to_string(count), {{"session", AdsHost::Get().sessionOpen()}});
}

// ---- event logging -------------------------------------------------------------------

void AdsController::logEvent(std::string_view name) { logEvent(name, {}); }
void AdsController::logEvent(eventKey key) { logEvent(StaticVar::ToText(key), {}); }
void AdsController::logEvent(eventKey key, const std::vector<AdEventParameter>& parameters) {
    logEvent(StaticVar::ToText(key), parameters);
}
// The other overloads end here. Nothing thrown by the hook may escape, because InterRoutine and
// RewardRoutine log while the curtain is up and before they pass on their callbacks; an exception
// there would cut them short.
void AdsController::logEvent(std::string_view name, const std::vector<AdEventParameter>& parameters) {
    try {
        if (auto& fn = AdsHost::Get().logEvent) fn(name, parameters);
    } catch (const std::exception& e) {
        log::Error(std::string("logEvent ") + std::string(name) + ": " + e.what());
    } catch (...) {
        log::Error(std::string("logEvent ") + std::string(name) + ": unknown failure");
    }
}

}  // namespace tb
