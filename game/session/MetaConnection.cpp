// The meta screens' calls into the session (prize pictures, flights, the
// prize popup, menu figures, rewarded videos), connected when the session
// starts in a play scene, and the home menu's daily-reward button.
#include <csignal>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "app/SaveGame.h"
#include "engine/content/Operations.h"
#include "engine/core/Transform.h"
#include "engine/driver/Driver.h"
#include "game/meta/CalendarDay.h"
#include "game/session/SessionContent.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/meta/LuckySpinController.h"
#include "game/meta/UIController.h"
#include "game/session/GameplayController.h"
#include "game/session/SessionCalls.h"

namespace tb {

// Fills the static hooks through which the meta screens reach the session. The lambdas capture
// nothing and look the controller up at the moment of the call, so they hold no pointer to a
// controller that a scene change could leave dangling; where they find none, they do nothing or
// fall back.
void ConnectMetaScreens() {
    SessionCalls::loadDailyRewardHook = [] {
        if (GameplayController* g = GameplayController::instance.get()) g->loadDailyReward();
    };
    LuckySpinCalls::setGiftItem = [](keyDataSave kind, const std::string& value, Text* text, Transform* list) {
        GameplayController::setGiftItem(kind, value, text, list);
    };
    // The wheel's prize flies to its counter through the session's fly effects. The caller gives
    // the amount, pieces, end points and timing; the spread and the start delays are fixed here.
    LuckySpinCalls::flyCurrency = [](const LuckyFlight& l) {
        GameplayController* g = GameplayController::instance.get();
        // A prize of 50 coins with no controller calls holdShownCoin(-50) and ends here, without a
        // flight.
        if (!g) {
            // Nothing to fly with: the prize is stored, so just show it.
            l.gems ? UIController::holdShownDiamond(-l.amount) : UIController::holdShownCoin(-l.amount);
            return;
        }
        FlyParams f;
        f.amount = l.amount;
        f.countSeed = l.pieces;
        f.startTransform = l.from;
        f.targetFly = l.to;
        f.offsetCurve = {-2.0f, 2.0f};
        f.offsetX = {-0.5f, 0.5f};
        f.offsetY = {-0.5f, 0.5f};
        f.timeRange = l.timeRange;
        f.timeDelayFly = {0.25f, 0.4f};
        f.source = l.source;
        // The prize is in the save before the flight starts, and this flag tells the effect so.
        f.credited = true;
        l.gems ? g->diamondFlyEffect(f) : g->coinFlyEffect(f);
    };
    LuckySpinCalls::showRewardGiftPopup = [](const LuckyGift& gift) {
        if (GameplayController* g = GameplayController::instance.get()) g->showRewardGiftPopup({gift.typeGift, gift.value});
    };
    LuckySpinCalls::resetCharacterUI = [] {
        if (GameplayController* g = GameplayController::instance.get()) g->resetCharacterUI();
    };
    LuckySpinCalls::checkRewardedAd = [] { return SessionCalls::CheckRewardedAd(); };
    LuckySpinCalls::showRewardedAd = [](std::function<void()> onRewarded) {
        SessionCalls::ShowRewardedAd(std::move(onRewarded));
    };
    LuckySpinCalls::logEvent = [](const std::string& name, const std::vector<Parameter>& parameters) {
        SessionCalls::logEvent(name, parameters);
    };
}

// Binds names used by scene content to daily-reward actions. The controller is looked up on each
// call, so one registration serves whichever controller is current then.
void RegisterDailyRewardOperations() {
    Operations::Register("MetaScreens", "openDailyReward", [] {
        GameplayController* g = GameplayController::instance.get();
        // Both a missing controller and a missing panel end up as null here, so the one check
        // below covers the two cases, and g can be used freely after it.
        GameObject* panel = g ? g->dailyRewardPanel.get() : nullptr;
        if (!panel) return log::Error("openDailyReward: there is no daily-reward panel in this scene");
        // The rewards are loaded before the panel opens, so it does not come up with old contents.
        g->loadDailyReward();
        // The UI controller opens the panel when there is one; a scene without it still gets the
        // panel by plain activation.
        if (UIController* ui = UIController::instance.get()) ui->openPanel(panel);
        else panel->SetActive(true);
    });
    Operations::Register("GameplayController", "claimDailyReward", [] {
        if (GameplayController* g = GameplayController::instance.get()) g->claimDailyReward();
    });
    Operations::Register("GameplayController", "claimX2DailyReward", [] {
        if (GameplayController* g = GameplayController::instance.get()) g->claimX2DailyReward();
    });
}

// Adds the "meta" section, whose lambda gathers the wheel and daily-reward state anew for each
// report. The "luckySpin" member is left out when there is no wheel controller, while "daily" is
// present in either case.
void RegisterMetaReportSection() {
    Driver::AddReportSection("meta", [] {
        nlohmann::json r = nlohmann::json::object();
        if (LuckySpinController* spin = LuckySpinController::instance.get()) {
            nlohmann::json prizes = nlohmann::json::array();
            for (const LuckyGift& g : spin->giftType) prizes.push_back({StaticVar::ToText(g.typeGift), g.value});
            Transform* wheel = spin->wheel();
            GameObject* free = spin->freeSpinButton();
            // Wheel and button may be missing: the angle then reads 0 and the button counts as not
            // shown. An angle of 0 alone therefore does not prove that a wheel exists.
            r["luckySpin"] = {{"prizes", prizes},
                              {"spinning", spin->isSpinning},
                              {"wheelAngle", wheel ? wheel->localEulerAngles().z : 0.0f},
                              {"freeSpinShown", free && free->activeSelf()},
                              {"panelShown", spin->luckySpinPanel && spin->luckySpinPanel->activeInHierarchy()}};
        }
        GameplayController* g = GameplayController::instance.get();
        Transform* slot = g ? g->claimableDailySlot() : nullptr;
        // The count and date come from the save, so they are reported even without a controller;
        // the slot is then an empty name and both flags are false.
        r["daily"] = {{"count", SaveGame::getValueNode(keyDataSave::DailyRewardDayCount, 0)},
                      {"date", SaveGame::getValueNode(keyDataSave::DailyRewardDate, "")},
                      {"today", TodayDatePart()},
                      {"claimableSlot", slot ? slot->gameObject()->name() : ""},
                      {"panelShown", g && g->dailyRewardPanel && g->dailyRewardPanel->activeInHierarchy()},
                      {"isShowDaily", g && g->isShowDaily}};
        return r;
    });
}

// Ends the process at once, without unwinding the stack or running exit handlers. Anything that
// must survive has to be written out before the call.
void KillProcessNow() {
#ifdef __EMSCRIPTEN__
    std::abort();
#else
    // SIGKILL cannot be caught or ignored, so no handler gets to run; the abort after it is
    // reached only if the signal could not be raised.
    std::raise(SIGKILL);
    std::abort();
#endif
}

}  // namespace tb
