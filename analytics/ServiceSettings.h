#pragma once
// Deployment settings of the outside-service stand-ins, read from the
// resource "services" (content/services.json) and environment variables.
// Addresses are empty by default: the game then runs offline on its packed
// configuration and stored section texts.
#include <string>
#include <string_view>

namespace tb {

struct ServiceSettings {
    // Remote configuration: GET returns a JSON object, one member per
    // section name, each a JSON text. Env TB_REMOTE_CONFIG_URL.
    std::string remoteConfigUrl;
    // Analytics collector: batches of records are POSTed here.
    // Env TB_ANALYTICS_COLLECTOR_URL.
    std::string analyticsCollectorUrl;
    double requestTimeoutSeconds = 10;
    // The analytics dependency check: its answer (0 = available) and delay.
    // Env TB_ANALYTICS_DEPENDENCY_STATUS.
    int analyticsDependencyStatus = 0;
    double dependencyCheckSeconds = 0.3;
    // Whether the attribution client is set up at start. Env TB_ATTRIBUTION=0|1.
    bool attributionClient = true;
    // The settings screen's legal pages. When set they win over the
    // configuration's links. Env TB_TERMS_URL, TB_PRIVACY_URL.
    std::string termsUrl;
    std::string privacyUrl;
    // Cross promotion: the server's base address until the remote
    // configuration stores one (env TB_CROSS_PROMO_URL), this game's package
    // identifier in its requests, and the largest file it downloads.
    std::string crossPromoServerUrl;
    std::string crossPromoPackageName = "games.towerbrawl";
    double crossPromoMaxDownloadBytes = 8 * 1024 * 1024;
    // Largest answer any download may have, after decompression; a larger
    // one is refused whole. Env TB_MAX_DOWNLOAD_BYTES.
    double maxDownloadBytes = 1 << 20;

    // Loaded on first use; Set replaces them (tests, command line).
    static const ServiceSettings& Get();
    static void Set(ServiceSettings settings);
    // Parses settings text over the defaults; unknown keys are ignored, a bad
    // text logs a warning and gives the defaults.
    static ServiceSettings Parse(std::string_view jsonText);
    static ServiceSettings Load();
};

}  // namespace tb
