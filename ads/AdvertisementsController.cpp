/*
 * Sits between the game and the Advertisements layer: it takes a request for a full-screen ad,
 * hands it on, and lets the caller continue once the ad closes, fails or is not reported in time.
 * After start-up the layer's events come back to the handlers here, which update the ad policy,
 * switch the curtain off, log analytics and schedule the stored callbacks. Interstitial and
 * rewarded requests are tracked by number, with 0 meaning none in progress, and a stale flag marks
 * a request given up on so that its late reports are ignored. App-open ads carry no callback and
 * are spaced by the time of the last ad.
 */
#include "ads/AdvertisementsController.h"

#include <sstream>

#include "ads/AdsController.h"
#include "ads/Advertisements.h"
#include "config/ConfigureIntegration.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace tb {

namespace {
// Default stream formatting keeps six significant digits, so 1234567 becomes 1.23457e+06. Use it
// for log text only.
std::string Number(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}
// Can be null, so callers test the pointer on each use; ads then still run, just without the
// policy being told.
AdsController* Policy() { return AdsController::instance.get(); }
}  // namespace

void AdvertisementsController::Awake() {
    // The first instance keeps the slot; a later duplicate leaves it alone.
    if (!instance) instance = this;
}

void AdvertisementsController::OnDestroy() {
    // Only the registered instance clears the slot, so destroying a duplicate does not unregister
    // the live one.
    if (instance.get() == this) instance.reset();
}

// Whole seconds, the unit in which lastTimeShowAppOpenAds is stored and compared.
int AdvertisementsController::Now() { return AdsController::Truncate(AdsController::Now()); }

void AdvertisementsController::Start() { StartCoroutine(StartUp()); }

Routine AdvertisementsController::StartUp() {
    co_await WaitSeconds{1.0f};
    // The layer is initialized one second after the start and the banner requested one second
    // later, which leaves the networks some time in between.
    initAdvertisementsController();
    co_await WaitSeconds{1.0f};
    ShowBanner();
}

void AdvertisementsController::initAdvertisementsController() {
    // Subscribing comes before Initialize so that reports raised while the layer starts up already
    // find their handlers.
    InitAdEvents();
    Advertisements::Instance()->Initialize();
}

void AdvertisementsController::InitAdEvents() {
    // A second call would add each handler again, and a single report would then be handled twice.
    if (eventsSubscribed_) return;
    eventsSubscribed_ = true;
    Advertisements* layer = Advertisements::Instance();
    // The callbacks hold a Ref and not a bare this: nothing here unsubscribes them, so they check
    // that the controller still exists before calling into it.
    Ref<AdvertisementsController> self(this);
    // Wraps a member function that takes only the network name as a layer callback; onFail does
    // the same for reports that also carry error data.
    auto on = [self](void (AdvertisementsController::*fn)(const std::string&)) {
        return [self, fn](const std::string& name) {
            if (auto* c = self.get()) (c->*fn)(name);
        };
    };
    auto onFail = [self](void (AdvertisementsController::*fn)(const std::string&, const AdLoadFailedData&)) {
        return [self, fn](const std::string& name, const AdLoadFailedData& d) {
            if (auto* c = self.get()) (c->*fn)(name, d);
        };
    };
    layer->OnBannerLoaded.Add(on(&AdvertisementsController::HandleBannerLoaded));
    layer->OnBannerLoadFailed.Add(onFail(&AdvertisementsController::HandleBannerLoadFailed));
    layer->OnBannerShow.Add(on(&AdvertisementsController::HandleBannerShow));
    layer->OnInterstitialLoaded.Add(on(&AdvertisementsController::HandleInterstitialLoaded));
    layer->OnInterstitialLoadFailed.Add(onFail(&AdvertisementsController::HandleInterstitialLoadFailed));
    layer->OnInterstitialShow.Add(on(&AdvertisementsController::HandleInterstitialShow));
    layer->OnInterstitialShowFailed.Add(on(&AdvertisementsController::HandleInterstitialShowFailed));
    layer->OnInterstitialClosed.Add(on(&AdvertisementsController::HandleInterstitialClosed));
    layer->OnRewardedLoaded.Add(on(&AdvertisementsController::HandleRewardedLoaded));
    layer->OnRewardedLoadFailed.Add(onFail(&AdvertisementsController::HandleRewardedLoadFailed));
    layer->OnRewardedShow.Add(on(&AdvertisementsController::HandleRewardedShow));
    layer->OnRewardedShowFailed.Add(on(&AdvertisementsController::HandleRewardedShowFailed));
    layer->OnRewardedClosed.Add(on(&AdvertisementsController::HandleRewardedClosed));
    layer->OnUserEarnRewarded.Add(on(&AdvertisementsController::HandleUserEarnRewarded));
    layer->OnAppOpenShow.Add(on(&AdvertisementsController::HandleAppOpenShow));
    layer->OnAppOpenShowFailed.Add(on(&AdvertisementsController::HandleAppOpenShowFailed));
    layer->OnAppOpenClosed.Add(on(&AdvertisementsController::HandleAppOpenClosed));
    layer->OnPaid.Add([self](const std::string& p, const std::string& t, const AdPaidData& d) {
        if (auto* c = self.get()) c->HandlePaidImpress(p, t, d);
    });
}

