#pragma once
// The local analytics client behind both outside services: every event, user
// property and revenue report is kept in memory (driver report, tests) and
// appended to a JSON-lines file in the user data folder. When a collector
// address is configured the records are also POSTed to it in batches, with a
// bounded on-disk queue while it cannot be reached.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/WebRequest.h"

namespace tb {

struct AnalyticsValue {
    enum class Type { Int, Float, Text };
    Type type = Type::Text;
    std::int64_t i = 0;
    double f = 0;
    std::string s;

    static AnalyticsValue Int(std::int64_t v) { return {Type::Int, v, 0, {}}; }
    static AnalyticsValue Float(double v) { return {Type::Float, 0, v, {}}; }
    static AnalyticsValue Text(std::string v) { return {Type::Text, 0, 0, std::move(v)}; }
    // The value as the services' text maps carry it.
    std::string ToText() const;
    const char* TypeName() const;
};

struct AnalyticsParam {
    std::string key;
    AnalyticsValue value;
};

struct AnalyticsRecord {
    std::string service;  // "analytics" or "attribution"
    std::string kind;     // "event", "user_property" or "ad_revenue"
    std::string name;     // event name, property name, or the monetization network
    std::vector<AnalyticsParam> params;  // in the order they were given
    double time = 0;      // seconds since start (realtime)
};

class AnalyticsSink {
public:
    static void Record(AnalyticsRecord record);
    // Everything recorded since start or the last Clear(), in order.
    static const std::vector<AnalyticsRecord>& Records();
    static void Clear();
    // Keep at most this many records in memory (oldest dropped first).
    static void SetMemoryCapacity(std::size_t records);

    // JSON-lines file; defaults to <user data>/analytics.jsonl. An empty path
    // turns the file off.
    static void SetFilePath(std::filesystem::path path);
    static std::filesystem::path FilePath();

    // Collector: defaults to the configured address (none by default).
    static void SetCollectorUrl(std::string url);
    using Sender = std::function<WebRequestId(WebRequestOptions, std::function<void(const WebResponse&)>)>;
    static void SetSender(Sender sender);  // empty restores the web requests
    // Records waiting for the collector (memory view of the on-disk queue).
    static std::size_t PendingCount();
    static constexpr std::size_t kMaxPending = 1000;
    static constexpr std::size_t kBatchSize = 50;
    // Sends a due batch; called once per frame.
    static void Pump();

    // Every record in memory as one JSON array, in order (driver report).
    static std::string RecordsJson();
    // One record as its JSON line (no newline).
    static std::string ToJsonLine(const AnalyticsRecord& record);
    // Forgets state and settings (tests).
    static void Reset();
};

}  // namespace tb
