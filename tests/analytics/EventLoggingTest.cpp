/*
 * Checks how one logging call becomes two copies, one for the analytics service and one for the
 * attribution service, each with its own rules. Attribution copies go out at once if a started
 * client is installed; analytics copies wait for a dependency check, and until then plain names
 * collect in listEventDelay, to be released frame by frame. The tests create the bridges, move
 * engine time forward and read the outcome from the sink's records, the queue and the log. Since
 * everything hangs on engine time, the order of settings, bridges and ticks matters in each
 * scenario.
 */
#include "tests/analytics/AnalyticsFixture.h"

#include "analytics/EventLog.h"
#include "analytics/OutsideServices.h"

namespace tb::test {
namespace {

// "e<i>" (built without operator+, which trips a false g++ 12 warning at -O3).
std::string EventName(std::size_t i) {
    std::string name = "e";
    name += std::to_string(i);
    return name;
}

using EventLogging = AnalyticsFixture;

TEST_F(EventLogging, EarlyEventsAreFlushedInOrderOnePerFrameAfterReadiness) {
    CreateBridges();
    EventLog::logEvent("loading_start");
    EventLog::logEvent("tutorial_begin");
    EventLog::logEvent("loading_start");  // duplicates are kept
    // The attribution copies go out at once.
    EXPECT_EQ(Names("attribution"), (std::vector<std::string>{"loading_start", "tutorial_begin", "loading_start"}));
    EXPECT_TRUE(Names("analytics").empty());
    // The size is asserted here because the later counts build on exactly three waiting names.
    ASSERT_EQ(firebase->listEventDelay.size(), 3u);

    TickUntilReady();
    // Readiness sends its own event directly; the queue waits 0.1 s.
    EXPECT_EQ(Names("analytics"), (std::vector<std::string>{"init_firebase_success"}));
    // Taken right after readiness so that the wait for the first queued name can be measured; the
    // small tolerance below absorbs rounding in the summed frame times.
    const double ready = Time::time();
    TickUntil([] { return Names("analytics").size() == 2; });
    EXPECT_GE(Time::time() - ready, 0.1 - 1e-6);

    // One queued name is out and two still wait, so a direct event overtakes them and lands third
    // in the final list.
    EventLog::logEvent("level_start");  // during the flush: sent directly
    EXPECT_EQ(Names("analytics").back(), "level_start");
    Engine::Get().Tick();
    EXPECT_EQ(Names("analytics").size(), 4u);
    Engine::Get().Tick();
    EXPECT_EQ(Names("analytics").size(), 5u);
    // Five more frames with nothing left to send show that no queued name goes out twice.
    Engine::Get().TickFrames(5);
    EXPECT_EQ(Names("analytics"), (std::vector<std::string>{"init_firebase_success", "loading_start", "level_start",
                                                             "tutorial_begin", "loading_start"}));
    EXPECT_TRUE(firebase->listEventDelay.empty());
}

TEST_F(EventLogging, EventWithParametersBeforeReadinessReachesOnlyAttribution) {
    CreateBridges();
    // The queue holds names alone and has no room for parameters, so an early event that carries
    // some is not queued and its analytics copy is lost.
    EventLog::logEvent("general_user_active", {Parameter("session", 1)});
    EXPECT_TRUE(firebase->listEventDelay.empty());
    TickUntilReady();
    // Well beyond the 0.1 s the queue waits, so a queued copy would have appeared by now.
    Engine::Get().TickSeconds(0.5);
    EXPECT_FALSE(Has("analytics", "general_user_active"));
    ASSERT_TRUE(Has("attribution", "general_user_active"));
    EXPECT_EQ(Of("attribution").front()->params.front().value.s, "1");
}

TEST_F(EventLogging, ParametersAreTypedByTheFirstSetFlag) {
    CreateBridges();
    TickUntilReady();
    // Has a key but no value, so none of its flags is set.
    Parameter none;
    none.key = "unset";
    // The first parameter sets all three values and the integer wins, giving 7. Five parameters go
    // in and four come out, which moves "i" to index 3.
    EventLog::logEvent("level_end", {Parameter("all", 7, 2.5f, "text"), Parameter("f", 0.25f),
                                     Parameter("s", "win"), none, Parameter("i", -3)});
    const auto* a = Of("analytics").back();
    const auto* b = Of("attribution").back();
    ASSERT_EQ(a->name, "level_end");
    ASSERT_EQ(a->params.size(), 4u);  // the flagless one is skipped
    EXPECT_EQ(a->params[0].key, "all");
    EXPECT_EQ(a->params[0].value.type, AnalyticsValue::Type::Int);
    EXPECT_EQ(a->params[0].value.i, 7);
    EXPECT_EQ(a->params[1].value.type, AnalyticsValue::Type::Float);
    EXPECT_DOUBLE_EQ(a->params[1].value.f, 0.25);
    EXPECT_EQ(a->params[2].value.type, AnalyticsValue::Type::Text);
    EXPECT_EQ(a->params[3].value.i, -3);
    ASSERT_EQ(b->params.size(), 4u);
    // The attribution side gets the same four parameters turned into text: 7 becomes "7" and 0.25f
    // becomes "0.25".
    EXPECT_EQ(b->params[0].value.s, "7");
    EXPECT_EQ(b->params[1].value.s, "0.25");
    EXPECT_EQ(b->params[2].value.s, "win");

    // A long text reaches the analytics service cut to its limit, whole elsewhere.
    EventLog::logEvent("ad_inter_load_failed", {Parameter("ad_error_message", std::string(150, 'x'))});
    // The 150 characters are cut to 100 for analytics while the attribution copy keeps its full
    // length.
    EXPECT_EQ(Of("analytics").back()->params[0].value.s.size(), 100u);
    EXPECT_EQ(Of("attribution").back()->params[0].value.s.size(), 150u);
}

TEST_F(EventLogging, FailuresStayInsideEachService) {
    CreateBridges();
    TickUntilReady();
    // A repeated key fails only the attribution copy.
    EventLog::logEvent("skin_used", {Parameter("skin_id", "Blue"), Parameter("skin_id", "Red")});
    EXPECT_TRUE(Has("analytics", "skin_used"));
    EXPECT_FALSE(Has("attribution", "skin_used"));
    // The failure shows up as a log line and logEvent returns normally, so callers need no
    // handling of their own.
    EXPECT_TRUE(log::Contains("AppsFlyer logevent Error: "));
    // A name the analytics service refuses fails only the analytics copy.
    EventLog::logEvent("bad name!", {Parameter("v", 1)});
    EXPECT_FALSE(Has("analytics", "bad name!"));
    EXPECT_TRUE(Has("attribution", "bad name!"));
    EXPECT_TRUE(log::Contains("Firebase logEvent Error: "));
}

TEST_F(EventLogging, FailedDependencyCheckKeepsEventsQueuedAndNeverFetches) {
    ServiceSettings settings = ServiceSettings::Get();
    settings.analyticsDependencyStatus = 3;
    // The changed copy has to be in place before the dependency check runs, about half a second
    // after the bridges start.
    ServiceSettings::Set(settings);
    CreateBridges();
    EventLog::logEvent("loading_start");
    // Two seconds cover the start delay of 0.5 s and the 0.2 s of the check itself.
    Engine::Get().TickSeconds(2);
    EXPECT_FALSE(firebase->isInitFirebase);
    EXPECT_EQ(firebase->dependencyStatus, 3);
    EXPECT_TRUE(log::Contains("Could not resolve all Firebase dependencies: UnavilableMissing"));
    // The failure report takes the same road as other events, so its analytics copy joins the
    // queue behind loading_start and stays there; the attribution copy is the one that gets out.
    EXPECT_EQ(firebase->listEventDelay, (std::vector<std::string>{"loading_start", "init_firebase_failed"}));
    EXPECT_TRUE(Has("attribution", "init_firebase_failed"));
    EXPECT_TRUE(Names("analytics").empty());
    EXPECT_EQ(fetches, 0);
}

TEST_F(EventLogging, DependencyCheckStartsHalfASecondAfterStart) {
    CreateBridges();
    // Time line: at 0.45 s the check has not begun, at 0.65 s it has begun but not answered, and
    // at 0.85 s it is done. The field holds 7 until the answer replaces it with 0.
    Engine::Get().TickSeconds(0.45);
    EXPECT_EQ(firebase->dependencyStatus, 7);
    Engine::Get().TickSeconds(0.2);
    EXPECT_EQ(firebase->dependencyStatus, 7);  // the check itself takes 0.2 s
    Engine::Get().TickSeconds(0.2);
    EXPECT_EQ(firebase->dependencyStatus, 0);
}

TEST_F(EventLogging, EarlyQueueIsBounded) {
    CreateBridges();
    for (std::size_t i = 0; i < FirebaseAnalytist::kMaxDelayedEvents + 40; ++i)
        EventLog::logEvent(EventName(i));
    ASSERT_EQ(firebase->listEventDelay.size(), FirebaseAnalytist::kMaxDelayedEvents);
    // When full, this queue keeps the oldest names and refuses new ones, the reverse of the
    // collector queue. The last 40 names are lost to analytics, yet attribution still gets them
    // all.
    EXPECT_EQ(firebase->listEventDelay.front(), "e0");
    EXPECT_EQ(firebase->listEventDelay.back(), EventName(FirebaseAnalytist::kMaxDelayedEvents - 1));
    EXPECT_EQ(Names("attribution").size(), FirebaseAnalytist::kMaxDelayedEvents + 40);
}

TEST_F(EventLogging, AttributionReportsItsStartTwelveSecondsIn) {
    struct Case {
        const char* what;
        bool client;
        bool started;
        const char* event;
        const char* line;
    };
    // The line is null where no client exists, because the state of a client is logged only if
    // there is one.
    for (const Case& k : {Case{"no client", false, false, "init_appsflyer_failed", nullptr},
                          Case{"not started", true, false, "init_appsflyer_failed", "Appsflyer isInitAppsflyer  False"},
                          Case{"started", true, true, "init_appsflyer_success", "Appsflyer isInitAppsflyer  True"}}) {
        SCOPED_TRACE(k.what);
        // Each case starts on a fresh engine with empty records and log; otherwise output of the
        // case before could satisfy the checks.
        Engine::Get().Reset();
        AnalyticsSink::Clear();
        log::Clear();
        AttributionClient::Remove();
        if (k.client) {
            auto c = std::make_unique<AttributionClient>();
            // Started before it is installed, so the bridges find the client in its final state.
            if (k.started) c->start("k", "a");
            AttributionClient::Install(std::move(c));
        }
        CreateBridges();
        // The client's state is logged about two seconds in, long before the event that reports
        // it.
        Engine::Get().TickSeconds(2.05);
        EXPECT_EQ(log::Contains("Appsflyer isInitAppsflyer"), k.line != nullptr);
        if (k.line) {
            EXPECT_TRUE(log::Contains(k.line));
        }
        // 2.05 s plus 9.9 s is 11.95 s, just short of the twelve seconds; the next 0.1 s crosses
        // them.
        Engine::Get().TickSeconds(9.9);
        EXPECT_FALSE(Has("analytics", k.event));
        Engine::Get().TickSeconds(0.1);
        EXPECT_TRUE(Has("analytics", k.event));
        // A missing client and one that was not started both drop the attribution copy, so the
        // failure is reported through analytics alone.
        EXPECT_EQ(Has("attribution", k.event), k.started);
    }
}

TEST_F(EventLogging, AdRevenueGoesToBothServicesWithTheMediationCode) {
    CreateBridges();
    TickUntilReady();
    struct Case {
        const char* platform;
        double value, micros;
        double revenue;
        int code;
    };
    // Revenue is value divided by 1,000,000: 2500 gives 0.0025 and 1200000 gives 1.2. The
    // IronSource case has value 0 and micros 1800 and expects 0, so the micros field plays no
    // part. An unknown platform gets the same code as Admob.
    for (const Case& k : {Case{"Admob", 2500, 2500, 0.0025, 1}, Case{"IronSource", 0, 1800, 0, 2},
                          Case{"AppLovin", 1200000, 1200000, 1.2, 3}, Case{"Other", 5, 5, 0.000005, 1}}) {
        SCOPED_TRACE(k.platform);
        // Emptied per case so that the sizes of 1 below count this call's records.
        AnalyticsSink::Clear();
        AdRevenueData paid{k.value, k.micros, "USD", "exact", "unit-1", "net"};
        LogAdRevenue(k.platform, "Interstitial", paid);

        const auto ev = Of("analytics");
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0]->name, "paid_ad_impressions");
        ASSERT_EQ(ev[0]->params.size(), 6u);
        // The event lists precision before currency, although AdRevenueData is filled with the
        // currency first.
        const std::vector<std::string> keys = {"value", "valuemicros", "precision", "currency", "adunitid", "network"};
        for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(ev[0]->params[i].key, keys[i]);
        EXPECT_EQ(ev[0]->params[0].value.type, AnalyticsValue::Type::Float);
        EXPECT_DOUBLE_EQ(ev[0]->params[0].value.f, k.revenue);
        EXPECT_DOUBLE_EQ(ev[0]->params[1].value.f, k.micros);
        EXPECT_EQ(ev[0]->params[5].value.s, "net");
        EXPECT_TRUE(Has("attribution", "paid_ad_impressions"));

