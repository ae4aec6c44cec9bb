/*
 * Moves configuration fields between the section structs and JSON, driven by one static key table.
 * Incoming text passes the size limits and the parser, then Set converts each value to its field's
 * type; outgoing text is built by Put in table order. Loading a resource overwrites every field in
 * the table, while an update touches only the keys it carries. The selected build type also has a
 * derived index, which both paths recompute once the fields are written.
 */
#include "config/ConfigureIntegration.h"

#include <cmath>
#include <limits>

#include "config/ConfigJson.h"
#include "config/ConfigLists.h"
#include "config/ConfigResource.h"
#include "engine/core/JsonLimits.h"
#include "engine/core/Log.h"

namespace tb {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Names the C++ type behind a field's untyped pointer: std::string, bool or int. Set and Put cast
// by it and the compiler cannot check the match, so a table row with the wrong kind would access
// the member as another type.
enum class Kind { Text, Flag, Int };

// One row of the key table. field returns the address of the member inside whichever configuration
// it is given, so the same table serves every instance.
struct KeyEntry {
    const char* section;
    const char* key;
    Kind kind;
    void* (*field)(ConfigureIntegration&);
};

// The JSON key is the member's own name turned into text, so renaming a member also renames its
// key in the resource. For example, the isShowGadsmeVideo row yields section "IngameConfig", key
// "isShowGadsmeVideo" and a function returning &c.ingameConfig.isShowGadsmeVideo.
#define TB_KEY(sectionType, member, name, kind)                                          \
    KeyEntry {                                                                           \
        #sectionType, #name, Kind::kind,                                                 \
            [](ConfigureIntegration& c) -> void* { return &c.member.name; }              \
    }

// Every key in the order of the flat resource; each section's own object
// uses the same relative order.
const std::vector<KeyEntry>& Keys() {
    // Keys must be unique across all sections, since the flat object has no section level: a
    // repeated key would feed one value to two fields on reading, and on writing the later row
    // would replace the earlier one. A field without a row here is neither read nor written.
    static const std::vector<KeyEntry> keys = {
        TB_KEY(BaseSettingConfig, baseSettingConfig, termLink, Text),
        TB_KEY(BaseSettingConfig, baseSettingConfig, policyLink, Text),
        TB_KEY(BaseSettingConfig, baseSettingConfig, termLinkIOS, Text),
        TB_KEY(BaseSettingConfig, baseSettingConfig, policyLinkIOS, Text),
        TB_KEY(BaseSettingConfig, baseSettingConfig, typeBuildSelected, Text),

        TB_KEY(AdsSettingConfig, adsSettingConfig, isEnableAds, Flag),
        TB_KEY(AdsSettingConfig, adsSettingConfig, isEnableAppOpenAds, Flag),
        TB_KEY(AdsSettingConfig, adsSettingConfig, timeDelayAppOpenAds, Int),
        TB_KEY(AdsSettingConfig, adsSettingConfig, sessionShowAppOpenAds, Int),
        TB_KEY(AdsSettingConfig, adsSettingConfig, isEnableBanner, Flag),
        TB_KEY(AdsSettingConfig, adsSettingConfig, isEnableInter, Flag),
        TB_KEY(AdsSettingConfig, adsSettingConfig, isEnableInterIngame, Flag),
        TB_KEY(AdsSettingConfig, adsSettingConfig, isEnableReward, Flag),
        TB_KEY(AdsSettingConfig, adsSettingConfig, isFirstTimeInter, Flag),
        TB_KEY(AdsSettingConfig, adsSettingConfig, timeDelayInter, Int),
        TB_KEY(AdsSettingConfig, adsSettingConfig, levelShowInter, Int),
        TB_KEY(AdsSettingConfig, adsSettingConfig, timeDelayInterAfterAds, Int),
        TB_KEY(AdsSettingConfig, adsSettingConfig, timeShowLoadingAds, Int),
        TB_KEY(AdsSettingConfig, adsSettingConfig, levelConfigShowInterIngame, Text),
        TB_KEY(AdsSettingConfig, adsSettingConfig, timeCountShowInterIngame, Int),

        TB_KEY(AdmobMediationConfig, admobMediationConfig, appOpenAdsAdmobIdUnit_Android, Text),
        TB_KEY(AdmobMediationConfig, admobMediationConfig, bannerAdmobIdUnit_Android, Text),
        TB_KEY(AdmobMediationConfig, admobMediationConfig, interAdmobIdUnit_Android, Text),
        TB_KEY(AdmobMediationConfig, admobMediationConfig, rewardAdmobIdUnit_Android, Text),
        TB_KEY(AdmobMediationConfig, admobMediationConfig, appOpenAdsAdmobIdUnit_IOS, Text),
        TB_KEY(AdmobMediationConfig, admobMediationConfig, bannerAdmobIdUnit_IOS, Text),
        TB_KEY(AdmobMediationConfig, admobMediationConfig, interAdmobIdUnit_IOS, Text),
        TB_KEY(AdmobMediationConfig, admobMediationConfig, rewardAdmobIdUnit_IOS, Text),

        TB_KEY(MaxMediationConfig, maxMediationConfig, MaxSdkKey, Text),
        TB_KEY(MaxMediationConfig, maxMediationConfig, appOpenAdsMaxIdUnit_Android, Text),
        TB_KEY(MaxMediationConfig, maxMediationConfig, bannerMaxIdUnit_Android, Text),
        TB_KEY(MaxMediationConfig, maxMediationConfig, interMaxIdUnit_Android, Text),
        TB_KEY(MaxMediationConfig, maxMediationConfig, rewardMaxIdUnit_Android, Text),
        TB_KEY(MaxMediationConfig, maxMediationConfig, appOpenAdsMaxIdUnit_IOS, Text),
        TB_KEY(MaxMediationConfig, maxMediationConfig, bannerMaxIdUnit_IOS, Text),
        TB_KEY(MaxMediationConfig, maxMediationConfig, interMaxIdUnit_IOS, Text),
        TB_KEY(MaxMediationConfig, maxMediationConfig, rewardMaxIdUnit_IOS, Text),

        TB_KEY(IronSourceMediationConfig, ironSourceMediationConfig, IronSourceAppKey, Text),
        TB_KEY(IronSourceMediationConfig, ironSourceMediationConfig, appOpenAdsIronSourceIdUnit_Android, Text),
        TB_KEY(IronSourceMediationConfig, ironSourceMediationConfig, bannerIronSourceIdUnit_Android, Text),
        TB_KEY(IronSourceMediationConfig, ironSourceMediationConfig, interIronSourceIdUnit_Android, Text),
        TB_KEY(IronSourceMediationConfig, ironSourceMediationConfig, rewardIronSourceIdUnit_Android, Text),
        TB_KEY(IronSourceMediationConfig, ironSourceMediationConfig, appOpenAdsIronSourceIdUnit_IOS, Text),
        TB_KEY(IronSourceMediationConfig, ironSourceMediationConfig, bannerIronSourceIdUnit_IOS, Text),
        TB_KEY(IronSourceMediationConfig, ironSourceMediationConfig, interIronSourceIdUnit_IOS, Text),
        TB_KEY(IronSourceMediationConfig, ironSourceMediationConfig, rewardIronSourceIdUnit_IOS, Text),

        TB_KEY(AppsFlyerConfig, appsFlyerConfig, appsFlyerDevKey, Text),
        TB_KEY(AppsFlyerConfig, appsFlyerConfig, appsFlyerAppID, Text),

        TB_KEY(IngameConfig, ingameConfig, levelMaxFreeRewardWin, Int),
        TB_KEY(IngameConfig, ingameConfig, levelMaxFreeRewardWeapon, Int),
        TB_KEY(IngameConfig, ingameConfig, configShowShopEndgame, Text),
        TB_KEY(IngameConfig, ingameConfig, isShowGadsmeVideo, Flag),

        TB_KEY(DataLevelConfig, dataLevelConfig, dataWeaponsAdsPanel, Text),
        TB_KEY(CrossAdsConfig, crossAdsConfig, crossAdsDomain, Text),
        TB_KEY(ChangeUIConfig, changeUIConfig, isDownUI_Ios, Flag),
        TB_KEY(CheckNetworkConfig, checkNetworkConfig, listLevelCheckNetwork, Text),

        TB_KEY(GadsmeConfig, gadsmeConfig, isEnableGadsme, Flag),
        TB_KEY(GadsmeConfig, gadsmeConfig, isEnableGadsmeIngame, Flag),
        TB_KEY(GadsmeConfig, gadsmeConfig, isEnableGadsmeUI, Flag),

        TB_KEY(UserPropertiesConfig, userPropertiesConfig, userpp_resource, Text),
        TB_KEY(UserPropertiesConfig, userPropertiesConfig, userpp_playtime, Text),
        TB_KEY(UserPropertiesConfig, userPropertiesConfig, userpp_viewads, Text),
        TB_KEY(UserPropertiesConfig, userPropertiesConfig, userpp_level, Text),
    };
    return keys;
}
#undef TB_KEY

// Folds ASCII letters only and ignores the locale, so "TRUE" equals "true" on every system.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Values are read leniently, the way operators tend to type them: numbers
// written as text, flags written as "true", texts written as numbers.
std::string TextOf(const json& v) {
    // Strings are taken without their quotes and null becomes empty text; the rest is stored as
    // compact JSON, so 12 gives "12". A weapon list sent as a real array therefore still becomes
    // text that WeaponOffersForLevel can parse.
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return {};
    return v.dump();
}

// Number and text follow different rules: the number 1 is true, but the text "1" is false. Text is
// not trimmed, so " true" is false as well. Null, arrays and objects give false.
bool FlagOf(const json& v) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0.0;
    if (v.is_string()) return EqualsIgnoreCase(v.get_ref<const std::string&>(), "true");
    return false;
}

