/*
 * Owns one PlayScene and moves it forward only by ticking the global engine, with waits measured
 * on Time::time(). The constructor prepares the session and builds the board, Drop drags the hero
 * and ticks until the scene shows an outcome, and WaitForWinPanel carries a won level on to its
 * panel. Choices and StateKey only read the board, so they can be called between drops without
 * changing it. ReplayWinningMoves runs the whole sequence over a level's recorded moves and turns
 * the first surprise into a message.
 */
#include "LevelPlay.h"

#include <sstream>

#include "PlayScene.h"
#include "app/SaveGame.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace tb {

namespace {

bool Active(const Ref<GameObject>& g) { return g && g->activeSelf(); }

// The hint shown now, if any (the drag input obeys the first one it finds).
GameObject* ShownHint(GameplayController& s) {
    // The order counts: with two hints active at once, the earlier one in this list is returned.
    for (auto* h : {&s.hintLv1_0, &s.hintLv1_1, &s.hintLv2_0, &s.hintLv3_0, &s.hintLv3_1})
        if (Active(*h)) return h->get();
    return nullptr;
}

}  // namespace

const char* ToString(DropOutcome o) {
    switch (o) {
        case DropOutcome::Continue: return "continues";
        case DropOutcome::Won: return "won";
        case DropOutcome::Lost: return "lost";
        case DropOutcome::Refused: return "refused by the drag hint";
        case DropOutcome::Stuck: return "stuck (no control, no ending)";
        case DropOutcome::NoFloor: return "no visible floor there";
    }
    return "?";
}

LevelPlay::LevelPlay(const LevelDataScriptable& level, int campaignIndex, bool challenge)
    : scene_(std::make_unique<PlayScene>()) {
    GameplayController& s = *scene_->session;
    s.isPlayChallenge = challenge;
    // A negative index becomes 99, so a level outside the campaign does not count as level 0 or 1.
    s.levelCurrent = campaignIndex < 0 ? 99 : campaignIndex;
    // Removed before Build, so a flag saved by an earlier play cannot carry over into this one.
    SaveGame::deleteKey("IsDoneTutorial");
    scene_->Build(level);
    // The session's own start-of-play hints: a new player's first level, and
    // the second level when the hero starts on the ground floor of tower 0.
    if (!challenge && campaignIndex == 0) s.hintLv1_0->SetActive(true);
    if (!challenge && campaignIndex == 1 && scene_->heroFloor() == FloorAddress{0, 0})
        s.hintLv2_0->SetActive(true);
}

// Defined here because unique_ptr needs the complete PlayScene to delete it, and the header only
// declares that class.
LevelPlay::~LevelPlay() = default;

std::vector<FloorAddress> LevelPlay::Choices() const {
    std::vector<FloorAddress> out;
    const auto& towers = scene_->current->towerDatas;
    for (int t = 0; t < static_cast<int>(towers.size()); ++t)
        for (int f = 0; f < static_cast<int>(towers[t].floorDatas.size()); ++f) {
            // Hidden floors are skipped but still counted: if floor 1 of tower 0 is hidden, the
            // list runs (0,0), (1,0) and no address shifts.
            Transform* floor = towers[t].floorDatas[f].floorTransform.get();
            if (floor && floor->gameObject()->activeInHierarchy()) out.push_back({t, f});
        }
    return out;
}

DropOutcome LevelPlay::Drop(FloorAddress a, double limit) {
    PlayScene& sc = *scene_;
    bool visible = false;
    // Matching against the list also turns away addresses outside the board, with no indexing by
    // the caller's numbers.
    for (const auto& c : Choices()) visible = visible || c == a;
    if (!visible) return DropOutcome::NoFloor;
    // Read before the drag, since an accepted drop can hide the hint. If this same hint is still
    // active afterwards, the drop was refused.
    GameObject* hint = ShownHint(*sc.session);
    const int wins = sc.session->countLvWin;
    sc.DragHero(a);
    if (hint && hint->activeSelf()) {
        // Lets the hero get back first, so that the next Drop does not begin in mid-return.
        sc.WaitForControl(limit);
        return DropOutcome::Refused;
    }
    const double until = Time::time() + limit;
    while (Time::time() < until) {
        // Endings are tested before control, so a joystick that is active on a decided board does
        // not read as Continue. The first test comes before any tick, which catches an outcome the
        // drag itself brought about.
        if (sc.session->countLvWin != wins || sc.winShown()) return DropOutcome::Won;
        if ((sc.hero() && sc.hero()->isDead) || sc.loseShown()) return DropOutcome::Lost;
        if (sc.joy->isJoystick) return DropOutcome::Continue;
        Engine::Get().Tick();
    }
    return DropOutcome::Stuck;
}

