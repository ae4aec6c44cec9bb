#include "game/session/PlayDriverSteps.h"

#include <string>

#include "engine/content/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/driver/Driver.h"
#include "engine/platform/Device.h"
#include "game/board/JoystickNumberController.h"
#include "game/session/GameplayController.h"

namespace tb {

namespace {
bool shown(const Ref<GameObject>& g) { return g && g->activeInHierarchy(); }

bool playerHasControl() {
    auto* joy = JoystickNumberController::instance.get();
    return joy && joy->isJoystick && !joy->isAttacking;
}

bool levelEnded() {
    GameplayController* g = GameplayController::instance.get();
    return g && (shown(g->winPanel) || shown(g->losePanel));
}
}  // namespace

void RegisterPlayDriverSteps() {
    Driver::RegisterStep("waitForControl", [](JsonFields& step, StepContext& ctx) {
        double limit = 0;
        if (!step.get("waitForControl", limit) || limit <= 0)
            ctx.Fail("\"waitForControl\" takes a time limit in seconds");
        const double until = Time::unscaledTime() + limit;
        while (!playerHasControl() && !levelEnded()) {
            if (Time::unscaledTime() >= until)
                ctx.Fail("no control and no level end within " + std::to_string(limit) + " s");
            ctx.RunFrames(1);
        }
    });
    Driver::RegisterStep("online", [](JsonFields& step, StepContext& ctx) {
        bool online = true;
        if (!step.get("online", online)) ctx.Fail("\"online\" takes true or false");
        SetNetworkReachableOverride(online);
        ctx.RunFrames(1);
    });
}

}  // namespace tb
