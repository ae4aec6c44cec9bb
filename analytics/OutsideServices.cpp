/*
 * Sets up the outside services in a fixed order: frame hook, web download limit, attribution
 * client with the keys of the built configuration, save store hook.
 */
#include "analytics/OutsideServices.h"

#include "analytics/AttributionClient.h"
#include "analytics/FirebaseAnalytist.h"
#include "analytics/ServiceSettings.h"
#include "analytics/ServiceTasks.h"
#include "config/LiveConfiguration.h"
#include "engine/platform/WebRequest.h"

namespace tb {

void StartOutsideServices() {
    ServiceTasks::InstallFrameHook();
    WebRequests::SetDefaultMaxResponseBytes(static_cast<std::size_t>(ServiceSettings::Get().maxDownloadBytes));
    const auto config = BuildConfiguration();
    AttributionClient::StartFromSettings(config->appsFlyerConfig.appsFlyerDevKey, config->appsFlyerConfig.appsFlyerAppID);
    // FirebaseAnalytist::Awake sets the same hook again, which merely replaces it.
    InstallSaveGameHooks();
}

}  // namespace tb