void AdvertisementsController::ShowBanner() {
    Advertisements::Instance()->ShowBanner(BannerPosition::BOTTOM, BannerType::Adaptive);
}
void AdvertisementsController::HideBanner() { Advertisements::Instance()->HideBanner(); }
bool AdvertisementsController::checkInterAvailable() const {
    return Advertisements::Instance()->IsInterstitialAvailable();
}
bool AdvertisementsController::checkRewardReady() const {
    return Advertisements::Instance()->IsRewardVideoAvailable();
}
bool AdvertisementsController::IsAppOpenAdAvailable() const {
    // The layer's answer alone is not enough: while one app-open ad is marked as showing, a second
    // must not be started.
    return Advertisements::Instance()->IsAppOpenAvailable() && !isShowingAppOpenAd;
}

void AdvertisementsController::callBackEventAds(AdCallback callback) {
    // The callback runs later from a coroutine, never inside the ad report or request that
    // triggered it, so it can start a new request without re-entering that code.
    StartCoroutine(callBackEventAdsIEnumerator(std::move(callback), kCallbackDelay));
}

// Real time, so a paused game cannot hold a caller back.
Routine AdvertisementsController::callBackEventAdsIEnumerator(AdCallback callback, float time) {
    co_await WaitRealtime{time};
    // An empty callback is allowed, which is why callers may pass one on unchecked.
    if (callback) callback();
}

void AdvertisementsController::HideCurtain() {
    // The hook is optional; without one there is no curtain to switch off.
    if (auto& set = AdsHost::Get().setCurtain) set(false);
}

// ---- interstitial -------------------------------------------------------------

void AdvertisementsController::ShowInterstitialAd(AdCallback onClosed, bool setTimeShow) {
    isSetTimeShow = setTimeShow;
    onClosedInter = std::move(onClosed);
    // With no ad ready the caller still gets its callback, and no request number is taken and the
    // policy stays untouched.
    if (!checkInterAvailable()) {
        log::Info("Interstitial ad is not ready yet.");
        AdCallback cb = std::move(onClosedInter);
        // A moved-from std::function has an unspecified value, so it is cleared explicitly to keep
        // later tests of the member reliable.
        onClosedInter = nullptr;
        callBackEventAds(std::move(cb));
        return;
    }
    if (auto* p = Policy()) p->isAdsShowed = true;
    // Number and flags are set before the hand-over, because a report arriving during the call
    // must already find this request current. The counter is shared with rewarded requests.
    int request = interRequest_ = ++serial_;
    interDisplayed_ = false;
    interStale_ = false;
    // If a failure report has already released the request during this call, the release below
    // finds another number and does nothing.
    if (!Advertisements::Instance()->ShowInterstitial()) {
        ReleaseInterstitial(request, "declined by the mediation layer");
        return;
    }
    StartCoroutine(WatchInterstitial(request, kNoReportSeconds));
}

