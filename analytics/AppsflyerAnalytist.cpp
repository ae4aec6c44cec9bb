/*
 * Sends events and ad revenue to the attribution client, dropping them silently while that client
 * is absent or not initialized. Parameters become a text map in BuildMap, and a failure there or
 * in the client ends as a log line rather than reaching the caller. LogAdRevenueData is the entry
 * point for a paid ad: it reports the impression through EventLog first, then passes the revenue
 * to the component's instance if there is one.
 */
#include "analytics/AppsflyerAnalytist.h"

#include <cstdlib>
#include <stdexcept>

#include "analytics/AttributionClient.h"
#include "analytics/EventLog.h"
#include "analytics/ParameterText.h"
#include "app/StaticVar.h"
#include "engine/core/Log.h"

namespace tb {

Ref<AppsflyerAnalytist> AppsflyerAnalytist::instance;

namespace {

// Folds "no client" and "not initialized" into one null, so callers need a single test.
AttributionClient* ReadyClient() {
    AttributionClient* client = AttributionClient::Get();
    return (client && client->isInitialized()) ? client : nullptr;
}

// Text map in parameter order; a repeated key fails the whole map.
TextMap BuildMap(const std::vector<Parameter>& parameters) {
    TextMap map;
    for (const auto& p : parameters) {
        auto text = TextValue(p);
        // A parameter without a text value is left out before the key check, so it cannot cause a
        // duplicate.
        if (!text) continue;
        for (const auto& [k, v] : map)
            if (k == p.key) throw std::invalid_argument("An item with the same key has already been added. Key: " + p.key);
        map.emplace_back(p.key, std::move(*text));
    }
    return map;
}

std::string DoubleText(double v) { return DoubleDefaultText(v); }

}  // namespace

void AppsflyerAnalytist::Awake() {
    // The first component to awake stays the instance; later ones leave it alone.
    if (!instance) instance = this;
}

void AppsflyerAnalytist::OnDestroy() {
    // Only the owner clears the reference, so destroying a second component does not disconnect
    // the first.
    if (instance == this) instance.reset();
}

void AppsflyerAnalytist::Start() { StartCoroutine(init()); }

Routine AppsflyerAnalytist::init() {
    co_await WaitSeconds{2};
    if (AttributionClient* client = AttributionClient::Get())
        log::Info(std::string("Appsflyer isInitAppsflyer  ") + (client->isInitialized() ? "True" : "False"));
    co_await WaitSeconds{10};
    // The client is looked up afresh, 12 seconds after Start, so one that became ready during the
    // second wait counts as a success.
    EventLog::logEvent(StaticVar::ToText(ReadyClient() ? eventKey::init_appsflyer_success : eventKey::init_appsflyer_failed));
}

void AppsflyerAnalytist::sendEvent(std::string_view eventName, const std::vector<Parameter>& parameterTracking) {
    AttributionClient* client = ReadyClient();
    if (!client) return;
    try {
        // BuildMap runs inside the try: a repeated key means that nothing is sent and the error is
        // logged.
        client->logEvent(eventName, BuildMap(parameterTracking));
    } catch (const std::exception& e) {
        log::Error(std::string("AppsFlyer logevent Error: ") + e.what());
    }
}

void AppsflyerAnalytist::sendEventRevenue(std::string_view monetizationNetwork, int mediationNetwork,
                                          double eventRevenue, std::string_view revenueCurrency,
                                          const std::vector<Parameter>& parameterTracking) {
    AttributionClient* client = ReadyClient();
    if (!client) return;
    try {
        client->logAdRevenue(monetizationNetwork, mediationNetwork, eventRevenue, revenueCurrency,
                             BuildMap(parameterTracking));
        // Reached only if logAdRevenue did not throw, so this line stands for a report the client
        // took.
        log::Info("AppsFlyer logEvent Revenue " + std::string(monetizationNetwork) + "  " +
                  MediationNetworkName(mediationNetwork) + "  " + DoubleText(eventRevenue) + "  " +
                  std::string(revenueCurrency));
    } catch (const std::exception& e) {
        log::Error(std::string("AppsFlyer logEvent Revenue Error: ") + e.what());
    }
}

int MediationCodeForPlatform(std::string_view platform) {
    if (platform == "Admob") return 1;
    if (platform == "AppLovin") return 3;
    if (platform == "IronSource") return 2;
    // An unknown platform gets the same code as "Admob".
    return 1;
}

void LogAdRevenueData(std::string_view platform, std::string_view adType, const AdRevenueData& paidData) {
    (void)adType;
    try {
        // Value counts millionths of the currency: 2500 becomes 0.0025. ValueMicro is passed on
        // unscaled.
        const float value = float(paidData.Value) / 1000000.0f;
        const float valuemicros = float(paidData.ValueMicro);
        const std::vector<Parameter> parameters = {
            Parameter("value", value),
            Parameter("valuemicros", valuemicros),
            Parameter("precision", paidData.Precision),
            Parameter("currency", paidData.CurrencyCode),
            Parameter("adunitid", paidData.AdUnit),
            Parameter("network", paidData.Mediation),
        };
        const int code = MediationCodeForPlatform(platform);
        log::Info("StaticVar.eventKey.paid_ad_impressions  " + FloatDefaultText(value) + "  " +
                  FloatDefaultText(valuemicros) + "  " + paidData.Precision + "  " + paidData.CurrencyCode + "  " +
                  paidData.AdUnit + "  " + paidData.Mediation);
        // Does not depend on the attribution side, so the impression is logged even without an
        // instance.
        EventLog::logEvent(StaticVar::ToText(eventKey::paid_ad_impressions), parameters);
        if (AppsflyerAnalytist::instance) {
            // The revenue as the decimal the float stands for (0.0025, not its
            // binary widening 0.00249999994...).
            const double revenue = std::strtod(FloatDefaultText(value).c_str(), nullptr);
            // The mediation name serves as the monetization network, while the code derived from
            // platform names the mediation network.
            AppsflyerAnalytist::instance->sendEventRevenue(paidData.Mediation, code, revenue, paidData.CurrencyCode,
                                                           {Parameter("adUnitId", paidData.AdUnit)});
        }
    } catch (const std::exception& e) {
        log::Error(std::string("LogAdRevenue error: ") + e.what());
    }
}

}  // namespace tb
