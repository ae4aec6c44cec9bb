/*
 * Defines the ads enumerations, the functions that turn three of them into text and back, and the
 * plain records for load failures and paid impressions.
 */
#pragma once
// Enumerations and records shared by the ads policy, the facade, the
// mediation layer and the network adapters. Networks travel by member text
// in events ("AppLovin", "IronSource", ...).
#include <optional>
#include <string>
#include <string_view>

namespace tb {

enum class SupportedAdvertisers {
    Admob = 0,
    Vungle = 1,
    AdColony = 2,
    Chartboost = 3,
    EngineAds = 4,
    Heyzap = 5,
    AppLovin = 6,
    Facebook = 7,
    MoPub = 8,
    IronSource = 9,
};
// Must grow together with the enum and its name table, since it bounds both the lookup and the
// search.
inline constexpr int kSupportedAdvertiserCount = 10;

enum class SupportedAdTypes { None = 0, Banner = 1, Interstitial = 2, Rewarded = 3, AppOpen = 4 };
enum class SupportedMediation { OrderMediation = 0, PercentMediation = 1 };
enum class BannerPosition { TOP = 0, BOTTOM = 1 };
enum class BannerType { Banner = 0, SmartBanner = 1, Adaptive = 2 };
enum class UserConsent { Unset = 0, Accept = 1, Deny = 2 };

const char* AdvertiserName(SupportedAdvertisers a);
const char* AdTypeName(SupportedAdTypes t);
const char* MediationName(SupportedMediation m);
std::optional<SupportedAdvertisers> ParseAdvertiser(std::string_view name);
std::optional<SupportedAdTypes> ParseAdType(std::string_view name);
std::optional<SupportedMediation> ParseMediation(std::string_view name);

struct AdLoadFailedData {
    std::string ErrorDomain;
    std::string ErrorCode;
    std::string ErrorMessage;
    std::string ErrorResponse;
    std::string InternetStatus;
};

struct AdPaidData {
    double Value = 0;
    double ValueMicro = 0;
    std::string CurrencyCode;
    std::string Precision;
    std::string AdUnit;
    std::string Mediation;
};

}  // namespace tb
