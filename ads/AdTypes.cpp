/*
 * Converts the ads enumerations to member text and back through name tables indexed by the enum's
 * number. The name functions give empty text for a number outside the table, and the parse
 * functions compare exactly, case included, and give nullopt when nothing matches. AppLovin is 6,
 * entry 6 reads "AppLovin", and parsing that text gives 6 again.
 */
#include "ads/AdTypes.h"

#include <array>

namespace tb {

namespace {
// The order must follow the enum's numbers. An entry too few would still compile and leave a null
// pointer at the end, which the comparison in ParseAdvertiser cannot take.
constexpr std::array<const char*, kSupportedAdvertiserCount> kAdvertiserNames = {
    "Admob", "Vungle", "AdColony", "Chartboost", "EngineAds",
    "Heyzap", "AppLovin", "Facebook", "MoPub", "IronSource"};
constexpr std::array<const char*, 5> kAdTypeNames = {"None", "Banner", "Interstitial", "Rewarded", "AppOpen"};
constexpr std::array<const char*, 2> kMediationNames = {"OrderMediation", "PercentMediation"};
}  // namespace

const char* AdvertiserName(SupportedAdvertisers a) {
    int i = static_cast<int>(a);
    return (i >= 0 && i < kSupportedAdvertiserCount) ? kAdvertiserNames[i] : "";
}
const char* AdTypeName(SupportedAdTypes t) {
    int i = static_cast<int>(t);
    return (i >= 0 && i < 5) ? kAdTypeNames[i] : "";
}
const char* MediationName(SupportedMediation m) {
    int i = static_cast<int>(m);
    return (i >= 0 && i < 2) ? kMediationNames[i] : "";
}

std::optional<SupportedAdvertisers> ParseAdvertiser(std::string_view name) {
    for (int i = 0; i < kSupportedAdvertiserCount; ++i)
        if (name == kAdvertiserNames[i]) return static_cast<SupportedAdvertisers>(i);
    return std::nullopt;
}
std::optional<SupportedAdTypes> ParseAdType(std::string_view name) {
    for (int i = 0; i < 5; ++i)
        if (name == kAdTypeNames[i]) return static_cast<SupportedAdTypes>(i);
    return std::nullopt;
}
std::optional<SupportedMediation> ParseMediation(std::string_view name) {
    for (int i = 0; i < 2; ++i)
        if (name == kMediationNames[i]) return static_cast<SupportedMediation>(i);
    return std::nullopt;
}

}  // namespace tb
