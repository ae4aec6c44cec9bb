#pragma once
// The mediation settings asset "AdSettingsData": which networks run, their
// identifiers, orders and weights per ad type, the spacing intervals, and the
// behaviour of each simulated network (latency, fill, failures, ad length,
// revenue) so any ad path can be played or tested.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ads/AdTypes.h"

namespace tb {

struct AdTypeSettings {
    SupportedAdTypes adType = SupportedAdTypes::None;
    int orderAndroid = 0, orderiOS = 0, orderWindows = 0;
    int weightAndroid = 0, weightiOS = 0, weightWindows = 0;
    int percentAndroid = 0, percentiOS = 0, percentWindows = 0;
};

struct MediationSettings {
    SupportedAdvertisers advertiser = SupportedAdvertisers::Admob;
    std::string advertiserName;
    AdTypeSettings bannerSettings;
    AdTypeSettings interstitialSettings;
    AdTypeSettings rewardedSettings;
    AdTypeSettings appOpenSettings;

    const AdTypeSettings& ForType(SupportedAdTypes type) const;
};

struct AdvertiserId {
    std::string id;
    std::string displayName;
    bool notRequired = false;
};

struct PlatformSettings {
    std::string platform;  // "Android", "IOS"
    bool enabled = true;
    AdvertiserId appId, idBanner, idInterstitial, idRewarded, idAppOpen;
    bool hasBanner = false, hasInterstitial = false, hasRewarded = false, hasAppOpen = false;
    bool directedForChildren = false;
};

// How a simulated network behaves. Rates are 0..1; times are seconds of real
// time; revenue is reported in micro-dollars per impression.
struct SimulatedNetworkSettings {
    float loadLatency = 1.0f;
    float fillRate = 1.0f;
    float displayFailureRate = 0.0f;
    float interstitialLength = 5.0f;
    float rewardedLength = 15.0f;
    float appOpenLength = 4.0f;
    // Seconds before the close button shows (rewarded videos still pay only
    // when watched to the end).
    float skippableAfter = 3.0f;
    // Real seconds the network takes to put a full-screen ad up once asked.
    float displayLatency = 0.0f;
    double revenueInterstitial = 2500;
    double revenueRewarded = 6000;
    double revenueAppOpen = 1500;
    double revenueBanner = 200;
    std::string revenuePrecision = "estimated";
    std::string errorDomain = "SimulatedNetwork";
    std::string errorCode = "204";
    std::string errorMessage = "No fill";
    std::string errorResponse = "{\"waterfall\":\"no ad from any network\"}";
};

struct AdvertiserSettings {
    SupportedAdvertisers advertiser = SupportedAdvertisers::Admob;
    bool useSDK = false;
    std::string preprocessorDirective;
    std::string sdkLink;
    std::vector<PlatformSettings> platformSettings;
    SimulatedNetworkSettings simulation;
};

struct AdSettings {
    std::vector<MediationSettings> mediationSettings;
    std::vector<AdvertiserSettings> advertiserSettings;
    bool debugMode = false;
    bool debugLog = false;
    SupportedMediation bannerMediation = SupportedMediation::OrderMediation;
    SupportedMediation interstitialMediation = SupportedMediation::OrderMediation;
    SupportedMediation rewardedMediation = SupportedMediation::OrderMediation;
    SupportedMediation appOpenMediation = SupportedMediation::OrderMediation;
    std::string externalFileUrl;
    float IntervalAppOpenFromStart = 5, IntervalBetweenAppOpen = 5, IntervalBetweenAppOpenInterstitial = 5,
          IntervalBetweenAppOpenRewarded = 5;
    float IntervalInterstitialFromStart = 5, IntervalBetweenInterstitial = 5, IntervalBetweenInterstitialRewarded = 5,
          IntervalBetweenInterstitialAppOpen = 5;
    bool enableLoadingShow = false;
    float timeLoadingShow = 0;

    // The network's mediation settings (a default record when it has none).
    MediationSettings GetAdvertiserSettings(SupportedAdvertisers advertiser) const;
    std::vector<PlatformSettings> GetPlaftormSettings(SupportedAdvertisers advertiser) const;
    const AdvertiserSettings* FindAdvertiser(SupportedAdvertisers advertiser) const;
};

// The ordering override.
struct AdOrder {
    SupportedMediation bannerMediation = SupportedMediation::OrderMediation;
    SupportedMediation interstitialMediation = SupportedMediation::OrderMediation;
    SupportedMediation rewardedMediation = SupportedMediation::OrderMediation;
    SupportedMediation appOpenMediation = SupportedMediation::OrderMediation;
    std::vector<MediationSettings> advertisers;
};

// Parsing never throws: malformed text gives nullopt and a log line naming
// what was wrong. Enumerations are read by member text or by number.
std::optional<AdSettings> ParseAdSettings(std::string_view json);
std::optional<AdOrder> ParseAdOrder(std::string_view json);

}  // namespace tb
