/*
 * Drives the user-property routines and checks what they leave in the save document and what they
 * send to the analytics sink. A routine adds its gain to a saved total (the level replaces it),
 * finds the highest threshold the total has reached and, when that step is higher than the saved
 * one, saves it under the "_Step" key and sends a property. Sending needs the bridges created and
 * ticked until ready; before that just the total moves. Later tests reach the same routines
 * through delayed callers and the save store's coin hook.
 */
#include "tests/analytics/AnalyticsFixture.h"

#include <nlohmann/json.hpp>

#include "app/StaticVar.h"
#include "config/ConfigLists.h"

namespace tb::test {
namespace {

using UserProperties = AnalyticsFixture;

// Keeps sending order and returns everything since the sink was last cleared. A property record
// without parameters makes at(0) throw, which fails the test.
std::vector<std::pair<std::string, std::string>> Properties() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& r : AnalyticsSink::Records())
        if (r.kind == "user_property") out.emplace_back(r.name, r.params.at(0).value.s);
    return out;
}

// A missing key reads as 0 here, the same as a stored 0, so tests that care about the difference
// ask HasDoc as well.
int Doc(const char* key) { return SaveGame::getValueNode(key, 0); }
bool HasDoc(const char* key) { return SaveGame::hasValueNode(key); }

// Compares two readers with each other instead of with fixed results, so a change to just one of
// them fails. The texts cover blanks, empty parts, signs, a fraction, and 2147483647 beside the
// first value that no longer fits a 32-bit int.
TEST(ThresholdLists, ReadTheSameAsTheSharedListReader) {
    for (const char* text : {"10- 20-x-40", "", "5--6", " 7 ", "1.5-2", "2147483647-2147483648", "-", "+3-0"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ParseIntList(text), StaticVar::getListByString(std::string_view(text), "-"));
        EXPECT_EQ(IsInt(text), StaticVar::IsInt(text));
    }
}

// The gains add up: 600 passes 100 and 500, so step 1; 1200 passes 1000, so step 2; 6200 is still
// step 2 and sends nothing. Steps count from 0, the sent names from 1.
TEST_F(UserProperties, ResourceTotalsStepThroughTheThresholds) {
    CreateBridges();
    TickUntilReady();
    struct Step {
        int gain;
        int total;
        int step;  // -1: none stored
        const char* sent;
    };
    // Thresholds 100-500-1000.
    for (const Step& s : {Step{0, 0, -1, nullptr}, Step{600, 600, 1, "resource2"}, Step{600, 1200, 2, "resource3"},
                          Step{5000, 6200, 2, nullptr}}) {
        SCOPED_TRACE(s.total);
        // Cleared on each round, so Properties() below holds just what this gain sent.
        AnalyticsSink::Clear();
        firebase->StartCoroutine(firebase->userProperty_Resource(s.gain, 0));
        EXPECT_EQ(Doc("UserProperties_userpp_resource"), s.total);
        // Presence is checked apart from the value, because step 0 is a real step and would look
        // like a missing key.
        EXPECT_EQ(HasDoc("UserProperties_userpp_resource_Step"), s.step >= 0);
        if (s.step >= 0) {
            EXPECT_EQ(Doc("UserProperties_userpp_resource_Step"), s.step);
        }
        if (s.sent) {
            EXPECT_EQ(Properties(), (std::vector<std::pair<std::string, std::string>>{{"userpp_resource", s.sent}}));
        } else {
            EXPECT_TRUE(Properties().empty());
        }
    }
    EXPECT_TRUE(log::Contains("SetUserProperty:  userpp_resource  resource3"));
}

TEST_F(UserProperties, FirstThresholdOnlyGivesStepZero) {
    CreateBridges();
    TickUntilReady();
    firebase->StartCoroutine(firebase->userProperty_Resource(150, 0));
    EXPECT_EQ(Properties(), (std::vector<std::pair<std::string, std::string>>{{"userpp_resource", "resource1"}}));
    EXPECT_EQ(Doc("UserProperties_userpp_resource_Step"), 0);
}

TEST_F(UserProperties, BeforeReadinessOnlyTheTotalMoves) {
    CreateBridges();
    // One tick is too few for the bridges to become ready, which is the state this test needs.
    Engine::Get().Tick();
    firebase->StartCoroutine(firebase->userProperty_Resource(600, 0));
    EXPECT_EQ(Doc("UserProperties_userpp_resource"), 600);
    EXPECT_FALSE(HasDoc("UserProperties_userpp_resource_Step"));
    TickUntilReady();
    EXPECT_TRUE(Properties().empty());
    // A gain of 0 leaves the total at 600 but evaluates it again, so the step missed before
    // readiness is sent now. Becoming ready sends nothing by itself.
    firebase->StartCoroutine(firebase->userProperty_Resource(0, 0));
    EXPECT_EQ(Properties(), (std::vector<std::pair<std::string, std::string>>{{"userpp_resource", "resource2"}}));
}