Routine AdvertisementsController::WatchInterstitial(int request, float seconds) {
    co_await WaitRealtime{seconds};
    // The number ties the timer to its own request: if request 4 has closed and 5 is running, the
    // timer of 4 sees 5 and leaves it alone. An ad that was displayed may stay open for as long as
    // it likes.
    if (interRequest_ == request && !interDisplayed_) ReleaseInterstitial(request, "not reported by the network");
}

void AdvertisementsController::ReleaseInterstitial(int request, const char* why) {
    // Zero is refused explicitly because the show-failed handler passes interRequest_ as it
    // stands; with nothing in progress, 0 would otherwise match 0.
    if (request == 0 || interRequest_ != request) return;
    // Cleared before CancelShow, so a failure report raised by the cancel cannot release the same
    // request twice.
    interRequest_ = 0;
    // Given up on for good: a network that answers later shows nothing and
    // counts nothing.
    interStale_ = true;
    Advertisements::Instance()->CancelShow(SupportedAdTypes::Interstitial);
    log::Warning(std::string("==> Interstitial ") + why + "; continuing without it");
    if (auto* p = Policy()) p->isAdsShowed = false;
    HideCurtain();
    // The caller continues just as after a normal close, but showInterSuccessful is not called,
    // since no ad was completed.
    AdCallback cb = std::move(onClosedInter);
    onClosedInter = nullptr;
    callBackEventAds(std::move(cb));
}

void AdvertisementsController::HandleInterstitialLoaded(const std::string& name) {
    log::Info("==> Interstitial Loaded " + name);
    AdsController::logEvent(eventKey::ad_inter_load_success);
}

void AdvertisementsController::HandleInterstitialLoadFailed(const std::string& name, const AdLoadFailedData& data) {
    log::Info("==> Interstitial Load Failed " + name + " " + data.ErrorMessage);
    AdsController::logEvent(eventKey::ad_inter_load_failed, ErrorParameters(data));
}

bool AdvertisementsController::StaleInterstitial(const std::string& report) const {
    // Reports count as late only while no request is in progress; starting a new one resets the
    // flag.
    if (interRequest_ != 0 || !interStale_) return false;
    log::Warning("==> Interstitial " + report + " of a request already given up on; ignored");
    return true;
}

void AdvertisementsController::HandleInterstitialShow(const std::string& name) {
    log::Info("==> Interstitial Show " + name);
    if (StaleInterstitial("show")) return;
    // From here on the no-report timer leaves the request alone, and the close report ends it.
    interDisplayed_ = true;
}

void AdvertisementsController::HandleInterstitialShowFailed(const std::string& name) {
    log::Info("==> Interstitial FailedToShow " + name);
    ReleaseInterstitial(interRequest_, "failed to display");
}

void AdvertisementsController::HandleInterstitialClosed(const std::string& name) {
    log::Info("==> Interstitial Closed " + name);
    if (StaleInterstitial("close")) {
        // The close is the last report expected from an abandoned ad, so the flag has done its
        // work.
        interStale_ = false;
        return;
    }
    interRequest_ = 0;
    HideCurtain();
    if (auto* p = Policy()) {
        // The policy receives the setTimeShow value that the caller gave with this request.
        p->showInterSuccessful(isSetTimeShow);
        p->isAdsShowed = false;
    }
    // Also delays the next app-open ad on resume, so that it does not follow straight after this
    // one.
    lastTimeShowAppOpenAds = Now();
    if (onClosedInter) {
        AdCallback cb = std::move(onClosedInter);
        onClosedInter = nullptr;
        callBackEventAds(std::move(cb));
    }
}

// ---- rewarded -----------------------------------------------------------------

