/*
 * Runs one full-screen ad at a time: Present stores the request and starts the clock, Update
 * advances it, and Finish ends the ad and reports whether it played to its end. PressClose,
 * DriverAction and the automatic close all go through Finish, so the callback has a single way
 * out. RefreshView follows every change of this state and copies it to the nodes.
 */
#include "ads/AdScreen.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace tb {

namespace {
Ref<AdScreen> gInstance;
bool gAutoClose = true;
}  // namespace

AdScreen* AdScreen::Instance() {
    if (auto* s = gInstance.get(); s && !s->destroyPending()) return s;
    GameObject* go = GameObject::Create(kObjectName);
    DontDestroyOnLoad(go);
    gInstance = go->AddComponent<AdScreen>();
    return gInstance.get();
}

void AdScreen::SetAutoClose(bool autoClose) { gAutoClose = autoClose; }
bool AdScreen::autoClose() { return gAutoClose; }

void AdScreen::Awake() { BuildView(); }

bool AdScreen::Present(AdPresentation presentation) {
    if (showing_) return false;
    current_ = std::move(presentation);
    if (current_.length < 0) current_.length = 0;
    showing_ = true;
    elapsed_ = 0;
    RefreshView();
    return true;
}

int AdScreen::countdown() const {
    if (!showing_) return 0;
    float left = current_.length - elapsed_;
    // Rounds up, so with a length of 5 and 3.2 seconds elapsed the 1.8 left shows as 2, and 0
    // appears only once the time is up.
    return left <= 0 ? 0 : static_cast<int>(std::ceil(left));
}

bool AdScreen::canClose() const {
    if (!showing_) return false;
    return elapsed_ >= current_.skippableAfter || elapsed_ >= current_.length;
}

void AdScreen::PressClose() {
    if (canClose()) Finish();
}

bool AdScreen::DriverAction(std::string_view action) {
    if (!showing_) return false;
    if (action == "close") {
        Finish();
        return true;
    }
    if (action == "watch") {
        elapsed_ = current_.length;
        Finish();
        return true;
    }
    return false;
}

void AdScreen::Update() {
    if (!showing_) return;
    elapsed_ += Time::unscaledDeltaTime();
    if (gAutoClose && elapsed_ >= current_.length) {
        Finish();
        return;
    }
    RefreshView();
}

void AdScreen::Finish() {
    if (!showing_) return;
    bool watched = elapsed_ >= current_.length;
    // The callback is moved out and showing_ cleared before it runs, so it may call Present for a
    // next ad without being refused.
    auto done = std::move(current_.onFinished);
    current_.onFinished = nullptr;
    showing_ = false;
    RefreshView();
    if (done) done(watched);
}

void AdScreen::ShowBannerStrip(const std::string& network) {
    bannerVisible_ = true;
    bannerNetwork_ = network;
    RefreshView();
}

void AdScreen::HideBannerStrip() {
    bannerVisible_ = false;
    RefreshView();
}

}  // namespace tb
