/*
 * Starts the in-game ad service one second after the scene object starts, then switches the ad
 * holders according to the live configuration. The service has its camera before it is
 * initialised, and isInit goes up only after the audio ad calls, since ChangeChannelGadsme polls
 * it before setting a channel.
 */
#include "ads/ingame/GADSMeController.h"

#include "ads/ingame/IngameAdService.h"
#include "config/LiveConfiguration.h"
#include "engine/core/GameObject.h"
#include "engine/render/SceneRender.h"

namespace tb {
namespace {

// Holds a Ref because the object may be destroyed during the wait.
Routine SwitchOffAfter(Ref<GameObject> g, float seconds) {
    co_await WaitSeconds{seconds};
    if (GameObject* go = g.get()) go->SetActive(false);
}

}  // namespace

void GADSMeController::Awake() {
    // The first controller keeps the slot, and a later one being destroyed does not clear it.
    if (instance && instance.get() != this) return;
    instance = this;
}

void GADSMeController::Start() { StartCoroutine(InitAfter(1.0f)); }

void GADSMeController::OnDestroy() {
    if (instance.get() == this) instance.reset();
}

Routine GADSMeController::InitAfter(float seconds) {
    co_await WaitSeconds{seconds};
    init();
}

void GADSMeController::init() {
    IngameAdService& service = IngameAdService::Get();
    service.SetCamera(mainCamera.get() ? mainCamera.get() : CameraComponent::Main());
    service.Initialize();
    service.PreloadAudioAd();
    service.StartAudioAd();
    isInit = true;
    // Without a configuration these stay false and the holders are switched off.
    bool enabled = false, ui = false, video = false;
    if (auto* live = LiveConfiguration::Current())
        if (const auto* c = live->configureIntegration()) {
            enabled = c->gadsmeConfig.isEnableGadsme;
            ui = c->gadsmeConfig.isEnableGadsmeUI;
            video = c->ingameConfig.isShowGadsmeVideo;
        }
    for (auto& holder : listGadsmeType)
        if (Transform* t = holder.get()) ApplySwitches(*t, enabled, ui, video);
}

void GADSMeController::ApplySwitches(Transform& holder, bool enabled, bool ui, bool video) {
    const bool show = enabled && ui;
    holder.gameObject()->SetActive(show);
    if (!show) return;
    // The first two children are alternatives: with video false, child 0 goes off and child 1 on.
    if (holder.childCount() > 0) holder.GetChild(0)->gameObject()->SetActive(video);
    if (holder.childCount() > 1) holder.GetChild(1)->gameObject()->SetActive(!video);
}

void GADSMeController::OnGamePhaseChange(CameraComponent* newCamera) { IngameAdService::Get().SetCamera(newCamera); }

void GADSMeController::disableBlockClick(GameObject* g) {
    if (g) StartCoroutine(SwitchOffAfter(Ref<GameObject>(g), 0.1f));
}

}  // namespace tb
