/*
 * Ties the session to the engine's registries by name: readers that fill components from content
 * fields, button operations, driver steps and report sections. Operations that need the controller
 * look up GameplayController::instance when they run, so they can be registered before it exists
 * and do nothing while it is absent. RegisterGameContent adds the content of the other modules
 * around the session's own. UseLevelPack stands apart: it checks a level file and then replaces
 * the campaign list.
 */
#include "game/session/SessionContent.h"

#include <nlohmann/json.hpp>

#include "ads/crosspromo/CrossAdsController.h"
#include "ads/ingame/IngameAdsContent.h"
#include "analytics/AnalyticsSink.h"
#include "app/AppFrame.h"
#include "app/Boot.h"
#include "game/meta/MetaContent.h"
#include "game/meta/ShopContent.h"
#include "game/meta/TweenComponents.h"
#include "game/meta/UIController.h"
#include "app/SaveGame.h"
#include "engine/content/Content.h"
#include "engine/content/Operations.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/driver/Driver.h"
#include "engine/render/SceneRender.h"
#include "engine/ui/UiContent.h"
#include "game/board/BoardContent.h"
#include "game/data/LevelFile.h"
#include "game/data/ObjectTemplateList.h"
#include "game/session/ChallengeContent.h"
#include "game/session/ControlDriverSteps.h"
#include "game/session/GameplayController.h"
#include "game/session/HideWhileShown.h"
#include "game/session/HintHands.h"

namespace tb {

namespace {
// fn is a plain function pointer, so the lambdas passed in must capture nothing; they reach the
// controller only through their argument.
void op(const char* name, void (*fn)(GameplayController&)) {
    Operations::Register("GameplayController", name, [fn] {
        if (GameplayController* g = GameplayController::instance.get()) fn(*g);
    });
}

// An unset reference counts as not shown, because the test stops before it is followed. It asks
// for activeInHierarchy so that a panel under a hidden parent is not reported as shown.
bool shownRef(const Ref<GameObject>& r) { return r && r->activeInHierarchy(); }
}  // namespace

// The flag is set before the work starts, so a repeated or nested call returns at once and nothing
// is registered twice.
void RegisterSessionContent() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterUiContent();
    // The menu and win panels carry live hero figures.
    RegisterCharacterComponents();
    RegisterTweenContent();  // the session's panels move with the designer tweens
    // The menu's and the win panel's ad holders and cross promotion.
    RegisterIngameAdsContent();
    crosspromo::RegisterCrossPromoContent();
    // The quoted keys are the names the content uses. Renaming a member is harmless, but renaming
    // a key cuts the field off from its data. get reads plain values, ref one object and refs a
    // list.
    ComponentRegistry::Register<GameplayController>("GameplayController", [](GameplayController& g, Fields& f) {
        f.get("timeDelayLoadingScenePanel", g.timeDelayLoadingScenePanel);
        f.get("valueBonusSpinWinPanel", g.valueBonusSpinWinPanel);
        f.ref("menuPanel", g.menuPanel);
        f.ref("ingamePanel", g.ingamePanel);
        f.ref("winPanel", g.winPanel);
        f.ref("losePanel", g.losePanel);
        f.ref("checkNetworkPopup", g.checkNetworkPopup);
        f.ref("cameraInGame", g.cameraInGame);
        f.ref("cameraFollow", g.cameraFollow);
        f.ref("hintLv1_0", g.hintLv1_0);
        f.ref("hintLv1_1", g.hintLv1_1);
        f.ref("hintLv2_0", g.hintLv2_0);
        f.ref("hintLv3_0", g.hintLv3_0);
        f.ref("hintLv3_1", g.hintLv3_1);
        f.refs("processLevelTransformList", g.processLevelTransformList);
        f.ref("dailyRewardPanel", g.dailyRewardPanel);
        f.refs("redDotHintDailyReward", g.redDotHintDailyReward);
        f.ref("WeaponsAdsPanel", g.WeaponsAdsPanel);
        f.ref("RewardAdsPlayPanel", g.RewardAdsPlayPanel);
        f.ref("rewardPopupPanel", g.rewardPopupPanel);
        f.refs("receivePanelSize", g.receivePanelSize);
        f.ref("coinFlyEffectTransform", g.coinFlyEffectTransform);
        f.ref("diamondFlyEffectTransform", g.diamondFlyEffectTransform);
        f.ref("effectPool", g.effectPool);
        f.ref("effectTransform", g.effectTransform);
        f.refs("listPlayerUI", g.listPlayerUI);
        f.ref("bottomIngameFHDPlus", g.bottomIngameFHDPlus);
        // receivePanel has no key of its own: it starts as the first entry of receivePanelSize, so
        // this must follow the refs call that fills the list. The guard is needed because front()
        // on an empty vector is undefined.
        if (!g.receivePanelSize.empty()) g.receivePanel = g.receivePanelSize.front();
    });
    // Has no fields to read, but is still registered so that content can name the component.
    ComponentRegistry::Register<HintHands>("HintHands", [](HintHands&, Fields&) {});
    ComponentRegistry::Register<HideWhileShown>("HideWhileShown",
                                                [](HideWhileShown& h, Fields& f) {
                                                    f.refs("targets", h.targets);
                                                    f.ref("onlyWith", h.onlyWith);
                                                });