void AdvertisementsController::ShowRewardedAd(AdCallback onClosed, AdCallback onFailed) {
    onCompleteReward = std::move(onClosed);
    onFailedReward = std::move(onFailed);
    if (!checkRewardReady()) {
        log::Info("Rewarded ad is not ready yet.");
        // No ad means no reward: the success callback is dropped and only the failure callback, if
        // given, is run.
        onCompleteReward = nullptr;
        if (onFailedReward) {
            AdCallback cb = std::move(onFailedReward);
            onFailedReward = nullptr;
            callBackEventAds(std::move(cb));
        }
        return;
    }
    if (auto* p = Policy()) p->isAdsShowed = true;
    int request = rewardRequest_ = ++serial_;
    rewardDisplayed_ = false;
    rewardStale_ = false;
    Ref<AdvertisementsController> self(this);
    // The layer calls this with the network's completion result, separately from the reward and
    // close events, so one video can report along several paths.
    bool handed = Advertisements::Instance()->ShowRewardedVideo([self](bool status) {
        if (auto* c = self.get()) c->HandleRewardedFailedToShow(status);
    });
    if (!handed) {
        ReleaseRewarded(request, "declined by the mediation layer");
        return;
    }
    StartCoroutine(WatchRewarded(request, kNoReportSeconds, true));
}

Routine AdvertisementsController::WatchRewarded(int request, float seconds, bool onlyUndisplayed) {
    co_await WaitRealtime{seconds};
    // Reward, completion and release all reset the number, so a timer left over from a finished
    // request ends here.
    if (rewardRequest_ != request) co_return;
    // The first timer spares a video that is on screen. The one started after a close must not,
    // since a closed video has normally been displayed as well.
    if (onlyUndisplayed && rewardDisplayed_) co_return;
    ReleaseRewarded(request, onlyUndisplayed ? "not reported by the network" : "closed without a result");
}

void AdvertisementsController::ReleaseRewarded(int request, const char* why) {
    if (request == 0 || rewardRequest_ != request) return;
    rewardRequest_ = 0;
    rewardStale_ = true;
    Advertisements::Instance()->CancelShow(SupportedAdTypes::Rewarded);
    log::Warning(std::string("==> Rewarded ") + why + "; no reward");
    if (auto* p = Policy()) p->isAdsShowed = false;
    HideCurtain();
    // Dropped before the caller is told of the failure, so a request given up on can no longer pay
    // out.
    onCompleteReward = nullptr;
    if (onFailedReward) {
        AdCallback cb = std::move(onFailedReward);
        onFailedReward = nullptr;
        callBackEventAds(std::move(cb));
    }
}

void AdvertisementsController::HandleRewardedLoaded(const std::string& name) {
    log::Info("==> Rewarded Loaded " + name);
    AdsController::logEvent(eventKey::ad_video_load_success);
}

void AdvertisementsController::HandleRewardedLoadFailed(const std::string& name, const AdLoadFailedData& data) {
    log::Info("==> Rewarded Load Failed " + name + " " + data.ErrorMessage);
    AdsController::logEvent(eventKey::ad_video_load_failed, ErrorParameters(data));
}

bool AdvertisementsController::StaleRewarded(const std::string& report) const {
    // Works as for interstitials, but the flag is cleared by the completion and not by the close,
    // because the completion normally comes after it.
    if (rewardRequest_ != 0 || !rewardStale_) return false;
    log::Warning("==> Rewarded " + report + " of a request already given up on; ignored");
    return true;
}

void AdvertisementsController::HandleRewardedShow(const std::string& name) {
    log::Info("==> Rewarded Show " + name);
    if (StaleRewarded("show")) return;
    rewardDisplayed_ = true;
}

void AdvertisementsController::HandleRewardedShowFailed(const std::string& name) {
    log::Info("==> Rewarded ShowFailed " + name);
    ReleaseRewarded(rewardRequest_, "failed to display");
}

