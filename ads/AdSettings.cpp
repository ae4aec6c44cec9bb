/*
 * Turns JSON text into AdSettings or AdOrder records and answers lookups on the result. Both
 * parsers check the text's limits, parse it, require an object at the root and then let the Read
 * helpers fill records that already hold their defaults. An exception thrown anywhere in the
 * helpers travels up to the parser's catch, which logs it and returns nullopt, so a caller gets a
 * finished record or none.
 */
#include "ads/AdSettings.h"

#include <limits>
#include <stdexcept>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "engine/core/JsonLimits.h"
#include "engine/core/Log.h"

namespace tb {

using nlohmann::json;

namespace {

// Leaves out untouched when the key is absent or null, so the field's initialiser serves as its
// default. A value whose JSON type does not convert to T makes get throw, which rejects the whole
// document.
template <class T>
void Read(const json& j, const char* key, T& out) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return;
    // A number the field cannot hold is refused: converting it is undefined.
    if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
        if (it->is_number()) {
            const double d = it->get<double>();
            // For an int field 3000000000 is above 2147483647 and throws, while 2.7 is in range
            // and is cut to 2 by the conversion below.
            if (!(d >= double(std::numeric_limits<T>::lowest()) && d <= double(std::numeric_limits<T>::max())))
                throw std::runtime_error(std::string(key) + " is out of range: " + it->dump());
        }
    }
    out = it->get<T>();
}

// Enumerations come as member text or as their number.
template <class E, class ParseFn>
void ReadEnum(const json& j, const char* key, E& out, ParseFn parse) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return;
    // Only integers count as numbers here: 1.0 parses as a floating-point value and ends at the
    // throw below, as does text that parse does not know.
    if (it->is_number_integer()) {
        out = static_cast<E>(it->get<int>());
        return;
    }
    if (it->is_string()) {
        if (auto v = parse(it->get<std::string>())) {
            out = *v;
            return;
        }
    }
    throw std::runtime_error(std::string("unknown value for ") + key + ": " + it->dump());
}

// Anything but an object gives the default record, with type None and every order, weight and
// percent at 0.
AdTypeSettings ReadAdType(const json& j) {
    AdTypeSettings s;
    if (!j.is_object()) return s;
    ReadEnum(j, "adType", s.adType, ParseAdType);
    Read(j, "orderAndroid", s.orderAndroid);
    Read(j, "orderiOS", s.orderiOS);
    Read(j, "orderWindows", s.orderWindows);
    Read(j, "weightAndroid", s.weightAndroid);
    Read(j, "weightiOS", s.weightiOS);
    Read(j, "weightWindows", s.weightWindows);
    Read(j, "percentAndroid", s.percentAndroid);
    Read(j, "percentiOS", s.percentiOS);
    Read(j, "percentWindows", s.percentWindows);
    return s;
}

// An entry without "advertiser" stays Admob, the field's default. An unknown network name throws,
// and that drops the whole document rather than this entry alone.
MediationSettings ReadMediation(const json& j) {
    MediationSettings m;
    ReadEnum(j, "advertiser", m.advertiser, ParseAdvertiser);
    Read(j, "advertiserName", m.advertiserName);
    // The contains test is needed because operator[] on a const json is undefined for a missing
    // key. A null value does pass the test, and ReadAdType then returns defaults for it.
    if (j.contains("bannerSettings")) m.bannerSettings = ReadAdType(j["bannerSettings"]);
    if (j.contains("interstitialSettings")) m.interstitialSettings = ReadAdType(j["interstitialSettings"]);
    if (j.contains("rewardedSettings")) m.rewardedSettings = ReadAdType(j["rewardedSettings"]);
    if (j.contains("appOpenSettings")) m.appOpenSettings = ReadAdType(j["appOpenSettings"]);
    return m;
}

// An identifier may be plain text or an object. Text sets id alone and leaves displayName empty
// and notRequired false; any other kind of value gives an empty record.
AdvertiserId ReadId(const json& j) {
    AdvertiserId id;
    if (j.is_string()) {
        id.id = j.get<std::string>();
    } else if (j.is_object()) {
        Read(j, "id", id.id);
        Read(j, "displayName", id.displayName);
        Read(j, "notRequired", id.notRequired);
    }
    return id;
}