    op("tapPlay", [](GameplayController& g) { g.tapPlay(); });
    op("backMenuIngame", [](GameplayController& g) { g.backMenuIngame(); });
    op("reconnectNetwork", [](GameplayController& g) { g.reconnectNetwork(); });
    op("rewardCoinWinPanel", [](GameplayController& g) { g.rewardCoinWinPanel(); });
    op("collectWinPanel", [](GameplayController& g) { g.collectWinPanel(); });
    op("rewardSkipLosePanel", [](GameplayController& g) { g.rewardSkipLosePanel(); });
    op("rewardRetryLosePanel", [](GameplayController& g) { g.rewardRetryLosePanel(); });
    op("nothankLosePanel", [](GameplayController& g) { g.nothankLosePanel(); });
    op("backMenuLosePanel", [](GameplayController& g) { g.backMenuLosePanel(); });
    op("rewardRestart", [](GameplayController& g) { g.rewardRestart(); });
    op("rewardPowerX2", [](GameplayController& g) { g.rewardPowerX2(); });
    op("rewardSkip", [](GameplayController& g) { g.rewardSkip(); });
    op("receiveButton", [](GameplayController& g) { g.receiveButton(); });
    // A button operation registered through op carries no argument, so the two values of pause get
    // a name each, pauseOn and pauseOff.
    op("pauseOn", [](GameplayController& g) { g.pause(true); });
    op("noWeaponsAdsPanel", [](GameplayController& g) { g.noWeaponsAdsPanel(); });
    op("watchAdsPlayPanel", [](GameplayController& g) { g.watchAdsPlayPanel(); });
    op("skipAdsPlayPanel", [](GameplayController& g) { g.skipAdsPlayPanel(); });
    // A weapon card passes itself: the first card is child 1 of its box, the second child 2.
    Operations::Register("GameplayController", "watchWeaponsAdsPanel", [](GameObject* card) {
        // Sibling index 1 becomes offer 0 and index 2 becomes offer 1. Putting another child in
        // front of the cards would therefore shift which offer is taken.
        GameplayController* g = GameplayController::instance.get();
        if (!g || !card) return;
        g->watchWeaponsAdsPanel(card->transform().GetSiblingIndex() - 1);
    });
    op("pauseOff", [](GameplayController& g) { g.pause(false); });
    op("resetCharacterUI", [](GameplayController& g) { g.resetCharacterUI(); });
    // Home-menu buttons open the screens their modules register; one that
    // registered nothing is an unwired seam.
    for (const char* screen : {"openShop", "openLuckySpin", "openDailyReward", "openChallenge"})
        Operations::Register("GameplayController", screen, [screen] {
            // Looked up at the press and not at registration, so the screen modules may register
            // after this function has run. The captured pointer stays valid because it points to a
            // string literal.
            if (!Operations::Find("MetaScreens", screen)) {
                log::Error(std::string("unwired seam: MetaScreens.") + screen);
                return;
            }
            Operations::Call("MetaScreens", screen);
        });
    RegisterDailyRewardOperations();
    // Closes a popup of the session (the prize popup's button).
    Operations::Register("GameplayController", "closePanel", [](GameObject* panel) {
        // Acts on the object the button passes in and needs no controller.
        if (panel) panel->SetActive(false);
    });

    // Evaluated at each call, so the answer follows the controller as it is created and destroyed.
    DontDestroyOnload::sessionControllerExists = [] { return bool(GameplayController::instance); };
    RegisterChallengeContent();
}

// The UI toolkit has no line here because RegisterSessionContent registers it, along with the
// characters, tweens and ad content that its panels need.
void RegisterGameContent() {
    RegisterMetaContent();
    RegisterSceneDrawContent();
    RegisterBoardComponents();
    RegisterBootContent();
    RegisterSessionContent();
    RegisterShopContent();
}

