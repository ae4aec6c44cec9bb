#pragma once
// An in-process stand-in for a network SDK: it loads interstitial, rewarded,
// app-open and banner ads after a latency, can fail to fill or to display,
// plays full-screen ads on the ad screen and reports paid impressions. Its
// behaviour comes from the network's simulation settings in "AdSettingsData".
// Callbacks arrive on the main thread, never inside the call that caused them
// except the display report of a shown ad.
#include <array>
#include <functional>
#include <string>

#include "ads/AdSettings.h"
#include "engine/core/Behaviour.h"

namespace tb {

enum class SimFormat { Interstitial = 0, Rewarded = 1, AppOpen = 2, Banner = 3 };
const char* SimFormatName(SimFormat f);  // "Interstitial", "Rewarded Video", "App Open", "Banner"

struct SimError {
    std::string domain, code, message, response;
};

struct SimImpression {
    SimFormat format = SimFormat::Interstitial;
    std::string adUnitId;
    std::string formatName;
    std::string networkName;
    double revenue = 0;
    std::string precision;
};

struct SimListener {
    std::function<void(SimFormat)> onLoaded;
    std::function<void(SimFormat, const SimError&)> onLoadFailed;
    std::function<void(SimFormat)> onDisplayed;
    std::function<void(SimFormat, const SimError&)> onDisplayFailed;
    std::function<void(SimFormat)> onHidden;
    std::function<void(SimFormat)> onReward;
    std::function<void(const SimImpression&)> onRevenuePaid;
};

class SimulatedAdSdk : public Behaviour {
public:
    void Configure(std::string networkName, SimulatedNetworkSettings settings);
    void SetListener(SimListener listener) { listener_ = std::move(listener); }
    // Ready on the next frame.
    void Initialize(std::string sdkKey, std::function<void()> onReady);
    bool initialized() const { return initialized_; }

    // Ignored while an ad of that format is loading or loaded.
    void Load(SimFormat format, std::string adUnitId);
    bool IsReady(SimFormat format) const { return slot(format).state == State::Ready; }
    bool IsLoading(SimFormat format) const { return slot(format).state == State::Loading; }
    // Shows the loaded ad (after displayLatency); a display failure is
    // reported on the next frame.
    void Show(SimFormat format);
    // Drops a show still waiting for its display: that ad never appears and
    // reports nothing. True when there was one.
    bool CancelShow(SimFormat format);
    // Every live SDK (the driver's network step).
    static void ForEach(const std::function<void(SimulatedAdSdk&)>& fn);
    void Awake() override;
    void OnDestroy() override;

    // Loads a banner and keeps it on screen; a failed banner tries again by
    // itself after bannerRetrySeconds while it exists.
    void CreateBanner(std::string adUnitId);
    void DestroyBanner();
    bool bannerOnScreen() const { return bannerShown_; }

    void SetPaused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }
    void SetConsent(bool hasUserConsent, bool doNotSell, bool ageRestricted) {
        hasUserConsent_ = hasUserConsent;
        doNotSell_ = doNotSell;
        ageRestricted_ = ageRestricted;
    }
    bool hasUserConsent() const { return hasUserConsent_; }
    bool doNotSell() const { return doNotSell_; }
    bool ageRestricted() const { return ageRestricted_; }

    // How many loads of the format were started (tests of retry rules).
    int loadsStarted(SimFormat format) const { return slot(format).loadsStarted; }
    SimulatedNetworkSettings& settings() { return settings_; }
    const std::string& networkName() const { return networkName_; }
    static constexpr float bannerRetrySeconds = 20.0f;

private:
    enum class State { None, Loading, Ready, Displaying, Showing };
    struct Slot {
        State state = State::None;
        std::string adUnitId;
        int generation = 0;
        int loadsStarted = 0;
    };
    Slot& slot(SimFormat f) { return slots_[static_cast<int>(f)]; }
    const Slot& slot(SimFormat f) const { return slots_[static_cast<int>(f)]; }
    bool Draw(float rate) const;
    SimError Error(std::string message) const;
    double Revenue(SimFormat f) const;
    float Length(SimFormat f) const;
    void Finished(SimFormat f, bool watched);
    void Paid(SimFormat f);

    Routine ReadyNextFrame(std::function<void()> onReady);
    Routine LoadAfterLatency(SimFormat format, int generation);
    Routine DisplayFailedNextFrame(SimFormat format, SimError error);
    Routine DisplayAfterLatency(SimFormat format, int generation);
    void Present(SimFormat format);

    std::string networkName_;
    SimulatedNetworkSettings settings_;
    SimListener listener_;
    std::array<Slot, 4> slots_{};
    bool initialized_ = false;
    bool bannerWanted_ = false;
    bool bannerShown_ = false;
    bool paused_ = false;
    bool hasUserConsent_ = false, doNotSell_ = false, ageRestricted_ = false;
};

}  // namespace tb