bool LevelPlay::WaitForWinPanel(double limit) {
    const double until = Time::time() + limit;
    while (!scene_->winShown() && Time::time() < until) Engine::Get().Tick();
    // Asked again after the loop, because the panel may appear on the very tick that passes the
    // time limit.
    return scene_->winShown();
}

int LevelPlay::heroPower() const { return scene_->heroPower(); }

std::string LevelPlay::StateKey() const {
    // The hero is written as "H" where it stands: its place among the
    // floor's records changes with every drop on its own floor, and no rule
    // reads that place.
    std::ostringstream k;
    // With power 5, towers 0 and 1 in play, the hero alone on one floor and one object of type 2,
    // value 3, position 1 on the next tower, the key is "5|0,1[(H)][(2:3:1 )]".
    k << scene_->heroPower() << '|' << scene_->map->towerInteractive_1 << ',' << scene_->map->towerInteractive_2;
    for (const auto& tower : scene_->current->towerDatas) {
        k << '[';
        for (const auto& floor : tower.floorDatas) {
            Transform* obj = floor.floorTransform.get();
            // A floor that is not shown opens with "{" and still lists its records, so revealing
            // it changes the key.
            k << (obj && obj->gameObject()->activeInHierarchy() ? '(' : '{');
            bool hero = false;
            for (const auto& r : floor.floorPosDatas) {
                if (r.posDataObject.objectType == ObjectType::PlayerCharacter) {
                    hero = true;
                    continue;
                }
                k << static_cast<int>(r.posDataObject.objectType) << ':' << r.posDataObject.value << ':'
                  << static_cast<int>(r.posType) << ' ';
            }
            k << (hero ? "H)" : ")");
        }
        k << ']';
    }
    return k.str();
}

std::string ReplayWinningMoves(const LevelDataScriptable& level, int campaignIndex, bool challenge,
                               double* gameSeconds) {
    LevelPlay play(level, campaignIndex, challenge);
    const double start = Time::time();
    auto where = [&](std::size_t i) {
        std::ostringstream s;
        s << level.name << " (level " << level.levelId << "): move " << i + 1 << " of "
          << level.winningMoves.size() << " onto (" << level.winningMoves[i].tower << ", "
          << level.winningMoves[i].floor << ") with power " << play.heroPower() << ": ";
        return s.str();
    };
    if (level.winningMoves.empty()) return level.name + ": no winning moves";
    for (std::size_t i = 0; i < level.winningMoves.size(); ++i) {
        // Built before the drop, so the message gives the power the hero went in with.
        const std::string at = where(i);
        const DropOutcome o = play.Drop(level.winningMoves[i]);
        const bool last = i + 1 == level.winningMoves.size();
        // The win must fall exactly on the last move: of three moves, a win on the second fails
        // here and a Continue on the third fails on the next line.
        if (o == DropOutcome::Won && !last) return at + "the level was already won";
        if (o == DropOutcome::Continue && last) return at + "the level goes on after the last move";
        if (o != DropOutcome::Won && o != DropOutcome::Continue) return at + ToString(o);
    }
    if (!play.WaitForWinPanel()) return level.name + ": won, but the win panel never showed";
    // Written only on success; the time includes the wait for the win panel but not the building
    // of the level.
    if (gameSeconds) *gameSeconds = Time::time() - start;
    return {};
}

}  // namespace tb
