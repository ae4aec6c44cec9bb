#pragma once
// The game's own mediation layer: loads "AdSettingsData", creates one adapter
// per enabled network, keeps per-type network lists ordered by priority or
// weight, picks a network for each request, spaces ads apart on game time,
// shows the loading popup before an ad, and turns adapter reports into events
// that carry the network's name.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/AdEvent.h"
#include "ads/AdSettings.h"
#include "ads/AdTypes.h"
#include "ads/ICustomAds.h"
#include "engine/core/Behaviour.h"

namespace tb {

class GameObject;

struct Advertiser {
    ICustomAds* advertiserScript = nullptr;
    SupportedAdvertisers advertiser = SupportedAdvertisers::Admob;
    MediationSettings mediationSettings;
    std::vector<PlatformSettings> platformSettings;
};

class Advertisements : public Behaviour {
public:
    static constexpr const char* kObjectName = "MobieAdsScripts";
    static constexpr const char* kSettingsName = "AdSettingsData";
    static constexpr const char* kMissingSettings =
        "Tarn Ads Plugin is not properly configured. Go to TarnPlugins > Mobile Ads to set up the plugin. See the "
        "documentation";
    static constexpr float kLoadingPopupLimit = 15.0f;

    // Created on first use on a persistent object.
    static Advertisements* Instance();
    static bool HasInstance();

    // Makes the adapter of a network as a component of the layer's object;
    // the default makes the working or inert adapter of this build.
    using AdapterFactory = std::function<ICustomAds*(SupportedAdvertisers, GameObject*)>;
    static void SetAdapterFactory(AdapterFactory factory);
    static ICustomAds* MakeBuiltInAdapter(SupportedAdvertisers advertiser, GameObject* go);

    void Initialize();
    bool initialized() const { return initialized_; }
    bool settingsLoaded() const { return settingsLoaded_; }

    // Events (network name first).
    AdEvent<std::string> OnBannerShow, OnBannerHide, OnBannerLoaded;
    AdEvent<std::string> OnInterstitialLoaded, OnInterstitialShow, OnInterstitialClosed;
    AdEvent<std::string> OnRewardedLoaded, OnRewardedShow, OnRewardedClosed, OnUserEarnRewarded;
    AdEvent<std::string> OnAppOpenShow, OnAppOpenShowFailed, OnAppOpenClosed;
    AdEvent<std::string, AdLoadFailedData> OnBannerLoadFailed, OnInterstitialLoadFailed, OnRewardedLoadFailed;
    AdEvent<std::string, std::string, AdPaidData> OnPaid;
    // A full-screen interstitial or rewarded video the network could not
    // display, so callers waiting for its close can be released.
    AdEvent<std::string> OnInterstitialShowFailed, OnRewardedShowFailed;

    // Requests. The bool results say whether the ad was handed to a network.
    void ShowBanner(BannerPosition position, BannerType bannerType);
    void ShowBanner(SupportedAdvertisers advertiser, BannerPosition position, BannerType bannerType);
    void HideBanner();
    bool ShowInterstitial(ClosedMethod closed = {});
    bool ShowInterstitial(ClosedMethodNamed closed);
    bool ShowInterstitial(SupportedAdvertisers advertiser, ClosedMethod closed);
    bool ShowRewardedVideo(CompleteMethod completeMethod);
    bool ShowRewardedVideo(CompleteMethodNamed completeMethod);
    bool ShowRewardedVideo(SupportedAdvertisers advertiser, CompleteMethod completeMethod);
    bool ShowAppOpenAd();
    // Drops the show of that kind not on screen yet (the loading popup's
    // wait or the network's own): a request given up on stays given up.
    void CancelShow(SupportedAdTypes type);

    bool IsInterstitialAvailable() const;
    bool IsRewardVideoAvailable() const;
    bool IsAppOpenAvailable() const;
    bool IsBannerAvailable() const;
    bool IsBannerOnScreen() const { return isBannerOnScreen; }
    bool CanShowInterstitial() const;
    bool CanShowOpenAd() const;

    // Consent in the preference store ("UserConsent", "CcpaConsent").
    void SetUserConsent(bool accept);
    void SetCCPAConsent(bool accept);
    UserConsent GetUserConsent() const { return GetConsent("UserConsent"); }
    UserConsent GetCCPAConsent() const { return GetConsent("CcpaConsent"); }
    bool UserConsentWasSet() const { return ConsentWasSet("UserConsent"); }
    bool CCPAConsentWasSet() const { return ConsentWasSet("CcpaConsent"); }
    UserConsent GetConsent(const std::string& key) const;
    bool ConsentWasSet(const std::string& key) const;

    // Ordering override: text that does not parse is ignored.
    void SetAdOrder(const std::string& json);
    void LoadFile();

