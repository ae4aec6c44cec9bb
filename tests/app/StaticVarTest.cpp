/*
 * Pins the behaviour of StaticVar's enum text tables, build constants and small helpers, mostly by
 * running tables of inputs against expected results. One template walks an enum's whole table, and
 * a separate test fixes chosen numbers and texts, because the walk accepts whatever order it
 * finds. Some tests touch process-wide state: the random seed, the Engine's objects, the log, and
 * the text loader with its content root. Those tests set that state before use, and the object and
 * loader tests put it back at the end.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/StaticVar.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"

using namespace tb;

namespace {

// Every member's text maps back to the member, and no two members share a text.
template <typename T>
void ExpectTableRoundTrips() {
    // Names the enum in each failure message, since every instantiation reports the same source
    // lines.
    SCOPED_TRACE(std::string(EnumTexts<T>::typeName));
    std::set<std::string> seen;
    for (std::size_t k = 0; k < StaticVar::EnumCount<T>(); ++k) {
        // The cast from a counter needs members numbered 0 to count - 1 without gaps; a gap would
        // give an empty text and end this enum's walk at the ASSERT.
        const auto member = static_cast<T>(k);
        const std::string text(StaticVar::ToText(member));
        ASSERT_FALSE(text.empty());
        EXPECT_TRUE(seen.insert(text).second) << text;
        EXPECT_EQ(StaticVar::FromText<T>(text), member) << text;
    }
    EXPECT_EQ(StaticVar::EnumToList<T>().size(), StaticVar::EnumCount<T>());
    // One past the end and -1 probe both sides of the table: an out-of-range value must give an
    // empty text. As "" thus stands for no member, the reverse lookup of "" must find nothing.
    EXPECT_EQ(StaticVar::ToText(static_cast<T>(StaticVar::EnumCount<T>())), "");
    EXPECT_EQ(StaticVar::ToText(static_cast<T>(-1)), "");
    EXPECT_FALSE(StaticVar::FromText<T>("").has_value());
}

// An ASSERT failing inside the template leaves only that call, so the remaining enums are still
// checked.
TEST(StaticVarEnums, EveryTableRoundTrips) {
    ExpectTableRoundTrips<keySaveGame>();
    ExpectTableRoundTrips<keyDataSave>();
    ExpectTableRoundTrips<keySound>();
    ExpectTableRoundTrips<keyMusic>();
    ExpectTableRoundTrips<eventKey>();
    ExpectTableRoundTrips<remoteConfigKey>();
    ExpectTableRoundTrips<UserPropertiesKey>();
    ExpectTableRoundTrips<PlatformType>();
}

// The round trip still passes when members move, as number and text move together. Here a member
// inserted before Diamond would make it 9 and fail.
TEST(StaticVarEnums, StoredNumbersAndTextsMatchTheSavedData) {
    // Numbers other modules persist or compare; a reordering would corrupt them.
    EXPECT_EQ(static_cast<int>(keyDataSave::Diamond), 8);
    EXPECT_EQ(static_cast<int>(keyDataSave::DailyRewardDayCount), 23);
    EXPECT_EQ(static_cast<int>(keyDataSave::UserProperties_userpp_level_Step), 31);
    EXPECT_EQ(static_cast<int>(keySound::Thunder), 28);
    EXPECT_EQ(static_cast<int>(keyMusic::MusicSeduceGirl), 5);
    EXPECT_EQ(static_cast<int>(eventKey::spend_virtual_currency), 36);
    EXPECT_EQ(static_cast<int>(eventKey::earn_daily_day_), 53);
    EXPECT_EQ(static_cast<int>(PlatformType::IOS), 2);
    // The spelling is part of the key, so correcting it in the table would change the text.
    EXPECT_EQ(StaticVar::ToText(eventKey::campagin_session_), "campagin_session_");
    EXPECT_EQ(StaticVar::FromText<keyDataSave>("coin"), std::nullopt);  // case-sensitive

    const std::vector<std::string> sections{
        "BaseSettingConfig", "AdsSettingConfig", "AdmobMediationConfig", "MaxMediationConfig",
        "AppsFlyerConfig", "IngameConfig", "DataLevelConfig", "CrossAdsConfig", "ChangeUIConfig",
        "CheckNetworkConfig", "GadsmeConfig", "UserPropertiesConfig", "IronSourceMediationConfig"};
    // Comparing whole vectors fixes the order and the number of sections as well as their names.
    EXPECT_EQ(StaticVar::EnumToList<remoteConfigKey>(), sections);
}

TEST(StaticVarConstants, BuildConstants) {
    // One-digit entries joined by commas without a trailing one have an odd length: 62 digits and
    // 61 commas make 123.
    EXPECT_EQ(StaticVar::tutorialKey.size(), 123u);
    EXPECT_EQ(StaticVar::tutorialKey.substr(0, 6), "0,0,0,");
    EXPECT_EQ(StaticVar::tutorialKey.back(), '0');
#ifdef TB_EXPECT_IOS
    EXPECT_EQ(StaticVar::GetPlatform(), PlatformType::IOS);
#else
    EXPECT_EQ(StaticVar::GetPlatform(), PlatformType::Android);  // the default build option
#endif
}

// A piece that is not an int is dropped without ending the parse: "10- 20-x-40" splits into "10",
// " 20", "x" and "40", and gives 10, 20, 40. Spaces around a number are accepted here, whereas
// IsInt rejects " 3".
TEST(StaticVarHelpers, GetListByString) {
    struct Case {
        std::optional<std::string> s;
        std::string split;
        std::vector<int> want;
    };
    const std::vector<Case> cases{
        {"10- 20-x-40", "-", {10, 20, 40}},
        {"", "-", {}},
        {std::nullopt, "-", {}},
        {"5--6", "-", {5, 6}},
        {" 7 ", "-", {7}},
        {"-5", "-", {5}},  // the sign is eaten by the separator
        {"1, -2,3", ",", {1, -2, 3}},
        {"2147483647-2147483648--2147483648", "-", {2147483647}},  // too big, empty and "-..." skipped
        {"1::2::3", "::", {1, 2, 3}},
        {"1.5-2", "-", {2}},
        {"42", "", {42}},  // no separator: the whole text is one piece
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.s.value_or("<absent>") + " / " + c.split);
        // An absent text stays nullopt, so it is tested apart from the empty one; both must give
        // an empty list.
        std::optional<std::string_view> in;
        if (c.s) in = *c.s;
        EXPECT_EQ(StaticVar::getListByString(in, c.split), c.want);
    }
}

TEST(StaticVarHelpers, IsInt) {
    // The pairs around 2147483647 and -2147483648 check the exact int limits; the last entry is
    // too large even for 64 bits.
    const std::vector<std::pair<std::string, bool>> cases{
        {"0", true},           {"-17", true},         {"+5", true},
        {"2147483647", true},  {"-2147483648", true}, {"2147483648", false},
        {"-2147483649", false}, {"", false},          {"-", false},
        {"12a", false},        {"1.0", false},        {" 3", false},
        {"99999999999999999999", false},
    };
    for (const auto& [s, want] : cases) EXPECT_EQ(StaticVar::IsInt(s), want) << '"' << s << '"';
}

TEST(StaticVarHelpers, TotalArrayValueSaturates) {
    EXPECT_EQ(StaticVar::totalArrayValue({}), 0);
    EXPECT_EQ(StaticVar::totalArrayValue({3, -1, 10}), 12);
    EXPECT_EQ(StaticVar::totalArrayValue({2147483647, 1, 5}), 2147483647);
    // The lowest int is written as a subtraction because the literal 2147483648 does not fit an
    // int.
    EXPECT_EQ(StaticVar::totalArrayValue({-2147483647 - 1, -1}), -2147483647 - 1);
}

// Angles are in degrees and turn x towards y: (0, 2) by 90 gives x = 0 * cos - 2 * sin = -2. The
// comparison allows 1e-5 because the sine and cosine are rounded.
TEST(StaticVarHelpers, Rotate) {
    struct Case {
        glm::vec2 v;
        float deg;
        glm::vec2 want;
    };
    const std::vector<Case> cases{
        {{1, 0}, 90, {0, 1}},
        {{1, 0}, -90, {0, -1}},
        {{0, 2}, 90, {-2, 0}},
        {{1, 1}, 180, {-1, -1}},
        {{3, 4}, 0, {3, 4}},
        {{1, 0}, 45, {0.70710678f, 0.70710678f}},
    };
    for (const auto& c : cases) {
        const glm::vec2 r = StaticVar::Rotate(c.v, c.deg);
        EXPECT_NEAR(r.x, c.want.x, 1e-5) << c.deg;
        EXPECT_NEAR(r.y, c.want.y, 1e-5) << c.deg;
    }
}

TEST(StaticVarHelpers, GetRandomRanges) {
    Random::Seed(1234);
    constexpr int kDraws = 40000;
    int counts2[2] = {0, 0};
    int counts3[3] = {0, 0, 0};
    // Both start outside 0..9999, so the first draw replaces them.
    int minRaw = 1 << 30, maxRaw = -1;
    for (int k = 0; k < kDraws; ++k) {
        const int a = StaticVar::getRandom(2);
        // The range must be asserted before the value is used as an index into the counts.
        ASSERT_TRUE(a == 0 || a == 1) << a;
        ++counts2[a];
        const int b = StaticVar::getRandom(3);
        ASSERT_TRUE(b >= 0 && b < 3) << b;
        ++counts3[b];
        // An argument of 0 selects the raw range 0..9999 instead of an empty one, while 1 leaves 0
        // as the sole result.
        const int r = StaticVar::getRandom(0);
        ASSERT_TRUE(r >= 0 && r <= 9999) << r;
        minRaw = std::min(minRaw, r);
        maxRaw = std::max(maxRaw, r);
        ASSERT_EQ(StaticVar::getRandom(1), 0);
    }
    // Even split for 2 (within ~5 standard deviations).
    EXPECT_NEAR(counts2[0], kDraws / 2, 500);
    // Each of 3 near a third; the whole range 0..9999 is reachable.
    for (int c : counts3) EXPECT_NEAR(c, kDraws / 3, 600);
    // With 40000 draws, missing all of the lowest 50 values has a chance of about e^-200.
    EXPECT_LT(minRaw, 50);
    EXPECT_GT(maxRaw, 9950);
}

TEST(StaticVarHelpers, SetActiveChildTransform) {
    Engine::Get().Reset();
    auto* parent = GameObject::Create("Panel");
    auto* a = GameObject::Create("Sword", &parent->transform());
    auto* b = GameObject::Create("Axe", &parent->transform());
    auto* c = GameObject::Create("Sword", &parent->transform());
    // Sword starts off and Axe on, the reverse of what is expected, so a call that did nothing
    // would fail. Two children share the name to show that every match is switched on, not just
    // the first.
    b->SetActive(true);
    a->SetActive(false);
    StaticVar::setActiveChildTransform(&parent->transform(), "Sword");
    EXPECT_TRUE(a->activeSelf());
    EXPECT_FALSE(b->activeSelf());
    EXPECT_TRUE(c->activeSelf());
    // A name that matches no child switches all of them off.
    StaticVar::setActiveChildTransform(&parent->transform(), "None");
    EXPECT_FALSE(a->activeSelf() || b->activeSelf() || c->activeSelf());
    StaticVar::setActiveChildTransform(nullptr, "Sword");  // logged, no crash
    Engine::Get().Reset();
}

TEST(StaticVarHelpers, LoadText) {
    // Cleared first so that the later search can only find a message logged by this test.
    log::Clear();
    StaticVar::SetTextLoader([](std::string_view path) -> std::optional<std::string> {
        if (path == "Data/TypeTargetWin") return std::string("Kill all enemies");
        return std::nullopt;
    });
    EXPECT_EQ(StaticVar::loadText("Data/TypeTargetWin"), "Kill all enemies");
    EXPECT_EQ(StaticVar::loadText("Data/Missing"), "");
    EXPECT_TRUE(log::Contains("Data/Missing"));

    // The file reader: path.json, then path.txt, then path, under the
    // content folder and never outside it.
    StaticVar::SetTextLoader({});
    // The path is relative, so the test has to run from the directory that contains tests/.
    StaticVar::SetContentRoot("tests/app/fixtures/content");
    // The text differs from the stub loader's "Kill all enemies", which shows that the file reader
    // answered; the file's final newline is kept.
    EXPECT_EQ(StaticVar::loadText("Data/TypeTargetWin"), "Reach the girl\n");
    EXPECT_EQ(StaticVar::loadText("ConfigureIntegrations/Sample"), "{\"a\":1}\n");
    // This path climbs out and comes back into the same folder, and still gives an empty text.
    EXPECT_EQ(StaticVar::loadText("../content/Data/TypeTargetWin.txt"), "");
    EXPECT_EQ(StaticVar::loadText("/etc/hostname"), "");
    EXPECT_EQ(StaticVar::loadText(""), "");
    // The root outlives the test. The checks above are EXPECTs, so a failed one still reaches this
    // line.
    StaticVar::SetContentRoot("content");
}

}  // namespace
