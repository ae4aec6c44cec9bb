#pragma once
// Adapter of the ironSource-style network: a failed interstitial is retried
// every 30 s up to maxRetryCount times; the SDK keeps a rewarded video ready
// by itself; revenue arrives in micros only; no app-open ads.
#include "ads/ICustomAds.h"
#include "ads/SimulatedAdSdk.h"

namespace tb {

class CustomIronSource : public ICustomAds {
public:
    static constexpr float kRetryDelay = 30.0f;
    int maxRetryCount = 10;

    void InitializeAds(UserConsent consent, UserConsent ccpaConsent,
                       const std::vector<PlatformSettings>& platformSettings) override;
    bool IsAppOpenAvailable() override { return false; }
    void ShowAppOpenAd() override {}
    bool IsRewardVideoAvailable() override;
    void ShowRewardVideo(CompleteMethod completeMethod) override;
    void ShowRewardVideo(CompleteMethodNamed completeMethod) override;
    bool IsInterstitialAvailable() override;
    void ShowInterstitial(ClosedMethod closed) override;
    void ShowInterstitial(ClosedMethodNamed closed) override;
    bool IsBannerAvailable() override { return !idBanner_.empty(); }
    void ShowBanner(BannerPosition position, BannerType bannerType, BannerResult displayResult) override;
    void HideBanner() override;
    // A banner that failed is used up until the layer resets the usage.
    bool BannerAlreadyUsed() override { return bannerUsed_; }
    void ResetBannerUsage() override { bannerUsed_ = false; }
    void UpdateConsent(UserConsent consent, UserConsent ccpaConsent) override;
    bool CancelShow(SupportedAdTypes type) override;
    void OnApplicationPause(bool paused);

    SimulatedAdSdk* sdk() const { return sdk_; }
    int retryCount() const { return retryCount_; }
    const std::string& appKey() const { return appKey_; }
    const std::string& interstitialId() const { return idInterstitial_; }
    const std::string& rewardedId() const { return idRewarded_; }
    const std::string& bannerId() const { return idBanner_; }

private:
    void OnSdkReady();
    void LoadInterstitial();
    void LoadRewarded();
    Routine RetryInterstitial();
    Routine RetryRewarded();
    void Paid(const SimImpression& imp);

    SimulatedAdSdk* sdk_ = nullptr;
    bool initialized_ = false;
    std::string appKey_, idBanner_, idInterstitial_, idRewarded_;
    int retryCount_ = 0;
    ClosedMethod interClosed_;
    CompleteMethod rewardComplete_;
    bool rewardEarned_ = false;
    bool bannerUsed_ = false;
    bool bannerPending_ = false;
    BannerResult bannerResult_;
    BannerPosition bannerPosition_ = BannerPosition::BOTTOM;
    BannerType bannerType_ = BannerType::Adaptive;
};

}  // namespace tb
