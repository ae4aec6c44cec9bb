#pragma once
// The operator-tunable settings of the game: ad switches and timings,
// network identifiers, reward thresholds, per-level offers, in-level ad
// placements, cross promotion, user-property steps and a layout switch.
// Values come from the packed resource, then the stored section texts, then
// section texts fetched while the app runs; later layers override keys.
#include <string>
#include <string_view>
#include <vector>

namespace tb {

struct BaseSettingConfig {
    std::string policyLink;
    std::string termLink;
    std::string policyLinkIOS;
    std::string termLinkIOS;
    std::string typeBuildSelected;
    // Not keys: the fixed build flavours and the position of the selected one.
    std::vector<std::string> typeBuild{"Release", "Tester", "Maketing"};
    int typeBuildSelectedIndex = -1;

    void setTypeBuildSelected(std::string value);
    void recomputeTypeBuildSelectedIndex();
    std::string convertToJson() const;
};

struct AdsSettingConfig {
    bool isEnableAds = false;
    bool isEnableAppOpenAds = false;
    int timeDelayAppOpenAds = 0;
    int sessionShowAppOpenAds = 0;
    bool isEnableBanner = false;
    bool isEnableInter = false;
    bool isEnableInterIngame = false;
    bool isFirstTimeInter = false;
    int timeDelayInter = 0;
    int levelShowInter = 0;
    int timeDelayInterAfterAds = 0;
    bool isEnableReward = false;
    int timeShowLoadingAds = 0;  // milliseconds
    std::string levelConfigShowInterIngame;
    int timeCountShowInterIngame = 0;

    std::string convertToJson() const;
};

struct AdmobMediationConfig {
    std::string appOpenAdsAdmobIdUnit_Android;
    std::string bannerAdmobIdUnit_Android;
    std::string interAdmobIdUnit_Android;
    std::string rewardAdmobIdUnit_Android;
    std::string appOpenAdsAdmobIdUnit_IOS;
    std::string bannerAdmobIdUnit_IOS;
    std::string interAdmobIdUnit_IOS;
    std::string rewardAdmobIdUnit_IOS;

    std::string convertToJson() const;
};

struct MaxMediationConfig {
    std::string MaxSdkKey;
    std::string appOpenAdsMaxIdUnit_Android;
    std::string bannerMaxIdUnit_Android;
    std::string interMaxIdUnit_Android;
    std::string rewardMaxIdUnit_Android;
    std::string appOpenAdsMaxIdUnit_IOS;
    std::string bannerMaxIdUnit_IOS;
    std::string interMaxIdUnit_IOS;
    std::string rewardMaxIdUnit_IOS;

    std::string convertToJson() const;
};

struct IronSourceMediationConfig {
    std::string IronSourceAppKey;
    std::string appOpenAdsIronSourceIdUnit_Android;
    std::string bannerIronSourceIdUnit_Android;
    std::string interIronSourceIdUnit_Android;
    std::string rewardIronSourceIdUnit_Android;
    std::string appOpenAdsIronSourceIdUnit_IOS;
    std::string bannerIronSourceIdUnit_IOS;
    std::string interIronSourceIdUnit_IOS;
    std::string rewardIronSourceIdUnit_IOS;

    std::string convertToJson() const;
};

struct AppsFlyerConfig {
    std::string appsFlyerDevKey;
    std::string appsFlyerAppID;

    std::string convertToJson() const;
};

struct IngameConfig {
    int levelMaxFreeRewardWin = 0;
    int levelMaxFreeRewardWeapon = 0;
    std::string configShowShopEndgame;
    bool isShowGadsmeVideo = false;

    std::string convertToJson() const;
};

struct DataLevelConfig {
    std::string dataWeaponsAdsPanel;  // a JSON array kept as text

    std::string convertToJson() const;
};

struct CrossAdsConfig {
    std::string crossAdsDomain;

    std::string convertToJson() const;
};

struct ChangeUIConfig {
    bool isDownUI_Ios = false;

    std::string convertToJson() const;
};

struct CheckNetworkConfig {
    std::string listLevelCheckNetwork;

    std::string convertToJson() const;
};

struct GadsmeConfig {
    bool isEnableGadsme = false;
    bool isEnableGadsmeIngame = false;
    bool isEnableGadsmeUI = false;

    std::string convertToJson() const;
};

struct UserPropertiesConfig {
    std::string userpp_resource;
    std::string userpp_playtime;
    std::string userpp_viewads;
    std::string userpp_level;

    std::string convertToJson() const;
};

class ConfigureIntegration {
public:
    BaseSettingConfig baseSettingConfig;
    AdsSettingConfig adsSettingConfig;
    AdmobMediationConfig admobMediationConfig;
    MaxMediationConfig maxMediationConfig;
    IronSourceMediationConfig ironSourceMediationConfig;
    AppsFlyerConfig appsFlyerConfig;
    IngameConfig ingameConfig;
    DataLevelConfig dataLevelConfig;
    CrossAdsConfig crossAdsConfig;
    ChangeUIConfig changeUIConfig;
    CheckNetworkConfig checkNetworkConfig;
    GadsmeConfig gadsmeConfig;
    UserPropertiesConfig userPropertiesConfig;

    // Reads the packed resource "ConfigureIntegrations/<nameFile>" and sets
    // every field from the top-level key of the same name; absent keys give
    // zero values. A missing or malformed resource leaves every field at its
    // zero value and logs an error. Returns whether the resource was read.
    bool loadConventionData(std::string_view nameFile);
    // Parses a JSON object and sets only the fields whose keys it holds, from
    // any section. Text that is not a JSON object changes nothing and logs a
    // warning; returns false then.
    bool updateConventionData(std::string_view jsonText);

    // The section's JSON object text (compact, fixed key order); empty for an
    // unknown section name.
    std::string sectionToJson(std::string_view sectionName) const;
    // Every key of every section in one flat object, in resource order.
    std::string conventionDataToJson() const;
};

// The configuration section names in walking order (stored and remote keys).
const std::vector<std::string>& ConfigSectionNames();

}  // namespace tb