int IntOf(const json& v) {
    if (v.is_number_integer()) {
        const auto n = v.get<std::int64_t>();
        // The range is tested before narrowing, and a value that does not fit becomes 0 instead of
        // the nearest limit: 3000000000 gives 0.
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) return int(n);
        return 0;
    }
    if (v.is_number_unsigned()) {
        const auto n = v.get<std::uint64_t>();
        return n <= std::uint64_t(std::numeric_limits<int>::max()) ? int(n) : 0;
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // The bounds keep the conversion defined, as casting a double outside the int range is
        // not. The fraction is dropped toward zero: 2.9 gives 2 and -2.9 gives -2.
        if (std::isfinite(d) && d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max())
            return int(d);
        return 0;
    }
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_string()) {
        // The empty separator makes ParseIntList treat the text as a single item, so "-5" keeps
        // its sign instead of being split at the "-". Blanks around the number are trimmed: " 30 "
        // gives 30, while "30s" gives 0.
        const auto list = ParseIntList(v.get_ref<const std::string&>(), {});
        return list.empty() ? 0 : list.front();
    }
    return 0;
}

// Always overwrites the field, with an empty or zero value if v cannot be converted. A key that is
// present but null thus clears its field, which is different from a key that is absent in an
// update.
void Set(ConfigureIntegration& c, const KeyEntry& e, const json& v) {
    void* f = e.field(c);
    switch (e.kind) {
        case Kind::Text: *static_cast<std::string*>(f) = TextOf(v); break;
        case Kind::Flag: *static_cast<bool*>(f) = FlagOf(v); break;
        case Kind::Int: *static_cast<int*>(f) = IntOf(v); break;
    }
}

