/*
 * Gives driver scripts two steps for playing through the real UI, "waitUntil" and "tapForVideo",
 * and adds a "play" section to the report. Both steps work by looking at the state, acting through
 * pointer events or the ad screen, and running one frame before looking again. notPlayable and
 * tappable are their tests for a free board and a reachable button. Counts and lists gathered on
 * the way go into one shared PlayStats, which the report reads.
 */
#include "game/session/PlayDriverSteps.h"

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "ads/AdScreen.h"
#include "engine/content/Fields.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/driver/Driver.h"
#include "engine/ui/Ui.h"
#include "game/board/Characters.h"
#include "game/board/JoystickNumberController.h"
#include "game/meta/UIController.h"
#include "game/session/GameplayController.h"

namespace tb {

namespace {

// Totals for the whole process: the steps only add to them, so a report covers all steps run so
// far and not just the last one.
struct PlayStats {
    int waits = 0;
    double longestWait = 0;
    std::string longestWaitFor;
    int adsClosed = 0;
    int videosWatched = 0, videoRetries = 0;
    nlohmann::json closed = nlohmann::json::array();
    nlohmann::json dismissed = nlohmann::json::array();
};

PlayStats& stats() {
    static PlayStats s;
    return s;
}

// Empty when the board takes a drag now; otherwise what holds it.
std::string notPlayable() {
    // The checks run from what covers the whole screen down to the hero's own state, and the first
    // that fails gives the reason. The null checks on board and hero must stay ahead of the lines
    // that use them.
    if (AdScreen::Instance()->isShowing()) return std::string("an ad is on screen (") + AdTypeName(AdScreen::Instance()->type()) + ")";
    if (UIController::isLoadingAdsPanel()) return "the ads curtain is up";
    if (UIController::isNotRaycastItem()) return "the input blocker is up";
    auto* joy = JoystickNumberController::instance.get();
    if (!joy) return "there is no board";
    PlayerCharacterController* hero = joy->playerCharacterController.get();
    if (!hero || hero->isDead) return "there is no living hero";
    if (GameplayController* g = GameplayController::instance.get()) {
        // Any of these panels takes the player's input before the board does, so an open one means
        // not playable even if drags are on.
        for (const auto* panel : {&g->WeaponsAdsPanel, &g->RewardAdsPlayPanel, &g->winPanel, &g->losePanel,
                                  &g->menuPanel})
            if (GameObject* p = panel->get(); p && p->activeInHierarchy()) return "the panel " + p->name() + " is up";
    }
    if (!joy->isJoystick) return "drags are off";
    if (joy->isAttacking || joy->isHold) return "the hero is busy";
    return {};
}

// A button takes a tap when the topmost target at its centre is the button
// or one of its children (a fade or blocker over it takes the tap instead).
bool tappable(GameObject& node, const std::string& path, std::string* coveredBy) {
    // Only buttons need to be reachable by the pointer; for any other node, being shown is enough.
    if (!node.GetComponent<Button>()) return true;
    // A popup still growing in (or shrinking away) is not answered yet.
    for (Transform* t = &node.transform(); t; t = t->parent()) {
        // Each ancestor's own scale is tested, because a popup scales as a whole while its buttons
        // keep a scale of 1. A GrowIn tween passes 0.9 after about three tenths of its duration,
        // so the tap need not wait for the full motion.
        const glm::vec3 s = t->localScale();
        if (s.x < 0.9f || s.y < 0.9f) {
            *coveredBy = "nothing yet (" + t->gameObject()->name() + " is still opening)";
            return false;
        }
    }
    const auto point = Driver::ScreenPointOf(path);
    if (!point) return false;
    Graphic* top = UiSystem::Get().Raycast(*point);
    // The hit may be a label or icon inside the button, so the search climbs from the hit towards
    // the root until it meets the button.
    for (Transform* t = top ? &top->transform() : nullptr; t; t = t->parent())
        if (t->gameObject() == &node) return true;
    *coveredBy = top ? top->gameObject()->name() : "nothing (off screen)";
    return false;
}

}  // namespace

void RegisterPlayDriverSteps() {
    Driver::RegisterStep("waitUntil", [](JsonFields& step, StepContext& ctx) {
        std::string target;
        if (!step.isText("waitUntil")) ctx.Fail("\"waitUntil\" takes \"playable\", \"ad\" or a scene path");
        step.get("waitUntil", target);
        double timeout = 10;
        step.get("timeout", timeout);
        // Written as a negated test so that NaN is refused along with 0 and negative numbers;
        // exactly 600 is accepted.
        if (!(timeout > 0) || timeout > 600) ctx.Fail("\"timeout\" takes seconds from 0 to 600");
        // When the script waits for an ad, closing ads by default would remove the very thing it
        // waits for. The script can still set either value itself.
        bool closeAds = target != "ad";
        step.get("closeAds", closeAds);
        // A rewarded video that comes up on the way (a reward item on the
        // board asks for one): left for the script, or watched to its end.
        std::string rewarded = "leave";
        step.get("rewarded", rewarded);
        if (rewarded != "leave" && rewarded != "watch")
            ctx.Fail("\"rewarded\" takes \"leave\" or \"watch\", not '" + rewarded + "'");
        // Buttons the player answers when they come up on the way (a rate
        // popup's "Later"): tapped as soon as they take a tap.
        std::vector<std::string> dismiss;
        // Accepts a single path as well as a list; the single one becomes a list of one, so the
        // loop below handles both.
        if (step.isText("dismiss")) {
            dismiss.emplace_back();
            step.get("dismiss", dismiss.back());
        } else {
            step.get("dismiss", dismiss);
        }

        std::string holding;
        // Tests the target once and leaves in holding the reason it is not reached, which the
        // timeout message then quotes. That makes it more than a plain query: call it once per
        // frame, as the loop does.
        auto reached = [&]() -> bool {
            if (target == "playable") {
                holding = notPlayable();
                return holding.empty();
            }
            if (target == "ad") {
                holding = "no ad came up";
                return AdScreen::Instance()->isShowing();
            }
            holding = "'" + target + "' is not shown";
            // The path is looked up anew at each test, so a node created during the wait is found
            // and no old pointer is kept.
            GameObject* node = Engine::Get().FindPath(target);
            if (!node || !node->activeInHierarchy() || node->destroyPending()) return false;
            std::string by;
            const bool ok = tappable(*node, target, &by);
            holding = "'" + target + "' is covered by " + by;
            return ok;
        };
        // Per dismiss path, answered blocks a second tap on the same appearance and ready counts
        // the frames in a row in which it could take a tap.
        std::vector<bool> answered(dismiss.size(), false);
        std::vector<int> ready(dismiss.size(), 0);
        const double start = Time::unscaledTime();
        // A node counts once it held for two frames in a row: in the frame
        // it comes up the UI has not laid it out for the pointer yet.
        int held = 0;
        // One miss sets the count back: hit, miss, hit, hit counts 1, 0, 1, 2 and ends there. Even
        // a target already reached needs one pass through the body.
        while ((held = reached() ? held + 1 : 0) < 2) {
            const double waited = Time::unscaledTime() - start;
            if (waited > timeout)
                ctx.Fail("still waiting for " + target + " after " + std::to_string(timeout) + " s: " + holding);
            for (std::size_t i = 0; i < dismiss.size(); ++i) {
                const std::string& path = dismiss[i];
                GameObject* b = Engine::Get().FindPath(path);
                // Once per appearance: a popup closing is still up for a moment.
                if (!b || !b->activeInHierarchy()) answered[i] = false;
                std::string by;
                const bool up = b && b->activeInHierarchy() && tappable(*b, path, &by);
                // The same two-frame rule as for the target. A button covered for a moment starts
                // again from 0, but answered is cleared only once the button is gone or hidden.
                ready[i] = up ? ready[i] + 1 : 0;
                if (answered[i] || ready[i] < 2) continue;
                answered[i] = true;
                const auto point = Driver::ScreenPointOf(path);
                ctx.Pointer(PointerPhase::Press, *point);
                ctx.Pointer(PointerPhase::Release, *point);
                // Time since startup lets the report's reader line up this tap with other events
                // in the run.
                stats().dismissed.push_back({{"path", path}, {"time", Time::realtimeSinceStartup()}});
            }
            AdScreen* screen = AdScreen::Instance();
            // Watching is ruled out when the target is "ad", so the video stays up for the
            // script's next step.
            if (target != "ad" && rewarded == "watch" && screen->isShowing() &&
                screen->type() == SupportedAdTypes::Rewarded) {
                stats().closed.push_back({{"type", "Rewarded"}, {"time", Time::realtimeSinceStartup()}, {"watched", true}});
                screen->DriverAction("watch");
            }
            // Rewarded videos are left out, as closing one early would forfeit its reward. Other
            // ads are tried again each frame until they allow closing, and adsClosed counts only
            // these.
            if (closeAds && screen->isShowing() && screen->type() != SupportedAdTypes::Rewarded && screen->canClose()) {
                stats().closed.push_back({{"type", AdTypeName(screen->type())}, {"time", Time::realtimeSinceStartup()}});
                ++stats().adsClosed;
                screen->PressClose();
            }
            // Runs last, so the taps and closings above have had a frame to take effect before the
            // target is tested again.
            ctx.RunFrames(1);
        }
        const double waited = Time::unscaledTime() - start;
        ++stats().waits;
        // The comparison is strict, so of two equally long waits the earlier one keeps its name in
        // the report.
        if (waited > stats().longestWait) {
            stats().longestWait = waited;
            stats().longestWaitFor = target;
        }
    });
    // A button that plays a rewarded video: tap it, watch the video to its
    // end. A video that does not come (the network had none, or failed to
    // show it) is asked for again, as a player taps again.
    Driver::RegisterStep("tapForVideo", [](JsonFields& step, StepContext& ctx) {
        std::string path;
        if (!step.isText("tapForVideo")) ctx.Fail("\"tapForVideo\" takes a scene path");
        step.get("tapForVideo", path);
        // Counts taps, including the first: 3 means one tap and up to two more.
        int tries = 3;
        step.get("tries", tries);
        if (tries < 1 || tries > 20) ctx.Fail("\"tries\" takes 1 to 20");
        AdScreen* screen = AdScreen::Instance();
        for (int attempt = 1; attempt <= tries; ++attempt) {
            GameObject* node = Engine::Get().FindPath(path);
            std::string by;
            int settled = 0;
            // Waits until the button could take a tap in two frames running, and gives up after
            // about 600 frames. The wait is repeated before each tap, since a failed video may
            // leave something over the button for a while.
            for (int f = 0; settled < 2; ++f) {
                if (f > 600) ctx.Fail("'" + path + "' does not take a tap: " + (node ? by : std::string("not there")));
                // Looked up again each frame, because the button may appear, or be replaced, while
                // the step waits.
                node = Engine::Get().FindPath(path);
                settled = node && node->activeInHierarchy() && tappable(*node, path, &by) ? settled + 1 : 0;
                if (settled < 2) ctx.RunFrames(1);
            }
            const auto point = Driver::ScreenPointOf(path);
            ctx.Pointer(PointerPhase::Press, *point);
            ctx.Pointer(PointerPhase::Release, *point);
            // Gives the ad up to 300 frames to appear, about five seconds at 60 frames a second,
            // and stops as soon as any ad is up.
            for (int f = 0; f < 60 * 5 && !screen->isShowing(); ++f) ctx.RunFrames(1);
            if (screen->isShowing() && screen->type() == SupportedAdTypes::Rewarded) {
                screen->DriverAction("watch");
                // One more frame lets the game react to the finished video before the script's
                // next step.
                ctx.RunFrames(1);
                ++stats().videosWatched;
                return;
            }
            // Reached when no ad came or when the ad was not a rewarded one. The last failed tap
            // counts too, so three failures add 3.
            ++stats().videoRetries;
        }
        ctx.Fail("no rewarded video came after " + std::to_string(tries) + " taps on '" + path + "'");
    });
    Driver::AddReportSection("play", [] {
        const PlayStats& s = stats();
        // Reports by scene path, so a panel that does not exist reads as not shown, the same as
        // one that is closed.
        auto shown = [](const char* path) {
            GameObject* g = Engine::Get().FindPath(path);
            return g && g->activeInHierarchy() && !g->destroyPending();
        };
        // Worked out once for both members, so "playable" is true exactly when "holding" is empty.
        const std::string holding = notPlayable();
        return nlohmann::json{{"playable", holding.empty()},
                              {"holding", holding},
                              {"shown",
                               {{"weapons", shown("Canvas/WeaponsAdsPanel")},
                                {"playOffer", shown("Canvas/RewardAdsPlayPanel")},
                                {"rate", shown("Canvas/RatePopup")},
                                {"win", shown("Canvas/WinPanel")},
                                {"collect", shown("Canvas/WinPanel/Body/Buttons/CollectButton")}}},
                              {"waits", s.waits},
                              {"longestWait", s.longestWait},
                              {"longestWaitFor", s.longestWaitFor},
                              {"adsClosed", s.adsClosed},
                              {"videosWatched", s.videosWatched},
                              {"videoRetries", s.videoRetries},
                              {"closed", s.closed},
                              {"dismissed", s.dismissed}};
    });
}

}  // namespace tb
