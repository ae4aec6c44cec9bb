/*
 * Simulates an ad network with one slot per format, which moves from None through Loading to
 * Ready, then optionally Displaying, then Showing and back to None. Load and Show start coroutines
 * for the latencies, and the outcome is drawn from the configured rates and reported through the
 * listener. Banners skip the Ready step and go on screen as soon as they load. Because a waiting
 * coroutine cannot be taken back, each slot carries a generation number, and a coroutine whose
 * number is out of date ends without touching the slot.
 */
#include "ads/SimulatedAdSdk.h"

#include <algorithm>
#include <vector>

#include "ads/AdScreen.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/platform/Device.h"

namespace tb {

namespace {
std::vector<SimulatedAdSdk*>& live() {
    static std::vector<SimulatedAdSdk*> sdks;
    return sdks;
}
}  // namespace

void SimulatedAdSdk::Awake() { live().push_back(this); }
void SimulatedAdSdk::OnDestroy() { std::erase(live(), this); }
void SimulatedAdSdk::ForEach(const std::function<void(SimulatedAdSdk&)>& fn) {
    // Walks a copy, so the loop stays valid if fn causes another SDK to join the list; the
    // newcomer is first visited by the next call.
    for (SimulatedAdSdk* s : std::vector<SimulatedAdSdk*>(live())) fn(*s);
}

const char* SimFormatName(SimFormat f) {
    switch (f) {
        case SimFormat::Interstitial: return "Interstitial";
        case SimFormat::Rewarded: return "Rewarded Video";
        case SimFormat::AppOpen: return "App Open";
        case SimFormat::Banner: return "Banner";
    }
    return "";
}

void SimulatedAdSdk::Configure(std::string networkName, SimulatedNetworkSettings settings) {
    networkName_ = std::move(networkName);
    settings_ = std::move(settings);
}

void SimulatedAdSdk::Initialize(std::string sdkKey, std::function<void()> onReady) {
    if (sdkKey.empty()) log::Warning("==> " + networkName_ + " started without an SDK key");
    StartCoroutine(ReadyNextFrame(std::move(onReady)));
}

Routine SimulatedAdSdk::ReadyNextFrame(std::function<void()> onReady) {
    co_await NextFrame{};
    // Set before the callback, so that code run by onReady already sees initialized() as true.
    initialized_ = true;
    if (onReady) onReady();
}

bool SimulatedAdSdk::Draw(float rate) const {
    // The two ends are decided without a random number, so a rate of 1 cannot fail and a rate of 0
    // cannot succeed. In between, a rate of 0.25 succeeds on a draw of 0.2 and fails on 0.3.
    if (rate >= 1.0f) return true;
    if (rate <= 0.0f) return false;
    return Random::Range(0.0f, 1.0f) < rate;
}

SimError SimulatedAdSdk::Error(std::string message) const {
    return SimError{settings_.errorDomain, settings_.errorCode, std::move(message), settings_.errorResponse};
}

double SimulatedAdSdk::Revenue(SimFormat f) const {
    switch (f) {
        case SimFormat::Interstitial: return settings_.revenueInterstitial;
        case SimFormat::Rewarded: return settings_.revenueRewarded;
        case SimFormat::AppOpen: return settings_.revenueAppOpen;
        case SimFormat::Banner: return settings_.revenueBanner;
    }
    return 0;
}

float SimulatedAdSdk::Length(SimFormat f) const {
    switch (f) {
        case SimFormat::Rewarded: return settings_.rewardedLength;
        case SimFormat::AppOpen: return settings_.appOpenLength;
        default: return settings_.interstitialLength;
    }
}

void SimulatedAdSdk::Load(SimFormat format, std::string adUnitId) {
    Slot& s = slot(format);
    // Anything but an empty slot refuses the load, including an ad that is waiting to display or
    // is on screen. A refused call does not count in loadsStarted.
    if (s.state != State::None) return;
    s.state = State::Loading;
    s.adUnitId = std::move(adUnitId);
    ++s.loadsStarted;
    StartCoroutine(LoadAfterLatency(format, ++s.generation));
}

Routine SimulatedAdSdk::LoadAfterLatency(SimFormat format, int generation) {
    co_await WaitRealtime{settings_.loadLatency};
    Slot& s = slot(format);
    // The slot may have been reset or reused during the wait. For example, a first CreateBanner
    // loads with generation 2; DestroyBanner then makes it 3, so the coroutine holding 2 stops
    // here.
    if (s.generation != generation || s.state != State::Loading) co_return;
    // A device without a network gets nothing from an ad server; an ad
    // fetched earlier stays ready and can still be shown.
    const bool online = IsNetworkReachable();
    if (online && Draw(settings_.fillRate)) {
        if (format == SimFormat::Banner) {
            s.state = State::Showing;
            bannerShown_ = true;
            AdScreen::Instance()->ShowBannerStrip(networkName_);
            if (listener_.onLoaded) listener_.onLoaded(format);
            Paid(format);
        } else {
            s.state = State::Ready;
            if (listener_.onLoaded) listener_.onLoaded(format);
        }
        co_return;
    }
    // The slot is emptied before the listener hears of the failure, so the listener may call Load
    // again from inside its callback.
    s.state = State::None;
    if (listener_.onLoadFailed)
        listener_.onLoadFailed(format, Error(online ? settings_.errorMessage : "No internet connection"));
    if (format == SimFormat::Banner && bannerWanted_) {
        co_await WaitRealtime{bannerRetrySeconds};
        // After the wait, retry only if the banner is still wanted and nobody else has started or
        // reset a load. The new Load runs its own coroutine, which handles any further failure in
        // the same way.
        if (bannerWanted_ && slot(SimFormat::Banner).state == State::None &&
            slot(SimFormat::Banner).generation == generation)
            Load(SimFormat::Banner, slot(SimFormat::Banner).adUnitId);
    }
}

void SimulatedAdSdk::Show(SimFormat format) {
    Slot& s = slot(format);
    if (s.state != State::Ready) {
        StartCoroutine(DisplayFailedNextFrame(format, Error("Ad is not ready")));
        return;
    }
    // The ad is used up from here on, even if the display fails, so another Load is needed before
    // the next Show.
    s.state = State::None;
    if (Draw(settings_.displayFailureRate)) {
        StartCoroutine(DisplayFailedNextFrame(format, Error("Ad failed to display")));
        return;
    }
    if (settings_.displayLatency > 0.0f) {
        s.state = State::Displaying;
        StartCoroutine(DisplayAfterLatency(format, ++s.generation));
        return;
    }
    Present(format);
}

Routine SimulatedAdSdk::DisplayAfterLatency(SimFormat format, int generation) {
    co_await WaitRealtime{settings_.displayLatency};
    const Slot& s = slot(format);
    if (s.generation != generation || s.state != State::Displaying) co_return;
    Present(format);
}

bool SimulatedAdSdk::CancelShow(SimFormat format) {
    Slot& s = slot(format);
    if (s.state != State::Displaying) return false;
    s.state = State::None;
    // Makes the waiting DisplayAfterLatency out of date. Without this, it could present a later ad
    // of the same format that had reached Displaying in the meantime.
    ++s.generation;
    return true;
}

// Hands the ad to the shared screen, which may refuse it. The slot stays empty after a refusal,
// and the failure is reported a frame later; on success the listener gets the display report first
// and the paid impression second.
void SimulatedAdSdk::Present(SimFormat format) {
    Slot& s = slot(format);
    s.state = State::None;
    AdPresentation p;
    p.network = networkName_;
    p.type = format == SimFormat::Rewarded  ? SupportedAdTypes::Rewarded
             : format == SimFormat::AppOpen ? SupportedAdTypes::AppOpen
                                            : SupportedAdTypes::Interstitial;
    p.length = Length(format);
    p.skippableAfter = settings_.skippableAfter;
    Ref<SimulatedAdSdk> self(this);
    p.onFinished = [self, format](bool watched) {
        if (auto* sdk = self.get()) sdk->Finished(format, watched);
    };
    if (!AdScreen::Instance()->Present(std::move(p))) {
        StartCoroutine(DisplayFailedNextFrame(format, Error("Another ad is on screen")));
        return;
    }
    s.state = State::Showing;
    if (listener_.onDisplayed) listener_.onDisplayed(format);
    Paid(format);
}

Routine SimulatedAdSdk::DisplayFailedNextFrame(SimFormat format, SimError error) {
    co_await NextFrame{};
    if (listener_.onDisplayFailed) listener_.onDisplayFailed(format, error);
}

void SimulatedAdSdk::Finished(SimFormat format, bool watched) {
    Slot& s = slot(format);
    // Freed before the callbacks, so onHidden can load the next ad at once. A reward, given only
    // for a watched rewarded ad, comes before onHidden.
    if (s.state == State::Showing) s.state = State::None;
    if (format == SimFormat::Rewarded && watched && listener_.onReward) listener_.onReward(format);
    if (listener_.onHidden) listener_.onHidden(format);
}

void SimulatedAdSdk::Paid(SimFormat format) {
    if (!listener_.onRevenuePaid) return;
    SimImpression imp;
    imp.format = format;
    imp.adUnitId = slot(format).adUnitId;
    imp.formatName = SimFormatName(format);
    imp.networkName = networkName_;
    imp.revenue = Revenue(format);
    imp.precision = settings_.revenuePrecision;
    listener_.onRevenuePaid(imp);
}

void SimulatedAdSdk::CreateBanner(std::string adUnitId) {
    // Clears the previous banner first, since Load would ignore the request while the slot is
    // occupied.
    DestroyBanner();
    bannerWanted_ = true;
    Load(SimFormat::Banner, std::move(adUnitId));
}

void SimulatedAdSdk::DestroyBanner() {
    Slot& s = slot(SimFormat::Banner);
    bannerWanted_ = false;
    s.state = State::None;
    ++s.generation;
    if (bannerShown_) {
        bannerShown_ = false;
        // The strip is shared between networks, so it is hidden only if it still shows this
        // network's banner.
        if (auto* screen = AdScreen::Instance(); screen->bannerNetwork() == networkName_) screen->HideBannerStrip();
    }
}

}  // namespace tb
