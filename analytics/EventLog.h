#pragma once
// The one entry point of every analytics event: the same event with the same
// parameters goes to the analytics service and to the attribution service.
// Nothing that goes wrong in either ever reaches the caller. The ads policy's
// logEvent operations (by name or by event key) forward here.
#include <cstdint>
#include <string_view>
#include <vector>

#include "analytics/Parameter.h"

namespace tb {

enum class eventKey : std::int32_t;  // app/StaticVar.h

class EventLog {
public:
    // Without parameters: waits for the analytics service when it is not
    // ready yet.
    static void logEvent(std::string_view name) noexcept;
    // With parameters: lost for the analytics service when it is not ready.
    static void logEvent(std::string_view name, const std::vector<Parameter>& parameters) noexcept;
    // By event key: the member's text is the name.
    static void logEvent(eventKey key) noexcept;
    static void logEvent(eventKey key, const std::vector<Parameter>& parameters) noexcept;
};

}  // namespace tb