void AdvertisementsController::HandleRewardedFailedToShow(bool status) {
    // The network's completion: true after a paid-out video (already handled
    // by the reward report), false when it closed early.
    if (status) return;
    log::Info("==> Rewarded FailedToShow");
    if (StaleRewarded("completion")) {
        rewardStale_ = false;
        return;
    }
    // Ends the request, so the timer started by the close finds nothing left to release.
    rewardRequest_ = 0;
    onCompleteReward = nullptr;
    // Empty if the reward was already paid, in which case the caller is not told of a failure as
    // well.
    if (onFailedReward) {
        AdCallback cb = std::move(onFailedReward);
        onFailedReward = nullptr;
        callBackEventAds(std::move(cb));
    }
}

void AdvertisementsController::HandleRewardedClosed(const std::string& name) {
    log::Info("==> Rewarded Closed " + name);
    if (StaleRewarded("close")) return;
    // Full-screen time is over even though the result may still be open; the callbacks are left to
    // the reward, the completion or the grace timer.
    if (auto* p = Policy()) p->isAdsShowed = false;
    lastTimeShowAppOpenAds = Now();
    HideCurtain();
    // The completion normally follows the close at once; a network that never
    // sends it still releases the caller.
    if (rewardRequest_ != 0) StartCoroutine(WatchRewarded(rewardRequest_, kCloseGraceSeconds, false));
}

void AdvertisementsController::HandleUserEarnRewarded(const std::string& name) {
    log::Info("==> User Earn Rewarded " + name);
    if (StaleRewarded("reward")) return;
    // The callback is taken on the first reward report, so a repeated one cannot pay the same
    // request twice.
    if (onCompleteReward) {
        // Stops both timers, and a close that follows starts no new one.
        rewardRequest_ = 0;
        onFailedReward = nullptr;  // paid: the failure path is closed for this request
        if (auto* p = Policy()) p->showRewardOrAppOpenAdsSuccessful(true);
        AdCallback cb = std::move(onCompleteReward);
        onCompleteReward = nullptr;
        callBackEventAds(std::move(cb));
    }
    lastTimeShowAppOpenAds = Now();
    HideCurtain();
    AdsController::logEvent(eventKey::ad_video_reward);
}

// ---- app-open -----------------------------------------------------------------

void AdvertisementsController::ShowAppOpenAd(bool atLaunch) {
    if (!IsAppOpenAdAvailable()) return;
    AdsHost& host = AdsHost::Get();
    bool sessionExists = host.session().has_value();
    bool loadingScene = host.loadingScenePresent();
    if (atLaunch) {
        // A launch ad is only wanted early: at exactly 8.0 seconds it may still show, at 8.5 it is
        // skipped.
        if (AdsController::Now() - host.timeStartFirstScene() > 8.0) return;
        // Launch ads belong to the loading scene before a session exists; otherwise the player
        // would be interrupted in the game.
        if (sessionExists || !loadingScene) return;
    } else {
        // With the last ad at 100 and a delay of 30, a request at 129 is refused and one at 130
        // goes through.
        if (Now() - lastTimeShowAppOpenAds < CurrentAdsSettings().timeDelayAppOpenAds) return;
    }
    // Loading takes precedence when both conditions hold; with neither, no event is logged.
    if (loadingScene)
        AdsController::logEvent(eventKey::ad_open_show, {{"ad_video_position", std::string("loading")}});
    else if (sessionExists)
        AdsController::logEvent(eventKey::ad_open_show, {{"ad_video_position", std::string("resume")}});
    log::Info("On App Open Advertisements.Instance.ShowAppOpenAd();");
    // Set before the hand-over, so that a failure report arriving during the call can clear it and
    // is not overwritten afterwards.
    isShowingAppOpenAd = true;
    // Remembered for the close handler, which treats a launch ad differently.
    isLoadingScene = atLaunch;
    // Nothing handed out means nothing will close: do not stay "showing".
    if (!Advertisements::Instance()->ShowAppOpenAd()) isShowingAppOpenAd = false;
}

