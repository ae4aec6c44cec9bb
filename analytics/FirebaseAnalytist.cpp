/*
 * Brings up the analytics and remote configuration services in a chain: a short delay, the
 * dependency check, the remote defaults, and only then isInitFirebase. Until that flag is set,
 * parameterless events wait in listEventDelay, while events with parameters and user properties
 * are dropped. The same step starts the flush of the waiting events and a fetch sequence, steered
 * by fetchCount, which passes remote sections to the live configuration or the preference store.
 * Separately, stepRoutine keeps totals in the save store and reports a user property when a total
 * reaches a higher threshold.
 */
#include "analytics/FirebaseAnalytist.h"

#include <ctime>

#include <nlohmann/json.hpp>

#include "analytics/AnalyticsService.h"
#include "analytics/EventLog.h"
#include "analytics/ParameterText.h"
#include "app/RealTime.h"
#include "app/SaveGame.h"
#include "app/StaticVar.h"
#include "config/ConfigLists.h"
#include "config/ConfigureIntegration.h"
#include "config/LiveConfiguration.h"
#include "engine/core/JsonLimits.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/platform/Device.h"
#include "engine/platform/PreferenceStore.h"

namespace tb {

Ref<FirebaseAnalytist> FirebaseAnalytist::instance;

namespace {

// Holds no function until SetDateSource gives one; setting an empty function brings ClockText back
// into use.
std::function<std::string()>& DateSource() {
    static std::function<std::string()> source;
    return source;
}

// Prefers the clock component, then the device clock in UTC, and falls back to the default date
// when that time cannot be formatted.
std::string ClockText() {
    if (RealTime::instance) return RealTime::instance->dateString;
    return RealTime::FormatUtc(SystemClock::Now()).value_or(std::string(RealTime::defaultDate));
}

std::string EventName(eventKey key) { return std::string(StaticVar::ToText(key)); }

// One row for each total: its save keys, the property to set, the prefix of the property's value
// and the configuration text with its thresholds. The overwrite flag is passed on to setValueNode
// with the amount.
struct TotalInfo {
    keyDataSave totalKey;
    keyDataSave stepKey;
    UserPropertiesKey property;
    const char* prefix;
    std::string UserPropertiesConfig::*thresholds;
    bool overwrite;
};

// The configuration whose thresholds apply: the live one when the boot
// object holds it, else what the resource and stored texts say.
const UserPropertiesConfig& CurrentUserPropertiesConfig(UserPropertiesConfig& fallback) {
    if (auto* live = LiveConfiguration::Current())
        if (auto* c = live->configureIntegration()) return c->userPropertiesConfig;
    // Copied into the caller's object because the built configuration may go away on return. The
    // caller must keep fallback alive as long as it uses the returned reference.
    fallback = BuildConfiguration()->userPropertiesConfig;
    return fallback;
}

}  // namespace

void FirebaseAnalytist::SetDateSource(std::function<std::string()> source) { DateSource() = std::move(source); }

void FirebaseAnalytist::Awake() {
    // The first component to wake keeps the role; a later one leaves the instance and the hooks as
    // they are.
    if (instance) return;
    instance = this;
    InstallSaveGameHooks();
    // Looks the instance up at call time instead of capturing this, so a call after the component
    // is gone does nothing.
    SaveGame::hooks.userProperty_Resource = [](int coin, float timeDelay) {
        if (FirebaseAnalytist* me = FirebaseAnalytist::instance.get())
            me->StartCoroutine(me->userProperty_Resource(coin, timeDelay));
    };
}

void FirebaseAnalytist::OnDestroy() {
    // A component that never became the instance must not clear the hook of the one that did. The
    // logEvent hook stays installed, as it needs no component: EventLog checks for the instances
    // itself.
    if (instance != this) return;
    instance.reset();
    SaveGame::hooks.userProperty_Resource = {};
}

void InstallSaveGameHooks() {
    SaveGame::hooks.logEvent = [](eventKey key, const std::vector<SaveGame::EventParameter>& parameters) {
        std::vector<Parameter> converted;
        converted.reserve(parameters.size());
        for (const auto& [name, value] : parameters) {
            // A value that is not an int must be a string, or std::get throws.
            if (const int* i = std::get_if<int>(&value)) converted.emplace_back(name, *i);
            else converted.emplace_back(name, std::get<std::string>(value));
        }
        // Uses the form with parameters even when the list is empty, so these events are not
        // queued while the analytics service is not ready.
        EventLog::logEvent(StaticVar::ToText(key), converted);
    };
}

void FirebaseAnalytist::Start() {
    remoteConfigDefault = &RemoteConfigService::DefaultInstance();
    SeedStoredSections();
    StartCoroutine(checkDependencies(0.5f));
}

Routine FirebaseAnalytist::checkDependencies(float delay) {
    co_await WaitSeconds{delay};
    try {
        // The answer may come after the component is destroyed. The callback therefore holds a
        // Ref, which then reads as empty, and not a bare pointer.
        Ref<FirebaseAnalytist> self(this);
        AnalyticsService::CheckAndFixDependenciesAsync([self](int status) mutable {
            if (!self) return;
            FirebaseAnalytist* me = self.get();
            me->dependencyStatus = status;
            if (status == 0) {
                me->InitializeFirebase();
            } else {
                log::Error(std::string("Could not resolve all Firebase dependencies: ") + DependencyStatusName(status));
                // The service is not ready here, so on the analytics side this event only joins
                // the queue; the attribution side gets it at once.
                EventLog::logEvent(EventName(eventKey::init_firebase_failed));
            }
        });
    } catch (const std::exception& e) {
        log::Error(std::string("initFirebase error: ") + e.what());
        EventLog::logEvent(EventName(eventKey::init_firebase_failed));
    }
}

void FirebaseAnalytist::InitializeFirebase() {
    // This method and FetchDataAsync are public and may run before Start, so each fills in the
    // pointer when it is null.
    if (!remoteConfigDefault) remoteConfigDefault = &RemoteConfigService::DefaultInstance();
    std::vector<std::pair<std::string, std::string>> defaults;
    for (const auto& name : ConfigSectionNames()) defaults.emplace_back(name, "");
    Ref<FirebaseAnalytist> self(this);
    remoteConfigDefault->SetDefaultsAsync(std::move(defaults), [self]() mutable {
        if (!self) return;
        FirebaseAnalytist* me = self.get();
        log::Info("isInitFirebase  + RemoteConfig configured and ready!");
        // The flag must be set before the steps below: it lets the success event go straight out.
        // That event leaves ahead of the queued ones, because the flush first waits a tenth of a
        // second. The flushing_ test keeps a second initialization from sending the queue twice.
        me->isInitFirebase = true;
        if (!me->listEventDelay.empty() && !me->flushing_) me->StartCoroutine(me->flushDelayedEvents());
        me->fetchCount += 1;
        me->FetchDataAsync();
        EventLog::logEvent(EventName(eventKey::init_firebase_success));
    });
}

void FirebaseAnalytist::FetchDataAsync() {
    log::Info("RemoteConfig Fetching data...");
    if (!remoteConfigDefault) remoteConfigDefault = &RemoteConfigService::DefaultInstance();
    Ref<FirebaseAnalytist> self(this);
    remoteConfigDefault->FetchAsync(0, [self](const FetchTask& task) mutable {
        if (self) self.get()->FetchComplete(task);
    });
}

void FirebaseAnalytist::fetchFireBase() {
    // Raising the count first decides how the answer is handled. From 0 it becomes 1 and the
    // answer leads to a second fetch; from 3 it becomes 4, so the sections are read at once and no
    // retry follows.
    fetchCount += 1;
    FetchDataAsync();
}

// Runs after each fetch and uses fetchCount to choose the next step. In the start sequence the
// count is 1 at the first answer, which raises it to 2 and fetches again. The second answer reads
// the sections; if one is missing, the count becomes 3 and one more fetch goes out. The third
// answer reads again and stops, since 3 is past the limit. A faulted or canceled fetch skips all
// this and leaves the count alone.
void FirebaseAnalytist::FetchComplete(const FetchTask& fetchTask) {
    RemoteConfigService& remote = remoteConfigDefault ? *remoteConfigDefault : RemoteConfigService::DefaultInstance();
    if (fetchTask.IsCompleted && !fetchTask.IsFaulted && !fetchTask.IsCanceled) {
        if (fetchCount < 2) {
            // The values read now are those of the previous activation: the
            // first answer only leads to the second fetch.
            fetchCount += 1;
            FetchDataAsync();
        } else {
            bool incomplete = false;
            for (const auto& name : ConfigSectionNames()) {
                const auto value = remote.GetValue(name);
                if (!value || value->empty()) {
                    incomplete = true;
                    continue;
                }
                // The limits are checked before the JSON check, so a text that is too big or too
                // deep does not reach the parser. A refused section does not count as incomplete
                // and so causes no extra fetch.
                if (std::string limit = json_limits::Check(*value); !limit.empty()) {
                    // Too big or too deep to handle safely: keep the last good stored text.
                    log::Warning("RemoteConfig " + name + " is refused (" + limit + "); ignored");
                    continue;
                }
                if (!nlohmann::json::accept(*value)) {
                    // Not JSON at all: keep the last good stored text.
                    log::Warning("RemoteConfig " + name + " is not JSON; ignored");
                    continue;
                }
                // Without a live configuration the text goes to the preference store, where a
                // configuration built later can pick it up.
                if (auto* live = LiveConfiguration::Current()) {
                    live->applyRemoteSection(name, *value);
                } else {
                    PreferenceStore::Get().SetString(name, *value);
                    PreferenceStore::Get().Save();
                }
            }
            if (incomplete && fetchCount <= 2) {
                fetchCount += 1;
                FetchDataAsync();
            }
        }
    }
    // Reached on every path above, also when another fetch was just requested. Activation comes
    // after the sections were read, so newly fetched values are there for a later answer to read.
    switch (remote.lastFetchStatus()) {
        case LastFetchStatus::Failure:
            log::Warning("RemoteConfig fetch failed: " + remote.lastFetchFailureReason());
            return;
        case LastFetchStatus::Pending: return;
        case LastFetchStatus::Success: remote.ActivateAsync(); return;
    }
}

// A null list means no parameters. A parameter with no type flag set yields no typed value and is
// left out, while the event itself is still sent. Standard exceptions end here as a log line, so
// one bad event cannot stop the flush.
void FirebaseAnalytist::sendNow(std::string_view name, const std::vector<Parameter>* parameters) {
    try {
        std::vector<AnalyticsParam> params;
        if (parameters)
            for (const auto& p : *parameters)
                if (auto v = TypedValue(p)) params.push_back({p.key, std::move(*v)});
        AnalyticsService::LogEvent(name, std::move(params));
    } catch (const std::exception& e) {
        log::Error(std::string("Firebase logEvent Error: ") + e.what());
    }
}

void FirebaseAnalytist::logEvent(std::string_view nameEvent) {
    // A ready service is used directly, without a look at the queue, so an event logged during the
    // flush can overtake older queued ones.
    if (isInitFirebase) {
        sendNow(nameEvent, nullptr);
        return;
    }
    if (listEventDelay.size() >= kMaxDelayedEvents) {
        if (listEventDelay.size() == kMaxDelayedEvents)
            log::Warning("Analytics not ready; early-event queue full, dropping " + std::string(nameEvent));
        return;
    }
    listEventDelay.emplace_back(nameEvent);
}

void FirebaseAnalytist::logEvent(std::string_view nameEvent, const std::vector<Parameter>& parameterTracking) {
    if (isInitFirebase) sendNow(nameEvent, &parameterTracking);
}

void FirebaseAnalytist::logEvent(std::string_view nameEvent, std::string_view parameterName, int value) {
    if (!isInitFirebase) return;
    const std::vector<Parameter> one = {Parameter(std::string(parameterName), value)};
    sendNow(nameEvent, &one);
}

// Sends one queued name per frame, so a long queue does not land in a single frame. The list is
// emptied only after the last name, and flushing_ stays set until then to keep a second flush out.
Routine FirebaseAnalytist::flushDelayedEvents() {
    flushing_ = true;
    co_await WaitSeconds{0.1f};
    // Index loop: nothing is added meanwhile (the service is ready now), but
    // the list must not be held by reference across the waits.
    for (std::size_t i = 0; i < listEventDelay.size(); ++i) {
        const std::string name = listEventDelay[i];
        sendNow(name, nullptr);
        co_await NextFrame{};
    }
    listEventDelay = {};
    flushing_ = false;
}

void FirebaseAnalytist::UserPropertyData(std::string_view properties, std::string_view value) {
    if (!isInitFirebase) return;
    try {
        AnalyticsService::SetUserProperty(properties, value);
        log::Info("SetUserProperty:  " + std::string(properties) + "  " + std::string(value));
    } catch (...) {
        // A refused property changes nothing in the game.
    }
}

// Saves the amount, reads back the total and reports the highest threshold reached, if it lies
// above the saved step. With thresholds 10, 50 and 100, a resource total of 60 and saved step 0,
// index 2 fails, index 1 passes, step 1 is saved and "resource2" is sent. At a total of 70 nothing
// is sent, because step 1 is not below index 1.
Routine FirebaseAnalytist::stepRoutine(Total total, int amount, float timeDelay) {
    // The rows must stay in the order of the Total enum, whose value is the index into this table.
    static const TotalInfo kInfo[] = {
        {keyDataSave::UserProperties_userpp_resource, keyDataSave::UserProperties_userpp_resource_Step,
         UserPropertiesKey::userpp_resource, "resource", &UserPropertiesConfig::userpp_resource, false},
        {keyDataSave::UserProperties_userpp_playtime, keyDataSave::UserProperties_userpp_playtime_Step,
         UserPropertiesKey::userpp_playtime, "playtime", &UserPropertiesConfig::userpp_playtime, false},
        {keyDataSave::UserProperties_userpp_viewads, keyDataSave::UserProperties_userpp_viewads_Step,
         UserPropertiesKey::userpp_viewads, "iewads", &UserPropertiesConfig::userpp_viewads, false},
        {keyDataSave::UserProperties_userpp_level, keyDataSave::UserProperties_userpp_level_Step,
         UserPropertiesKey::userpp_level, "grouplevel", &UserPropertiesConfig::userpp_level, true},
    };
    const TotalInfo& info = kInfo[static_cast<int>(total)];
    if (timeDelay > 0) co_await WaitSeconds{timeDelay};

    // Saved before the readiness check below, so amounts still count while the service is down.
    // The step is not touched in that case, and a later call can report the threshold.
    SaveGame::setValueNode(info.totalKey, amount, info.overwrite);
    const int totalValue = SaveGame::getValueNode(info.totalKey, 0);
    // Step 0 stands for the first threshold, so it cannot also mean "none yet". Without this flag
    // the first threshold would fail the test 0 < 0 and go unreported.
    const bool hasStep = SaveGame::hasValueNode(info.stepKey);
    const int step = hasStep ? SaveGame::getValueNode(info.stepKey, 0) : 0;

    UserPropertiesConfig fallback;
    const auto thresholds = ParseIntList(CurrentUserPropertiesConfig(fallback).*info.thresholds);
    if (!isInitFirebase) co_return;
    // Counts down with a signed index, so an empty list skips the loop and the highest match wins.
    // This relies on ascending thresholds. A total that jumps past several at once reports just
    // the top one.
    for (int i = int(thresholds.size()) - 1; i >= 0; --i) {
        if (totalValue >= thresholds[std::size_t(i)] && (!hasStep || step < i)) {
            SaveGame::setValueNode(info.stepKey, i, true);
            UserPropertyData(StaticVar::ToText(info.property), std::string(info.prefix) + std::to_string(i + 1));
            break;
        }
    }
}

Routine FirebaseAnalytist::userProperty_Resource(int coin, float timeDelay) { return stepRoutine(Total::Resource, coin, timeDelay); }
Routine FirebaseAnalytist::userProperty_Playtime(int time, float timeDelay) { return stepRoutine(Total::Playtime, time, timeDelay); }
Routine FirebaseAnalytist::userProperty_Viewads(int adsCount, float timeDelay) { return stepRoutine(Total::Viewads, adsCount, timeDelay); }
Routine FirebaseAnalytist::userProperty_Levelup(int level, float timeDelay) { return stepRoutine(Total::Level, level, timeDelay); }

Routine FirebaseAnalytist::userProperty_Userpp_Dateinstall(float timeDelay) {
    if (timeDelay > 0) co_await WaitSeconds{timeDelay};
    // Read after the delay, so a source or clock component that appears during the wait is still
    // used. No step is saved, so each call sends the date again once the service is ready.
    const std::string clock = DateSource() ? DateSource()() : ClockText();
    UserPropertyData(StaticVar::ToText(UserPropertiesKey::userpp_dateinstall), RealTime::DatePart(clock));
}

void FirebaseAnalytist::OnFirstPlaySceneStart() {
    StartCoroutine(userProperty_Userpp_Dateinstall(2));
    // An amount of 0 still runs the threshold check in stepRoutine, so a step reached while the
    // service was down can be reported now.
    StartCoroutine(userProperty_Resource(0, 0.1f));
    StartCoroutine(userProperty_Playtime(0, 0.1f));
    StartCoroutine(userProperty_Levelup(0, 0.1f));
    StartCoroutine(userProperty_Viewads(1, 0.1f));
}

void FirebaseAnalytist::OnPlaySecond() { StartCoroutine(userProperty_Playtime(1, 0.1f)); }

void FirebaseAnalytist::OnCoinsChanged(int amount) {
    // A negative change starts nothing, so spending coins is not taken off the resource total.
    if (amount >= 0) StartCoroutine(userProperty_Resource(amount, 0.5f));
}

// Passes the level itself, not an increase, which fits the overwrite flag in the level row of
// stepRoutine.
void FirebaseAnalytist::OnCampaignLevelRaised(int savedLevel) { StartCoroutine(userProperty_Levelup(savedLevel, 0.1f)); }

void FirebaseAnalytist::OnAdViewed() { StartCoroutine(userProperty_Viewads(1, 0.1f)); }

}  // namespace tb
