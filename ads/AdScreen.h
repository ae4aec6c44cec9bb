#pragma once
// The full-screen ad of the simulated networks and the bottom banner strip.
// This file holds the screen's logic (countdown, close, watched-to-the-end);
// AdScreenView.cpp draws it. Time runs on unscaled time so a paused game
// does not freeze an ad.
#include <functional>
#include <string>
#include <string_view>

#include "ads/AdTypes.h"
#include "engine/core/Behaviour.h"

namespace tb {

class GameObject;

struct AdPresentation {
    std::string network;
    SupportedAdTypes type = SupportedAdTypes::Interstitial;
    float length = 5.0f;
    float skippableAfter = 3.0f;
    // Runs once when the screen goes away; watched is true only when the ad
    // played to its end.
    std::function<void(bool watched)> onFinished;
};

class AdScreen : public Behaviour {
public:
    // The persistent screen object, created on first use.
    static AdScreen* Instance();
    static constexpr const char* kObjectName = "AdScreen";

    // False (nothing shown) when an ad is already on screen.
    bool Present(AdPresentation presentation);
    bool isShowing() const { return showing_; }
    SupportedAdTypes type() const { return current_.type; }
    const std::string& network() const { return current_.network; }
    float elapsed() const { return elapsed_; }
    float length() const { return current_.length; }
    // Whole seconds left, as the countdown shows them.
    int countdown() const;
    bool watchedToEnd() const { return showing_ && elapsed_ >= current_.length; }
    bool canClose() const;

    // The close button: does nothing until the ad can be closed.
    void PressClose();
    // "close" closes at once (an unfinished rewarded video pays nothing);
    // "watch" plays the ad to its end and closes it. False for anything else
    // or when no ad is showing.
    bool DriverAction(std::string_view action);

    // Headless runs close the ad by themselves when its time is up; a window
    // waits for the player's close.
    static void SetAutoClose(bool autoClose);
    static bool autoClose();

    void ShowBannerStrip(const std::string& network);
    void HideBannerStrip();
    bool bannerVisible() const { return bannerVisible_; }
    const std::string& bannerNetwork() const { return bannerNetwork_; }

    void Awake() override;
    void Update() override;

private:
    void Finish();
    // Drawing (AdScreenView.cpp).
    void BuildView();
    void RefreshView();

    AdPresentation current_;
    bool showing_ = false;
    float elapsed_ = 0;
    bool bannerVisible_ = false;
    std::string bannerNetwork_;
    GameObject* overlay_ = nullptr;
    GameObject* closeButton_ = nullptr;
    GameObject* banner_ = nullptr;
};

}  // namespace tb
