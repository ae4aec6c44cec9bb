// The board's calls into the UI controller and the session, connected when
// the session starts in a play scene.
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Ui.h"
#include "game/board/BoardCalls.h"
#include "game/board/Characters.h"
#include "game/board/Props.h"
#include "game/board/LoadMapController.h"
#include "game/meta/UIController.h"
#include "game/session/GameplayController.h"
#include "game/session/SessionCalls.h"

namespace tb {

// The lambdas capture nothing and look up the controller they need when they run. Connecting
// therefore does not depend on a controller being ready, and calling this again simply assigns the
// same hooks anew.
void ConnectBoardCalls() {
    BoardCalls::onSoundHook = [](keySound k) { UIController::onSound(k); };
    BoardCalls::onMusicHook = [](keyMusic k) { UIController::onMusic(k); };
    BoardCalls::offMusicHook = [](keyMusic k) { UIController::offMusic(k); };
    BoardCalls::onVibrateHook = [](int ms) { UIController::onVibrate(ms); };
    BoardCalls::setNotRaycastItemHook = [](bool on) { UIController::setNotRaycastItem(on); };
    BoardCalls::isLoadingAdsPanelHook = [] { return UIController::isLoadingAdsPanel(); };
    BoardCalls::setNotiAdsHook = [] { UIController::setNotiAds(); };
    BoardCalls::setDiamondHook = [] { UIController::setDiamond(); };
    BoardCalls::showRatePanelHook = [] {
        // Shows the popup; its rate button is what opens the store. "Later"
        // shrank its board to nothing, so it opens with the popup animation
        // (a plain activation would leave an invisible backdrop over the taps).
        if (UIController* ui = UIController::instance.get())
            if (ui->ratePanel) ui->openPanel(ui->ratePanel.get());
    };
    // The completion callback arrives by value and is moved on. The RoutineHandle that CurveMove
    // returns is dropped here, so code going through this hook has no handle with which to stop
    // the motion.
    BoardCalls::curveMoveHook = [](Transform* target, glm::vec3 destination, float maxOffset, float time,
                                   const std::string& type, std::function<void()> isDone, float delayTime,
                                   bool isDontDestroy, bool isRotate, bool isDisable) {
        UIController::CurveMove(target, destination, maxOffset, time, type, std::move(isDone), delayTime,
                                isDontDestroy, isRotate, isDisable);
    };
    BoardCalls::delaySetActiveHook = [](GameObject* g, float time, bool on) { UIController::delaySetActive(g, time, on); };
    // Repacks the board's flight into the session's FlyParams field by field; coin becomes amount.
    // A field added to CoinFlight has to be copied here too, or its value is lost on the way.
    // Without a session the flight is dropped.
    BoardCalls::coinFlyEffectHook = [](const CoinFlight& c) {
        GameplayController* g = GameplayController::instance.get();
        if (!g) return;
        FlyParams f;
        f.amount = c.coin;
        f.countSeed = c.countSeed;
        f.startTransform = c.startTransform;
        f.offsetStart = c.offsetStart;
        f.targetFly = c.targetFly;
        f.offsetCurve = c.offsetCurve;
        f.offsetX = c.offsetX;
        f.offsetY = c.offsetY;
        f.timeRange = c.timeRange;
        f.timeDelayFly = c.timeDelayFly;
        f.source = c.source;
        f.timeDelay = c.timeDelay;
        g->coinFlyEffect(f);
    };
    // setEffect is static, but the effect's parent transform belongs to the session instance, so
    // without one no effect is made.
    BoardCalls::setEffectHook = [](const std::string& name, glm::vec3 pos) {
        if (GameplayController* g = GameplayController::instance.get())
            GameplayController::setEffect(g->effectTransform.get(), name, pos);
    };
    // Any of the three objects may be null and is passed on as null, as is a bonusText object
    // without a Text component. Both returns must yield the same type, since the lambda's return
    // type is deduced from them; with no session the caller gets an empty handle.
    BoardCalls::spinWinPanelHook = [](GameObject* arrow, GameObject* bar, GameObject* bonusText, int coin) {
        GameplayController* g = GameplayController::instance.get();
        if (!g) return RoutineHandle{};
        return g->startSpinWinPanel(arrow ? &arrow->transform() : nullptr, bar ? &bar->transform() : nullptr,
                                    bonusText ? bonusText->GetComponent<Text>() : nullptr, coin);
    };
    // Text that names no keySound is dropped here, before it reaches the controller.
    CharacterHooks::onSound = [](const std::string& key) {
        if (auto k = StaticVar::FromText<keySound>(key)) UIController::onSound(*k);
    };
    // Zero is also the field's initial value, so a prop cannot tell a missing controller from a
    // rate not yet set.
    PropHooks::rateScreenToCamera = [] {
        UIController* ui = UIController::instance.get();
        return ui ? ui->rateScreenToCamera : 0.0f;
    };
    BoardCalls::setBootLevelHook = [](int level) { GameplayController::setBootLevel(level); };
    // The win routine is started on the map itself, not on the caller; without a map the call does
    // nothing.
    SessionCalls::boardWinHook = [](bool isDelay, float time) {
        if (auto* map = LoadMapController::instance.get()) map->StartCoroutine(map->win(isDelay, time));
    };
}

}  // namespace tb
