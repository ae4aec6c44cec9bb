#pragma once
// Stand-in of the analytics service: a dependency check that answers after
// a short delay, events with typed parameters and user properties, all
// recorded by the local analytics client. Like the real service it refuses
// names it cannot store (thrown as std::invalid_argument).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "analytics/AnalyticsSink.h"

namespace tb {

// Dependency check results; 0 is "available".
enum class DependencyStatus {
    Available = 0,
    UnavailableDisabled = 1,
    UnavailableInvalid = 2,
    UnavilableMissing = 3,
    UnavailablePermission = 4,
    UnavailableUpdaterequired = 5,
    UnavailableUpdating = 6,
    UnavailableOther = 7,
};
const char* DependencyStatusName(int status);

class AnalyticsService {
public:
    static constexpr const char* kServiceName = "analytics";

    // Answers with the configured status after the configured delay, on the
    // main thread at a frame start.
    static void CheckAndFixDependenciesAsync(std::function<void(int status)> done);
    static void LogEvent(std::string_view name, std::vector<AnalyticsParam> params = {});
    static void SetUserProperty(std::string_view name, std::string_view value);
};

}  // namespace tb