TEST_F(UserProperties, EachTotalHasItsRuleListAndPrefix) {
    CreateBridges();
    TickUntilReady();
    // playtime 60-120, viewads 1-5, level 5-10 (the level total is replaced).
    firebase->StartCoroutine(firebase->userProperty_Playtime(70, 0));
    // One view equals the first threshold of 1: reaching a threshold is enough, it need not be
    // passed.
    firebase->StartCoroutine(firebase->userProperty_Viewads(1, 0));
    firebase->StartCoroutine(firebase->userProperty_Levelup(12, 0));
    // 6 alone would give step 0, below the saved step 1 from level 12, so this call changes the
    // total and sends nothing.
    firebase->StartCoroutine(firebase->userProperty_Levelup(6, 0));
    EXPECT_EQ(Doc("UserProperties_userpp_level"), 6);
    EXPECT_EQ(Properties(), (std::vector<std::pair<std::string, std::string>>{
                                {"userpp_playtime", "playtime1"}, {"userpp_viewads", "iewads1"},
                                {"userpp_level", "grouplevel2"}}));
    // The level step stays at 1 although the level went down.
    EXPECT_EQ(Doc("UserProperties_userpp_level_Step"), 1);
}

TEST_F(UserProperties, RemoteThresholdsApplyToTheNextUpdate) {
    CreateBridges();
    TickUntilReady();
    live->applyRemoteSection("UserPropertiesConfig", R"({"userpp_resource":"10- 20-x-40"})");
    // 25 lies past 10 and 20 but below 40, hence the second name.
    firebase->StartCoroutine(firebase->userProperty_Resource(25, 0));
    EXPECT_EQ(Properties(), (std::vector<std::pair<std::string, std::string>>{{"userpp_resource", "resource2"}}));
    // An empty list moves only the total.
    live->applyRemoteSection("UserPropertiesConfig", R"({"userpp_resource":""})");
    firebase->StartCoroutine(firebase->userProperty_Resource(100, 0));
    EXPECT_EQ(Doc("UserProperties_userpp_resource"), 125);
    // The sink was not cleared, so the one record is still the one from the total of 25.
    EXPECT_EQ(Properties().size(), 1u);
}

TEST_F(UserProperties, CallersDelaysAndTheFirstSession) {
    // A fixed date source makes the install date below predictable; just its day part is sent.
    FirebaseAnalytist::SetDateSource([] { return std::string("14:01:2023 08:05:09"); });
    CreateBridges();
    TickUntilReady();
    firebase->OnFirstPlaySceneStart();
    // Brackets the delay: nothing is counted after 0.05 s, the view is there by 0.15 s.
    Engine::Get().TickSeconds(0.05);
    EXPECT_FALSE(HasDoc("UserProperties_userpp_viewads"));
    Engine::Get().TickSeconds(0.1);
    EXPECT_EQ(Doc("UserProperties_userpp_viewads"), 1);  // the first open counts one ad view
    EXPECT_EQ(Properties(), (std::vector<std::pair<std::string, std::string>>{{"userpp_viewads", "iewads1"}}));
    Engine::Get().TickSeconds(2);
    EXPECT_EQ(Properties().back(), (std::pair<std::string, std::string>{"userpp_dateinstall", "14:01:2023"}));

    firebase->OnCoinsChanged(200);
    // The coin caller waits about half a second: 0.45 s is too early, 0.55 s is late enough.
    Engine::Get().TickSeconds(0.45);
    EXPECT_EQ(Doc("UserProperties_userpp_resource"), 0);
    Engine::Get().TickSeconds(0.1);
    EXPECT_EQ(Doc("UserProperties_userpp_resource"), 200);
    firebase->OnCoinsChanged(-50);  // spending is not earning
    Engine::Get().TickSeconds(1);
    EXPECT_EQ(Doc("UserProperties_userpp_resource"), 200);
}

TEST_F(UserProperties, CoinChangesOfTheSaveStoreReachBothServicesAndTheResourceTotal) {
    CreateBridges();
    TickUntilReady();
    // A session number other than the default, so the fourth event parameter below is seen to come
    // from the save.
    SaveGame::setValueNode(keyDataSave::SessionOpen, 3, true);
    ASSERT_TRUE(SaveGame::changeCoin(600, "win_level"));
    ASSERT_TRUE(Has("analytics", "earn_virtual_currency"));
    const auto* ev = Of("analytics").back();
    ASSERT_EQ(ev->params.size(), 4u);
    EXPECT_EQ(ev->params[1].key, "source");
    EXPECT_EQ(ev->params[1].value.s, "win_level");
    EXPECT_EQ(ev->params[2].value.type, AnalyticsValue::Type::Int);
    EXPECT_EQ(ev->params[2].value.i, 600);
    EXPECT_EQ(ev->params[3].value.i, 3);
    EXPECT_TRUE(Has("attribution", "earn_virtual_currency"));
    // Outlasts the caller's half-second delay before the total is read.
    Engine::Get().TickSeconds(0.6);
    EXPECT_EQ(Properties(), (std::vector<std::pair<std::string, std::string>>{{"userpp_resource", "resource2"}}));

    ASSERT_TRUE(SaveGame::changeCoin(-100, "buy_skin"));
    EXPECT_EQ(Of("analytics").back()->name, "spend_virtual_currency");
    Engine::Get().TickSeconds(0.6);
    EXPECT_EQ(Doc("UserProperties_userpp_resource"), 600);  // spending is not counted

    // Without the analytics component the resource routine is no longer wired.
    Destroy(firebase->gameObject());
    // After this tick the hook must be empty, or a later coin change would call into a component
    // that is gone.
    Engine::Get().Tick();
    EXPECT_FALSE(SaveGame::hooks.userProperty_Resource);
}

}  // namespace
}  // namespace tb::test
