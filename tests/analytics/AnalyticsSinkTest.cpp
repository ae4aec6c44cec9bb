/*
 * Exercises the event sink from both ends: records go in through EventLog, AnalyticsService or as
 * plain structs, and come out as JSON lines, a report list, a file on disk and batches posted to a
 * collector. The sink is used through static calls, so its records, queue and set-up are shared
 * state, and tests that check by index or replay a restart clear or reset it first. Web traffic
 * goes either to a fake sender that holds the answers back or to a loopback server, which needs
 * both frames and real time. The last test covers how service settings are parsed and defaulted.
 */
#include "tests/analytics/AnalyticsFixture.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analytics/AnalyticsService.h"
#include "analytics/EventLog.h"
#include "app/StaticVar.h"
#include "engine/platform/WebRequest.h"
#include "tests/support/LoopbackHttpServer.h"

namespace tb::test {
namespace {

// "e<i>" (built without operator+, which trips a false g++ 12 warning at -O3).
std::string EventName(std::size_t i) {
    std::string name = "e";
    name += std::to_string(i);
    return name;
}

using AnalyticsSinkTest = AnalyticsFixture;

// Parses one JSON value per line, so a blank or half-written line throws and fails the test. A
// file that cannot be opened gives an empty vector, which is why callers assert the size before
// indexing.
std::vector<nlohmann::json> FileLines(const std::filesystem::path& path) {
    std::vector<nlohmann::json> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

// The line as the library writes the same object: the stored files and the
// collector's queue must not change their bytes.
std::string LibraryLine(const AnalyticsRecord& r) {
    // ordered_json keeps insertion order where plain json sorts its keys, so the order of the
    // assignments below is the byte order being compared.
    nlohmann::ordered_json j;
    j["service"] = r.service;
    j["kind"] = r.kind;
    j["name"] = r.name;
    j["time"] = r.time;
    auto params = nlohmann::ordered_json::array();
    for (const auto& p : r.params) {
        nlohmann::ordered_json e;
        e["key"] = p.key;
        e["type"] = p.value.TypeName();
        switch (p.value.type) {
            case AnalyticsValue::Type::Int: e["value"] = p.value.i; break;
            case AnalyticsValue::Type::Float:
                // JSON has no infinity or NaN and the library would print null for them, so such a
                // value is expected as text while "type" keeps its name.
                if (std::isfinite(p.value.f)) e["value"] = p.value.f;
                else e["value"] = p.value.ToText();
                break;
            case AnalyticsValue::Type::Text: e["value"] = p.value.s; break;
        }
        params.push_back(std::move(e));
    }
    j["params"] = std::move(params);
    // Indent -1 gives the compact form, false leaves non-ASCII characters unescaped, and replace
    // swaps invalid UTF-8 for the replacement character; the default handler would throw on the
    // broken texts used below.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

TEST(AnalyticsLineTest, LinesMatchTheLibraryByteForByte) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::string> texts = {"",          "level_start", "say \"hi\"", "back\\slash", "tab\tnew\nline",
                                            "\x01\x1f\x7f", "caf\xc3\xa9", "bad \xff\xfe", "cut \xc3",  "\xe2\x82"};
    // The 11 numbers are paired with the 10 texts, giving 110 records that are compared once
    // without and once with parameters.
    const std::vector<double> numbers = {0.0, 1.5, 0.1, 1e-7, 123.456789, 1e300, -0.0, 2.0 / 3.0, inf, -inf, nan};
    for (const std::string& t : texts)
        for (const double v : numbers) {
            std::string name = t;
            name += "_x";
            // The number also fills the time field. There the library prints a non-finite value as
            // null, unlike a Float parameter, which becomes text, so both forms are covered.
            AnalyticsRecord r{t, "event", name, {}, v};
            EXPECT_EQ(AnalyticsSink::ToJsonLine(r), LibraryLine(r)) << "no params, " << t << ", " << v;
            // The smallest 64-bit integer has no positive counterpart, so a writer that negates
            // before printing digits would overflow on it.
            r.params = {{t, AnalyticsValue::Text(t)},
                        {"f", AnalyticsValue::Float(v)},
                        {"i", AnalyticsValue::Int(std::numeric_limits<std::int64_t>::min())},
                        {"j", AnalyticsValue::Int(42)}};
            EXPECT_EQ(AnalyticsSink::ToJsonLine(r), LibraryLine(r)) << t << ", " << v;
        }
}

TEST_F(AnalyticsSinkTest, BothCopiesOfEveryEventAreKeptInOrderWithTypes) {
    CreateBridges();
    TickUntilReady();
    // Becoming ready already records events, so memory and file are both emptied for the fixed
    // indices below to hold.
    AnalyticsSink::Clear();
    std::filesystem::remove(AnalyticsSink::FilePath());
    EventLog::logEvent("level_start", {Parameter("session", 2), Parameter("playtime_f", 1.5f),
                                       Parameter("level_name", "level_3")});
    EventLog::logEvent(eventKey::ad_video_reward);

    const auto& records = AnalyticsSink::Records();
    // Two events times two services: indices 0 and 1 are the analytics and attribution copies of
    // level_start, 2 and 3 those of ad_video_reward.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].service, "analytics");
    EXPECT_EQ(records[1].service, "attribution");
    EXPECT_EQ(records[2].name, "ad_video_reward");
    EXPECT_GT(records[0].time, 0);

    // The driver report reads the same records as one list.
    const auto report = nlohmann::json::parse(AnalyticsSink::RecordsJson());
    ASSERT_EQ(report.size(), 4u);
    EXPECT_EQ(report[2]["name"], "ad_video_reward");
    EXPECT_EQ(report[1]["service"], "attribution");

    const auto lines = FileLines(AnalyticsSink::FilePath());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["name"], "level_start");
    EXPECT_EQ(lines[0]["params"][0], (nlohmann::json{{"key", "session"}, {"type", "int"}, {"value", 2}}));
    EXPECT_EQ(lines[0]["params"][1]["type"], "float");
    EXPECT_EQ(lines[0]["params"][1]["value"], 1.5);
    EXPECT_EQ(lines[1]["params"][1], (nlohmann::json{{"key", "playtime_f"}, {"type", "text"}, {"value", "1.5"}}));
    EXPECT_EQ(lines[3]["service"], "attribution");
}

TEST_F(AnalyticsSinkTest, CollectorQueueSurvivesOfflineIsBoundedAndDrainsInBatches) {
    int sent = 0;
    bool online = false;
    std::vector<std::size_t> batchSizes;
    // Completion callbacks are kept instead of run, so a request stays open until answer() decides
    // how it ended.
    std::vector<std::function<void(const WebResponse&)>> inFlight;
    AnalyticsSink::SetCollectorUrl("http://collector.test/batch");
    AnalyticsSink::SetSender([&](WebRequestOptions o, std::function<void(const WebResponse&)> done) {
        EXPECT_EQ(o.method, "POST");
        batchSizes.push_back(nlohmann::json::parse(o.body).size());
        inFlight.push_back(std::move(done));
        return WebRequestId(++sent);
    });
    auto answer = [&] {
        // The callbacks are moved out before they run: one that leads to another send would
        // otherwise grow the vector being walked.
        auto pending = std::move(inFlight);
        inFlight.clear();
        for (auto& done : pending) done(WebResponse{online ? 200 : 0, "", online ? "" : "offline"});
    };
    for (std::size_t i = 0; i < AnalyticsSink::kMaxPending + 30; ++i)
        AnalyticsService::LogEvent(EventName(i));
    EXPECT_EQ(AnalyticsSink::PendingCount(), AnalyticsSink::kMaxPending);

    // Offline: the batch fails and nothing is lost.
    AnalyticsSink::Pump();
    answer();
    EXPECT_EQ(AnalyticsSink::PendingCount(), AnalyticsSink::kMaxPending);

    // A restart reads the queue back from disk (oldest dropped when full).
    AnalyticsSink::Reset();
    // Reset stands for the end of the process, so path, address and sender are given again before
    // anything is pumped.
    AnalyticsSink::SetFilePath(file / "analytics.jsonl");
    AnalyticsSink::SetCollectorUrl("http://collector.test/batch");
    AnalyticsSink::SetSender([&](WebRequestOptions o, std::function<void(const WebResponse&)> done) {
        const auto batch = nlohmann::json::parse(o.body);
        // One size is on the list from the offline attempt, so this is the first batch after the
        // restart. Of kMaxPending + 30 events, e0 to e29 were dropped, which leaves e30 at the
        // head.
        if (batchSizes.size() == 1) {
            EXPECT_EQ(batch[0]["name"], "e30");
        }
        batchSizes.push_back(batch.size());
        inFlight.push_back(std::move(done));
        return WebRequestId(++sent);
    });
    EXPECT_EQ(AnalyticsSink::PendingCount(), AnalyticsSink::kMaxPending);
    online = true;
    // The limit of 100 rounds turns a queue that never drains into a failed check instead of a
    // hang.
    for (int i = 0; i < 100 && AnalyticsSink::PendingCount() > 0; ++i) {
        AnalyticsSink::Pump();
        answer();
        Engine::Get().TickSeconds(0.5);
    }
    EXPECT_EQ(AnalyticsSink::PendingCount(), 0u);
    // The extra 1 is the failed offline batch. The sum needs kMaxPending to be a multiple of
    // kBatchSize: with 1000 and 50, say, it gives 21, while a remainder would add a short batch
    // and break the next check too.
    EXPECT_EQ(batchSizes.size(), 1 + AnalyticsSink::kMaxPending / AnalyticsSink::kBatchSize);
    for (std::size_t i = 1; i < batchSizes.size(); ++i) EXPECT_EQ(batchSizes[i], AnalyticsSink::kBatchSize);
    // A second restart shows that delivered events are gone from disk as well, so they are not
    // sent again.
    AnalyticsSink::Reset();
    AnalyticsSink::SetFilePath(file / "analytics.jsonl");
    AnalyticsSink::SetCollectorUrl("http://collector.test/batch");
    EXPECT_EQ(AnalyticsSink::PendingCount(), 0u);
}

TEST_F(AnalyticsSinkTest, CollectorReceivesRecordsOverHttp) {
    // Polling at the start of a frame hands finished requests to their callbacks. The test does
    // not pump the sink itself; ticking has to send the batch and take the answer.
    const int hook = Engine::Get().AddHook(FramePhase::BeginFrame, [](float) { WebRequests::Poll(); });
    LoopbackHttpServer server([](const HttpRequest&) { return HttpResponse(204, ""); });
    AnalyticsSink::SetCollectorUrl(server.Url("/collect"));
    AnalyticsService::LogEvent("loading_start");
    AnalyticsService::LogEvent("loading_end", {{"loading_time", AnalyticsValue::Float(3.5)}});
    for (int i = 0; i < 500 && AnalyticsSink::PendingCount() > 0; ++i) {
        Engine::Get().Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Removed ahead of the first ASSERT, which leaves the function on failure and would skip the
    // removal.
    Engine::Get().RemoveHook(hook);
    // Both events were logged before the first frame, so they share one request.
    ASSERT_EQ(server.RequestCount(), 1u);
    const auto req = server.Requests()[0];
    EXPECT_EQ(req.target, "/collect");
    EXPECT_EQ(req.Header("Content-Type"), "application/json");
    const auto batch = nlohmann::json::parse(req.body);
    ASSERT_EQ(batch.size(), 2u);
    EXPECT_EQ(batch[1]["params"][0]["value"], 3.5);
}

TEST(ServiceSettingsTest, ParsesKnownKeysAndFallsBackOnBadText) {
    const auto s = ServiceSettings::Parse(
        R"({"remoteConfigUrl":"http://cfg.test/","analyticsDependencyStatus":2,"attributionClient":false,"other":1})");
    EXPECT_EQ(s.remoteConfigUrl, "http://cfg.test/");
    EXPECT_EQ(s.analyticsDependencyStatus, 2);
    EXPECT_FALSE(s.attributionClient);
    // Valid JSON that is not an object counts as bad text: the defaults come back, with the
    // attribution client switched on.
    const auto bad = ServiceSettings::Parse("[1]");
    EXPECT_EQ(bad.remoteConfigUrl, "");
    EXPECT_EQ(bad.analyticsDependencyStatus, 0);
    EXPECT_TRUE(bad.attributionClient);
    // The shipped settings name no address.
    SetResourceTextLoader({});
    if (!std::getenv("TB_REMOTE_CONFIG_URL") && !std::getenv("TB_ANALYTICS_COLLECTOR_URL")) {
        const auto shipped = ServiceSettings::Load();
        EXPECT_EQ(shipped.remoteConfigUrl, "");
        EXPECT_EQ(shipped.analyticsCollectorUrl, "");
        EXPECT_TRUE(shipped.attributionClient);
    }
}

}  // namespace
}  // namespace tb::test
