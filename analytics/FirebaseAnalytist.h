#pragma once
// The game's bridge to the analytics service and the remote configuration
// service: dependency check, early-event queue, events, user properties and
// the remote fetch sequence.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analytics/Parameter.h"
#include "analytics/RemoteConfigService.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace tb {

class FirebaseAnalytist : public Behaviour {
public:
    // Reads as empty once the component is gone.
    static Ref<FirebaseAnalytist> instance;

    bool isInitFirebase = false;
    // Parameterless events waiting for the service, in arrival order.
    std::vector<std::string> listEventDelay;
    int dependencyStatus = 7;
    RemoteConfigService* remoteConfigDefault = nullptr;
    int fetchCount = 0;

    // An app whose service never comes up would queue for ever: the earliest
    // names are kept, later ones dropped past this many.
    static constexpr std::size_t kMaxDelayedEvents = 256;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void logEvent(std::string_view nameEvent);
    void logEvent(std::string_view nameEvent, const std::vector<Parameter>& parameterTracking);
    void logEvent(std::string_view nameEvent, std::string_view parameterName, int value);

    void InitializeFirebase();
    void FetchDataAsync();
    void fetchFireBase();
    void FetchComplete(const FetchTask& fetchTask);

    // User properties: stepped routines the callers start (see the On...
    // operations for the callers' delays).
    void UserPropertyData(std::string_view properties, std::string_view value);
    Routine userProperty_Resource(int coin, float timeDelay);
    Routine userProperty_Playtime(int time, float timeDelay);
    Routine userProperty_Viewads(int adsCount, float timeDelay);
    Routine userProperty_Levelup(int level, float timeDelay);
    Routine userProperty_Userpp_Dateinstall(float timeDelay);

    // The callers' steps, started on this component.
    void OnFirstPlaySceneStart();       // first session: install date and the four totals
    void OnPlaySecond();                // the play-time counter, every second
    void OnCoinsChanged(int amount);    // a coin change of 0 or more
    void OnCampaignLevelRaised(int savedLevel);
    void OnAdViewed();                  // a closed or paid-out full-screen ad

    // The clock text ("dd:MM:yyyy HH:mm:ss") the install date is taken from;
    // defaults to the clock component, else the device clock in UTC.
    static void SetDateSource(std::function<std::string()> source);

private:
    enum class Total { Resource, Playtime, Viewads, Level };
    Routine checkDependencies(float delay);
    Routine flushDelayedEvents();
    Routine stepRoutine(Total total, int amount, float timeDelay);
    void sendNow(std::string_view name, const std::vector<Parameter>* parameters);
    bool flushing_ = false;
};

// Routes the save store's analytics calls (currency events) into the event
// dispatch. The analytics component installs it, and the resource
// user-property routine, when it wakes.
void InstallSaveGameHooks();

}  // namespace tb
