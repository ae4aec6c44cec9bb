/*
 * Keeps tutorial progress as comma-joined flags in the save store and ties the first flag that is
 * not done to the overlay child with the same index. The checks and setTutorial read the store
 * again through Flags at each call, so no copy in the component can go stale. Start begins a chain
 * of delayed checks, each of which shows the current overlay and starts the next, while
 * setTutorial writes the flags back and hides the overlay.
 */
#include "game/meta/Tutorial.h"

#include <algorithm>

#include "app/SaveGame.h"
#include "app/StaticVar.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace tb {
namespace {

constexpr int kLastStep = StaticVar::maxTutorialStep;

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// A position past the end counts as not done, so callers can walk up to kLastStep on a short text.
// k must not be negative.
bool Done(const std::vector<std::string>& flags, int k) {
    return k < int(flags.size()) && Trim(flags[std::size_t(k)]) == "1";
}

bool FinishedByKey() { return SaveGame::checkKey(keySaveGame::IsDoneTutorial); }

}  // namespace

std::vector<std::string> Tutorial::Flags() {
    auto text = SaveGame::getKey(keySaveGame::Tutorial);
    if (!text) text = StaticVar::tutorialKey;  // read as a first launch; nothing written
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const auto at = text->find(',', start);
        // Empty pieces are kept, so a position stays equal to its step number: "1,,1" gives three
        // flags.
        out.push_back(text->substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

int Tutorial::checkTutorial(const std::string&) {
    const auto flags = Flags();
    for (int k = 0; k < int(flags.size()); ++k)
        if (!Done(flags, k)) return k;
    // A short text has no flags for the later steps: the first of them is next.
    if (int(flags.size()) <= kLastStep) return int(flags.size());
    return int(flags.size()) + 1;
}

int Tutorial::checkTutorial(int) {
    const auto flags = Flags();
    for (int k = 0; k <= kLastStep; ++k)
        if (!Done(flags, k)) {
            // Progress that stops before the last step is dropped here, so this overload is not a
            // plain query.
            SaveGame::setKey(StaticVar::tutorialKey, keySaveGame::Tutorial);
            return 0;
        }
    return 1;
}

void Tutorial::Awake() {
    if (instance && instance.get() != this) {
        StopAllCoroutines();
        Destroy(gameObject());
        return;
    }
    instance = this;
    if (transform().childCount() > 0) tutorialPanel = transform().GetChild(0);
}

void Tutorial::OnDestroy() {
    // A duplicate destroyed by Awake gets here too and must leave the real instance in place.
    if (instance.get() == this) instance.reset();
}

void Tutorial::Start() {
    // A finished tracker shows nothing, also to a returning player.
    if (!FinishedByKey()) StartCoroutine(DelayedCheck());
}

Routine Tutorial::DelayedCheck() {
    checkScheduled_ = true;
    co_await WaitSeconds{0.2f};
    // Cleared before the check, which would otherwise see a check still pending and end the chain.
    checkScheduled_ = false;
    checkTutorial();
}

Transform* Tutorial::Overlay(int k) const {
    Transform* panel = tutorialPanel.get();
    if (!panel || k < 0 || k >= panel->childCount()) return nullptr;
    return panel->GetChild(k);
}

int Tutorial::checkTutorial() {
    const auto flags = Flags();
    for (int k = 0; k <= kLastStep; ++k) {
        if (Done(flags, k)) continue;
        if (Transform* overlay = Overlay(k); overlay && !overlay->gameObject()->activeSelf())
            overlay->gameObject()->SetActive(true);
        if (!FinishedByKey() && !checkScheduled_) StartCoroutine(DelayedCheck());
        return 0;
    }
    return 1;
}

void Tutorial::setTutorial(int i) {
    if (i < 0) return;
    auto flags = Flags();
    // Never shorter than the first-launch text, and never losing a flag.
    const std::size_t length = std::max<std::size_t>({flags.size(), std::size_t(i) + 1, 62});
    // With 5 stored flags, i = 3 gives 62 flags and i = 70 gives 71, the new ones "0".
    flags.resize(length, "0");
    const std::string done(1, '1');
    for (int k = 0; k <= i; ++k) flags[std::size_t(k)] = done;
    std::string text;
    for (std::size_t k = 0; k < flags.size(); ++k) {
        if (k) text += ',';
        text += flags[k];
    }
    SaveGame::setKey(text, keySaveGame::Tutorial);
    if (Transform* overlay = Overlay(i)) overlay->gameObject()->SetActive(false);
    if (i == kLastStep && !FinishedByKey()) SaveGame::setKey(0, keySaveGame::IsDoneTutorial);
}

void Tutorial::setTutorialIsCheckFirstTime(int i) {
    // A step that is already done, or not yet due, changes nothing.
    if (checkTutorial(std::string()) == i) setTutorial(i);
}

void Tutorial::DescribeForReport(ReportFields& out) const {
    out.Int("current", checkTutorial(std::string()));
    Transform* panel = tutorialPanel.get();
    int shown = -1;
    for (int k = 0; panel && k < panel->childCount(); ++k)
        if (panel->GetChild(k)->gameObject()->activeSelf()) shown = k;
    out.Int("shown", shown);
}

}  // namespace tb
