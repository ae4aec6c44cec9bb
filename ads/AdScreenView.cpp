// Drawing of the ad screen and the banner strip. Until the UI toolkit is in,
// the screen is a set of plain nodes whose active flags follow the state, so
// scripted runs and tests can read it by path ("AdScreen/Overlay/Close").
#include "ads/AdScreen.h"
#include "engine/core/GameObject.h"

namespace tb {

void AdScreen::BuildView() {
    Transform* root = &gameObject()->transform();
    overlay_ = GameObject::Create("Overlay", root);
    GameObject::Create("Title", &overlay_->transform());
    GameObject::Create("Visual", &overlay_->transform());
    GameObject::Create("Countdown", &overlay_->transform());
    closeButton_ = GameObject::Create("Close", &overlay_->transform());
    banner_ = GameObject::Create("Banner", root);
    overlay_->SetActive(false);
    banner_->SetActive(false);
}

void AdScreen::RefreshView() {
    if (!overlay_) return;
    if (overlay_->activeSelf() != showing_) overlay_->SetActive(showing_);
    if (closeButton_->activeSelf() != canClose()) closeButton_->SetActive(canClose());
    if (banner_->activeSelf() != bannerVisible_) banner_->SetActive(bannerVisible_);
}

}  // namespace tb
