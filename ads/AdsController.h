#pragma once
// The ads policy: decides whether and when an interstitial, a rewarded video
// or an app-open ad is shown, raises the loading-ads curtain before an ad,
// keeps the ad counters and sends the per-ad milestones. Game code asks this
// controller and never the networks. Switches and timings are read from the
// live configuration at each decision.
//
// "Now" is real time since start; stored times are whole seconds.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ads/AdsHost.h"
#include "app/StaticVar.h"
#include "engine/core/Behaviour.h"

namespace tb {

class AdsController : public Behaviour {
public:
    static inline Ref<AdsController> instance;
    static constexpr int kMilestones[] = {1, 3, 5, 8, 10, 15, 20};
    static constexpr int kStartStamp = -1000;

    bool isAdsShowed = false;
    std::int32_t lastTimeShowInter = kStartStamp;
    std::int32_t lastTimeShowRewardOrAppOpenAds = kStartStamp;

    void Awake() override;
    void OnDestroy() override;

    // Decisions: no side effects.
    bool CheckShowInter() const;
    bool CheckTimeShowInter() const;
    bool CheckShowInterIngame() const;
    bool CheckTimeShowInterIngame() const;
    bool CheckRewardedAd() const;
    bool checkAppOpenAds() const;

    // Requests.
    void ShowIntersitialAd(std::function<void()> onClosed);
    void ShowIntersitialAd() { ShowIntersitialAd(std::function<void()>([] {})); }
    void ShowIntersitialIngameAd(std::function<void()> onClosed);
    void ShowIntersitialIngameAd() { ShowIntersitialIngameAd(std::function<void()>([] {})); }
    void ShowRewardedAd(std::function<void()> onRewarded, std::function<void()> onFailed = {});
    void showAppOpenAds();
    void ShowBannerAd() {}
    void HideBannerAD();

    // Reports from the facade.
    void showInterSuccessful(bool isSetTimeShow);
    void showRewardOrAppOpenAdsSuccessful(bool isReward);

    // The launch occasion of app-open ads, started by the boot object: after
    // 2 s, up to six checks 1 s apart.
    void StartLaunchAppOpen();

    // Event logging: the one entry point of every analytics event.
    static void logEvent(std::string_view name);
    static void logEvent(eventKey key);
    static void logEvent(std::string_view name, const std::vector<AdEventParameter>& parameters);
    static void logEvent(eventKey key, const std::vector<AdEventParameter>& parameters);

    static bool IsMilestone(int count);
    // Real time since start, and its whole-second form (toward zero; +inf
    // stores as the smallest int32).
    static double Now();
    static std::int32_t Truncate(double seconds);

    bool interRoutineRunning() const { return interRoutine_.IsRunning(); }
    bool rewardRoutineRunning() const { return rewardRoutine_.IsRunning(); }

private:
    Routine InterRoutine(std::function<void()> onClosed);
    Routine InterIngameRoutine(std::function<void()> onClosed);
    Routine RewardRoutine(std::function<void()> onRewarded, std::function<void()> onFailed);
    Routine LaunchAppOpenRoutine();
    void Milestone(const char* prefix, int count);

    RoutineHandle interRoutine_;
    RoutineHandle rewardRoutine_;
};

}  // namespace tb
