// Deployment settings texts (services, store links).
#include "analytics/ServiceSettings.h"
#include "engine/core/Log.h"
#include "game/meta/StoreLinks.h"
#include "tests/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tb;
    log::SetCapacity(64);
    const auto s = ServiceSettings::Parse(FuzzText(data, size));
    // Whatever the text holds, even when it is empty or malformed, the parsed download limit must
    // come out as at least one byte.
    if (!(s.maxDownloadBytes >= 1)) __builtin_trap();
    (void)StoreSettings::Parse(FuzzText(data, size));
    return 0;
}
