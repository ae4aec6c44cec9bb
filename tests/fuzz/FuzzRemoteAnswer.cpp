// A remote configuration answer, then each section it carries applied to the
// configuration, as the game does after a fetch.
#include <map>
#include <string>

#include "analytics/RemoteConfigService.h"
#include "config/ConfigureIntegration.h"
#include "engine/core/Log.h"
#include "tests/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tb;
    log::SetCapacity(64);
    std::map<std::string, std::string> values;
    std::string error;
    if (!ParseRemoteConfigBody(FuzzText(data, size), values, error)) return 0;
    ConfigureIntegration config;
    for (const auto& [name, text] : values) {
        config.updateConventionData(text);
        (void)config.sectionToJson(name);
    }
    return 0;
}
