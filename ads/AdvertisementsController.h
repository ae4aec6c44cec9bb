#pragma once
// Stands between the ads policy and the mediation layer: starts the layer,
// turns its events into analytics, keeps the callbacks of the request in
// progress and runs them 0.05 s after the ad closes or pays out, reports
// shown ads to the policy and shows app-open ads on return to the game.
//
// Every interstitial or rewarded request releases its caller exactly once:
// a request the layer declines, an ad the network cannot display, or one
// with no report at all within kNoReportSeconds ends in onClosed
// (interstitial) or onFailed (rewarded), never both and never twice, and
// moves no counter.
#include <functional>
#include <string>
#include <vector>

#include "ads/AdTypes.h"
#include "ads/AdsHost.h"
#include "engine/core/Behaviour.h"

namespace tb {

using AdCallback = std::function<void()>;

class AdvertisementsController : public Behaviour {
public:
    static inline Ref<AdvertisementsController> instance;
    static constexpr float kCallbackDelay = 0.05f;
    // Real seconds a request may wait for its first report (covers the
    // loading popup's own 15 s limit).
    static constexpr float kNoReportSeconds = 20.0f;
    // Real seconds after a rewarded video closed for its completion to come.
    static constexpr float kCloseGraceSeconds = 1.0f;

    bool isLoadedBaner = false;
    bool isSetTimeShow = false;
    AdCallback onClosedInter;
    AdCallback onCompleteReward;
    AdCallback onFailedReward;
    int lastTimeShowAppOpenAds = 0;
    bool isShowingAppOpenAd = false;
    bool isLoadingScene = false;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void initAdvertisementsController();
    void InitAdEvents();
    void ShowBanner();
    void HideBanner();
    bool checkInterAvailable() const;
    bool checkRewardReady() const;
    bool IsAppOpenAdAvailable() const;
    void ShowInterstitialAd(AdCallback onClosed, bool isSetTimeShow);
    void ShowRewardedAd(AdCallback onClosed, AdCallback onFailed);
    void ShowAppOpenAd(bool isLoadingScene);
    // Return from the background when paused is false.
    void OnApplicationPause(bool paused);

    void callBackEventAds(AdCallback callback);

    void HandleBannerLoaded(const std::string& name);
    void HandleBannerLoadFailed(const std::string& name, const AdLoadFailedData& data);
    void HandleBannerShow(const std::string& name);
    void HandleInterstitialLoaded(const std::string& name);
    void HandleInterstitialLoadFailed(const std::string& name, const AdLoadFailedData& data);
    void HandleInterstitialShow(const std::string& name);
    void HandleInterstitialShowFailed(const std::string& name);
    void HandleInterstitialClosed(const std::string& name);
    void HandleRewardedLoaded(const std::string& name);
    void HandleRewardedLoadFailed(const std::string& name, const AdLoadFailedData& data);
    void HandleRewardedShow(const std::string& name);
    void HandleRewardedShowFailed(const std::string& name);
    void HandleRewardedFailedToShow(bool status);
    void HandleRewardedClosed(const std::string& name);
    void HandleUserEarnRewarded(const std::string& name);
    void HandleAppOpenShow(const std::string& name);
    void HandleAppOpenShowFailed(const std::string& name);
    void HandleAppOpenClosed(const std::string& name);
    void HandlePaidImpress(const std::string& platform, const std::string& adType, const AdPaidData& paidData);

    // Open requests (tests, driver report).
    bool interstitialPending() const { return interRequest_ != 0; }
    bool rewardedPending() const { return rewardRequest_ != 0; }

private:
    Routine StartUp();
    Routine callBackEventAdsIEnumerator(AdCallback callback, float time);
    Routine WatchInterstitial(int request, float seconds);
    Routine WatchRewarded(int request, float seconds, bool onlyUndisplayed);
    void ReleaseInterstitial(int request, const char* why);
    void ReleaseRewarded(int request, const char* why);
    void HideCurtain();
    // A report that belongs to a request released by the no-report limit.
    bool StaleInterstitial(const std::string& report) const;
    bool StaleRewarded(const std::string& report) const;
    static int Now();
    std::vector<Parameter> ErrorParameters(const AdLoadFailedData& data) const;

    int serial_ = 0;
    int interRequest_ = 0;
    bool interDisplayed_ = false;
    int rewardRequest_ = 0;
    bool rewardDisplayed_ = false;
    bool interStale_ = false, rewardStale_ = false;
    bool eventsSubscribed_ = false;
};

}  // namespace tb