// An entry that names only its platform comes out enabled but with every has flag false, because
// those are the struct's defaults. The platform text is stored as given, without a check against
// known names.
PlatformSettings ReadPlatform(const json& j) {
    PlatformSettings p;
    Read(j, "platform", p.platform);
    Read(j, "enabled", p.enabled);
    if (j.contains("appId")) p.appId = ReadId(j["appId"]);
    if (j.contains("idBanner")) p.idBanner = ReadId(j["idBanner"]);
    if (j.contains("idInterstitial")) p.idInterstitial = ReadId(j["idInterstitial"]);
    if (j.contains("idRewarded")) p.idRewarded = ReadId(j["idRewarded"]);
    if (j.contains("idAppOpen")) p.idAppOpen = ReadId(j["idAppOpen"]);
    Read(j, "hasBanner", p.hasBanner);
    Read(j, "hasInterstitial", p.hasInterstitial);
    Read(j, "hasRewarded", p.hasRewarded);
    Read(j, "hasAppOpen", p.hasAppOpen);
    Read(j, "directedForChildren", p.directedForChildren);
    return p;
}

// Starts from the struct's defaults, so a document can change one value alone: {"fillRate": 0.5}
// keeps loadLatency at 1 and rewardedLength at 15.
SimulatedNetworkSettings ReadSimulation(const json& j) {
    SimulatedNetworkSettings s;
    if (!j.is_object()) return s;
    Read(j, "loadLatency", s.loadLatency);
    Read(j, "fillRate", s.fillRate);
    Read(j, "displayFailureRate", s.displayFailureRate);
    Read(j, "interstitialLength", s.interstitialLength);
    Read(j, "rewardedLength", s.rewardedLength);
    Read(j, "appOpenLength", s.appOpenLength);
    Read(j, "skippableAfter", s.skippableAfter);
    Read(j, "displayLatency", s.displayLatency);
    Read(j, "revenueInterstitial", s.revenueInterstitial);
    Read(j, "revenueRewarded", s.revenueRewarded);
    Read(j, "revenueAppOpen", s.revenueAppOpen);
    Read(j, "revenueBanner", s.revenueBanner);
    Read(j, "revenuePrecision", s.revenuePrecision);
    Read(j, "errorDomain", s.errorDomain);
    Read(j, "errorCode", s.errorCode);
    Read(j, "errorMessage", s.errorMessage);
    Read(j, "errorResponse", s.errorResponse);
    return s;
}

AdvertiserSettings ReadAdvertiser(const json& j) {
    AdvertiserSettings a;
    ReadEnum(j, "advertiser", a.advertiser, ParseAdvertiser);
    Read(j, "useSDK", a.useSDK);
    Read(j, "preprocessorDirective", a.preprocessorDirective);
    Read(j, "sdkLink", a.sdkLink);
    // A list that is missing or not an array is skipped without an error, unlike a wrongly typed
    // plain field, which throws.
    if (auto it = j.find("platformSettings"); it != j.end() && it->is_array())
        for (const auto& p : *it) a.platformSettings.push_back(ReadPlatform(p));
    if (j.contains("simulation")) a.simulation = ReadSimulation(j["simulation"]);
    return a;
}

}  // namespace

// The reference points into this record and is valid only as long as the record lives. AppOpen has
// no case of its own and is served by the default branch.
const AdTypeSettings& MediationSettings::ForType(SupportedAdTypes type) const {
    switch (type) {
        case SupportedAdTypes::Banner: return bannerSettings;
        case SupportedAdTypes::Interstitial: return interstitialSettings;
        case SupportedAdTypes::Rewarded: return rewardedSettings;
        default: return appOpenSettings;
    }
}

// Returns a copy of the first match, so a later duplicate has no effect. The fallback record must
// be given the requested network, since it would otherwise claim to be Admob.
MediationSettings AdSettings::GetAdvertiserSettings(SupportedAdvertisers advertiser) const {
    for (const auto& m : mediationSettings)
        if (m.advertiser == advertiser) return m;
    MediationSettings none;
    none.advertiser = advertiser;
    return none;
}

// The result is empty both for an unknown network and for one without platforms; FindAdvertiser
// tells the two apart.
std::vector<PlatformSettings> AdSettings::GetPlaftormSettings(SupportedAdvertisers advertiser) const {
    if (const auto* a = FindAdvertiser(advertiser)) return a->platformSettings;
    return {};
}

