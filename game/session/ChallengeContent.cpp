/*
 * Connects the challenge panel to scene content and to the driver's report. Registration binds the
 * controller's three scene references by field name and exposes its button methods as named
 * operations, which look up the live controller on each call. The report reads texts and active
 * flags back from the panel's child objects instead of recomputing them from level data, so it
 * depends on the same child order that the controller writes to.
 */
#include "game/session/ChallengeContent.h"

#include <nlohmann/json.hpp>

#include "engine/content/Content.h"
#include "engine/content/Operations.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/driver/Driver.h"
#include "engine/ui/Ui.h"
#include "game/session/ChallengeController.h"
#include "game/session/GameplayController.h"

namespace tb {

namespace {

// Captures the method pointer, not an object, so an operation registered once works with whichever
// controller is current and does nothing when there is none.
void op(const char* name, void (ChallengeController::*fn)()) {
    Operations::Register("ChallengeController", name, [fn] {
        if (ChallengeController* c = ChallengeController::instance.get()) (c->*fn)();
    });
}

// Checks the whole parent chain: a panel that is active itself but sits under an inactive parent
// counts as hidden.
bool shown(Transform* t) { return t && t->gameObject()->activeInHierarchy(); }

std::string textOf(Transform* t) {
    auto* text = t ? t->gameObject()->GetComponent<Text>() : nullptr;
    return text ? text->text : std::string();
}

nlohmann::json challengeReport() {
    nlohmann::json r = nlohmann::json::object();
    ChallengeController* c = ChallengeController::instance.get();
    r["present"] = c != nullptr;
    // Without a controller the report holds only "present": false, so readers must check that
    // before asking for other members.
    if (!c) return r;
    Transform* panel = c->challengePanel.get();
    Transform* body = ChildAt(panel, {0, 1});
    r["shown"] = shown(panel);
    r["index"] = c->LevelCurrentChallengeId();
    const auto* list = ChallengeController::challenges();
    r["count"] = list ? list->size() : 0;
    r["title"] = textOf(ChildAt(body, {0}));
    int towers = 0;
    // Each active mark adds one, so five marks with three switched on report 3. A missing row
    // leaves the count at 0.
    if (Transform* marks = ChildAt(body, {1, 1, 0}))
        for (int k = 0; k < marks->childCount(); ++k) towers += marks->GetChild(k)->gameObject()->activeSelf();
    r["towers"] = towers;
    nlohmann::json figures = nlohmann::json::array();
    if (Transform* f = ChildAt(body, {1, 0, 1}))
        for (int i = 0; i < f->childCount(); ++i)
            if (f->GetChild(i)->gameObject()->activeSelf()) figures.push_back(f->GetChild(i)->gameObject()->name());
    r["figures"] = figures;
    r["gems"] = textOf(ChildAt(body, {1, 2, 0, 1, 0}));
    r["coins"] = textOf(ChildAt(body, {1, 2, 0, 2, 0}));
    // Uses the button's own flag, unlike "shown", so it can be true while the panel is closed.
    r["previous"] = c->previousButton && c->previousButton->activeSelf();
    r["next"] = c->nextButton && c->nextButton->activeSelf();
    return r;
}

}  // namespace

void RegisterChallengeContent() {
    static bool done = false;
    // Later calls return here, so nothing is registered twice.
    if (done) return;
    done = true;
    ComponentRegistry::Register<ChallengeController>("ChallengeController", [](ChallengeController& c, Fields& f) {
        f.ref("challengePanel", c.challengePanel);
        f.ref("previousButton", c.previousButton);
        f.ref("nextButton", c.nextButton);
    });
    op("setNextLevelChallengeUI", &ChallengeController::setNextLevelChallengeUI);
    op("setPreviousLevelChallengeUI", &ChallengeController::setPreviousLevelChallengeUI);
    op("playChallengeLevel", &ChallengeController::playChallengeLevel);
    op("closeChallenge", &ChallengeController::closeChallenge);
    // The home menu's challenge button reaches the panel through here.
    op("openChallenge", &ChallengeController::openChallenge);
    Operations::Register("MetaScreens", "openChallenge", [] {
        if (ChallengeController* c = ChallengeController::instance.get()) c->openChallenge();
    });
}

void RegisterChallengeDriverSteps() {
    Driver::AddReportSection("challenge", &challengeReport);
}

}  // namespace tb
