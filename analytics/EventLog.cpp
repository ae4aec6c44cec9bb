/*
 * Hands each event to the analytics component first and the attribution component second, skipping
 * one that does not exist. Each has its own try block, so a failure in the first does not keep the
 * event from the second, and no exception from either reaches the noexcept boundary, where it
 * would end the program.
 */
#include "analytics/EventLog.h"

#include <string>

#include "analytics/AppsflyerAnalytist.h"
#include "analytics/FirebaseAnalytist.h"
#include "app/StaticVar.h"

namespace tb {

void EventLog::logEvent(std::string_view name) noexcept {
    try {
        if (FirebaseAnalytist::instance) FirebaseAnalytist::instance->logEvent(name);
    } catch (...) {
    }
    try {
        if (AppsflyerAnalytist::instance) AppsflyerAnalytist::instance->sendEvent(name, {});
    } catch (...) {
    }
}

void EventLog::logEvent(std::string_view name, const std::vector<Parameter>& parameters) noexcept {
    try {
        if (FirebaseAnalytist::instance) FirebaseAnalytist::instance->logEvent(name, parameters);
    } catch (...) {
    }
    try {
        if (AppsflyerAnalytist::instance) AppsflyerAnalytist::instance->sendEvent(name, parameters);
    } catch (...) {
    }
}

void EventLog::logEvent(eventKey key) noexcept { logEvent(StaticVar::ToText(key)); }

void EventLog::logEvent(eventKey key, const std::vector<Parameter>& parameters) noexcept {
    logEvent(StaticVar::ToText(key), parameters);
}

}  // namespace tb
