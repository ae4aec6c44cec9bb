/*
 * Registers the driver steps that let a script move the app to the background, set or shift the
 * game clock and simulate a slow device, plus the "app" report section. Each step checks its
 * argument, reports a bad one through ctx.Fail and otherwise acts on the same global state the
 * running game uses.
 */
#include "app/AppDriverSteps.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "app/AppFrame.h"
#include "app/AppLifecycle.h"
#include "app/Boot.h"
#include "app/GameClock.h"
#include "app/RealTime.h"
#include "engine/content/Fields.h"
#include "engine/driver/Driver.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRender.h"

namespace tb {

void RegisterAppDriverSteps() {
    Driver::RegisterStep("background", [](JsonFields& step, StepContext& ctx) {
        bool away = false;
        if (!step.has("background") || step.isText("background") || step.isArray("background"))
            ctx.Fail("\"background\" takes true or false");
        step.get("background", away);
        // Asking for the current state is reported, because AppLifecycle ignores a repeated pause
        // or return and the step would test nothing.
        if (away == AppLifecycle::inBackground())
            ctx.Fail(away ? "the app is already in the background" : "the app is not in the background");
        AppLifecycle::SetBackground(away);
        // A return is handed to the ads services by a hook at the next frame start, so one frame
        // must run before the step ends.
        ctx.RunFrames(1);
    });
    Driver::RegisterStep("clock", [](JsonFields& step, StepContext& ctx) {
        std::string text;
        if (!step.isText("clock")) ctx.Fail("\"clock\" takes a UTC time such as \"2026-12-25T00:00:05Z\"");
        step.get("clock", text);
        auto t = GameClock::ParseUtc(text);
        if (!t) ctx.Fail("\"clock\": '" + text + "' is not a UTC time such as \"2026-12-25T00:00:05Z\"");
        GameClock::SetNow(*t);
    });
    Driver::RegisterStep("advanceClock", [](JsonFields& step, StepContext& ctx) {
        double seconds = 0;
        step.get("advanceClock", seconds);
        // A hundred years either way is more than any calendar test needs.
        if (!std::isfinite(seconds) || std::fabs(seconds) > 100.0 * 366 * 86400)
            ctx.Fail("\"advanceClock\" takes seconds (at most a hundred years either way)");
        GameClock::Advance(seconds);
    });
    Driver::RegisterStep("deviceFrameTime", [](JsonFields& step, StepContext& ctx) {
        double seconds = 0;
        if (!step.has("deviceFrameTime") || step.isText("deviceFrameTime") || step.isArray("deviceFrameTime"))
            ctx.Fail("\"deviceFrameTime\" takes seconds (0 gives the frame clock back)");
        step.get("deviceFrameTime", seconds);
        // The finite check comes first because NaN would pass both range comparisons.
        if (!std::isfinite(seconds) || seconds < 0.0 || seconds > 1.0)
            ctx.Fail("\"deviceFrameTime\" takes seconds from 0 to 1");
        // Dropping the function, rather than installing one that returns 0, gives the frame clock
        // back.
        if (seconds == 0.0) {
            DontDestroyOnload::frameTime = nullptr;
            return;
        }
        // A device bound by its drawing: the frame takes that long at the
        // screen's full size and less as fewer pixels are drawn.
        DontDestroyOnload::frameTime = [seconds] {
            const glm::ivec2 full = AppFrame::screen(), drawn = Renderer::Get().DrawnSize();
            // On a 540x960 screen drawn at 270x480 the share is 129600 / 518400 = 0.25, so 0.04
            // seconds becomes 0.01. The cast makes this a floating-point division; the cap below
            // stops a larger drawing from exceeding the given time.
            const double share = double(drawn.x) * drawn.y / (double(full.x) * full.y);
            return float(seconds * std::min(1.0, share));
        };
    });
    Driver::AddReportSection("app", [] {
        nlohmann::json r = nlohmann::json::object();
        r["background"] = AppLifecycle::inBackground();
        const glm::ivec2 drawn = Renderer::Get().DrawnSize();
        r["renderSize"] = {drawn.x, drawn.y};
        const CameraComponent* cam = CameraComponent::Main();
        r["simpleRendering"] = cam && cam->simpleRendering;
        // Without a boot object these two members are left out, whereas "simpleRendering" reads
        // false when there is no main camera.
        if (const DontDestroyOnload* boot = DontDestroyOnload::instance.get()) {
            r["isCheckFPS"] = boot->isCheckFPS;
            r["currentRateScreen"] = boot->currentRateScreen;
        }
        RealTime* rt = RealTime::instance.get();
        // Always present: JSON null stands for a missing RealTime.
        r["dateString"] = rt ? nlohmann::json(rt->dateString) : nlohmann::json();
        return r;
    });
}

}  // namespace tb