// The pointer refers to an element of advertiserSettings, so it dangles once that vector
// reallocates or this object is gone. Null means the network has no record.
const AdvertiserSettings* AdSettings::FindAdvertiser(SupportedAdvertisers advertiser) const {
    for (const auto& a : advertiserSettings)
        if (a.advertiser == advertiser) return &a;
    return nullptr;
}

std::optional<AdSettings> ParseAdSettings(std::string_view text) {
    try {
        // The limits are checked on the raw text before json::parse, so text that breaks them
        // never gets built into a document.
        if (std::string limit = json_limits::Check(text); !limit.empty()) throw std::runtime_error(limit);
        json j = json::parse(text);
        if (!j.is_object()) throw std::runtime_error("not a JSON object");
        AdSettings s;
        // Both lists are optional: "{}" is a valid document that gives empty lists and defaults
        // everywhere else.
        if (auto it = j.find("mediationSettings"); it != j.end() && it->is_array())
            for (const auto& m : *it) s.mediationSettings.push_back(ReadMediation(m));
        if (auto it = j.find("advertiserSettings"); it != j.end() && it->is_array())
            for (const auto& a : *it) s.advertiserSettings.push_back(ReadAdvertiser(a));
        Read(j, "debugMode", s.debugMode);
        Read(j, "debugLog", s.debugLog);
        ReadEnum(j, "bannerMediation", s.bannerMediation, ParseMediation);
        ReadEnum(j, "interstitialMediation", s.interstitialMediation, ParseMediation);
        ReadEnum(j, "rewardedMediation", s.rewardedMediation, ParseMediation);
        ReadEnum(j, "appOpenMediation", s.appOpenMediation, ParseMediation);
        Read(j, "externalFileUrl", s.externalFileUrl);
        Read(j, "IntervalAppOpenFromStart", s.IntervalAppOpenFromStart);
        Read(j, "IntervalBetweenAppOpen", s.IntervalBetweenAppOpen);
        Read(j, "IntervalBetweenAppOpenInterstitial", s.IntervalBetweenAppOpenInterstitial);
        Read(j, "IntervalBetweenAppOpenRewarded", s.IntervalBetweenAppOpenRewarded);
        Read(j, "IntervalInterstitialFromStart", s.IntervalInterstitialFromStart);
        Read(j, "IntervalBetweenInterstitial", s.IntervalBetweenInterstitial);
        Read(j, "IntervalBetweenInterstitialRewarded", s.IntervalBetweenInterstitialRewarded);
        Read(j, "IntervalBetweenInterstitialAppOpen", s.IntervalBetweenInterstitialAppOpen);
        Read(j, "enableLoadingShow", s.enableLoadingShow);
        Read(j, "timeLoadingShow", s.timeLoadingShow);
        return s;
    } catch (const std::exception& e) {
        log::Error(std::string("==> AdSettingsData is not valid: ") + e.what());
        return std::nullopt;
    }
}

// Follows the same route as ParseAdSettings but logs a failure as a warning. Its network list sits
// under "advertisers", not "mediationSettings", though ReadMediation reads the entries of both.
std::optional<AdOrder> ParseAdOrder(std::string_view text) {
    try {
        if (std::string limit = json_limits::Check(text); !limit.empty()) throw std::runtime_error(limit);
        json j = json::parse(text);
        if (!j.is_object()) throw std::runtime_error("not a JSON object");
        AdOrder o;
        ReadEnum(j, "bannerMediation", o.bannerMediation, ParseMediation);
        ReadEnum(j, "interstitialMediation", o.interstitialMediation, ParseMediation);
        ReadEnum(j, "rewardedMediation", o.rewardedMediation, ParseMediation);
        ReadEnum(j, "appOpenMediation", o.appOpenMediation, ParseMediation);
        if (auto it = j.find("advertisers"); it != j.end() && it->is_array())
            for (const auto& m : *it) o.advertisers.push_back(ReadMediation(m));
        return o;
    } catch (const std::exception& e) {
        log::Warning(std::string("==> Ad order ignored: ") + e.what());
        return std::nullopt;
    }
}

}  // namespace tb
