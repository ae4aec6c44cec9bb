/*
 * Connects the mediation layer to one SimulatedAdSdk and runs the load, show and reload cycle of
 * its ads. InitializeAds picks the ids and starts the SDK; OnSdkReady then installs the listener
 * and makes the first loads. Until then the load and show methods do nothing, except that a banner
 * request is kept for later. From there the listener keeps the cycle going: it passes reports to
 * the layer, runs or drops the callback stored by the show, and starts the next load.
 */
#include "ads/CustomAppLovin.h"

#include "ads/Advertisements.h"
#include "ads/AdsHost.h"
#include "engine/core/GameObject.h"

namespace tb {

// The build's own entry wins even when it is not enabled; the flag counts only in the second pass.
// The result points into the caller's vector, so it must not outlive it, and is null when neither
// pass finds an entry.
const PlatformSettings* RunningPlatform(const std::vector<PlatformSettings>& platforms) {
    const char* want = AdsHost::Get().iosBuild ? "IOS" : "Android";
    for (const auto& p : platforms)
        if (p.platform == want) return &p;
    for (const auto& p : platforms)
        if (p.enabled) return &p;
    return nullptr;
}

AdLoadFailedData ToLoadFailed(const SimError& e) {
    AdLoadFailedData d;
    d.ErrorDomain = e.domain;
    d.ErrorCode = e.code;
    d.ErrorMessage = e.message;
    d.ErrorResponse = e.response;
    return d;
}

namespace {
// An empty override means not configured, so it can replace an id but cannot clear one.
void Override(std::string& value, const std::string& configured) {
    if (!configured.empty()) value = configured;
}
}  // namespace

void CustomAppLovin::InitializeAds(UserConsent consent, UserConsent ccpaConsent,
                                   const std::vector<PlatformSettings>& platformSettings) {
    consent_ = consent;
    ccpa_ = ccpaConsent;
    if (const PlatformSettings* p = RunningPlatform(platformSettings)) {
        sdkKey_ = p->appId.id;
        idBanner_ = p->idBanner.id;
        idInterstitial_ = p->idInterstitial.id;
        idRewarded_ = p->idRewarded.id;
        idAppOpen_ = p->idAppOpen.id;
        ageRestricted_ = p->directedForChildren;
    }
    // Applied after the platform entry so that a configured key beats the id from the settings,
    // and can supply one when no entry was found.
    NetworkKeyOverrides cfg = AdsHost::Get().configuredKeys(advertiser());
    Override(sdkKey_, cfg.sdkKey);
    Override(idBanner_, cfg.banner);
    Override(idInterstitial_, cfg.interstitial);
    Override(idRewarded_, cfg.rewarded);
    Override(idAppOpen_, cfg.appOpen);

    sdk_ = gameObject()->AddComponent<SimulatedAdSdk>();
    SimulatedNetworkSettings sim;
    if (layer())
        if (const AdvertiserSettings* s = layer()->adSettings().FindAdvertiser(advertiser())) sim = s->simulation;
    sdk_->Configure(AdvertiserName(advertiser()), sim);
    // The SDK may call back after this component is gone, so the lambda holds a Ref and does
    // nothing when get() returns null.
    Ref<CustomAppLovin> self(this);
    sdk_->Initialize(sdkKey_, [self] {
        if (auto* a = self.get()) a->OnSdkReady();
    });
}

void CustomAppLovin::OnSdkReady() {
    // Must come before the loads below, which return at once while it is false.
    initialized_ = true;
    // Unset counts as consent for the first flag, while the second needs an explicit Deny. Sent
    // before the first loads so that the answers are in place for them.
    sdk_->SetConsent(consent_ == UserConsent::Unset || consent_ == UserConsent::Accept, ccpa_ == UserConsent::Deny,
                     ageRestricted_);
    Ref<CustomAppLovin> self(this);
    SimListener l;
    l.onLoaded = [self](SimFormat f) {
        auto* a = self.get();
        if (!a || !a->layer()) return;
        if (f == SimFormat::Interstitial) {
            a->interAttempts_ = 0;
            a->layer()->HandleInterstitialLoaded(a->advertiser());
        } else if (f == SimFormat::Rewarded) {
            a->rewardAttempts_ = 0;
            a->layer()->HandleRewardedLoaded(a->advertiser());
        } else if (f == SimFormat::Banner) {
            // Display result first: a listener may hide the banner on load.
            if (a->bannerResult_) a->bannerResult_(true, a->bannerPosition_, a->bannerType_);
            a->layer()->HandleBannerLoaded(a->advertiser());
        }
    };
    l.onLoadFailed = [self](SimFormat f, const SimError& e) {
        auto* a = self.get();
        if (!a || !a->layer()) return;
        if (f == SimFormat::Interstitial) {
            a->layer()->HandleInterstitialLoadFailed(a->advertiser(), ToLoadFailed(e));
            // Scheduled after the tenth failure too; LoadInterstitial then finds the limit reached
            // and returns, so loading rests until OnApplicationFocus allows another try.
            a->StartCoroutine(a->ReloadAfter(f, kReloadDelay));
        } else if (f == SimFormat::Rewarded) {
            a->layer()->HandleRewardedLoadFailed(a->advertiser(), ToLoadFailed(e));
            a->StartCoroutine(a->ReloadAfter(f, kReloadDelay));
        } else if (f == SimFormat::AppOpen) {
            // Without a retry the app-open ad would stay away for the rest of the run.
            a->StartCoroutine(a->ReloadAfter(f, kReloadDelay));
        } else if (f == SimFormat::Banner) {
            a->layer()->HandleBannerLoadFailed(a->advertiser(), ToLoadFailed(e));
        }
    };
    l.onDisplayed = [self](SimFormat f) {
        auto* a = self.get();
        if (!a || !a->layer()) return;
        if (f == SimFormat::Interstitial) a->layer()->HandleInterstitialDisplayed(a->advertiser());
        else if (f == SimFormat::Rewarded) a->layer()->HandleRewardedDisplayed(a->advertiser());
        else if (f == SimFormat::AppOpen) a->layer()->HandleAppOpenDisplayed(a->advertiser());
    };
    l.onDisplayFailed = [self](SimFormat f, const SimError&) {
        auto* a = self.get();
        if (!a || !a->layer()) return;
        if (f == SimFormat::Interstitial) {
            // Cleared before the layer is told, because a new show started from the layer's
            // handler would otherwise lose its callback. The old one is not run; the layer learns
            // of the failure from the event alone.
            a->interClosed_ = nullptr;
            a->layer()->HandleInterstitialDisplayFailed(a->advertiser());
            a->LoadInterstitial();
        } else if (f == SimFormat::Rewarded) {
            // A display failure does not call the completion.
            a->rewardComplete_ = nullptr;
            a->layer()->HandleRewardedDisplayFailed(a->advertiser());
            a->LoadRewarded();
        } else if (f == SimFormat::AppOpen) {
            a->layer()->HandleAppOpenDisplayFailed(a->advertiser());
            a->LoadAppOpen();
        }
    };
    l.onReward = [self](SimFormat) {
        auto* a = self.get();
        if (!a || !a->layer()) return;
        // Kept until the ad is hidden, when it becomes the argument of the completion; a video
        // hidden with no reward report completes with false.
        a->rewardEarned_ = true;
        a->layer()->HandleUserEarnRewarded(a->advertiser());
    };
    l.onHidden = [self](SimFormat f) {
        auto* a = self.get();
        if (!a || !a->layer()) return;
        if (f == SimFormat::Interstitial) {
            a->layer()->HandleInterstitialClosed(a->advertiser());
            // Moved out and cleared before the call, so a callback that shows another ad can store
            // a new one without it being wiped afterwards.
            auto closed = std::move(a->interClosed_);
            a->interClosed_ = nullptr;
            if (closed) closed();
            a->LoadInterstitial();
        } else if (f == SimFormat::Rewarded) {
            a->layer()->HandleRewardedClosed(a->advertiser());
            auto complete = std::move(a->rewardComplete_);
            a->rewardComplete_ = nullptr;
            if (complete) complete(a->rewardEarned_);
            a->LoadRewarded();
        } else if (f == SimFormat::AppOpen) {
            a->layer()->HandleAppOpenClosed(a->advertiser());
            a->LoadAppOpen();
        }
    };
    l.onRevenuePaid = [self](const SimImpression& imp) {
        if (auto* a = self.get()) a->Paid(imp);
    };
    sdk_->SetListener(std::move(l));
    LoadInterstitial();
    LoadRewarded();
    LoadAppOpen();
    // Serves a ShowBanner made before the SDK was up; only the position, type and result of the
    // latest such call were kept.
    if (bannerPending_) {
        bannerPending_ = false;
        sdk_->CreateBanner(idBanner_);
    }
}

void CustomAppLovin::Paid(const SimImpression& imp) {
    if (!layer()) return;
    AdPaidData d;
    d.Value = imp.revenue;
    d.ValueMicro = imp.revenue;
    d.Precision = imp.precision;
    d.AdUnit = imp.adUnitId;
    d.Mediation = imp.networkName;
    d.CurrencyCode = "USD";
    SupportedAdTypes type = imp.format == SimFormat::Banner     ? SupportedAdTypes::Banner
                            : imp.format == SimFormat::Rewarded ? SupportedAdTypes::Rewarded
                            : imp.format == SimFormat::AppOpen  ? SupportedAdTypes::AppOpen
                                                                : SupportedAdTypes::Interstitial;
    layer()->HandlePaidEvent(advertiser(), type, d);
}

void CustomAppLovin::LoadInterstitial() {
    // The count rises before each load and returns to 0 when one succeeds. Starting from 0, ten
    // loads bring it to 10, and the eleventh call finds 10 > 9 and returns. If all ten fail, the
    // nine waits of 20 s between them take 180 s plus the load times.
    if (!initialized_ || idInterstitial_.empty() || interAttempts_ > kMaxAttempts - 1) return;
    // Tested before counting, so a call made while an ad is ready or on its way uses up no
    // attempt.
    if (sdk_->IsReady(SimFormat::Interstitial) || sdk_->IsLoading(SimFormat::Interstitial)) return;
    ++interAttempts_;
    sdk_->Load(SimFormat::Interstitial, idInterstitial_);
}

void CustomAppLovin::LoadRewarded() {
    // Same limit with a separate counter, so running out of interstitial attempts does not stop
    // rewarded loads.
    if (!initialized_ || idRewarded_.empty() || rewardAttempts_ > kMaxAttempts - 1) return;
    if (sdk_->IsReady(SimFormat::Rewarded) || sdk_->IsLoading(SimFormat::Rewarded)) return;
    ++rewardAttempts_;
    sdk_->Load(SimFormat::Rewarded, idRewarded_);
}

void CustomAppLovin::LoadAppOpen() {
    // No attempt limit here: failed app-open loads go on being retried every kReloadDelay seconds.
    if (!initialized_ || idAppOpen_.empty()) return;
    sdk_->Load(SimFormat::AppOpen, idAppOpen_);
}

Routine CustomAppLovin::ReloadAfter(SimFormat format, float seconds) {
    co_await WaitRealtime{seconds};
    if (format == SimFormat::Interstitial) LoadInterstitial();
    else if (format == SimFormat::Rewarded) LoadRewarded();
    else LoadAppOpen();
}

void CustomAppLovin::OnApplicationFocus(bool focus) {
    if (!focus || !initialized_) return;
    // Gives an exhausted format one more try on each return of focus: 10 becomes 9 and the load
    // raises it to 10 again. If the tenth load is still running, LoadInterstitial returns before
    // counting and the counter stays at 9, so should that load fail, its delayed reload still goes
    // through.
    if (!sdk_->IsReady(SimFormat::Interstitial) && interAttempts_ == kMaxAttempts) {
        interAttempts_ = kMaxAttempts - 1;
        LoadInterstitial();
    }
    if (!sdk_->IsReady(SimFormat::Rewarded) && rewardAttempts_ == kMaxAttempts) {
        rewardAttempts_ = kMaxAttempts - 1;
        LoadRewarded();
    }
}

bool CustomAppLovin::IsInterstitialAvailable() {
    // initialized_ is tested first because sdk_ is null until InitializeAds has run.
    return initialized_ && !idInterstitial_.empty() && sdk_->IsReady(SimFormat::Interstitial);
}
bool CustomAppLovin::IsRewardVideoAvailable() {
    return initialized_ && !idRewarded_.empty() && sdk_->IsReady(SimFormat::Rewarded);
}
bool CustomAppLovin::IsAppOpenAvailable() {
    return initialized_ && !idAppOpen_.empty() && sdk_->IsReady(SimFormat::AppOpen);
}

void CustomAppLovin::ShowInterstitial(ClosedMethod closed) {
    // The callback is dropped without being run here, so a caller that waits for it must check
    // IsInterstitialAvailable first.
    if (!initialized_) return;
    interClosed_ = std::move(closed);
    sdk_->Show(SimFormat::Interstitial);
}

void CustomAppLovin::ShowInterstitial(ClosedMethodNamed closed) {
    std::string name = AdvertiserName(advertiser());
    // An empty callback must stay empty: wrapped in the lambda it would look set, and running it
    // would throw std::bad_function_call.
    ShowInterstitial(closed ? ClosedMethod([closed, name] { closed(name); }) : ClosedMethod());
}

void CustomAppLovin::ShowRewardVideo(CompleteMethod completeMethod) {
    if (!initialized_) return;
    rewardComplete_ = std::move(completeMethod);
    // Without this reset, a reward earned in the previous video would make this one complete with
    // true.
    rewardEarned_ = false;
    sdk_->Show(SimFormat::Rewarded);
}

void CustomAppLovin::ShowRewardVideo(CompleteMethodNamed completeMethod) {
    std::string name = AdvertiserName(advertiser());
    ShowRewardVideo(completeMethod ? CompleteMethod([completeMethod, name](bool ok) { completeMethod(ok, name); })
                                   : CompleteMethod());
}

void CustomAppLovin::ShowAppOpenAd() {
    if (initialized_) sdk_->Show(SimFormat::AppOpen);
}

void CustomAppLovin::ShowBanner(BannerPosition position, BannerType bannerType, BannerResult displayResult) {
    // With no id nothing is stored and displayResult is never called.
    if (idBanner_.empty()) return;
    bannerPosition_ = position;
    bannerType_ = bannerType;
    bannerResult_ = std::move(displayResult);
    if (!initialized_) {
        bannerPending_ = true;  // shown once the SDK is up
        return;
    }
    sdk_->CreateBanner(idBanner_);  // destroys any earlier banner first
}

void CustomAppLovin::HideBanner() {
    // Otherwise a banner asked for before the SDK was up would still appear after being hidden.
    bannerPending_ = false;
    if (sdk_) sdk_->DestroyBanner();
}

void CustomAppLovin::UpdateConsent(UserConsent consent, UserConsent ccpaConsent) {
    consent_ = consent;
    ccpa_ = ccpaConsent;
    if (sdk_)
        sdk_->SetConsent(consent_ == UserConsent::Unset || consent_ == UserConsent::Accept,
                         ccpa_ == UserConsent::Deny, ageRestricted_);
}

// True only when the SDK withdrew the show. The callback is then dropped without running, so the
// caller has to release whoever waits for it, and a new load is requested. Types other than the
// three tested give false.
bool CustomAppLovin::CancelShow(SupportedAdTypes type) {
    if (!initialized_ || !sdk_) return false;
    if (type == SupportedAdTypes::Interstitial && sdk_->CancelShow(SimFormat::Interstitial)) {
        interClosed_ = nullptr;
        LoadInterstitial();
        return true;
    }
    if (type == SupportedAdTypes::Rewarded && sdk_->CancelShow(SimFormat::Rewarded)) {
        rewardComplete_ = nullptr;
        LoadRewarded();
        return true;
    }
    if (type == SupportedAdTypes::AppOpen && sdk_->CancelShow(SimFormat::AppOpen)) {
        LoadAppOpen();
        return true;
    }
    return false;
}

}  // namespace tb
