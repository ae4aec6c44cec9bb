/*
 * Builds the service settings in layers: the struct's defaults, then the resource text, then
 * environment variables, each overriding the one before. Get does this once and keeps the result
 * in a single slot, which Set can fill beforehand or replace later. Members with a wrong type are
 * passed over one by one, so one bad entry does not discard the rest.
 */
#include "analytics/ServiceSettings.h"

#include <cstdlib>
#include <optional>

#include <nlohmann/json.hpp>

#include "config/ConfigLists.h"
#include "config/ConfigResource.h"
#include "engine/core/JsonLimits.h"
#include "engine/core/Log.h"

namespace tb {
namespace {

std::optional<ServiceSettings>& Slot() {
    static std::optional<ServiceSettings> settings;
    return settings;
}

// An empty variable counts as unset, so the environment can replace an address from the resource
// but cannot blank it.
const char* Env(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}

}  // namespace

ServiceSettings ServiceSettings::Parse(std::string_view jsonText) {
    ServiceSettings s;
    // Text that breaks the JSON limits is never parsed; it becomes a null document and takes the
    // same warning path as malformed text.
    const auto doc = json_limits::Check(jsonText).empty() ? nlohmann::json::parse(jsonText, nullptr, false)
                                                          : nlohmann::json();
    if (!doc.is_object()) {
        log::Warning("Service settings are not a JSON object; using defaults");
        return s;
    }
    // Both helpers write only when the key exists with the right type; otherwise the default
    // already in the struct stands.
    auto text = [&](const char* key, std::string& out) {
        if (auto it = doc.find(key); it != doc.end() && it->is_string()) out = it->get<std::string>();
    };
    auto number = [&](const char* key, double& out) {
        if (auto it = doc.find(key); it != doc.end() && it->is_number()) out = it->get<double>();
    };
    text("remoteConfigUrl", s.remoteConfigUrl);
    text("analyticsCollectorUrl", s.analyticsCollectorUrl);
    text("termsUrl", s.termsUrl);
    text("privacyUrl", s.privacyUrl);
    number("requestTimeoutSeconds", s.requestTimeoutSeconds);
    number("dependencyCheckSeconds", s.dependencyCheckSeconds);
    text("crossPromoServerUrl", s.crossPromoServerUrl);
    text("crossPromoPackageName", s.crossPromoPackageName);
    number("crossPromoMaxDownloadBytes", s.crossPromoMaxDownloadBytes);
    number("maxDownloadBytes", s.maxDownloadBytes);
    // Written as a negated comparison so that NaN would fail it too; 0, 0.5 and negative sizes all
    // become 1048576.
    if (!(s.maxDownloadBytes >= 1)) {
        log::Warning("Service settings: maxDownloadBytes must be at least 1; using 1 MiB");
        s.maxDownloadBytes = 1 << 20;
    }
    // Only a JSON integer is taken: 1 is stored, while 1.5 or "1" leaves the default 0.
    if (auto it = doc.find("analyticsDependencyStatus"); it != doc.end() && it->is_number_integer())
        s.analyticsDependencyStatus = it->get<int>();
    if (auto it = doc.find("attributionClient"); it != doc.end() && it->is_boolean())
        s.attributionClient = it->get<bool>();
    return s;
}

ServiceSettings ServiceSettings::Load() {
    ServiceSettings s;
    // A missing resource is no error; the defaults stay and the variables below still apply.
    if (auto text = LoadResourceText("services")) s = Parse(*text);
    if (const char* v = Env("TB_REMOTE_CONFIG_URL")) s.remoteConfigUrl = v;
    if (const char* v = Env("TB_ANALYTICS_COLLECTOR_URL")) s.analyticsCollectorUrl = v;
    if (const char* v = Env("TB_ANALYTICS_DEPENDENCY_STATUS"); v && IsInt(v)) s.analyticsDependencyStatus = std::atoi(v);
    // Only the exact text "0" switches the client off; any other non-empty value switches it on.
    if (const char* v = Env("TB_ATTRIBUTION")) s.attributionClient = std::string_view(v) != "0";
    if (const char* v = Env("TB_TERMS_URL")) s.termsUrl = v;
    if (const char* v = Env("TB_PRIVACY_URL")) s.privacyUrl = v;
    if (const char* v = Env("TB_CROSS_PROMO_URL")) s.crossPromoServerUrl = v;
    // Zero and negative sizes are ignored here, which keeps the minimum of 1 that Parse enforces.
    if (const char* v = Env("TB_MAX_DOWNLOAD_BYTES"); v && IsInt(v) && std::atoll(v) > 0)
        s.maxDownloadBytes = double(std::atoll(v));
    return s;
}

const ServiceSettings& ServiceSettings::Get() {
    // The environment is read only when the slot is empty, so later changes to the variables go
    // unnoticed.
    if (!Slot()) Slot() = Load();
    return *Slot();
}

void ServiceSettings::Set(ServiceSettings settings) { Slot() = std::move(settings); }

}  // namespace tb
