#pragma once
// Stand-in of the attribution service's client. It is set up and started
// outside the game's analytics code (at app start, from the service
// settings); the game only asks whether it exists and is initialized.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tb {

using TextMap = std::vector<std::pair<std::string, std::string>>;

class AttributionClient {
public:
    static constexpr const char* kServiceName = "attribution";

    // The client, or nullptr when none was set up.
    static AttributionClient* Get();
    static void Install(std::unique_ptr<AttributionClient> client);
    static void Remove();
    // Creates and starts the client unless the settings turn it off.
    static void StartFromSettings(std::string devKey = {}, std::string appId = {});

    void start(std::string devKey, std::string appId);
    bool isInitialized() const { return initialized_; }

    // In-app event with its text parameters, in order.
    void logEvent(std::string_view name, const TextMap& values);
    // Ad revenue: monetization network, mediation network code, revenue,
    // currency code and the additional parameters.
    void logAdRevenue(std::string_view monetizationNetwork, int mediationNetwork, double revenue,
                      std::string_view currency, const TextMap& additional);

private:
    bool initialized_ = false;
    std::string devKey_;
    std::string appId_;
};

// Mediation network codes of the attribution service.
enum class MediationNetwork { GoogleAdMob = 1, IronSource = 2, ApplovinMax = 3 };
const char* MediationNetworkName(int code);

}  // namespace tb