void Put(const ConfigureIntegration& c, const KeyEntry& e, ordered_json& out) {
    // The table's functions take a non-const configuration, hence the cast; the pointer is only
    // read from here, so c stays unchanged.
    void* f = e.field(const_cast<ConfigureIntegration&>(c));
    switch (e.kind) {
        // Assigning to a new key appends it, and ordered_json keeps insertion order, so the table
        // order becomes the order of the output.
        case Kind::Text: out[e.key] = *static_cast<const std::string*>(f); break;
        case Kind::Flag: out[e.key] = *static_cast<const bool*>(f); break;
        case Kind::Int: out[e.key] = *static_cast<const int*>(f); break;
    }
}

// Section methods serialise through a configuration holding a copy of the
// section, so the key table stays the single description of the order.
template <class Section>
std::string SectionText(Section ConfigureIntegration::*member, const Section& section, const char* name) {
    // Only the requested section is copied in; the holder's other sections keep their defaults and
    // do not reach the output, because SectionObject picks rows by section name.
    ConfigureIntegration holder;
    holder.*member = section;
    return SectionObject(holder, name).dump();
}

}  // namespace

// The section names accepted by sectionToJson. A new section needs an entry here besides its rows
// in the key table, or its name is treated as unknown there.
const std::vector<std::string>& ConfigSectionNames() {
    static const std::vector<std::string> names = {
        "BaseSettingConfig", "AdsSettingConfig", "AdmobMediationConfig", "MaxMediationConfig",
        "AppsFlyerConfig", "IngameConfig", "DataLevelConfig", "CrossAdsConfig",
        "ChangeUIConfig", "CheckNetworkConfig", "GadsmeConfig", "UserPropertiesConfig",
        "IronSourceMediationConfig",
    };
    return names;
}

