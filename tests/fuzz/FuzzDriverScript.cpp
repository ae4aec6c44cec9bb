// A driver script: a bad one is a clear error with a report, never an abort.
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/driver/Driver.h"
#include "tests/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tb;
    log::SetCapacity(64);
    // Steps that would run for a long time are the script's right; keep the
    // inputs to their parsing.
    const std::string_view text = FuzzText(data, size);
    if (text.find("wait") != std::string_view::npos || text.find("frames") != std::string_view::npos) return 0;
    const DriverResult r = Driver::RunScript(text, std::nullopt, nullptr);
    if (r.exitCode != Driver::kExitOk && r.error.empty()) __builtin_trap();
    if (!nlohmann::json::accept(r.report)) __builtin_trap();
    Engine::Get().Reset();
    return 0;
}
