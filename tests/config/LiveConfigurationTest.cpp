/*
 * Checks how the live configuration is built at start-up from the packed resource with the stored
 * section texts laid over it, and how a remote section changes it later. Tests fill the store and
 * the resource before calling Started, because initConfig reads both. The resulting cross-ads
 * domain is then brought into line with its own stored key, and a change there calls the restart
 * hook, which the fixture counts.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "config/ConfigResource.h"
#include "config/LiveConfiguration.h"
#include "engine/core/Log.h"
#include "engine/platform/PreferenceStore.h"

namespace tb {
namespace {

// The adjacent raw strings join into one JSON object. Tests read these values as the layer beneath
// the store: a timeDelayInter still at 30 means no stored text touched it. The empty domain keeps
// an ordinary start from counting a restart.
constexpr const char* kResource =
    R"({"isEnableAds":true,"timeDelayInter":30,"levelShowInter":3,"timeDelayAppOpenAds":20,)"
    R"("crossAdsDomain":"","userpp_resource":"100-500-1000","typeBuildSelected":"Release"})";

class LiveConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = MakeMemoryPreferenceStore();
        resource = kResource;
        // The lambda reads the member at each call, so a test can change or reset the resource
        // after SetUp and before Started.
        SetResourceTextLoader([this](std::string_view name) -> std::optional<std::string> {
            if (name != "ConfigureIntegrations/ConfigureIntegrationsData" || !resource) return std::nullopt;
            return resource;
        });
        LiveConfiguration::SetCrossAdsRestart([this] { ++restarts; });
        log::Clear();
    }
    // Both callbacks capture this fixture and are held outside it, so they must be dropped before
    // it is destroyed.
    void TearDown() override {
        SetResourceTextLoader({});
        LiveConfiguration::SetCrossAdsRestart({});
    }
    // The configuration gets a raw pointer to the store, so the returned object must not outlive
    // the fixture.
    std::unique_ptr<LiveConfiguration> Started() {
        auto live = std::make_unique<LiveConfiguration>(store.get());
        live->initConfig();
        return live;
    }

    std::unique_ptr<PreferenceStore> store;
    // No value stands for a resource that cannot be found.
    std::optional<std::string> resource;
    int restarts = 0;
};

TEST_F(LiveConfigurationTest, StoredSectionChangesOnlyItsKeys) {
    store->SetString("AdsSettingConfig", R"({"timeDelayInter":60})");
    auto live = Started();
    const auto& ads = live->configureIntegration()->adsSettingConfig;
    EXPECT_TRUE(live->isInitConfig());
    EXPECT_EQ(ads.timeDelayInter, 60);
    EXPECT_EQ(ads.levelShowInter, 3);
    EXPECT_EQ(ads.timeDelayAppOpenAds, 20);
    EXPECT_TRUE(ads.isEnableAds);
}

TEST_F(LiveConfigurationTest, LaterSectionWinsOnASharedKey) {
    store->SetString("IronSourceMediationConfig", R"({"timeDelayInter":90})");  // walked last
    store->SetString("AdsSettingConfig", R"({"timeDelayInter":60})");
    store->SetString("BaseSettingConfig", R"({"timeDelayInter":10,"levelShowInter":8})");
    auto live = Started();
    // Sections are applied in walking order, not in the order they were stored: 30 from the
    // resource becomes 10, then 60, then 90. Only the build section carries levelShowInter, so its
    // 8 survives the later ones.
    EXPECT_EQ(live->configureIntegration()->adsSettingConfig.timeDelayInter, 90);
    EXPECT_EQ(live->configureIntegration()->adsSettingConfig.levelShowInter, 8);
}

TEST_F(LiveConfigurationTest, BadStoredTextsAreSkippedAndStartupCompletes) {
    store->SetString("BaseSettingConfig", "{not json");
    store->SetString("AdsSettingConfig", "\"text\"");
    store->SetString("IngameConfig", "7");
    store->SetString("GadsmeConfig", "");
    store->SetInt("UserPropertiesConfig", 5);  // an integer entry reads as no text
    auto live = Started();
    EXPECT_TRUE(live->isInitConfig());
    EXPECT_EQ(live->configureIntegration()->adsSettingConfig.timeDelayInter, 30);
    EXPECT_EQ(live->configureIntegration()->userPropertiesConfig.userpp_resource, "100-500-1000");
    // The log has to name the section whose text was refused.
    EXPECT_TRUE(log::Contains("BaseSettingConfig"));
}

TEST_F(LiveConfigurationTest, MissingResourceStillMarksReadyWithZeroValues) {
    resource.reset();
    store->SetString("AdsSettingConfig", R"({"timeDelayInter":60})");
    auto live = Started();
    EXPECT_TRUE(live->isInitConfig());
    // Stored texts still apply when the resource is missing, here over zero values, so the flag
    // the resource would have set stays off.
    EXPECT_EQ(live->configureIntegration()->adsSettingConfig.timeDelayInter, 60);
    EXPECT_FALSE(live->configureIntegration()->adsSettingConfig.isEnableAds);
    bool error = false;
    // Looks through every line, since the load error need not be the last thing logged.
    for (const auto& l : log::Lines()) error |= l.level == log::Level::Error;
    EXPECT_TRUE(error);

    // Nothing to seed from: no zero texts that would hide a later resource.
    SeedStoredSections(store.get());
    EXPECT_FALSE(store->HasKey("BaseSettingConfig"));
}

TEST_F(LiveConfigurationTest, SeedingFillsMissingAndEmptyTextsOnly) {
    store->SetString("AdsSettingConfig", R"({"timeDelayInter":60})");
    store->SetString("UserPropertiesConfig", "");
    // An empty text is skipped at start-up...
    {
        auto live = Started();
        EXPECT_EQ(live->configureIntegration()->userPropertiesConfig.userpp_resource, "100-500-1000");
    }
    SeedStoredSections(store.get());
    // Compared as text: seeding must leave a non-empty stored section exactly as it was.
    EXPECT_EQ(store->GetString("AdsSettingConfig"), R"({"timeDelayInter":60})");
    // ...and replaced by the resource's section text at the next seeding.
    const auto seeded = nlohmann::json::parse(store->GetString("UserPropertiesConfig"));
    EXPECT_EQ(seeded["userpp_resource"], "100-500-1000");
    // The whole section is written, not only the key that the resource supplies.
    EXPECT_EQ(seeded.size(), 4u);
    ConfigureIntegration fromResource;
    fromResource.loadConventionData(kConventionConfigFileName);
    for (const auto& name : ConfigSectionNames()) {
        // This section keeps its stored 60, so it cannot equal the text made from the resource.
        if (name == "AdsSettingConfig") continue;
        EXPECT_EQ(store->GetString(name), fromResource.sectionToJson(name)) << name;
    }
}

TEST_F(LiveConfigurationTest, CrossAdsDomainKeepsTheStoredAddressInStep) {
    struct Case {
        const char* domain;
        std::optional<std::string> stored;
        std::optional<std::string> storedAfter;
        int restarts;
    };
    const std::string valid = "https://promo.test";
    // The hook runs only if the stored address changes. An unusable domain removes a stored
    // address and counts one restart, but with nothing stored it counts none; an equal address
    // counts none, and a new or different one counts one.
    for (const Case& k : {Case{"Null", valid, std::nullopt, 1}, Case{"promo.test", valid, std::nullopt, 1},
                          Case{"", std::nullopt, std::nullopt, 0}, Case{"https://promo.test", valid, valid, 0},
                          Case{"https://promo.test", "https://old.test", valid, 1},
                          Case{"https://promo.test", std::nullopt, valid, 1}}) {
        SCOPED_TRACE(k.domain);
        // SetUp runs once for the whole test, so each case has to clear the store and the counter
        // itself.
        store->DeleteAll();
        restarts = 0;
        if (k.stored) store->SetString(kCrossAdsDomainKey, *k.stored);
        resource = nlohmann::json{{"crossAdsDomain", k.domain}}.dump();
        auto live = Started();
        EXPECT_EQ(restarts, k.restarts);
        if (k.storedAfter) {
            EXPECT_EQ(store->GetString(kCrossAdsDomainKey), *k.storedAfter);
        } else {
            EXPECT_FALSE(store->HasKey(kCrossAdsDomainKey));
        }
    }
}

TEST_F(LiveConfigurationTest, RemoteSectionIsStoredAsReceivedAndApplied) {
    auto live = Started();
    // The irregular spacing is deliberate: text parsed and written out again would not match the
    // stored copy.
    const std::string text = R"({ "timeDelayInter" : 75, "crossAdsDomain":"https://promo.test" })";
    live->applyRemoteSection("AdsSettingConfig", text);
    EXPECT_EQ(store->GetString("AdsSettingConfig"), text);
    EXPECT_EQ(live->configureIntegration()->adsSettingConfig.timeDelayInter, 75);
    EXPECT_EQ(store->GetString(kCrossAdsDomainKey), "https://promo.test");
    EXPECT_EQ(restarts, 1);

    // Not an object: still stored, changes nothing.
    live->applyRemoteSection("IngameConfig", "12");
    EXPECT_EQ(store->GetString("IngameConfig"), "12");
    EXPECT_EQ(live->configureIntegration()->adsSettingConfig.timeDelayInter, 75);
    // Still one restart in total, because the second section left the domain alone.
    EXPECT_EQ(restarts, 1);
}

}  // namespace
}  // namespace tb