void RegisterSessionDriverSteps() {
    RegisterChallengeDriverSteps();
    RegisterControlDriverSteps();
    RegisterMetaReport();
    // The app closed at once, as a phone does to an app swiped away: no
    // exit path runs, so what is stored is what a player would get back.
    Driver::RegisterStep("kill", [](JsonFields&, StepContext&) { KillProcessNow(); });
    RegisterMetaReportSection();
    // Every analytics event in order, with its parameters as sent.
    Driver::AddReportSection("events", [] {
        nlohmann::json events = nlohmann::json::array();
        for (const AnalyticsRecord& r : AnalyticsSink::Records()) {
            // Records of other services and other kinds are left out; the rest keep the order in
            // which the sink holds them.
            if (r.service != "analytics" || r.kind != "event") continue;
            nlohmann::json params = nlohmann::json::array();
            for (const AnalyticsParam& p : r.params) {
                nlohmann::json v;
                // Text is the starting value, so the Text case sets only v. The type travels
                // beside the value because a reader of the JSON may not tell the numbers apart: an
                // Int 3 is reported as "int" with 3, a Float 3 as "float" with 3.0.
                const char* type = "text";
                switch (p.value.type) {
                    case AnalyticsValue::Type::Int: v = p.value.i; type = "int"; break;
                    case AnalyticsValue::Type::Float: v = p.value.f; type = "float"; break;
                    case AnalyticsValue::Type::Text: v = p.value.s; break;
                }
                // The JSON library turns a braced list of pairs into an object when each pair
                // starts with a string, so this appends one object with three members, not nested
                // arrays.
                params.push_back({{"name", p.key}, {"type", type}, {"value", v}});
            }
            events.push_back({{"service", r.service}, {"name", r.name}, {"parameters", params}, {"time", r.time}});
        }
        return events;
    });
    Driver::AddReportSection("session", [] {
        nlohmann::json r = nlohmann::json::object();
        GameplayController* g = GameplayController::instance.get();
        r["present"] = g != nullptr;
        // Read from the save and not from the controller, so it is reported even when present is
        // false. With no stored level it reads 0.
        r["savedLevel"] = SaveGame::getValueNode(keyDataSave::Level, 0);
        if (g) {
            r["levelCurrent"] = g->levelCurrent;
            r["isPlayChallenge"] = g->isPlayChallenge;
            // levelDataStart may be null, and the name is then an empty string.
            r["level"] = g->levelDataStart ? g->levelDataStart->name : "";
            r["menu"] = shownRef(g->menuPanel);
            r["ingame"] = shownRef(g->ingamePanel);
            r["win"] = shownRef(g->winPanel);
            r["lose"] = shownRef(g->losePanel);
            nlohmann::json hints = nlohmann::json::array();
            // Holds pointers to the references, so each is read in place. With only hintLv1_0 and
            // hintLv3_1 on screen, the report lists just those two names, in this order.
            const std::pair<const char*, const Ref<GameObject>*> named[] = {
                {"hintLv1_0", &g->hintLv1_0}, {"hintLv1_1", &g->hintLv1_1}, {"hintLv2_0", &g->hintLv2_0},
                {"hintLv3_0", &g->hintLv3_0}, {"hintLv3_1", &g->hintLv3_1}};
            for (const auto& [name, ref] : named)
                if (shownRef(*ref)) hints.push_back(name);
            r["hints"] = hints;
        }
        return r;
    });
}

// Works in two stages, templates and then levels, and installs nothing until both have passed, so
// a failed call leaves the campaign as it was.
bool UseLevelPack(const std::string& file, std::string* error) {
    const std::string root = ContentRoot().string();
    // The templates must load first and reg must stay alive through LoadLevelFile, because the
    // level check below is given a pointer to them.
    auto reg = LoadObjectTemplateList(root + "/board/ObjectTemplateList.json");
    std::string problems;
    for (const auto& e : reg.errors) problems += e + "\n";
    if (!reg.ok()) {
        // error is optional; a caller that passes null still gets the false result.
        if (error) *error = problems;
        return false;
    }
    LevelFileResult levels = LoadLevelFile(file, BoardLevelCheck(&reg.templates, false));
    for (const auto& e : levels.errors) problems += e + "\n";
    // A file can load without errors and still hold no level. That is refused too, and since the
    // loader may then have no message, one is supplied.
    if (!levels.ok() || levels.levels.empty()) {
        if (error) *error = problems.empty() ? "the pack holds no level" : problems;
        return false;
    }
    // Moves the list out, so levels.levels must not be used after this line.
    GameplayController::SetCampaignOverride(std::move(levels.levels));
    return true;
}

}  // namespace tb
