#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "ads/AdSettings.h"
#include "engine/core/Log.h"
#include "tests/support/FuzzInput.h"

namespace tb {
namespace {

const char* kOrder = R"({"bannerMediation": "OrderMediation", "interstitialMediation": 1, "advertisers": [
  {"advertiser": "AppLovin", "advertiserName": "AppLovin",
   "interstitialSettings": {"adType": "Interstitial", "orderAndroid": 1, "weightAndroid": 60}},
  {"advertiser": "IronSource", "rewardedSettings": {"adType": "Rewarded", "orderiOS": 2, "percentiOS": 40}}]})";

// Numbers a field cannot hold are refused by name instead of being
// converted (which is undefined and gave a negative interval or weight).
TEST(AdSettingsFuzz, NumbersBeyondTheFieldAreRefused) {
    const struct {
        bool order;
        const char* json;
        const char* mentions;
    } cases[] = {
        {false, R"({"IntervalBetweenInterstitial": 1e300})", "IntervalBetweenInterstitial"},
        {false, R"({"mediationSettings": [{"bannerSettings": {"orderAndroid": 3e9}}]})", "orderAndroid"},
        {false, R"({"advertiserSettings": [{"simulation": {"fillRate": -1e300}}]})", "fillRate"},
        {true, R"({"advertisers": [{"rewardedSettings": {"weightiOS": -2147483649}}]})", "weightiOS"},
    };
    for (const auto& c : cases) {
        log::Clear();
        EXPECT_FALSE(c.order ? ParseAdOrder(c.json).has_value() : ParseAdSettings(c.json).has_value()) << c.json;
        EXPECT_TRUE(log::Contains(c.mentions)) << c.json;
    }
    // The limits themselves still load.
    const auto edge = ParseAdSettings(R"({"mediationSettings": [{"bannerSettings": {"orderAndroid": 2147483647}}]})");
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->mediationSettings.at(0).bannerSettings.orderAndroid, 2147483647);
}

// Broken settings and ordering texts never throw out of the parser: they give
// nothing and a log line, or a settings record.
TEST(AdSettingsFuzz, MalformedSettingsGiveNothingAndALogLine) {
    std::ifstream in(std::string(TB_SOURCE_ROOT) + "/content/AdSettingsData.json", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string settings = s.str();
    ASSERT_TRUE(ParseAdSettings(settings));
    ASSERT_TRUE(ParseAdOrder(kOrder));

    std::mt19937 rng(555);
    int refused = 0;
    for (int i = 0; i < fuzz::Rounds(500); ++i) {
        const bool order = fuzz::Pick(rng, 2) == 1;
        const std::string text = fuzz::MalformedJson(rng, order ? kOrder : settings);
        SCOPED_TRACE("iteration " + std::to_string(i) + ": " + text.substr(0, 300));
        log::Clear();
        bool parsed = false;
        ASSERT_NO_THROW(parsed = order ? ParseAdOrder(text).has_value() : ParseAdSettings(text).has_value());
        if (!parsed) {
            EXPECT_FALSE(log::Lines().empty());
            ++refused;
        }
    }
    EXPECT_GT(refused, 50);
}

}  // namespace
}  // namespace tb
