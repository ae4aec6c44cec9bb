#pragma once
// The operations every network adapter offers the mediation layer. Adapters
// are components of the layer's persistent object; they report every load,
// display, close, reward and paid impression back through the layer's
// Handle...Event operations.
#include <functional>
#include <string>
#include <vector>

#include "ads/AdSettings.h"
#include "ads/AdTypes.h"
#include "engine/core/Behaviour.h"

namespace tb {

class Advertisements;

using CompleteMethod = std::function<void(bool)>;
using CompleteMethodNamed = std::function<void(bool, std::string)>;
using ClosedMethod = std::function<void()>;
using ClosedMethodNamed = std::function<void(std::string)>;
using BannerResult = std::function<void(bool, BannerPosition, BannerType)>;

class ICustomAds : public Behaviour {
public:
    virtual void InitializeAds(UserConsent consent, UserConsent ccpaConsent,
                               const std::vector<PlatformSettings>& platformSettings) = 0;
    virtual bool IsAppOpenAvailable() = 0;
    virtual void ShowAppOpenAd() = 0;
    virtual bool IsRewardVideoAvailable() = 0;
    virtual void ShowRewardVideo(CompleteMethod completeMethod) = 0;
    virtual void ShowRewardVideo(CompleteMethodNamed completeMethod) = 0;
    virtual bool IsInterstitialAvailable() = 0;
    virtual void ShowInterstitial(ClosedMethod closed) = 0;
    virtual void ShowInterstitial(ClosedMethodNamed closed) = 0;
    virtual bool IsBannerAvailable() = 0;
    virtual void ShowBanner(BannerPosition position, BannerType bannerType, BannerResult displayResult) = 0;
    virtual void HideBanner() = 0;
    virtual bool BannerAlreadyUsed() = 0;
    virtual void ResetBannerUsage() = 0;
    virtual void UpdateConsent(UserConsent consent, UserConsent ccpaConsent) = 0;
    // Drops a full-screen show the network has not put up yet; that ad then
    // never appears. True when there was one to drop.
    virtual bool CancelShow(SupportedAdTypes) { return false; }

    // Set by the layer when it adds the adapter.
    void Bind(Advertisements* layer, SupportedAdvertisers advertiser) {
        layer_ = layer;
        advertiser_ = advertiser;
    }
    SupportedAdvertisers advertiser() const { return advertiser_; }

protected:
    Advertisements* layer() const { return layer_; }

private:
    Advertisements* layer_ = nullptr;
    SupportedAdvertisers advertiser_ = SupportedAdvertisers::Admob;
};

// Networks without an SDK in this build: never available, every operation a no-op.
class InertCustomAds : public ICustomAds {
public:
    void InitializeAds(UserConsent, UserConsent, const std::vector<PlatformSettings>&) override {}
    bool IsAppOpenAvailable() override { return false; }
    void ShowAppOpenAd() override {}
    bool IsRewardVideoAvailable() override { return false; }
    void ShowRewardVideo(CompleteMethod) override {}
    void ShowRewardVideo(CompleteMethodNamed) override {}
    bool IsInterstitialAvailable() override { return false; }
    void ShowInterstitial(ClosedMethod) override {}
    void ShowInterstitial(ClosedMethodNamed) override {}
    bool IsBannerAvailable() override { return false; }
    void ShowBanner(BannerPosition, BannerType, BannerResult) override {}
    void HideBanner() override {}
    bool BannerAlreadyUsed() override { return false; }
    void ResetBannerUsage() override {}
    void UpdateConsent(UserConsent, UserConsent) override {}
};

class CustomAdmob final : public InertCustomAds {};
class CustomVungle final : public InertCustomAds {};
class CustomAdColony final : public InertCustomAds {};
class CustomChartboost final : public InertCustomAds {};
class CustomEngineAds final : public InertCustomAds {};
class CustomHeyzap final : public InertCustomAds {};
class CustomFacebook final : public InertCustomAds {};
class CustomMoPub final : public InertCustomAds {};

}  // namespace tb