// Keeps the text and its index in step. Code that writes typeBuildSelected directly, as Set does
// through the table, must call the recompute itself.
void BaseSettingConfig::setTypeBuildSelected(std::string value) {
    typeBuildSelected = std::move(value);
    recomputeTypeBuildSelectedIndex();
}

void BaseSettingConfig::recomputeTypeBuildSelectedIndex() {
    // Reset first so that a text absent from typeBuild leaves -1 and not the previous index. The
    // first match wins: with typeBuild {"A", "B", "B"} and "B" selected, the index is 1.
    typeBuildSelectedIndex = -1;
    for (std::size_t i = 0; i < typeBuild.size(); ++i)
        if (typeBuild[i] == typeBuildSelected) {
            typeBuildSelectedIndex = int(i);
            break;
        }
}

// In each of these methods the member pointer and the name must denote the same section, spelled
// as in the key table. A name matching no row would give "{}".
std::string BaseSettingConfig::convertToJson() const { return SectionText(&ConfigureIntegration::baseSettingConfig, *this, "BaseSettingConfig"); }
std::string AdsSettingConfig::convertToJson() const { return SectionText(&ConfigureIntegration::adsSettingConfig, *this, "AdsSettingConfig"); }
std::string AdmobMediationConfig::convertToJson() const { return SectionText(&ConfigureIntegration::admobMediationConfig, *this, "AdmobMediationConfig"); }
std::string MaxMediationConfig::convertToJson() const { return SectionText(&ConfigureIntegration::maxMediationConfig, *this, "MaxMediationConfig"); }
std::string IronSourceMediationConfig::convertToJson() const { return SectionText(&ConfigureIntegration::ironSourceMediationConfig, *this, "IronSourceMediationConfig"); }
std::string AppsFlyerConfig::convertToJson() const { return SectionText(&ConfigureIntegration::appsFlyerConfig, *this, "AppsFlyerConfig"); }
std::string IngameConfig::convertToJson() const { return SectionText(&ConfigureIntegration::ingameConfig, *this, "IngameConfig"); }
std::string DataLevelConfig::convertToJson() const { return SectionText(&ConfigureIntegration::dataLevelConfig, *this, "DataLevelConfig"); }
std::string CrossAdsConfig::convertToJson() const { return SectionText(&ConfigureIntegration::crossAdsConfig, *this, "CrossAdsConfig"); }
std::string ChangeUIConfig::convertToJson() const { return SectionText(&ConfigureIntegration::changeUIConfig, *this, "ChangeUIConfig"); }
std::string CheckNetworkConfig::convertToJson() const { return SectionText(&ConfigureIntegration::checkNetworkConfig, *this, "CheckNetworkConfig"); }
std::string GadsmeConfig::convertToJson() const { return SectionText(&ConfigureIntegration::gadsmeConfig, *this, "GadsmeConfig"); }
std::string UserPropertiesConfig::convertToJson() const { return SectionText(&ConfigureIntegration::userPropertiesConfig, *this, "UserPropertiesConfig"); }

