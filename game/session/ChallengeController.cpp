/*
 * Runs the challenge panel around one index, the challenge being shown. Opening and browsing first
 * set the index through its setter, which also copies it to the session, and then call
 * loadChallenge, which redraws title, tower marks, enemy figure, rewards and arrows from the level
 * list. Playing hands the index to the session once the rewarded video calls back. The first
 * controller to awake owns the shared instance and the hook through which the session opens the
 * panel.
 */
#include "game/session/ChallengeController.h"

#include <algorithm>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/ui/Ui.h"
#include "game/board/Characters.h"
#include "game/data/ObjectTemplateList.h"
#include "game/meta/UIController.h"
#include "game/session/GameplayController.h"
#include "game/session/SessionCalls.h"

namespace tb {

namespace {

void setActive(Transform* t, bool on) {
    if (t) t->gameObject()->SetActive(on);
}

// A reference can still resolve while its object waits to be destroyed; such an object is left
// alone.
void setActive(const Ref<GameObject>& r, bool on) {
    if (GameObject* g = r.get(); g && !g->destroyPending()) g->SetActive(on);
}

void setText(Transform* t, const std::string& s) {
    if (auto* text = t ? t->gameObject()->GetComponent<Text>() : nullptr) text->text = s;
}

// One mark per tower of the level, the shown ones centred in their row (the
// row is laid out for the most towers a level has, one slot per mark).
void showTowerMarks(Transform* marks, int towers) {
    // Marks beyond the tower count are hidden, and a level with more towers than marks shows just
    // the marks there are. Positions spread evenly around the row's middle: with a width of 300
    // and 6 slots a slot is 50, so 3 towers land at 100, 150 and 200, and 2 towers at 125 and 175.
    const int slots = marks->childCount();
    const int shown = std::min(towers, slots);
    // The layout fields may not have been taken up by the toolkit yet.
    const RectTransform* row = AdoptRectNode(*marks->gameObject());
    // An empty row gets a slot width of 0 instead of a division by zero.
    const float slot = slots > 0 ? row->sizeDelta.x / float(slots) : 0.0f;
    for (int k = 0; k < slots; ++k) {
        Transform* mark = marks->GetChild(k);
        setActive(mark, k < shown);
        if (k < shown)
            AdoptRectNode(*mark->gameObject())->anchoredPosition.x =
                row->sizeDelta.x / 2 + (float(k) - float(shown - 1) / 2) * slot;
    }
}

}  // namespace

// Points into the template registry, which keeps ownership; null when there is no registry.
const LevelAssetList* ChallengeController::challenges() {
    if (auto* reg = ObjectTemplateList::instance.get()) return &reg->listLevelChallengeScriptable.levelDataScriptables;
    return nullptr;
}

// Returns 0 for an empty or absent list as well, so the result alone does not prove that a
// challenge exists; loadChallenge checks for that first.
int ChallengeController::validIndex(int index) {
    const auto* list = challenges();
    return list && index >= 0 && list->Has(std::size_t(index)) ? index : 0;
}

// Changes to the index go through here to keep the session's copy equal. With no session at that
// moment only this one is set.
void ChallengeController::SetLevelCurrentChallengeId(int id) {
    levelCurrentChallengeId = id;
    if (GameplayController* g = GameplayController::instance.get()) g->levelCurrentChallengeId = id;
}

void ChallengeController::Awake() {
    if (instance) return;  // the first one keeps the reference
    instance = this;
    Ref<ChallengeController> self(this);
    // Holds a Ref and checks it on each call, not a bare this. The panel is activated before
    // loading because showFigure starts the idle animation only on a figure that is really
    // visible.
    SessionCalls::showChallengePanelHook = [self] {
        if (ChallengeController* c = self.get()) {
            c->SetLevelCurrentChallengeId(0);
            setActive(c->challengePanel.get(), true);
            c->loadChallenge();
        }
    };
}

void ChallengeController::Start() { loadChallenge(); }

void ChallengeController::OnDestroy() {
    // A duplicate that never became the instance must not clear the hook belonging to the first
    // one.
    if (instance.get() != this) return;
    instance = nullptr;
    SessionCalls::showChallengePanelHook = nullptr;
}

void ChallengeController::loadChallenge() {
    const auto* list = challenges();
    // Nothing can be drawn, so both arrows are hidden and the texts stay as they were.
    if (!list || list->empty()) {
        log::Error("loadChallenge: there is no challenge level");
        setActive(previousButton, false);
        setActive(nextButton, false);
        return;
    }
    // A stale or corrupt index shows the first challenge rather than failing.
    if (validIndex(levelCurrentChallengeId) != levelCurrentChallengeId) {
        log::Warning("loadChallenge: no challenge " + std::to_string(levelCurrentChallengeId) +
                     "; showing the first");
        // Goes through the setter so the session's copy is corrected too.
        SetLevelCurrentChallengeId(0);
    }
    const int id = levelCurrentChallengeId;
    const LevelDataScriptable& c = (*list)[std::size_t(id)];
    Transform* body = ChildAt(challengePanel.get(), {0, 1});

    // The index is zero-based, the title is not: index 4 reads "Challenge Level 5".
    setText(ChildAt(body, {0}), "Challenge Level " + std::to_string(id + 1));
    if (Transform* marks = ChildAt(body, {1, 1, 0})) showTowerMarks(marks, int(c.towerDatas.size()));
    showFigure(c.challengeData.enemyChallengeId);
    Transform* reward = ChildAt(body, {1, 2, 0});
    setText(ChildAt(reward, {1, 0}), std::to_string(c.challengeData.gemReward));
    setText(ChildAt(reward, {2, 0}), std::to_string(c.challengeData.coinReward));

    // Not the last one: asks for no more challenges than the one after it.
    setActive(previousButton, id != 0);
    setActive(nextButton, id == 0 || list->Has(std::size_t(id) + 1));
}

// Activates the one figure whose name matches and hides its siblings. If none matches, all end up
// hidden and an error is logged.
void ChallengeController::showFigure(EnemyCharacterId enemy) {
    Transform* figures = ChildAt(challengePanel.get(), {0, 1, 1, 0, 1});
    if (!figures) return;
    const std::string wanted = "EnemyCharacter_" + ToString(enemy);
    bool found = false;
    for (int i = 0; i < figures->childCount(); ++i) {
        GameObject* figure = figures->GetChild(i)->gameObject();
        const bool match = figure->name() == wanted;
        found = found || match;
        // Read before SetActive, so that the idle animation starts only when the figure goes from
        // hidden to visible. Browsing between two challenges with the same enemy leaves the
        // running animation undisturbed.
        const bool wasHidden = !figure->activeInHierarchy();
        figure->SetActive(match);
        if (match && wasHidden && figure->activeInHierarchy())
            if (auto* e = figure->GetComponent<EnemyCharacterScript>()) e->setAnim(ToString(enemy) + "_Idle", true, 0, 0);
    }
    if (!found) log::Error("loadChallenge: the panel has no figure " + wanted);
}

void ChallengeController::setNextLevelChallengeUI() {
    const auto* list = challenges();
    const int count = list ? int(list->size()) : 0;
    // Stops at the last challenge: with 5 of them, index 4 gives min(5, 4) = 4. With none, min(1,
    // -1) is -1 and the outer max brings it back to 0.
    SetLevelCurrentChallengeId(std::max(0, std::min(levelCurrentChallengeId + 1, count - 1)));
    loadChallenge();
}

void ChallengeController::setPreviousLevelChallengeUI() {
    SetLevelCurrentChallengeId(std::max(levelCurrentChallengeId - 1, 0));
    loadChallenge();
}

void ChallengeController::playChallengeLevel() {
    if (!SessionCalls::CheckRewardedAd()) {
        UIController::setNotiAds();
        return;
    }
    Ref<ChallengeController> self(this);
    // The callback runs later, when the controller or session may be gone; then no level starts.
    // The index is read at that time, not when the button was pressed.
    SessionCalls::ShowRewardedAd([self] {
        ChallengeController* c = self.get();
        GameplayController* g = GameplayController::instance.get();
        if (!c || !g) return;
        g->initPlayChallenge(0.0f, c->levelCurrentChallengeId);
        setActive(c->challengePanel.get(), false);
    });
}

void ChallengeController::openChallenge() {
    // The index left from an earlier visit is discarded, so opening starts again at the first
    // challenge.
    SetLevelCurrentChallengeId(0);
    setActive(challengePanel.get(), true);
    if (UIController* ui = UIController::instance.get())
        if (Transform* window = ChildAt(challengePanel.get(), {0})) ui->popupScale(window->gameObject());
    loadChallenge();
}

void ChallengeController::closeChallenge() { setActive(challengePanel.get(), false); }

}  // namespace tb
