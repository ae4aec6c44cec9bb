// One stored or remote section text applied over the shipped configuration;
// a section then writes out and reads back.
#include "config/ConfigureIntegration.h"
#include "engine/core/Log.h"
#include "tests/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tb;
    log::SetCapacity(64);
    static const ConfigureIntegration shipped = [] {
        ConfigureIntegration c;
        c.loadConventionData("ConfigureIntegrationsData");
        return c;
    }();
    static ConfigureIntegration config = shipped;
    if (!config.updateConventionData(FuzzText(data, size))) return 0;
    const auto& names = ConfigSectionNames();
    const std::string& name = names[size % names.size()];
    if (!config.updateConventionData(config.sectionToJson(name))) __builtin_trap();
    return 0;
}
