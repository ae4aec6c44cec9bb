#include "app/AppLifecycle.h"

#include "ads/Advertisements.h"
#include "ads/AdvertisementsController.h"
#include "ads/crosspromo/CrossPromoManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace tb::AppLifecycle {
namespace {

struct State {
    bool paused = false;
    bool focused = true;
    bool resumePending = false;
    bool warned = false;
    int hook = 0;
};

State& state() {
    static State s;
    return s;
}

AdvertisementsController* facade() {
    AdvertisementsController* f = AdvertisementsController::instance.get();
    if (!f && !state().warned) {
        state().warned = true;
        log::Warning("app pause: no ads services to tell (pause and return are not passed on)");
    }
    return f;
}

void deliverResume() {
    State& s = state();
    if (!s.resumePending) return;
    s.resumePending = false;
    if (AdvertisementsController* f = facade()) f->OnApplicationPause(false);
    // Cross promotion keeps its records on every return.
    if (crosspromo::CrossPromoManager::Exists())
        if (auto* m = crosspromo::CrossPromoManager::Instance()) m->OnApplicationPause(false);
}

}  // namespace

void Install() {
    State& s = state();
    if (s.hook) return;
    s.hook = Engine::Get().AddHook(FramePhase::BeginFrame, [](float) { deliverResume(); });
}

void Pause(bool paused) {
    State& s = state();
    if (paused == s.paused) return;
    s.paused = paused;
    log::Info(paused ? "app: to the background" : "app: back from the background");
    if (paused) {
        // A return not handed on yet is void: the app is away again.
        s.resumePending = false;
        if (AdvertisementsController* f = facade()) f->OnApplicationPause(true);
    } else {
        s.resumePending = true;
    }
}

void Focus(bool focused) {
    State& s = state();
    if (focused == s.focused) return;
    s.focused = focused;
    // A return from the background tells the networks itself; a window that
    // only got its focus back (desktop) tells them here.
    if (focused && !s.paused && !s.resumePending && Advertisements::HasInstance())
        Advertisements::Instance()->OnApplicationFocus(true);
}

void SetBackground(bool background) {
    if (background) {
        Focus(false);
        Pause(true);
    } else {
        Pause(false);
        Focus(true);
    }
}

bool inBackground() { return state().paused; }

void Reset() {
    State& s = state();
    const int hook = s.hook;
    s = State{};
    s.hook = hook;
}

}  // namespace tb::AppLifecycle
