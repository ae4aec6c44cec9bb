#include "analytics/OutsideServices.h"

#include "analytics/AttributionClient.h"
#include "analytics/FirebaseAnalytist.h"
#include "analytics/ServiceTasks.h"
#include "config/LiveConfiguration.h"

namespace tb {

void StartOutsideServices() {
    ServiceTasks::InstallFrameHook();
    const auto config = BuildConfiguration();
    AttributionClient::StartFromSettings(config->appsFlyerConfig.appsFlyerDevKey, config->appsFlyerConfig.appsFlyerAppID);
    InstallSaveGameHooks();
}

}  // namespace tb
