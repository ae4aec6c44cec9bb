/*
 * Keeps the attribution client of the process in one owned slot and turns its calls into
 * AnalyticsSink records. StartFromSettings creates a client, starts it and then installs it, so
 * what it puts in the slot is already initialized. Logging on a client that was not started
 * throws, which callers must expect.
 */
#include "analytics/AttributionClient.h"

#include <stdexcept>

#include "analytics/AnalyticsSink.h"
#include "analytics/ServiceSettings.h"

namespace tb {
namespace {

// The static is built on first use, so the slot exists no matter how early it is asked for.
std::unique_ptr<AttributionClient>& Slot() {
    static std::unique_ptr<AttributionClient> client;
    return client;
}

std::vector<AnalyticsParam> ToParams(const TextMap& values) {
    std::vector<AnalyticsParam> params;
    params.reserve(values.size());
    for (const auto& [k, v] : values) params.push_back({k, AnalyticsValue::Text(v)});
    return params;
}

}  // namespace

AttributionClient* AttributionClient::Get() { return Slot().get(); }
void AttributionClient::Install(std::unique_ptr<AttributionClient> client) { Slot() = std::move(client); }
void AttributionClient::Remove() { Slot().reset(); }

void AttributionClient::StartFromSettings(std::string devKey, std::string appId) {
    if (!ServiceSettings::Get().attributionClient) {
        // Turning the service off also drops a client installed earlier, so Get returns null
        // afterwards.
        Remove();
        return;
    }
    auto client = std::make_unique<AttributionClient>();
    client->start(std::move(devKey), std::move(appId));
    Install(std::move(client));
}

void AttributionClient::start(std::string devKey, std::string appId) {
    devKey_ = std::move(devKey);
    appId_ = std::move(appId);
    initialized_ = true;
}

void AttributionClient::logEvent(std::string_view name, const TextMap& values) {
    // The start check comes first: an unstarted client throws logic_error even when the name is
    // empty too.
    if (!initialized_) throw std::logic_error("attribution client is not started");
    if (name.empty()) throw std::invalid_argument("empty event name");
    AnalyticsSink::Record({kServiceName, "event", std::string(name), ToParams(values), 0});
}

void AttributionClient::logAdRevenue(std::string_view monetizationNetwork, int mediationNetwork, double revenue,
                                     std::string_view currency, const TextMap& additional) {
    if (!initialized_) throw std::logic_error("attribution client is not started");
    std::vector<AnalyticsParam> params = {
        {"mediationNetwork", AnalyticsValue::Int(mediationNetwork)},
        {"revenue", AnalyticsValue::Float(revenue)},
        {"currency", AnalyticsValue::Text(std::string(currency))},
    };
    // The additional parameters follow the three fixed ones in their own order, so two of them
    // make a list of five.
    for (auto& p : ToParams(additional)) params.push_back(std::move(p));
    AnalyticsSink::Record({kServiceName, "ad_revenue", std::string(monetizationNetwork), std::move(params), 0});
}

// Takes a plain int, so codes outside the enum, such as 0 or 4, get "Custom".
const char* MediationNetworkName(int code) {
    switch (code) {
        case 1: return "GoogleAdMob";
        case 2: return "IronSource";
        case 3: return "ApplovinMax";
        default: return "Custom";
    }
}

}  // namespace tb
