#pragma once
// The game's bridge to the attribution service: forwards every analytics
// event, reports whether the service came up, and reports ad revenue.
#include <string>
#include <string_view>
#include <vector>

#include "analytics/Parameter.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace tb {

class AppsflyerAnalytist : public Behaviour {
public:
    // Reads as empty once the component is gone.
    static Ref<AppsflyerAnalytist> instance;

    bool isInitAppsflyer = false;  // readiness is always asked of the client
    std::vector<std::string> listEventDelay;
    bool isDebug = false;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void sendEvent(std::string_view eventName, const std::vector<Parameter>& parameterTracking);
    void sendEventRevenue(std::string_view monetizationNetwork, int mediationNetwork, double eventRevenue,
                          std::string_view revenueCurrency, const std::vector<Parameter>& parameterTracking);

    Routine init();
};

// The fields of a paid impression the revenue report needs.
struct AdRevenueData {
    double Value = 0;
    double ValueMicro = 0;
    std::string CurrencyCode;
    std::string Precision;
    std::string AdUnit;
    std::string Mediation;
};

// 1 for "Admob", 3 for "AppLovin", 2 for "IronSource", else 1.
int MediationCodeForPlatform(std::string_view platform);

// A paid impression: logs paid_ad_impressions to both services and reports
// the revenue to the attribution service. The ads facade calls it with its
// own paid-data record.
void LogAdRevenueData(std::string_view platform, std::string_view adType, const AdRevenueData& paidData);
template <class PaidData>
void LogAdRevenue(std::string_view platform, std::string_view adType, const PaidData& paidData) {
    LogAdRevenueData(platform, adType,
                     AdRevenueData{double(paidData.Value), double(paidData.ValueMicro), paidData.CurrencyCode,
                                   paidData.Precision, paidData.AdUnit, paidData.Mediation});
}

}  // namespace tb