    const std::vector<Advertiser>& GetAllAdvertisers() const { return allAdvertisers; }
    const std::vector<Advertiser>& GetBannerAdvertisers() const { return bannerAdvertisers; }
    const std::vector<Advertiser>& GetInterstitialAdvertisers() const { return interstitialAdvertisers; }
    const std::vector<Advertiser>& GetRewardedAdvertisers() const { return rewardedAdvertisers; }
    const std::vector<Advertiser>& GetAppOpenAdvertisers() const { return appOpenAdvertisers; }
    ICustomAds* FindAdapter(SupportedAdvertisers advertiser) const;
    const AdSettings& adSettings() const { return adSettings_; }
    // Focus and pause of the app, forwarded to the adapters.
    void OnApplicationFocus(bool focus);
    void OnApplicationPause(bool paused);

    // Adapter reports.
    void HandleBannerLoaded(SupportedAdvertisers a);
    void HandleBannerLoadFailed(SupportedAdvertisers a, const AdLoadFailedData& data);
    void HandleBannerShow(SupportedAdvertisers a);
    void HandleInterstitialLoaded(SupportedAdvertisers a);
    void HandleInterstitialLoadFailed(SupportedAdvertisers a, const AdLoadFailedData& data);
    void HandleInterstitialDisplayed(SupportedAdvertisers a);
    void HandleInterstitialDisplayFailed(SupportedAdvertisers a);
    void HandleInterstitialClosed(SupportedAdvertisers a);
    void HandleRewardedLoaded(SupportedAdvertisers a);
    void HandleRewardedLoadFailed(SupportedAdvertisers a, const AdLoadFailedData& data);
    void HandleRewardedDisplayed(SupportedAdvertisers a);
    void HandleRewardedDisplayFailed(SupportedAdvertisers a);
    void HandleRewardedClosed(SupportedAdvertisers a);
    void HandleUserEarnRewarded(SupportedAdvertisers a);
    void HandleAppOpenDisplayed(SupportedAdvertisers a);
    void HandleAppOpenDisplayFailed(SupportedAdvertisers a);
    void HandleAppOpenClosed(SupportedAdvertisers a);
    void HandlePaidEvent(SupportedAdvertisers a, SupportedAdTypes type, const AdPaidData& data);

    // Picking, as pure functions over the ready candidates in list order.
    // Weighted: the first whose running weight sum is greater than r.
    static int PickWeighted(const std::vector<int>& readyWeights, int r);

    // Spacing state (game time of the last hand-out of each kind).
    float intervalAppOpenFromStart = 5, intervalBetweenAppOpen = 5, intervalBetweenAppOpenInterstitial = 5,
          intervalBetweenAppOpenRewarded = 5;
    float intervalInterstitialFromStart = 5, intervalBetweenInterstitial = 5, intervalBetweenInterstitialRewarded = 5,
          intervalBetweenInterstitialAppOpen = 5;
    bool enableLoadingShow = false;
    float timeLoadingShow = 0;
    float timeShowAppOpen = 0, timeShowInterstitial = 0, timeShowRewarded = 0;
    SupportedMediation bannerMediation = SupportedMediation::OrderMediation;
    SupportedMediation interstitialMediation = SupportedMediation::OrderMediation;
    SupportedMediation rewardedMediation = SupportedMediation::OrderMediation;
    SupportedMediation appOpenMediation = SupportedMediation::OrderMediation;
    bool isBannerOnScreen = false;
    bool hideBanners = false;
    bool debug = false;
    bool debugMode = false;
    std::string _adOrderJson;
    ICustomAds* currentBannerAdvertiser = nullptr;
    BannerPosition bannerPosition = BannerPosition::BOTTOM;
    BannerType bannerType = BannerType::Adaptive;

    void OnDestroy() override;

private:
    void Continue();
    Routine ConsentWait();
    void BuildLists();
    void ApplyAdOrder(const AdOrder& order);
    const Advertiser* Pick(SupportedAdTypes type) const;
    bool Ready(const Advertiser& a, SupportedAdTypes type) const;
    void LoadBanner();
    void BannerDisplayResult(bool success);
    void HideAllBanners();
    void ReshowBanner();
    Routine DelayedReshow(ICustomAds* network);
    void DelayedShow(SupportedAdTypes type, ICustomAds* network, ClosedMethod closed, CompleteMethod complete);
    Routine DelayedShowRoutine(SupportedAdTypes type, Ref<ICustomAds> network, ClosedMethod closed,
                               CompleteMethod complete);
    void HideLoadingPopup();
    void Debug(const std::string& text) const;
    std::string Name(SupportedAdvertisers a) const { return AdvertiserName(a); }

    bool initialized_ = false;
    bool settingsLoaded_ = false;
    AdSettings adSettings_;
    std::vector<Advertiser> allAdvertisers, bannerAdvertisers, interstitialAdvertisers, rewardedAdvertisers,
        appOpenAdvertisers;
    RoutineHandle delayedShow_[5];
};

}  // namespace tb
