/*
 * Checks names and values against the service's limits and passes accepted events and user
 * properties to AnalyticsSink as records. The checks throw before anything is recorded, so a
 * refused call leaves no trace in the sink. The dependency check only reads the settings and
 * answers later through ServiceTasks.
 */
#include "analytics/AnalyticsService.h"

#include <stdexcept>

#include "analytics/ServiceSettings.h"
#include "analytics/ServiceTasks.h"

namespace tb {
namespace {

// Plain ASCII ranges, independent of the locale: an accented letter or any byte of a UTF-8
// sequence is refused.
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsWordChar(char c) { return IsAlpha(c) || (c >= '0' && c <= '9') || c == '_'; }

// The service's naming rules: a letter, then letters, digits and
// underscores, at most maxLength characters, no reserved prefix.
void CheckName(std::string_view what, std::string_view name, std::size_t maxLength) {
    bool ok = !name.empty() && name.size() <= maxLength && IsAlpha(name.front());
    for (char c : name) ok = ok && IsWordChar(c);
    // substr stops at the end of a short name, so "ga" passes while "ga_x" is refused.
    for (std::string_view reserved : {"firebase_", "google_", "ga_"})
        ok = ok && name.substr(0, reserved.size()) != reserved;
    if (!ok) throw std::invalid_argument(std::string(what) + " name not accepted: \"" + std::string(name) + "\"");
}

}  // namespace

const char* DependencyStatusName(int status) {
    switch (status) {
        case 0: return "Available";
        case 1: return "UnavailableDisabled";
        case 2: return "UnavailableInvalid";
        case 3: return "UnavilableMissing";
        case 4: return "UnavailablePermission";
        case 5: return "UnavailableUpdaterequired";
        case 6: return "UnavailableUpdating";
        case 7: return "UnavailableOther";
        default: return "Unknown";
    }
}

void AnalyticsService::CheckAndFixDependenciesAsync(std::function<void(int status)> done) {
    const auto& settings = ServiceSettings::Get();
    // Read now and captured by value, so a later settings change does not alter an answer already
    // under way.
    const int status = settings.analyticsDependencyStatus;
    ServiceTasks::After(settings.dependencyCheckSeconds, [done = std::move(done), status] {
        if (done) done(status);
    });
}

void AnalyticsService::LogEvent(std::string_view name, std::vector<AnalyticsParam> params) {
    CheckName("event", name, 40);
    for (auto& p : params) {
        CheckName("parameter", p.key, 40);
        // Long texts (network error messages) are cut, as the service does.
        if (p.value.type == AnalyticsValue::Type::Text && p.value.s.size() > 100) p.value.s.resize(100);
    }
    // The time of 0 asks Record to stamp the current time.
    AnalyticsSink::Record({kServiceName, "event", std::string(name), std::move(params), 0});
}

void AnalyticsService::SetUserProperty(std::string_view name, std::string_view value) {
    CheckName("user property", name, 24);
    // Unlike an event's text, which is cut, an overlong property value is refused: 36 bytes pass,
    // 37 throw.
    if (value.size() > 36) throw std::invalid_argument("user property value longer than 36 characters");
    AnalyticsSink::Record({kServiceName, "user_property", std::string(name), {{"value", AnalyticsValue::Text(std::string(value))}}, 0});
}

}  // namespace tb
