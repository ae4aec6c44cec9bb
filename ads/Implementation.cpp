/*
 * Drives a small test screen on top of the shared ad layer. Awake initializes the layer, Start
 * connects the buttons that are present, and Update polls availability so that each button follows
 * the state of its ad.
 */
#include "ads/Implementation.h"

#include "ads/Advertisements.h"
#include "engine/core/Log.h"
#include "engine/ui/Ui.h"

namespace tb {

void Implementation::Awake() { Advertisements::Instance()->Initialize(); }

void Implementation::Start() {
    // The listeners hold a Ref and test it on each click, so a click that arrives after this
    // component is gone does nothing.
    Ref<Implementation> self(this);
    auto bind = [self](Button* b, void (Implementation::*fn)()) {
        if (b)
            b->AddListener([self, fn] {
                if (auto* s = self.get()) (s->*fn)();
            });
    };
    bind(interstitialButton, &Implementation::ShowInterstitial);
    bind(rewardedButton, &Implementation::ShowRewardedVideo);
    bind(appOpenButton, &Implementation::ShowAppOpen);
    RefreshCoins();
}

void Implementation::Update() {
    Advertisements* layer = Advertisements::Instance();
    if (interstitialButton) interstitialButton->interactable = layer->IsInterstitialAvailable();
    if (rewardedButton) rewardedButton->interactable = layer->IsRewardVideoAvailable();
    if (appOpenButton) appOpenButton->interactable = layer->IsAppOpenAvailable();
}

void Implementation::RefreshCoins() {
    if (coinsText) coinsText->text = std::to_string(coins);
}

void Implementation::ShowInterstitial() { Advertisements::Instance()->ShowInterstitial(); }

void Implementation::ShowRewardedVideo() {
    Ref<Implementation> self(this);
    Advertisements::Instance()->ShowRewardedVideo([self](bool completed) {
        auto* s = self.get();
        // No coins are paid when the component has gone while the video ran or when the video was
        // not completed. A completed video takes the counter from 0 to 100 and then refreshes the
        // label.
        if (!s || !completed) return;
        s->coins += 100;
        s->RefreshCoins();
    });
}

void Implementation::ShowAppOpen() { Advertisements::Instance()->ShowAppOpenAd(); }

void Implementation::ShawBanner() {
    Advertisements* layer = Advertisements::Instance();
    layer->ShowBanner(BannerPosition::BOTTOM, BannerType::SmartBanner);
    // Each call asks for the banner again, but the log handlers are added once per component;
    // adding them again would print the same event several times.
    if (bannerHandlers_) return;
    bannerHandlers_ = true;
    layer->OnBannerLoaded.Add([](const std::string&) { log::Info("==> Banner Loaded"); });
    layer->OnBannerLoadFailed.Add([](const std::string&, const AdLoadFailedData&) { log::Info("==> Banner Load Failed"); });
    layer->OnInterstitialClosed.Add([](const std::string&) { log::Info("==> Interstitial Closed"); });
    layer->OnRewardedClosed.Add([](const std::string&) { log::Info("==> Rewarded Closed"); });
}

}  // namespace tb
