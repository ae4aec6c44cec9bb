#include "app/GameWiring.h"

#include "ads/AdsHost.h"
#include "app/Boot.h"
#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRender.h"
#include "game/session/GameplayController.h"
#include "game/session/SessionWiring.h"

namespace tb {

namespace {

void wireAds() {
    AdsHost& host = AdsHost::Get();
    // The in-level interstitial and the resume app-open ad read the session.
    host.session = []() -> std::optional<SessionState> {
        GameplayController* g = GameplayController::instance.get();
        if (!g) return std::nullopt;
        SessionState s;
        s.isShowInterIngame = g->isShowInterIngame;
        s.isPlayChallenge = g->isPlayChallenge;
        s.levelCurrent = g->levelCurrent;
        s.timePlayLevelCount = g->timePlayLevelCount;
        return s;
    };
    // The launch window of the app-open ad counts from the boot object's start.
    host.timeStartFirstScene = [] {
        DontDestroyOnload* boot = DontDestroyOnload::instance.get();
        return boot ? boot->timeStartFirstScene : 0.0;
    };
}

// The frame-rate check's effects: the renderer draws at the lowered size
// (the layout and the pointer keep the screen's), and the play scene's
// board camera drops to the simplest path.
void wireFrameRateCheck() {
    DontDestroyOnload::setScreenResolution = [](int width, int height) {
        Renderer::Get().SetRenderResolution({width, height});
    };
    DontDestroyOnload::setSimpleRendering = [] {
        GameplayController* g = GameplayController::instance.get();
        CameraComponent* cam = g ? g->cameraInGame.get() : nullptr;
        if (!cam) {
            log::Warning("frame-rate check: no in-game camera to simplify (the play scene is not up)");
            return;
        }
        cam->simpleRendering = true;
    };
}

}  // namespace

void WireGame() {
    wireAds();
    wireFrameRateCheck();
    ConnectSessionCalls();
}

}  // namespace tb
