#include <gtest/gtest.h>

#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "config/ConfigResource.h"
#include "config/ConfigureIntegration.h"
#include "engine/core/Log.h"
#include "tests/support/FuzzInput.h"

namespace tb {
namespace {

class ConfigFuzz : public ::testing::Test {
protected:
    void TearDown() override { SetResourceTextLoader({}); }
};

// Section texts as they arrive from the store or the remote service: broken
// ones never throw, a text that is not an object is refused with a warning,
// and the configuration always writes out as a flat object that reads back
// to the same values.
TEST_F(ConfigFuzz, MalformedSectionTextsAreRefusedOrApplied) {
    ConfigureIntegration shipped;
    ASSERT_TRUE(shipped.loadConventionData("ConfigureIntegrationsData"));
    const auto& names = ConfigSectionNames();
    ASSERT_FALSE(names.empty());

    std::mt19937 rng(2024);
    ConfigureIntegration c;
    ASSERT_TRUE(c.loadConventionData("ConfigureIntegrationsData"));
    for (int i = 0; i < fuzz::Rounds(500); ++i) {
        const std::string seed = shipped.sectionToJson(names[fuzz::Pick(rng, names.size())]);
        const std::string text = fuzz::MalformedJson(rng, seed);
        SCOPED_TRACE("iteration " + std::to_string(i) + ": " + text);
        log::Clear();
        bool applied = false;
        ASSERT_NO_THROW(applied = c.updateConventionData(text));
        EXPECT_EQ(applied, nlohmann::json::parse(text, nullptr, false).is_object());
        if (!applied) {
            EXPECT_FALSE(log::Lines().empty());
        }

        std::string flat;
        ASSERT_NO_THROW(flat = c.conventionDataToJson());
        ConfigureIntegration back;
        SetResourceTextLoader([&flat](std::string_view) { return flat; });
        ASSERT_TRUE(back.loadConventionData("Back"));
        EXPECT_EQ(back.conventionDataToJson(), flat);
        SetResourceTextLoader({});
    }
}

// A damaged packed resource leaves every field at zero and says so.
TEST_F(ConfigFuzz, DamagedResourceLoadsAsZeroValuesOrItsFields) {
    ConfigureIntegration shipped;
    ASSERT_TRUE(shipped.loadConventionData("ConfigureIntegrationsData"));
    const std::string seed = shipped.conventionDataToJson();
    const std::string zero = ConfigureIntegration().conventionDataToJson();

    std::mt19937 rng(99);
    for (int i = 0; i < fuzz::Rounds(300); ++i) {
        const std::string text = fuzz::MalformedJson(rng, seed);
        SCOPED_TRACE("iteration " + std::to_string(i) + ": " + text.substr(0, 300));
        SetResourceTextLoader([&text](std::string_view) { return text; });
        log::Clear();
        ConfigureIntegration c;
        bool read = false;
        ASSERT_NO_THROW(read = c.loadConventionData("Any"));
        if (!read) {
            EXPECT_EQ(c.conventionDataToJson(), zero);
            EXPECT_FALSE(log::Lines().empty());
        }
    }
}

}  // namespace
}  // namespace tb