        // Besides the ordinary event, attribution gets a record of its own kind, named after the
        // network and led by the mediation code.
        const auto rev = Of("attribution", "ad_revenue");
        ASSERT_EQ(rev.size(), 1u);
        EXPECT_EQ(rev[0]->name, "net");
        EXPECT_EQ(rev[0]->params[0].value.i, k.code);
        EXPECT_DOUBLE_EQ(rev[0]->params[1].value.f, k.revenue);
        EXPECT_EQ(rev[0]->params[2].value.s, "USD");
        EXPECT_EQ(rev[0]->params[3].key, "adUnitId");
        EXPECT_EQ(rev[0]->params[3].value.s, "unit-1");
    }
    // The log is not cleared inside the loop, so the lines of the first case can still be found
    // after the last.
    EXPECT_TRUE(log::Contains("StaticVar.eventKey.paid_ad_impressions  0.0025  2500  exact  USD  unit-1  net"));
    EXPECT_TRUE(log::Contains("AppsFlyer logEvent Revenue net  GoogleAdMob  0.0025  USD"));
}

TEST_F(EventLogging, NoAttributionClientDropsOnlyItsCopies) {
    // Removed before the bridges exist, so the whole run goes without a client.
    AttributionClient::Remove();
    CreateBridges();
    TickUntilReady();
    LogAdRevenue("Admob", "Banner", AdRevenueData{2500, 2500, "USD", "exact", "u", "n"});
    EventLog::logEvent("rate_submit", {Parameter("rate_star", 5)});
    EXPECT_TRUE(Has("analytics", "paid_ad_impressions"));
    EXPECT_TRUE(Has("analytics", "rate_submit"));
    EXPECT_TRUE(Names("attribution").empty());
    EXPECT_TRUE(Of("attribution", "ad_revenue").empty());
}

