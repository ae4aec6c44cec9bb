/*
 * Lets the mediation layer drive a SimulatedAdSdk through the ICustomAds interface. InitializeAds
 * must come first, and the SDK answers later, so initialized_ separates the time when requests are
 * ignored or kept from the time when they reach the SDK. Each show method stores its callback
 * here, and the SDK's later report decides whether it runs.
 */
#pragma once
// Adapter of the MAX-style network: counts load attempts (at most ten in a
// row), reloads a failed interstitial or rewarded video after 20 s and any
// closed or undisplayed ad at once; banners are always available.
#include "ads/ICustomAds.h"
#include "ads/SimulatedAdSdk.h"

namespace tb {

class CustomAppLovin : public ICustomAds {
public:
    static constexpr float kReloadDelay = 20.0f;
    static constexpr int kMaxAttempts = 10;

    void InitializeAds(UserConsent consent, UserConsent ccpaConsent,
                       const std::vector<PlatformSettings>& platformSettings) override;
    bool IsAppOpenAvailable() override;
    void ShowAppOpenAd() override;
    bool IsRewardVideoAvailable() override;
    void ShowRewardVideo(CompleteMethod completeMethod) override;
    void ShowRewardVideo(CompleteMethodNamed completeMethod) override;
    bool IsInterstitialAvailable() override;
    void ShowInterstitial(ClosedMethod closed) override;
    void ShowInterstitial(ClosedMethodNamed closed) override;
    bool IsBannerAvailable() override { return true; }
    void ShowBanner(BannerPosition position, BannerType bannerType, BannerResult displayResult) override;
    void HideBanner() override;
    bool BannerAlreadyUsed() override { return false; }
    // Nothing to reset, since BannerAlreadyUsed is false even after a failed load.
    void ResetBannerUsage() override {}
    void UpdateConsent(UserConsent consent, UserConsent ccpaConsent) override;
    bool CancelShow(SupportedAdTypes type) override;
    // Not part of the overrides; regaining focus is what revives a format that has used up
    // kMaxAttempts.
    void OnApplicationFocus(bool focus);

    SimulatedAdSdk* sdk() const { return sdk_; }
    int interstitialAttempts() const { return interAttempts_; }
    int rewardedAttempts() const { return rewardAttempts_; }
    const std::string& sdkKey() const { return sdkKey_; }
    const std::string& interstitialId() const { return idInterstitial_; }
    const std::string& rewardedId() const { return idRewarded_; }
    const std::string& bannerId() const { return idBanner_; }
    const std::string& appOpenId() const { return idAppOpen_; }

private:
    void OnSdkReady();
    void LoadInterstitial();
    void LoadRewarded();
    void LoadAppOpen();
    Routine ReloadAfter(SimFormat format, float seconds);
    void Paid(const SimImpression& imp);

    // Null until InitializeAds adds it to the game object, so anything callable earlier must test
    // it or initialized_.
    SimulatedAdSdk* sdk_ = nullptr;
    bool initialized_ = false;
    UserConsent consent_ = UserConsent::Unset, ccpa_ = UserConsent::Unset;
    bool ageRestricted_ = false;
    std::string sdkKey_, idBanner_, idInterstitial_, idRewarded_, idAppOpen_;
    // Loads started since the last success, from 0 to kMaxAttempts.
    int interAttempts_ = 0, rewardAttempts_ = 0;
    ClosedMethod interClosed_;
    CompleteMethod rewardComplete_;
    bool rewardEarned_ = false;
    BannerResult bannerResult_;
    // True while a ShowBanner waits for the SDK; HideBanner withdraws it.
    bool bannerPending_ = false;
    BannerPosition bannerPosition_ = BannerPosition::BOTTOM;
    BannerType bannerType_ = BannerType::Adaptive;
};

// The platform entry of the running build (the first enabled one when it has none).
const PlatformSettings* RunningPlatform(const std::vector<PlatformSettings>& platforms);
AdLoadFailedData ToLoadFailed(const SimError& e);

}  // namespace tb
