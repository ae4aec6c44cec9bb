#include "app/GameWiring.h"

#include "ads/AdsHost.h"
#include "app/Boot.h"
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

}  // namespace

void WireGame() {
    wireAds();
    ConnectSessionCalls();
}

}  // namespace tb