TEST_F(EventLogging, StartUpSetsUpTheAttributionClientAsTheSettingsSay) {
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        ServiceSettings settings = ServiceSettings::Get();
        settings.attributionClient = enabled;
        ServiceSettings::Set(settings);
        // Clears the client left by the previous pass; otherwise the disabled pass would find the
        // enabled one's.
        AttributionClient::Remove();
        StartOutsideServices();
        EXPECT_EQ(AttributionClient::Get() != nullptr, enabled);
        // The null check comes first, so without a client the result is false and isInitialized is
        // not called.
        EXPECT_EQ(AttributionClient::Get() && AttributionClient::Get()->isInitialized(), enabled);
        EXPECT_TRUE(SaveGame::hooks.logEvent);
    }
}

TEST_F(EventLogging, WithoutBridgesLoggingDoesNothing) {
    // No bridges were created, so neither service gets a copy, not even attribution, which
    // otherwise records at once. The calls simply return.
    EventLog::logEvent("loading_start");
    EventLog::logEvent("level_start", {Parameter("session", 1)});
    LogAdRevenue("Admob", "Banner", AdRevenueData{1, 1, "USD", "", "", ""});
    EXPECT_TRUE(AnalyticsSink::Records().empty());
}

}  // namespace
}  // namespace tb::test