void AdvertisementsController::OnApplicationPause(bool paused) {
    Advertisements::Instance()->OnApplicationPause(paused);
    if (paused) return;
    // A resume is also passed on as regained focus, before any of the checks below can return.
    Advertisements::Instance()->OnApplicationFocus(true);
    AdsHost& host = AdsHost::Get();
    const AdsSettingConfig& cfg = CurrentAdsSettings();
    AdsController* policy = Policy();
    if (!Advertisements::Instance()->CanShowOpenAd()) return;
    if (!IsAppOpenAdAvailable()) return;
    // True from the request of an interstitial or rewarded ad until its close or release, so a
    // resume in that span does not put an app-open ad on top.
    if (policy && policy->isAdsShowed) return;
    if (host.curtainActive()) return;
    // With a setting of 3, the ad is held back while the session count is 1 or 2.
    if (host.sessionOpen() < cfg.sessionShowAppOpenAds) return;
    if (!cfg.isEnableAppOpenAds) return;
    // Resume ads need a running session outside the loading scene, the reverse of the launch case.
    // ShowAppOpenAd then applies the time spacing.
    if (!host.session().has_value() || host.loadingScenePresent()) return;
    ShowAppOpenAd(false);
}

void AdvertisementsController::HandleAppOpenShow(const std::string& name) {
    log::Info("==> On App Open Show " + name);
    isShowingAppOpenAd = true;
    lastTimeShowAppOpenAds = Now();
}

void AdvertisementsController::HandleAppOpenShowFailed(const std::string& name) {
    log::Info("==> On App Open Show Failed " + name);
    // Left set, this flag would block later app-open ads. The last-ad time stays as it was, so a
    // failure costs no extra wait.
    isShowingAppOpenAd = false;
}

void AdvertisementsController::HandleAppOpenClosed(const std::string& name) {
    log::Info("==> On App Closed " + name);
    isShowingAppOpenAd = false;
    // After a launch ad the policy is not informed, and the last-ad time remains that of the show
    // report.
    if (!isLoadingScene) {
        if (auto* p = Policy()) p->showRewardOrAppOpenAdsSuccessful(false);
        lastTimeShowAppOpenAds = Now();
    }
}

// ---- banner and revenue -----------------------------------------------------------

void AdvertisementsController::HandleBannerLoaded(const std::string& name) {
    log::Info("==> Banner Loaded " + name);
    isLoadedBaner = true;
    // Start-up requests the banner without looking at the setting, so a disabled banner is taken
    // down here once it has loaded.
    if (!CurrentAdsSettings().isEnableBanner) HideBanner();
    AdsController::logEvent(eventKey::ad_banner_load_success);
    AdsController::logEvent(eventKey::ad_banner_show);
}

void AdvertisementsController::HandleBannerLoadFailed(const std::string& name, const AdLoadFailedData& data) {
    log::Info("==> Banner Load Failed " + name + " " + data.ErrorMessage);
    AdsController::logEvent(eventKey::ad_banner_load_failed, ErrorParameters(data));
}

void AdvertisementsController::HandleBannerShow(const std::string& name) { log::Info("==> Banner Show " + name); }

void AdvertisementsController::HandlePaidImpress(const std::string& platform, const std::string& adType,
                                                 const AdPaidData& paidData) {
    log::Info("==> Paid Event " + platform + " " + adType + " " + Number(paidData.ValueMicro));
    // The optional revenue hook gets the full paid data, not the rounded text written to the log.
    if (auto& revenue = AdsHost::Get().logAdRevenue) revenue(platform, adType, paidData);
}

std::vector<Parameter> AdvertisementsController::ErrorParameters(const AdLoadFailedData& d) const {
    // Connection state is read when the failure is reported, and counts as offline if the host
    // supplies no check.
    bool online = AdsHost::Get().internetStatus ? AdsHost::Get().internetStatus() : false;
    return {{"ad_error_domain", d.ErrorDomain},
            {"ad_error_code", d.ErrorCode},
            {"ad_error_message", d.ErrorMessage},
            {"ad_error_response", d.ErrorResponse},
            {"internet_status", std::string(online ? "True" : "False")}};
}

}  // namespace tb
