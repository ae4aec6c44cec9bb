/*
 * Puts the ads objects into the game and gives the scripted driver its hold on them.
 * CreateAdsServices places the policy and the facade on one persistent object. The driver steps
 * wait for network traffic, act on the ad on screen or retune the simulated networks, and the
 * report section reads back the screen, the saved counters and the policy's stamps. Steps check
 * their input first, and the code after ctx.Fail relies on that call not returning.
 */
#include "ads/AdsSetup.h"

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "ads/AdScreen.h"
#include "ads/AdsController.h"
#include "ads/Advertisements.h"
#include "ads/AdvertisementsController.h"
#include "ads/SimulatedAdSdk.h"
#include "app/SaveGame.h"
#include "engine/content/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/driver/Driver.h"
#include "engine/platform/FileDownloads.h"
#include "engine/platform/WebRequest.h"

namespace tb {

GameObject* CreateAdsServices() {
    // The facade's instance stands for the whole pair, so a second call adds no duplicate
    // components.
    if (auto* f = AdvertisementsController::instance.get()) return f->gameObject();
    GameObject* go = GameObject::Create("AdsServices");
    DontDestroyOnLoad(go);
    go->AddComponent<AdsController>();
    go->AddComponent<AdvertisementsController>();
    return go;
}

void RegisterAdsDriverSteps() {
    // Real servers answer in wall time while the driver's clock races ahead:
    // frames run until every request and download is done (at most s seconds).
    Driver::RegisterStep("settleNetwork", [](JsonFields& step, StepContext& ctx) {
        double limit = 0;
        // Written as a negated range so that NaN is refused along with 0, negative values and
        // anything above 600.
        if (!step.get("settleNetwork", limit) || !(limit > 0 && limit <= 600))
            ctx.Fail("\"settleNetwork\" takes the most seconds to wait, above 0 and at most 600");
        // A steady clock keeps the deadline fixed even if the system time is adjusted during the
        // wait.
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
        // Queued downloads count as busy too: they have not begun, but later steps may depend on
        // them.
        auto busy = [] { return WebRequests::Busy() || FileDownloads::active() + FileDownloads::queued() > 0; };
        while (busy() && std::chrono::steady_clock::now() < until) {
            ctx.RunFrames(1);
            // Gives servers real time to answer; without the pause the loop would spin through
            // game frames far faster. At 2 ms or more per pass, a limit of 1 s allows roughly 500
            // frames at most.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Asks again instead of testing the clock, so work that finished on the last permitted
        // frame still passes.
        if (busy()) ctx.Fail("requests still running after " + std::to_string(limit) + " s");
        // One further frame lets code waiting on the last answer run before the next step.
        ctx.RunFrames(1);
    });
    Driver::RegisterStep("adAction", [](JsonFields& step, StepContext& ctx) {
        std::string action;
        if (!step.isText("adAction")) ctx.Fail("\"adAction\" takes \"close\" or \"watch\"");
        step.get("adAction", action);
        if (action != "close" && action != "watch") ctx.Fail("\"adAction\" takes \"close\" or \"watch\", not '" + action + "'");
        AdScreen* screen = AdScreen::Instance();
        // Checked before acting, so a script that expects an ad stops here instead of sending an
        // action to an empty screen.
        if (!screen->isShowing()) ctx.Fail("no ad is on screen");
        screen->DriverAction(action);
        ctx.RunFrames(1);
    });
    // The stand-in networks' behaviour from here on, e.g. a network slow to
    // put its ads up: {"adNetwork": {"displayLatency": 25}}.
    Driver::RegisterStep("adNetwork", [](JsonFields& step, StepContext& ctx) {
        std::string text;
        step.raw("adNetwork", text);
        // With exceptions turned off, malformed text yields a discarded value, which is not an
        // object and so gets the same message as a wrong type.
        const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
        if (!j.is_object() || j.empty()) ctx.Fail("\"adNetwork\" takes an object of network settings");
        // Maps setting names to float members; a new float setting needs only another row to
        // become scriptable.
        const std::pair<const char*, float SimulatedNetworkSettings::*> numbers[] = {
            {"loadLatency", &SimulatedNetworkSettings::loadLatency},
            {"fillRate", &SimulatedNetworkSettings::fillRate},
            {"displayFailureRate", &SimulatedNetworkSettings::displayFailureRate},
            {"displayLatency", &SimulatedNetworkSettings::displayLatency},
            {"interstitialLength", &SimulatedNetworkSettings::interstitialLength},
            {"rewardedLength", &SimulatedNetworkSettings::rewardedLength},
            {"appOpenLength", &SimulatedNetworkSettings::appOpenLength},
            {"skippableAfter", &SimulatedNetworkSettings::skippableAfter}};
        // Settings take effect one by one, in alphabetical order of their keys. With {"fillRate":
        // 0.5, "other": 1}, fillRate is already applied when "other" is refused.
        for (auto it = j.begin(); it != j.end(); ++it) {
            float SimulatedNetworkSettings::*field = nullptr;
            for (const auto& [name, f] : numbers)
                if (it.key() == name) field = f;
            if (!field) ctx.Fail("\"adNetwork\": unknown setting '" + it.key() + "'");
            // The type test comes first because reading a number out of a text value would throw.
            if (!it->is_number() || it->get<double>() < 0 || it->get<double>() > 3600)
                ctx.Fail("\"adNetwork\": '" + it.key() + "' takes a number from 0 to 3600");
            const float value = it->get<float>();
            SimulatedAdSdk::ForEach([&](SimulatedAdSdk& sdk) { sdk.settings().*field = value; });
        }
    });
    Driver::AddReportSection("ads", [] {
        nlohmann::json r = nlohmann::json::object();
        AdScreen* screen = AdScreen::Instance();
        // Type and network are blanked when no ad is showing, so a report can't carry over the
        // previous ad's details.
        r["screen"] = {{"showing", screen->isShowing()},
                       {"type", screen->isShowing() ? AdTypeName(screen->type()) : ""},
                       {"network", screen->isShowing() ? screen->network() : ""},
                       {"countdown", screen->countdown()},
                       {"canClose", screen->canClose()}};
        r["banner"] = {{"visible", screen->bannerVisible()}, {"network", screen->bannerNetwork()}};
        // Read from the save document, so the counters are reported even when no policy object
        // exists.
        r["counters"] = {{"inter", SaveGame::getValueNode(keyDataSave::Inter_TotalCount, 0)},
                         {"reward", SaveGame::getValueNode(keyDataSave::Reward_TotalCount, 0)},
                         {"total", SaveGame::getValueNode(keyDataSave::TotalAds_TotalCount, 0)}};
        // Without a policy object the "policy" member is left out altogether, not filled with
        // defaults.
        if (auto* p = AdsController::instance.get())
            r["policy"] = {{"isAdsShowed", p->isAdsShowed},
                           {"lastTimeShowInter", p->lastTimeShowInter},
                           {"lastTimeShowRewardOrAppOpenAds", p->lastTimeShowRewardOrAppOpenAds}};
        return r;
    });
}

}  // namespace tb
