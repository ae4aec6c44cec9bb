/*
 * Checks how the configuration turns JSON text into typed section fields and back, how it is
 * loaded from and saved to a named resource, and how the small list formats held in its string
 * fields are read. Most tests start from a zero-valued object and push text through an update,
 * which merges into the current values, whereas a load starts again from zero. The ResourceTest
 * cases work through the shared resource text loader or the content root, so both must be put back
 * before another test runs. Key order is compared as well as content, because the written text has
 * to be reproducible.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "config/ConfigAuthoring.h"
#include "config/ConfigLists.h"
#include "config/ConfigResource.h"
#include "config/ConfigureIntegration.h"
#include "engine/content/Content.h"
#include "engine/core/Log.h"

namespace tb {
namespace {

using nlohmann::json;

// Parses into ordered_json because plain json sorts its keys by name, which would hide a change in
// the written order. Malformed text makes parse throw, so callers must pass valid JSON. Only
// top-level keys are returned.
std::vector<std::string> KeysOf(const std::string& text) {
    std::vector<std::string> keys;
    const auto doc = nlohmann::ordered_json::parse(text);
    for (const auto& item : doc.items()) keys.push_back(item.key());
    return keys;
}

TEST(ConfigureIntegration, StartsAtZeroWithFixedBuildList) {
    ConfigureIntegration c;
    EXPECT_FALSE(c.adsSettingConfig.isEnableAds);
    EXPECT_EQ(c.adsSettingConfig.timeDelayInter, 0);
    EXPECT_EQ(c.crossAdsConfig.crossAdsDomain, "");
    // The build list is the one field here that does not start out blank. Its entries are matched
    // by exact text, so "Maketing" is the spelling a selected build has to use.
    EXPECT_EQ(c.baseSettingConfig.typeBuild, (std::vector<std::string>{"Release", "Tester", "Maketing"}));
}

// The build section writes typeBuildSelected but neither the build list, which is fixed, nor the
// selected index, which is derived from that name.
TEST(ConfigureIntegration, SectionTextsUseTheFixedKeyOrder) {
    ConfigureIntegration c;
    EXPECT_EQ(KeysOf(c.baseSettingConfig.convertToJson()),
              (std::vector<std::string>{"termLink", "policyLink", "termLinkIOS", "policyLinkIOS", "typeBuildSelected"}));
    EXPECT_EQ(KeysOf(c.adsSettingConfig.convertToJson()),
              (std::vector<std::string>{"isEnableAds", "isEnableAppOpenAds", "timeDelayAppOpenAds",
                                        "sessionShowAppOpenAds", "isEnableBanner", "isEnableInter",
                                        "isEnableInterIngame", "isEnableReward", "isFirstTimeInter", "timeDelayInter",
                                        "levelShowInter", "timeDelayInterAfterAds", "timeShowLoadingAds",
                                        "levelConfigShowInterIngame", "timeCountShowInterIngame"}));
    EXPECT_EQ(KeysOf(c.maxMediationConfig.convertToJson()).front(), "MaxSdkKey");
    EXPECT_EQ(KeysOf(c.ironSourceMediationConfig.convertToJson()).size(), 9u);
    EXPECT_EQ(KeysOf(c.admobMediationConfig.convertToJson()).size(), 8u);

    c.adsSettingConfig.isEnableAds = true;
    c.adsSettingConfig.timeDelayInter = 45;
    c.adsSettingConfig.levelConfigShowInterIngame = "3-5";
    // Comparing parsed values also checks their JSON types: a flag written as "true" or a number
    // written as "45" would not equal json(true) or json(45).
    const auto ads = json::parse(c.adsSettingConfig.convertToJson());
    EXPECT_EQ(ads["isEnableAds"], json(true));
    EXPECT_EQ(ads["timeDelayInter"], json(45));
    EXPECT_EQ(ads["levelConfigShowInterIngame"], json("3-5"));
    EXPECT_EQ(c.adsSettingConfig.convertToJson(), c.sectionToJson("AdsSettingConfig"));
    // An unknown section name gives empty text rather than an exception.
    EXPECT_EQ(c.sectionToJson("NoSuchSection"), "");
}

TEST(ConfigureIntegration, FlatTextHoldsEverySectionKeyOnceInSectionOrder) {
    ConfigureIntegration c;
    std::vector<std::string> expected;
    // Resource order follows the configuration's fields, not the walking order.
    for (const auto* s : {"BaseSettingConfig", "AdsSettingConfig", "AdmobMediationConfig", "MaxMediationConfig",
                          "IronSourceMediationConfig", "AppsFlyerConfig", "IngameConfig", "DataLevelConfig",
                          "CrossAdsConfig", "ChangeUIConfig", "CheckNetworkConfig", "GadsmeConfig",
                          "UserPropertiesConfig"})
        for (const auto& k : KeysOf(c.sectionToJson(s))) expected.push_back(k);
    // Parsing folds repeated keys into one, so a key shared by two sections would appear twice in
    // the expected list but once in the flat text, and the comparison would fail.
    EXPECT_EQ(KeysOf(c.conventionDataToJson()), expected);
    // Both sides above come from the same object, so a key dropped from a section would vanish
    // from both unnoticed. The fixed total catches that, and has to change whenever a key is added
    // or removed.
    EXPECT_EQ(expected.size(), 63u);
}

TEST(ConfigureIntegration, UpdateSetsOnlyPresentKeysFromAnySection) {
    ConfigureIntegration c;
    c.adsSettingConfig.timeDelayInter = 30;
    c.adsSettingConfig.levelShowInter = 3;
    c.userPropertiesConfig.userpp_level = "1-2";
    // A section text may carry keys of other sections.
    ASSERT_TRUE(c.updateConventionData(R"({"timeDelayInter":60,"crossAdsDomain":"https://x.test","unknown":1})"));
    // The new 60 replaces 30, while levelShowInter keeps its 3 because the text does not mention
    // it. The unknown key is passed over and does not make the update fail.
    EXPECT_EQ(c.adsSettingConfig.timeDelayInter, 60);
    EXPECT_EQ(c.adsSettingConfig.levelShowInter, 3);
    EXPECT_EQ(c.crossAdsConfig.crossAdsDomain, "https://x.test");
    EXPECT_EQ(c.userPropertiesConfig.userpp_level, "1-2");
}

TEST(ConfigureIntegration, NonObjectTextChangesNothingAndWarns) {
    // Covers text that does not parse, including the empty text, and valid JSON whose top level is
    // a string, a number or an array.
    for (const char* text : {"not json", "\"a string\"", "42", "[1,2]", ""}) {
        SCOPED_TRACE(text);
        log::Clear();
        ConfigureIntegration c;
        c.adsSettingConfig.timeDelayInter = 30;
        // Comparing the whole flat text before and after covers every written field, not just the
        // one set above.
        const std::string before = c.conventionDataToJson();
        EXPECT_FALSE(c.updateConventionData(text));
        EXPECT_EQ(c.conventionDataToJson(), before);
        // Must be an ASSERT: back() on an empty list is undefined, so the test has to stop here if
        // nothing was logged.
        ASSERT_FALSE(log::Lines().empty());
        EXPECT_EQ(log::Lines().back().level, log::Level::Warning);
    }
}

TEST(ConfigureIntegration, TypeBuildIndexFollowsSelectedFromEveryLayer) {
    struct Case { const char* selected; int index; };
    // The index is the position of the exact, case-sensitive match in the build list, or -1
    // without one. "Tester" gives 1, while "tester" and the empty name give -1.
    for (const Case& k : {Case{"Release", 0}, Case{"Tester", 1}, Case{"Maketing", 2}, Case{"Marketing", -1},
                          Case{"tester", -1}, Case{"", -1}}) {
        SCOPED_TRACE(k.selected);
        ConfigureIntegration c;
        c.updateConventionData(json{{"typeBuildSelected", k.selected}}.dump());
        EXPECT_EQ(c.baseSettingConfig.typeBuildSelectedIndex, k.index);
        // The setter must recompute the index too; starting from -1, 0 or 2, it has to arrive at
        // 1.
        c.baseSettingConfig.setTypeBuildSelected("Tester");
        EXPECT_EQ(c.baseSettingConfig.typeBuildSelectedIndex, 1);
    }
}

TEST(ConfigureIntegration, ValuesTypedLooselyAreReadByTheFieldType) {
    ConfigureIntegration c;
    // The field decides how a value is read: the text "45" becomes 45, 2.9 is cut to 2, "True" and
    // 1 both switch a flag on, the number 12 becomes the text "12", and null leaves an empty
    // string rather than the word null. 99999999999 does not fit an int and gives 0, not a wrapped
    // number.
    c.updateConventionData(
        R"({"timeDelayInter":"45","levelShowInter":2.9,"isEnableAds":"True","isEnableBanner":1,
            "crossAdsDomain":null,"listLevelCheckNetwork":12,"timeDelayAppOpenAds":99999999999})");
    EXPECT_EQ(c.adsSettingConfig.timeDelayInter, 45);
    EXPECT_EQ(c.adsSettingConfig.levelShowInter, 2);
    EXPECT_TRUE(c.adsSettingConfig.isEnableAds);
    EXPECT_TRUE(c.adsSettingConfig.isEnableBanner);
    EXPECT_EQ(c.crossAdsConfig.crossAdsDomain, "");
    EXPECT_EQ(c.checkNetworkConfig.listLevelCheckNetwork, "12");
    EXPECT_EQ(c.adsSettingConfig.timeDelayAppOpenAds, 0);  // out of range
}

class ResourceTest : public ::testing::Test {
protected:
    // An empty loader brings back reading from the content root, which the shipped-resource and
    // save tests below depend on.
    void TearDown() override { SetResourceTextLoader({}); }
};

TEST_F(ResourceTest, LoadAssignsEveryFieldAndZeroesAbsentKeys) {
    SetResourceTextLoader([](std::string_view name) -> std::optional<std::string> {
        // The load adds the folder to the short name it is given, so "Test" is asked for as
        // "ConfigureIntegrations/Test".
        if (name != "ConfigureIntegrations/Test") return std::nullopt;
        return R"({"isEnableAds":true,"timeDelayInter":30,"typeBuildSelected":"Tester"})";
    });
    ConfigureIntegration c;
    c.adsSettingConfig.levelShowInter = 7;  // absent from the resource: reset
    EXPECT_TRUE(c.loadConventionData("Test"));
    EXPECT_TRUE(c.adsSettingConfig.isEnableAds);
    EXPECT_EQ(c.adsSettingConfig.timeDelayInter, 30);
    EXPECT_EQ(c.adsSettingConfig.levelShowInter, 0);
    // The index is not in the resource; the load has to derive it from "Tester".
    EXPECT_EQ(c.baseSettingConfig.typeBuildSelectedIndex, 1);
}

TEST_F(ResourceTest, MissingOrBrokenResourceGivesZeroValuesAndAnError) {
    // The first case is a resource that cannot be found, the second one that is found but does not
    // parse.
    for (std::optional<std::string> text : {std::optional<std::string>{}, std::optional<std::string>{"{broken"}}) {
        SetResourceTextLoader([text](std::string_view) { return text; });
        log::Clear();
        ConfigureIntegration c;
        // A non-zero start shows that a failed load still clears the fields, unlike a refused
        // update, which keeps them. It also logs an error instead of a warning.
        c.adsSettingConfig.timeDelayInter = 5;
        EXPECT_FALSE(c.loadConventionData("Any"));
        EXPECT_EQ(c.adsSettingConfig.timeDelayInter, 0);
        ASSERT_FALSE(log::Lines().empty());
        EXPECT_EQ(log::Lines().back().level, log::Level::Error);
    }
}

TEST_F(ResourceTest, ShippedResourceNamesEveryKeyAndNothingElse) {
    const auto text = LoadResourceText("ConfigureIntegrations/ConfigureIntegrationsData");
    ASSERT_TRUE(text.has_value());
    ConfigureIntegration c;
    ASSERT_TRUE(c.loadConventionData("ConfigureIntegrationsData"));
    // Compares order as well as names, so a new field has to be added to the shipped resource at
    // the matching place.
    EXPECT_EQ(KeysOf(*text), KeysOf(c.conventionDataToJson()));
    // Values are typed as the fields are: the canonical text reproduces it.
    EXPECT_EQ(json::parse(*text), json::parse(c.conventionDataToJson()));
    EXPECT_EQ(c.baseSettingConfig.typeBuildSelectedIndex, 0);
}

TEST_F(ResourceTest, SaveWritesTheCanonicalFlatTextThatLoadsBack) {
    // The process id keeps test processes running at the same time out of each other's directory;
    // the removal below clears what an earlier run with the same id may have left.
    const auto root = std::filesystem::temp_directory_path() / ("tb_config_save_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    ConfigureIntegration c;
    c.adsSettingConfig.timeDelayInter = 61;
    c.gadsmeConfig.isEnableGadsmeUI = true;
    c.dataLevelConfig.dataWeaponsAdsPanel = R"([{"Level":1}])";
    ASSERT_TRUE(saveConventionData(c, "Saved", root));
    ASSERT_TRUE(saveConventionData(c, "Saved", root));  // replaces the earlier file

    std::ifstream in(root / "ConfigureIntegrations" / "Saved.json");
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_EQ(written.str(), c.conventionDataToJson());

    // The content root is shared state, so it is remembered here and restored right after the
    // load. The load is checked with EXPECT because a failing ASSERT would return before the
    // restore.
    const auto previous = ContentRoot();
    SetContentRoot(root);
    ConfigureIntegration back;
    EXPECT_TRUE(back.loadConventionData("Saved"));
    SetContentRoot(previous);
    EXPECT_EQ(back.conventionDataToJson(), c.conventionDataToJson());
    std::filesystem::remove_all(root);
}

TEST(ConfigLists, LevelListsCompareExactText) {
    struct Case { const char* list; int level; bool match; };
    // The list is split at "-" and each piece is compared with the level written as text, with no
    // trimming. "3- 5" yields "3" and " 5", so level 3 matches but 5 does not; "03" differs from
    // "3", and 1 is not found inside "12".
    for (const Case& k : {Case{"3-5-8", 3, true}, Case{"3-5-8", 5, true}, Case{"3-5-8", 8, true},
                          Case{"3-5-8", 4, false}, Case{"3-5-8", 35, false}, Case{"3- 5", 3, true},
                          Case{"3- 5", 5, false}, Case{"3 - 5", 3, false}, Case{"3 - 5", 5, false},
                          Case{"", 0, false}, Case{"03", 3, false}, Case{"12", 1, false}}) {
        SCOPED_TRACE(std::string(k.list) + " @" + std::to_string(k.level));
        EXPECT_EQ(LevelListContains(k.list, k.level), k.match);
    }
}

TEST(ConfigLists, ThresholdListsTrimAndSkipNonIntegers) {
    struct Case { const char* text; std::vector<int> values; };
    // Unlike level lists, pieces are trimmed here, and those that are not whole int values are
    // dropped: "10- 20-x-40" gives 10, 20, 40, and "5--6" loses its empty middle piece. 2147483648
    // is one above the int maximum, so it is skipped rather than clamped.
    for (const Case& k : {Case{"10- 20-x-40", {10, 20, 40}}, Case{"100-500-1000", {100, 500, 1000}},
                          Case{"", {}}, Case{"5--6", {5, 6}}, Case{" 7 ", {7}}, Case{"1.5-2", {2}},
                          Case{"2147483647-2147483648", {2147483647}}, Case{"-", {}}}) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(ParseIntList(k.text), k.values);
    }
    EXPECT_EQ(ParseIntList("1, 2,x", ","), (std::vector<int>{1, 2}));
    EXPECT_TRUE(IsInt("-2147483648"));
    // IsInt itself does not accept surrounding blanks; the trimming belongs to ParseIntList.
    EXPECT_FALSE(IsInt(" 1"));
    EXPECT_FALSE(IsInt(""));
}

TEST(ConfigLists, WeaponOffersTakeEnabledElementsOfTheLevel) {
    const char* list = R"([{"Level":2,"Status":true,"Weapon_1":" Axe ","Weapon_1_Value":5,"Weapon_2":"Sword","Weapon_2_Value":10},
                           {"Level":2,"Status":false,"Weapon_1":"Mace","Weapon_1_Value":1,"Weapon_2":"Spear","Weapon_2_Value":2},
                           {"Level":3,"Status":true,"Weapon_1":"Katana","Weapon_1_Value":7,"Weapon_2":"Dual","Weapon_2_Value":8}])";
    const auto offers = WeaponOffersForLevel(list, 2);
    // One enabled element yields two offers, Weapon_1 before Weapon_2, with blanks around the name
    // removed. The disabled element of the same level adds none.
    ASSERT_EQ(offers.size(), 2u);
    EXPECT_EQ(offers[0].weapon, "Axe");
    EXPECT_EQ(offers[0].value, 5);
    EXPECT_EQ(offers[1].weapon, "Sword");
    EXPECT_EQ(offers[1].value, 10);
    EXPECT_TRUE(WeaponOffersForLevel(list, 5).empty());
    EXPECT_TRUE(WeaponOffersForLevel("", 2).empty());
    // Clearing first ensures that the message found below comes from this call, which passes an
    // object where an array is required.
    log::Clear();
    EXPECT_TRUE(WeaponOffersForLevel("{\"Level\":2}", 2).empty());
    EXPECT_TRUE(log::Contains("not a JSON array"));
}

TEST(ConfigLists, CrossAdsDomainCountsOnlyWithHttp) {
    EXPECT_TRUE(IsCrossAdsDomainSet("https://promo.test"));
    // The words "null" and "Null" count as unset, and so does a host name without its scheme.
    for (const char* d : {"", "null", "Null", "promo.test"}) EXPECT_FALSE(IsCrossAdsDomainSet(d)) << d;
}

}  // namespace
}  // namespace tb