// Overlays the object on the current values: absent keys leave their fields alone and unknown keys
// are ignored. A null or discarded parse result is not an object, so it is refused before anything
// is written.
bool ApplyConventionObject(ConfigureIntegration& config, const json& object) {
    if (!object.is_object()) return false;
    for (const auto& e : Keys()) {
        const auto it = object.find(e.key);
        if (it != object.end()) Set(config, e, *it);
    }
    // Set may have just replaced typeBuildSelected through its raw pointer, bypassing the setter,
    // so the index has to be derived again.
    config.baseSettingConfig.recomputeTypeBuildSelectedIndex();
    return true;
}

// Unlike ApplyConventionObject, writes every field in the table. Absent keys go through Set as
// null, giving "", false or 0, and a value that is not an object does this for all rows. typeBuild
// has no row, so it survives and the index can still be looked up in it.
void AssignConventionObject(ConfigureIntegration& config, const json& object) {
    static const json null;
    for (const auto& e : Keys()) {
        const json* v = &null;
        if (object.is_object()) {
            const auto it = object.find(e.key);
            if (it != object.end()) v = &*it;
        }
        Set(config, e, *v);
    }
    config.baseSettingConfig.recomputeTypeBuildSelectedIndex();
}

// Filters the whole table by section name; a name without rows gives an empty object.
ordered_json SectionObject(const ConfigureIntegration& config, std::string_view sectionName) {
    ordered_json out = ordered_json::object();
    for (const auto& e : Keys())
        if (sectionName == e.section) Put(config, e, out);
    return out;
}

ordered_json ConventionObject(const ConfigureIntegration& config) {
    ordered_json out = ordered_json::object();
    for (const auto& e : Keys()) Put(config, e, out);
    return out;
}

// Returns true only if the resource exists and is a JSON object within the limits. nameFile is
// appended as it stands, with no extension added.
bool ConfigureIntegration::loadConventionData(std::string_view nameFile) {
    const std::string name = "ConfigureIntegrations/" + std::string(nameFile);
    const auto text = LoadResourceText(name);
    json doc;
    bool ok = false;
    if (!text) {
        log::Error("Configuration resource " + name + " is missing; using zero values");
    } else {
        // Text over the limits is not parsed and leaves doc null, and malformed text gives a
        // discarded value instead of an exception. Neither is an object, so both take the error
        // branch below.
        if (std::string limit = json_limits::Check(*text); limit.empty()) doc = json::parse(*text, nullptr, false);
        if (!doc.is_object()) {
            log::Error("Configuration resource " + name + " is not a JSON object; using zero values");
            doc = json();
        } else {
            ok = true;
        }
    }
    // Runs after a failure too: doc is then null and the fields are zeroed, so a failed load does
    // not keep the earlier values.
    AssignConventionObject(*this, doc);
    return ok;
}

// On refusal the configuration keeps its current values, so a bad update cannot wipe what was
// loaded before. With good text only the keys present change: {"timeDelayInter": "45"} sets that
// field to 45 and no other.
bool ConfigureIntegration::updateConventionData(std::string_view jsonText) {
    // The limits are checked before parsing, so oversized text does not reach the parser.
    if (std::string limit = json_limits::Check(jsonText); !limit.empty()) {
        log::Warning("Configuration text is refused (" + limit + "); ignored");
        return false;
    }
    const auto doc = json::parse(jsonText, nullptr, false);
    if (!ApplyConventionObject(*this, doc)) {
        log::Warning("Configuration text is not a JSON object; ignored");
        return false;
    }
    return true;
}

// An unknown name gives an empty string. Without the lookup SectionObject would return an empty
// object for it, and callers would get "{}" instead.
std::string ConfigureIntegration::sectionToJson(std::string_view sectionName) const {
    for (const auto& name : ConfigSectionNames())
        if (name == sectionName) return SectionObject(*this, sectionName).dump();
    return {};
}

// Compact text on one line, with all sections flattened into one object; loadConventionData reads
// the same keys back.
std::string ConfigureIntegration::conventionDataToJson() const { return ConventionObject(*this).dump(); }

}  // namespace tb
