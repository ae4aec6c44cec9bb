/*
 * Runs interstitials, rewarded videos and banners of one SimulatedAdSdk for the mediation layer.
 * InitializeAds resolves the keys, passes on the consent and starts the SDK; OnSdkReady installs
 * the listener and requests the first ads. Later loads come from the listener, after an ad is
 * hidden or fails to display, from the delayed retries, or from CancelShow. A show stores its
 * callback, which the hidden report runs and a display failure or cancellation drops.
 */
#include "ads/CustomIronSource.h"

#include "ads/Advertisements.h"
#include "ads/AdsHost.h"
#include "ads/CustomAppLovin.h"
#include "engine/core/GameObject.h"

namespace tb {

namespace {
void Override(std::string& value, const std::string& configured) {
    if (!configured.empty()) value = configured;
}
}  // namespace

void CustomIronSource::InitializeAds(UserConsent consent, UserConsent ccpaConsent,
                                     const std::vector<PlatformSettings>& platformSettings) {
    if (const PlatformSettings* p = RunningPlatform(platformSettings)) {
        appKey_ = p->appId.id;
        idBanner_ = p->idBanner.id;
        idInterstitial_ = p->idInterstitial.id;
        idRewarded_ = p->idRewarded.id;
    }
    // Configured keys are laid over the platform entry, so they win where both exist.
    NetworkKeyOverrides cfg = AdsHost::Get().configuredKeys(advertiser());
    Override(appKey_, cfg.sdkKey);
    Override(idBanner_, cfg.banner);
    Override(idInterstitial_, cfg.interstitial);
    Override(idRewarded_, cfg.rewarded);

    sdk_ = gameObject()->AddComponent<SimulatedAdSdk>();
    SimulatedNetworkSettings sim;
    if (layer())
        if (const AdvertiserSettings* s = layer()->adSettings().FindAdvertiser(advertiser())) sim = s->simulation;
    sdk_->Configure(AdvertiserName(advertiser()), sim);
    // Has to follow AddComponent, because UpdateConsent does nothing without sdk_ and keeps no
    // copy; OnSdkReady does not send the answers again.
    UpdateConsent(consent, ccpaConsent);
    Ref<CustomIronSource> self(this);
    sdk_->Initialize(appKey_, [self] {
        if (auto* a = self.get()) a->OnSdkReady();
    });
}

void CustomIronSource::OnSdkReady() {
    // Set before the loads at the end of this method, which are ignored while it is false.
    initialized_ = true;
    Ref<CustomIronSource> self(this);
    SimListener l;
    l.onLoaded = [self](SimFormat f) {
        auto* a = self.get();
        if (!a || !a->layer()) return;
        if (f == SimFormat::Interstitial) a->layer()->HandleInterstitialLoaded(a->advertiser());
        else if (f == SimFormat::Rewarded) a->layer()->HandleRewardedLoaded(a->advertiser());
        else if (f == SimFormat::Banner) {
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
            // Counts failures since the last displayed interstitial; a successful load alone does
            // not reset it. With maxRetryCount at 10, the first ten failures each schedule a retry
            // and the eleventh does not, so after that only a hidden ad, a display failure or a
            // cancelled show requests another load.
            if (a->retryCount_ < a->maxRetryCount) {
                ++a->retryCount_;
                a->StartCoroutine(a->RetryInterstitial());
            }
        } else if (f == SimFormat::Rewarded) {
            a->layer()->HandleRewardedLoadFailed(a->advertiser(), ToLoadFailed(e));
            // Rewarded retries are not counted, so they continue every kRetryDelay seconds while
            // loads fail.
            a->StartCoroutine(a->RetryRewarded());
        } else if (f == SimFormat::Banner) {
            a->layer()->HandleBannerLoadFailed(a->advertiser(), ToLoadFailed(e));
            // Set before the result callback runs, so a layer that looks for another banner from
            // inside it already sees this one as used.
            a->bannerUsed_ = true;
            a->sdk_->DestroyBanner();  // the network does not retry; the layer moves on
            // A copy, because the callback may lead to a new ShowBanner, which would replace
            // bannerResult_ while it is still running.
            auto result = a->bannerResult_;
            if (result) result(false, a->bannerPosition_, a->bannerType_);
        }
    };
    l.onDisplayed = [self](SimFormat f) {
        auto* a = self.get();
        if (!a || !a->layer()) return;
        if (f == SimFormat::Interstitial) {
            a->retryCount_ = 0;
            a->layer()->HandleInterstitialDisplayed(a->advertiser());
        } else if (f == SimFormat::Rewarded) {
            a->layer()->HandleRewardedDisplayed(a->advertiser());
        }
    };
    l.onDisplayFailed = [self](SimFormat f, const SimError&) {
        auto* a = self.get();
        if (!a || !a->layer()) return;
        if (f == SimFormat::Interstitial) {
            // Dropped before the layer hears of the failure, so that a show started by its handler
            // keeps its own callback.
            a->interClosed_ = nullptr;
            a->layer()->HandleInterstitialDisplayFailed(a->advertiser());
            a->LoadInterstitial();
        } else if (f == SimFormat::Rewarded) {
            a->rewardComplete_ = nullptr;
            a->layer()->HandleRewardedDisplayFailed(a->advertiser());
            a->LoadRewarded();
        }
    };
    l.onReward = [self](SimFormat) {
        auto* a = self.get();
        if (!a || !a->layer()) return;
        // Read when the video is hidden; a reward must be reported before that to complete with
        // true.
        a->rewardEarned_ = true;
        a->layer()->HandleUserEarnRewarded(a->advertiser());
    };
    l.onHidden = [self](SimFormat f) {
        auto* a = self.get();
        if (!a || !a->layer()) return;
        if (f == SimFormat::Interstitial) {
            a->layer()->HandleInterstitialClosed(a->advertiser());
            // Emptying the member before the call lets the callback start another show and store a
            // new callback that survives.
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
        }
    };
    l.onRevenuePaid = [self](const SimImpression& imp) {
        if (auto* a = self.get()) a->Paid(imp);
    };
    // The listener goes in before the first loads so that their reports have a receiver.
    sdk_->SetListener(std::move(l));
    LoadInterstitial();
    LoadRewarded();
    if (bannerPending_) {
        bannerPending_ = false;
        sdk_->CreateBanner(idBanner_);
    }
}

void CustomIronSource::Paid(const SimImpression& imp) {
    if (!layer()) return;
    AdPaidData d;
    // Only the micro field is filled; Value keeps its default, so readers of this network's
    // revenue must use ValueMicro.
    d.ValueMicro = imp.revenue;
    d.Precision = imp.precision;
    d.AdUnit = imp.formatName;
    d.Mediation = imp.networkName;
    d.CurrencyCode = "USD";
    // Decided by the format's name, not by the SimFormat value; a name other than these two is
    // reported as rewarded.
    SupportedAdTypes type = imp.formatName == "Interstitial" ? SupportedAdTypes::Interstitial
                            : imp.formatName == "Banner"     ? SupportedAdTypes::Banner
                                                             : SupportedAdTypes::Rewarded;
    layer()->HandlePaidEvent(advertiser(), type, d);
}

void CustomIronSource::LoadInterstitial() {
    // An empty id switches the format off: it is never loaded, from the start or by a retry.
    if (!initialized_ || idInterstitial_.empty()) return;
    sdk_->Load(SimFormat::Interstitial, idInterstitial_);
}

void CustomIronSource::LoadRewarded() {
    if (!initialized_ || idRewarded_.empty()) return;
    sdk_->Load(SimFormat::Rewarded, idRewarded_);
}

Routine CustomIronSource::RetryInterstitial() {
    // The delay runs in real time. The retry is not withdrawn if another load is requested
    // meanwhile.
    co_await WaitRealtime{kRetryDelay};
    LoadInterstitial();
}

Routine CustomIronSource::RetryRewarded() {
    co_await WaitRealtime{kRetryDelay};
    LoadRewarded();
}

bool CustomIronSource::IsInterstitialAvailable() { return initialized_ && sdk_->IsReady(SimFormat::Interstitial); }
bool CustomIronSource::IsRewardVideoAvailable() { return initialized_ && sdk_->IsReady(SimFormat::Rewarded); }

void CustomIronSource::ShowInterstitial(ClosedMethod closed) {
    // Returns without running or keeping the callback, so availability has to be checked
    // beforehand.
    if (!initialized_) return;
    interClosed_ = std::move(closed);
    sdk_->Show(SimFormat::Interstitial);
}

void CustomIronSource::ShowInterstitial(ClosedMethodNamed closed) {
    std::string name = AdvertiserName(advertiser());
    // Wraps only a callback that is set, since the hidden report tests for an empty one before
    // calling it.
    ShowInterstitial(closed ? ClosedMethod([closed, name] { closed(name); }) : ClosedMethod());
}

void CustomIronSource::ShowRewardVideo(CompleteMethod completeMethod) {
    if (!initialized_) return;
    rewardComplete_ = std::move(completeMethod);
    // Cleared for each show, so the completion reflects this video and not an earlier one.
    rewardEarned_ = false;
    sdk_->Show(SimFormat::Rewarded);
}

void CustomIronSource::ShowRewardVideo(CompleteMethodNamed completeMethod) {
    std::string name = AdvertiserName(advertiser());
    ShowRewardVideo(completeMethod ? CompleteMethod([completeMethod, name](bool ok) { completeMethod(ok, name); })
                                   : CompleteMethod());
}

void CustomIronSource::ShowBanner(BannerPosition position, BannerType bannerType, BannerResult displayResult) {
    bannerPosition_ = position;
    bannerType_ = bannerType;
    bannerResult_ = std::move(displayResult);
    // The request is kept until OnSdkReady creates the banner; a later call before then replaces
    // its position, type and result.
    if (!initialized_) {
        bannerPending_ = true;
        return;
    }
    sdk_->CreateBanner(idBanner_);
}

void CustomIronSource::HideBanner() {
    // Withdraws a request still waiting for the SDK, which DestroyBanner alone would not stop.
    bannerPending_ = false;
    if (sdk_) sdk_->DestroyBanner();
}

void CustomIronSource::UpdateConsent(UserConsent consent, UserConsent ccpaConsent) {
    // Only an explicit Deny changes either flag: Unset gives true for the first and false for the
    // second. The last argument is fixed, as this adapter does not read directedForChildren.
    if (sdk_) sdk_->SetConsent(consent != UserConsent::Deny, ccpaConsent == UserConsent::Deny, false);
}

void CustomIronSource::OnApplicationPause(bool paused) {
    if (sdk_) sdk_->SetPaused(paused);
}

// On true the stored callback is gone without having run, and the caller must finish the request
// itself. False means nothing was withdrawn and the callback stays in place; app-open and banner
// types end there too.
bool CustomIronSource::CancelShow(SupportedAdTypes type) {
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
    return false;
}

}  // namespace tb
