// What happens after every floor action: play goes on, the hero continues on
// its floor, the towers in play move on, a target finale runs, or the level
// ends. Also the giant-boss finale.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/SaveGame.h"
#include "app/StaticVar.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/Tween.h"
#include "engine/physics/Physics.h"
#include "engine/render/SceneRender.h"
#include "engine/ui/Ui.h"
#include "game/board/BoardCalls.h"
#include "game/board/FinaleCamera.h"
#include "game/board/JoystickNumberController.h"
#include "game/board/LoadMapController.h"
#include "game/board/Props.h"
#include "game/meta/MainCamera.h"
#include "game/session/GameplayController.h"
#include "game/session/SessionCalls.h"

namespace tb {

namespace {
// How much higher the hero's badge sits over the transformed figure.
constexpr float kFigureBadgeRise = 1.12f;

// Hides a character's model, except the branch that holds `keep` (the
// transformation node sits inside the hero's model) and its shadow: the
// transformed figure stands on the same spot of the ground.
void HideModelAround(GameObject* model, Transform* keep) {
    // Climbs from `keep` until the node directly under the model is reached, since only direct
    // children are switched below. For model > hips > node, the branch is hips, so hips stays on
    // with everything in it.
    Transform* branch = keep;
    while (branch && branch->parent() != &model->transform()) branch = branch->parent();
    // A null `keep`, or one outside this model, climbs to null. There is no branch to spare then,
    // so the whole model goes, its shadow included.
    if (!branch) {
        model->SetActive(false);
        return;
    }
    // Only active flags change here; nothing is destroyed or moved, so the parts can be shown
    // again later.
    for (Transform* part : model->transform().children())
        if (part != branch && part->gameObject()->name() != "Shadow") part->gameObject()->SetActive(false);
}

// Passes null through, so nested calls can walk a long child path and give null if an early step
// is missing. Callers depend on child order: moving nodes in a panel or model changes what these
// indices reach.
Transform* Child(Transform* t, int i) { return t ? t->GetChild(i) : nullptr; }
Transform* Child(const Ref<GameObject>& g, int i) { return g ? g->transform().GetChild(i) : nullptr; }

// Accepts null, so a lookup through Child can be handed over unchecked and a missing node is
// skipped.
void SetActive(Transform* t, bool on) {
    if (t) t->gameObject()->SetActive(on);
}

// Reads the object's own flag, while ActiveCharacter below also requires every parent to be
// active. The panels use this one to tell whether they have been opened or closed.
bool Shown(const Ref<GameObject>& g) { return g && g->activeSelf(); }

bool ActiveCharacter(AnimScript* a) { return a && a->gameObject()->activeInHierarchy(); }

// Looks for the label on the node or below it. A missing node or label leaves the text as it was,
// without an error.
void SetText(Transform* t, const std::string& text) {
    if (!t) return;
    if (auto* label = t->gameObject()->GetComponentInChildren<Text>(true)) label->text = text;
}

// The number on the hero's badge is its strength. A missing hero or badge counts as 0, which can't
// beat an enemy of 0 or more because the comparisons in this code are strict.
int Power(PlayerCharacterController* hero) {
    return hero && hero->numberValueScript ? hero->numberValueScript->valueNumber : 0;
}

std::string EnemyText(int enemyId) { return ToString(static_cast<EnemyCharacterId>(enemyId)); }

bool IsEnemy(ObjectType t) { return t == ObjectType::EnemyCharacter || t == ObjectType::GIANT_BOSS; }

bool IsAdPlacement(ObjectType t) { return t == ObjectType::GadsmeVideoObject || t == ObjectType::GadsmeBannerObject; }

// Picks one clip of a family at random by remainder: a draw of 500 from 3 clips gives 500 % 3 = 2,
// the third clip. The empty check also keeps the remainder from dividing by zero.
std::string Drawn(const std::vector<std::string>& family, const std::string& fallback) {
    if (family.empty()) return fallback;
    return family[Random::Range(0, 1000) % family.size()];
}

// Turns the hit word of an attack into a position: the child 0, 1 or 2 of the damage node. Any
// other word, or a missing child, gives the holder's own position. `fallback` must not be null
// when `damagePos` is, because the holder is dereferenced.
glm::vec3 HitPoint(Transform* damagePos, Transform* fallback, const std::string& word) {
    Transform* holder = damagePos ? damagePos : fallback;
    int i = -1;
    if (word == "Top") i = 0;
    else if (word == "Middle") i = 1;
    else if (word == "Bottom") i = 2;
    Transform* p = i >= 0 ? Child(holder, i) : nullptr;
    return (p ? p : holder)->position();
}

// A record of kind `type` anywhere on the given towers.
bool AnyOf(const LevelDataScriptable& level, ObjectType type, int fromTower = -1, int toTower = -1) {
    // With the default of -1 for `fromTower` the whole level is searched. Otherwise both ends
    // count, so 1 and 1 looks at tower 1 alone; give both ends, since a `toTower` left at -1 would
    // rule out every tower.
    for (int t = 0; t < static_cast<int>(level.towerDatas.size()); ++t) {
        if (fromTower >= 0 && (t < fromTower || t > toTower)) continue;
        for (const auto& f : level.towerDatas[t].floorDatas)
            for (const auto& r : f.floorPosDatas)
                if (r.posDataObject.objectType == type) return true;
    }
    return false;
}

}  // namespace

// Counts ordinary enemies and giant bosses in the two towers in play, from the current level data.
// An index outside the level adds nothing, so the pair may point past the last tower.
int LoadMapController::enemyCountOfPair() const {
    auto current = levelDataCurrent();
    if (!current) return 0;
    int n = 0;
    for (int t : {towerInteractive_1, towerInteractive_2}) {
        if (t < 0 || t >= static_cast<int>(current->towerDatas.size())) continue;
        for (const auto& f : current->towerDatas[t].floorDatas)
            for (const auto& r : f.floorPosDatas) n += IsEnemy(r.posDataObject.objectType) ? 1 : 0;
    }
    return n;
}

// Decides what follows a floor action. The checks run from most to least pressing: enemies left in
// the pair, a win by kills, no tower left to move to, objects still to collect, and only then the
// move to the next pair. Each early exit either starts an ending or gives the joystick back, so a
// new branch must do one of the two or the player is left without control.
Routine LoadMapController::checkEmptyEnemyTowerInteractive() {
    co_await EndOfFrame{};
    auto start = levelDataStart();
    auto current = levelDataCurrent();
    if (!start || !current) co_return;
    const auto target = start->typeLevelTargetWin;
    const int last = static_cast<int>(current->towerDatas.size()) - 1;
    // The pair can't move on while it holds an enemy. autoLastAction gets the first chance; the
    // joystick continues only when it returns false, otherwise the player could act during a
    // finale.
    if (enemyCountOfPair() > 0) {
        if (!autoLastAction()) continueJoystick();
        co_return;
    }
    // Every enemy killed wins, whatever order the towers were cleared in
    // (the hero may have taken a later tower's enemies first).
    if (target == TypeLevelTargetWin::KillAllEnemies &&
        (towerInteractive_2 == last ||
         (!AnyOf(*current, ObjectType::EnemyCharacter) && !AnyOf(*current, ObjectType::GIANT_BOSS)))) {
        StartCoroutine(win(true, 0));
        co_return;
    }
    // The second tower is already the last one, so there is no next pair. With 4 towers the
    // indices run from 0 to 3, and play stays here once towerInteractive_2 is 3.
    if (towerInteractive_2 >= static_cast<int>(start->towerDatas.size()) - 1) {
        co_await WaitSeconds{0.1f};
        if (!autoLastAction()) continueJoystick();
        co_return;
    }
    // Before the boss tower comes into play, the tower in front of it must be down to one floor.
    // With 4 towers, `last` is 3: while tower 2 still has 2 or more floors the pair stays, and
    // with one floor left it moves on to towers 2 and 3.
    if (target == TypeLevelTargetWin::KillGiantBoss && towerInteractive_2 == last - 1 &&
        current->towerDatas[towerInteractive_2].floorDatas.size() >= 2) {
        co_await EndOfFrame{};
        continueJoystick();
        co_return;
    }
    if (target == TypeLevelTargetWin::SeduceGirl || target == TypeLevelTargetWin::BonusLevel) {
        // For these two targets the goal objects are spread over the towers, so the pair stays
        // until neither tower holds one. Each call passes the same index twice to search a single
        // tower.
        const ObjectType group =
            target == TypeLevelTargetWin::SeduceGirl ? ObjectType::SeduceGirls : ObjectType::TreasureBonus;
        if (AnyOf(*current, group, towerInteractive_1, towerInteractive_1) ||
            AnyOf(*current, group, towerInteractive_2, towerInteractive_2)) {
            co_await EndOfFrame{};
            continueJoystick();
            co_return;
        }
        // Both towers have been emptied of goal objects; the pause comes before the camera leaves
        // them.
        co_await WaitSeconds{1.2f};
    }
    // The pair slides by one tower, from (0, 1) to (1, 2), so the former right tower becomes the
    // left one. The first line must run before the second, which changes the value it copies.
    towerInteractive_1 = towerInteractive_2;
    towerInteractive_2 = towerInteractive_2 + 1;
    Transform* a = Child(mapTowerTransform.get(), towerInteractive_1);
    Transform* b = Child(mapTowerTransform.get(), towerInteractive_2);
    // Centres the camera between the two towers: at x = 2 and x = 6 it goes to x = 4. If either
    // tower node is missing the camera stays where it is, but play still goes on.
    if (Transform* cam = BoardCalls::cameraFollowTransform(); cam && a && b)
        Tweens::Move(*cam, {(a->position().x + b->position().x) / 2.0f, 0, 0}, 0.5f).SetEase(Ease::easeOutQuad);
    // As long as the camera tween, so the joystick returns when the move is done.
    co_await WaitSeconds{0.5f};
    if (!autoLastAction()) continueJoystick();
}

// Tries to play the closing action without the player. True means a routine has been started and
// playingOut_ is set, so the caller must not continue the joystick; false means nothing was
// started and play goes on.
bool LoadMapController::autoLastAction() {
    auto start = levelDataStart();
    auto current = levelDataCurrent();
    auto* joy = JoystickNumberController::instance.get();
    Ref<PlayerCharacterController> hero = joy ? joy->playerCharacterController : nullptr;
    if (!start || !current || !hero) return false;
    const int last = static_cast<int>(current->towerDatas.size()) - 1;
    const FloorAddress heroFloor = getFloorByTransform(hero->floorCurrent.get());
    const int h = Power(hero.get());

    struct Found {
        FloorAddress at;
        int power;
    };
    std::vector<Found> enemies;
    // Indices past the end are clamped to the last tower, and a pair that becomes equal is cut to
    // one entry. With `last` = 2, the pair (2, 3) becomes (2, 2) and then just 2; without the cut
    // a lone enemy would be found twice and the single-enemy test below would fail.
    std::vector<int> pair{std::min(towerInteractive_1, last), std::min(towerInteractive_2, last)};
    if (pair[0] == pair[1]) pair.pop_back();
    for (int t : pair) {
        if (t < 0) continue;
        const auto& floors = current->towerDatas[t].floorDatas;
        for (int f = 0; f < static_cast<int>(floors.size()); ++f)
            for (const auto& r : floors[f].floorPosDatas)
                if (r.posDataObject.objectType == ObjectType::EnemyCharacter) {
                    // The record's value is only the starting point: a number label on the enemy's
                    // object takes precedence, so the comparison uses the figure on the board.
                    int power = r.posDataObject.value;
                    if (Transform* o = r.posDataObject.objectTransform.get())
                        if (auto* label = o->gameObject()->GetComponent<NumberValue>()) power = label->valueNumber;
                    enemies.push_back({{t, f}, power});
                }
    }
    // Needs exactly one ordinary enemy in the pair, on the hero's own floor, and a hero that is
    // strictly stronger: 12 against 10 starts the fight, 10 against 10 leaves the move to the
    // player. Giant bosses aren't in this list; they are handled in the switch below.
    if (enemies.size() == 1 && enemies[0].at == heroFloor && h > enemies[0].power) {
        // Only the fight goes on by itself: an item before the enemy waits
        // for the player's drop.
        startBoardRoutine(checkFloorObject(hero->floorCurrent, true));
        return playingOut_ = true;
    }

    // The first object beside the hero, as the floor check sees it: an ad
    // placement standing before the girl or the treasure is not in the way.
    auto firstBeside = [&]() -> const FloorPosData* {
        // The result points into the floor's own record list, so it is good only until that list
        // changes. The callers below use it at once and hand the routines the object's transform
        // instead.
        FloorData* fd = floorAt(heroFloor);
        if (!fd) return nullptr;
        for (const auto& r : fd->floorPosDatas)
            if (r.posType != FloorPosType::PosLeft && !IsAdPlacement(r.posDataObject.objectType) &&
                r.posDataObject.objectType != ObjectType::PlayerCharacter)
                return &r;
        return nullptr;
    };
    switch (start->typeLevelTargetWin) {
        // Nothing to play out here: checkEmptyEnemyTowerInteractive starts the win for this target
        // itself.
        case TypeLevelTargetWin::KillAllEnemies: return false;
        case TypeLevelTargetWin::SaveGirl:
        case TypeLevelTargetWin::FindTreasure: {
            // Both targets share one rule: the girl or the treasure must be the first object
            // beside the hero. With an item or an enemy in front of it the answer is false, and
            // the player has to clear that first.
            const bool girl = start->typeLevelTargetWin == TypeLevelTargetWin::SaveGirl;
            const FloorPosData* r = firstBeside();
            if (!r || r->posDataObject.objectType != (girl ? ObjectType::SaveGirl : ObjectType::Treasure)) return false;
            if (girl) startBoardRoutine(actionSaveGirl(r->posDataObject.objectTransform));
            else startBoardRoutine(actionTreasure(r->posDataObject.objectTransform));
            return playingOut_ = true;
        }
        case TypeLevelTargetWin::KillGiantBoss: {
            // The boss fight needs the last tower in play, reduced to one floor that holds the
            // boss and nothing else.
            if (towerInteractive_2 != last) return false;
            const auto& floors = current->towerDatas[last].floorDatas;
            if (floors.size() != 1 || floors[0].floorPosDatas.size() != 1 ||
                floors[0].floorPosDatas[0].posDataObject.objectType != ObjectType::GIANT_BOSS)
                return false;
            Transform* bossT = floors[0].floorPosDatas[0].posDataObject.objectTransform.get();
            Ref<EnemyCharacterScript> boss = bossT ? bossT->gameObject()->GetComponent<EnemyCharacterScript>() : nullptr;
            if (!boss) return false;
            // Prefers the number on the boss's label and falls back to the value in the level data
            // when there is no label.
            const int b = boss->numberValueScript ? boss->numberValueScript->valueNumber
                                                  : floors[0].floorPosDatas[0].posDataObject.value;
            FloorData* mine = floorAt(heroFloor);
            // One record or none on the hero's floor counts as nothing left to use there. The
            // fight then starts even if it will be lost: with 30 against 50 a lone hero goes to
            // its defeat, while a hero with something still beside it gets false and can go on
            // gathering strength.
            const bool alone = !mine || mine->floorPosDatas.size() <= 1;
            if (h > b || alone) {
                if (StaticVar::isCounterVailingAttack) startBoardRoutine(actionGiantBossCounterVailingAttack(hero, boss));
                else startBoardRoutine(actionGiantBossNormal(hero, boss));
                return playingOut_ = true;
            }
            return false;
        }
        case TypeLevelTargetWin::SeduceGirl:
        case TypeLevelTargetWin::BonusLevel: {
            const ObjectType group = start->typeLevelTargetWin == TypeLevelTargetWin::SeduceGirl
                                         ? ObjectType::SeduceGirls
                                         : ObjectType::TreasureBonus;
            // Searches the whole level, not just the pair, so one girl or bonus treasure left in
            // any tower holds back the win.
            if (AnyOf(*current, group)) return false;
            StartCoroutine(win(true, 0));
            return playingOut_ = true;
        }
    }
    return false;
}

// Walks the hero to the chest, opens it, sends the coins flying and starts the win. References are
// tested again after the waits, because hero and chest can disappear while the routine sleeps.
Routine LoadMapController::actionTreasure(Ref<Transform> treasure) {
    BoardCalls::notRaycastItem(true);
    co_await EndOfFrame{};
    auto* joy = JoystickNumberController::instance.get();
    Ref<PlayerCharacterController> hero = joy ? joy->playerCharacterController : nullptr;
    if (!hero || !treasure) co_return;
    // The run stops 0.4 short of the chest and covers 0.7 units a second. From 3 units away that
    // is 2.6 units in about 3.7 s. Closer than 0.4 the distance is clamped to 0, so the hero stays
    // put and the wait is zero. The distance is absolute but the move is towards +x, so the chest
    // has to stand to the hero's right.
    const float d = std::max(std::abs(hero->transform().position().x - treasure->position().x) - 0.4f, 0.0f);
    hero->setAnim("Run", true, 0, 0.05f, false, "", false, 0);
    Tweens::Move(hero->transform(), hero->transform().position() + glm::vec3(d, 0, 0), d / 0.7f).SetEase(Ease::linear);
    co_await WaitSeconds{d / 0.7f};
    if (!hero) co_return;
    const float o = hero->getDurationClipByName("OpenChest");
    hero->setAnim("OpenChest", false, 0, 0, true, Drawn(hero->getListSameAnim("Win"), "Win"), true, 0.05f);
    // The chest starts to open 0.2 s before the hero's clip ends. The clamp keeps the wait from
    // going negative for a very short clip.
    co_await WaitSeconds{std::max(o - 0.2f, 0.0f)};
    if (treasure && treasure->gameObject()->activeInHierarchy())
        if (auto* anim = treasure->gameObject()->GetComponentInChildren<AnimScript>())
            anim->setAnim("Treasure_Open", false, 0, 0, false, "", false, 0);
    co_await WaitSeconds{0.35f};
    CoinFlight fl;
    fl.coin = 20;
    fl.countSeed = 10;
    fl.startTransform = treasure.get();
    fl.offsetStart = {0, 0.6f, 0};
    // The coins' target is found by child position in the in-game panel. Without a session or
    // panel the field keeps its default value.
    if (auto* s = GameplayController::instance.get(); s && s->ingamePanel)
        fl.targetFly = Child(Child(Child(Child(Child(&s->ingamePanel->transform(), 2), 1), 0), 0), 1);
    fl.offsetCurve = {-2, 1};
    fl.timeRange = {1, 1.4f};
    fl.timeDelayFly = {0.25f, 0.6f};
    fl.source = "treasure";
    BoardCalls::coinFlyEffect(fl);
    StartCoroutine(win(true, 1));
}

// Same approach as actionTreasure, but the hero stops 0.6 away: from 3 units that is 2.4 units in
// about 3.4 s. The girl then dances and the win starts with a delay of 2 s.
Routine LoadMapController::actionSaveGirl(Ref<Transform> girl) {
    BoardCalls::notRaycastItem(true);
    co_await EndOfFrame{};
    auto* joy = JoystickNumberController::instance.get();
    Ref<PlayerCharacterController> hero = joy ? joy->playerCharacterController : nullptr;
    if (!hero || !girl) co_return;
    const float d = std::max(std::abs(hero->transform().position().x - girl->position().x) - 0.6f, 0.0f);
    hero->setAnim("Run", true, 0, 0.05f, false, "", false, 0);
    Tweens::Move(hero->transform(), hero->transform().position() + glm::vec3(d, 0, 0), d / 0.7f).SetEase(Ease::linear);
    co_await WaitSeconds{d / 0.7f};
    co_await WaitSeconds{0.1f};
    auto start = levelDataStart();
    if (start && start->typeLevelTargetWin == TypeLevelTargetWin::SaveGirl) BoardCalls::onSound(keySound::GirlWin);
    if (girl)
        if (auto* anim = girl->gameObject()->GetComponentInChildren<AnimScript>())
            anim->setAnim(Drawn(anim->getListSameAnim("Dance"), "Dance"), false, 0, 0, false, "", false, 0);
    StartCoroutine(win(true, 2));
}

namespace {
// Shared by win and lose so both report the same fields. Levels are stored from 0 and reported
// from 1: index 4 is sent as "level_5".
std::vector<Parameter> LevelEndParameters(int levelCurrent, const char* result) {
    return {Parameter("session", SaveGame::getValueNode(keyDataSave::SessionOpen, 0)),
            Parameter("internet_status", BoardCalls::checkNetwork() ? "True" : "False"),
            Parameter("playtime", static_cast<std::int32_t>(Time::realtimeSinceStartup())),
            Parameter("level_name", "level_" + std::to_string(levelCurrent + 1)), Parameter("result", result)};
}
}  // namespace

// Ends the level as won: stops input, fixes the reward, lets the hero celebrate, saves progress,
// opens the panel and clears the board behind it. `timeDelay` comes on top of the 2 s celebration,
// so actionTreasure, which passes 1, waits 3 s before the panel.
Routine LoadMapController::win(bool isSetWinAnim, float timeDelay) {
    playingOut_ = true;
    if (auto* joy = JoystickNumberController::instance.get()) joy->disableJoystick();
    GameplayController* s = GameplayController::instance.get();
    if (!s) {
        log::Error("win without a session");
        co_return;
    }
    // A second win that arrives once the panel is open ends here, before it can count the win or
    // pay the reward again.
    if (Shown(s->winPanel)) co_return;
    // The panel's bonus can start the next level before this routine logs
    // its end, so the level just played is taken now.
    const int played = s->levelCurrent;
    ++s->countLvWin;
    BoardCalls::notRaycastItem(true);
    co_await EndOfFrame{};
    auto start = levelDataStart();
    // A challenge pays the coins and gems set in its level data; every other level pays 100 coins
    // and no gems. coinEnd is set before the panel texts and the spin below read it.
    if (s->isPlayChallenge && start) {
        coinEnd = start->challengeData.coinReward;
        SaveGame::setValueNode(keyDataSave::Diamond, start->challengeData.gemReward, false);
        BoardCalls::setDiamond();
    } else {
        coinEnd = 100;
    }
    if (isSetWinAnim) {
        auto* joy = JoystickNumberController::instance.get();
        if (PlayerCharacterController* hero = joy ? joy->playerCharacterController.get() : nullptr) {
            if (ActiveCharacter(hero))
                hero->setAnim(Drawn(hero->getListSameAnim("Win"), "Win"), false, 0, 0, false, "", false, 0);
            // The badge is hidden for the celebration whether or not the hero could play its clip.
            if (hero->numberValueScript) SetActive(hero->numberValueScript->numberPos.get(), false);
        }
        co_await WaitSeconds{2.0f};
    }
    co_await WaitSeconds{timeDelay};
    for (keyMusic m : {keyMusic::InGame, keyMusic::MusicGiantBoss, keyMusic::MusicSeduceGirl}) BoardCalls::offMusic(m);
    // A challenge leaves campaign progress alone: only an ordinary win steps the saved level and
    // passes the new number on.
    if (!s->isPlayChallenge) {
        const int level = SaveGame::stepLevel(1);
        BoardCalls::setBootLevel(level);
        BoardCalls::userProperty_Levelup(level, 0.1f);
    }
    // Decides two things on the panel: whether the bonus button shows its first child now, and
    // whether the plain collect button appears at all later on.
    const bool paid = s->levelCurrent >= BoardCalls::levelMaxFreeRewardWin() || s->isPlayChallenge;
    Transform* row = Child(Child(s->winPanel, 3), 2);
    Transform* collect = Child(row, 1);
    Transform* bonus = Child(row, 0);
    SetText(collect, "Collect " + std::to_string(coinEnd));
    // Hidden at first; it comes up about 4 s after the panel, and only when `paid` is true.
    SetActive(collect, false);
    SetText(Child(bonus, 1), "+" + std::to_string(coinEnd));
    SetActive(Child(bonus, 0), paid);
    if (s->ingamePanel) s->ingamePanel->SetActive(false);
    if (s->winPanel) s->winPanel->SetActive(true);
    SessionCalls::setTutorialIsCheckFirstTime(4);  // the overlay tutorial's last taught step
    setGadsmeIngame(true);
    co_await EndOfFrame{};

    // The panel has been up for a frame by now, so the board disappears behind it. Nothing after
    // this call may use board objects.
    clearMap();
    const auto& rates = StaticVar::levelShowRate;
    // The rating request needs all three: not rated yet, not a challenge, and a level index on the
    // list. When it is due, the bonus button and the release of input wait until the rating panel
    // has been shown.
    const bool rateDue = !SaveGame::checkKey(keySaveGame::IsRateGame) && !s->isPlayChallenge &&
                         std::find(rates.begin(), rates.end(), s->levelCurrent) != rates.end();
    SetActive(bonus, !rateDue);
    Transform* needle = Child(Child(s->winPanel, 3), 1);
    // Each part is looked up before its object is taken, so a missing needle or label is passed as
    // null and not dereferenced.
    s->spinWinPanelRoutine = BoardCalls::spinWinPanel(Child(needle, 1) ? Child(needle, 1)->gameObject() : nullptr,
                                                      Child(needle, 2) ? Child(needle, 2)->gameObject() : nullptr,
                                                      Child(bonus, 1) ? Child(bonus, 1)->gameObject() : nullptr, coinEnd);
    BoardCalls::onSound(keySound::Win);
    if (!rateDue) BoardCalls::notRaycastItem(false);
    co_await WaitSeconds{1.0f};
    // The player may have left the panel during the wait; without this test its music would start
    // over the next level.
    if (Shown(s->winPanel)) BoardCalls::onMusic(keyMusic::EndGameBG);
    co_await WaitSeconds{1.0f};
    if (rateDue) {
        BoardCalls::showRatePanel();
        BoardCalls::logEvent("rate_show", {Parameter("rate_position", "win_level")});
        co_await EndOfFrame{};
    }
    BoardCalls::notRaycastItem(false);
    SetActive(bonus, true);
    co_await WaitSeconds{2.0f};
    if (Shown(s->winPanel) && paid) SetActive(collect, true);
    // Logged even if the panel has been closed meanwhile, so it uses `played` and not the
    // session's current level.
    BoardCalls::logEvent("level_end", LevelEndParameters(played, "win"));
    // The milestones are counted from 1: a played index of 4 gives 5, which is on the list and
    // logs "campaign_level_complete_5". An index of 3 gives 4 and logs nothing.
    const int n = played + 1;
    for (int m : {1, 3, 5, 8, 10, 15, 20})
        if (n == m)
            BoardCalls::logEvent("campaign_level_complete_" + std::to_string(n),
                                 {Parameter("session", SaveGame::getValueNode(keyDataSave::SessionOpen, 0))});
}

// Ends the level as lost. The order matches win: input off, a pause on the board, panel up, and
// the board cleared a frame later. Progress and coins aren't touched.
Routine LoadMapController::lose() {
    playingOut_ = true;
    if (auto* joy = JoystickNumberController::instance.get()) joy->disableJoystick();
    GameplayController* s = GameplayController::instance.get();
    if (!s) {
        log::Error("lose without a session");
        co_return;
    }
    if (Shown(s->losePanel)) co_return;
    // Taken before the first wait, so the event at the end names the level that was lost even if
    // the session has moved on.
    const int played = s->levelCurrent;
    co_await EndOfFrame{};
    // Every ordinary enemy still active on the board celebrates, in all towers and not just the
    // pair. The clip name is built from the enemy's id with "_Win" added, so each enemy kind needs
    // a clip of that name.
    if (auto current = levelDataCurrent())
        for (auto& tower : current->towerDatas)
            for (auto& f : tower.floorDatas)
                for (auto& r : f.floorPosDatas)
                    if (r.posDataObject.objectType == ObjectType::EnemyCharacter)
                        if (Transform* o = r.posDataObject.objectTransform.get())
                            if (auto* enemy = o->gameObject()->GetComponent<EnemyCharacterScript>();
                                enemy && ActiveCharacter(enemy))
                                enemy->setAnim(EnemyText(enemy->enemyCharacterId) + "_Win", true, 0, 0, false, "",
                                               false, 0);
    co_await WaitSeconds{2.5f};
    for (keyMusic m : {keyMusic::InGame, keyMusic::MusicGiantBoss, keyMusic::MusicSeduceGirl}) BoardCalls::offMusic(m);
    SetText(Child(Child(Child(s->losePanel, 2), 0), 0),
            s->isPlayChallenge ? "CHALLENGE LEVEL " + std::to_string(s->levelCurrentChallengeId + 1)
                               : "LEVEL " + std::to_string(s->levelCurrent + 1));
    Transform* row = Child(Child(s->losePanel, 3), 2);
    // Children 0 and 1 exclude each other: one is for ordinary levels, the other for challenges.
    // Child 2 stays off until the end of the routine.
    SetActive(Child(row, 0), !s->isPlayChallenge);
    SetActive(Child(row, 1), s->isPlayChallenge);
    SetActive(Child(row, 2), false);
    if (s->ingamePanel) s->ingamePanel->SetActive(false);
    if (s->losePanel) s->losePanel->SetActive(true);
    BoardCalls::onSound(keySound::Lose);
    BoardCalls::notRaycastItem(false);
    setGadsmeIngame(true);
    co_await EndOfFrame{};
    clearMap();
    co_await WaitSeconds{3.5f};
    if (Shown(s->losePanel)) BoardCalls::onMusic(keyMusic::LoseBG);
    co_await WaitSeconds{0.5f};
    // About 4 s after the panel opens. If the player has already left it, neither the last button
    // nor the event follows.
    if (Shown(s->losePanel)) {
        SetActive(Child(row, 2), true);
        BoardCalls::logEvent("level_end", LevelEndParameters(played, "lose"));
    }
}

// --- giant boss -------------------------------------------------------------

Routine LoadMapController::scaleCamera(float /*offset*/, float time) {
    GameplayController* s = GameplayController::instance.get();
    Ref<CameraComponent> cam = s && s->cameraInGame ? s->cameraInGame : Ref<CameraComponent>(CameraComponent::Main());
    if (!cam) {
        log::Warning("scaleCamera no board camera");
        co_return;
    }
    // The size is always worked out from this starting value, so the steps don't add up. With a
    // start of 5 the swing is 1.1, and a curve value of 1 gives 6.1.
    const float s0 = cam->orthographicSize;
    const float a = 0.22f * s0;
    // Steps of 0.02 s: a time of 0.4 gives 20. Rounding matters because the float division may
    // land just under 20. One step is taken per frame, so the real length follows the frame rate:
    // 20 steps at 60 frames a second take about 0.33 s.
    const int n = static_cast<int>(std::nearbyint(time / 0.02f));
    for (int i = 0; i < n; ++i) {
        if (cam) cam->orthographicSize = s0 + a * curveScaleCamera.Evaluate(static_cast<float>(i) / n);
        co_await EndOfFrame{};
    }
}

// After the opening zoom, the camera takes in the hero as it will stand
// grown (with its badge and the transformed figure) and the boss.
Routine LoadMapController::giantBossFrame(Ref<PlayerCharacterController> hero, Ref<EnemyCharacterScript> boss,
                                          RoutineHandle zoom) {
    // Cleared before any wait or early exit, so giantBossKnockOut can't place its tower by the
    // frame of an earlier fight.
    finaleFramed_ = false;
    // The zoom writes the camera size on every frame, so framing has to wait for it; otherwise the
    // two would fight over the same value and the view would be measured in mid-zoom.
    co_await WaitRoutine{zoom};
    GameplayController* s = GameplayController::instance.get();
    Ref<CameraComponent> cam = s && s->cameraInGame ? s->cameraInGame : Ref<CameraComponent>(CameraComponent::Main());
    Transform* rig = CameraFollow::instance ? &CameraFollow::instance->transform() : nullptr;
    if (!hero || !boss || !cam || !rig) co_return;
    const glm::vec3 feet = hero->transform().position();
    // The badge height is read in the hero's local space and raised by the same factor that
    // giantBossTransform applies later: 1.95 becomes about 2.18. The 4.0 passed below is the scale
    // the hero reaches in giantBossOpening; change these together.
    const float badge = hero->numberValueScript && hero->numberValueScript->numberPos
                            ? hero->numberValueScript->numberPos->localPosition().y
                            : 1.95f;
    const glm::ivec2 screen = Screen::size();
    const float aspect = screen.y > 0 ? float(screen.x) / float(screen.y) : 0.5625f;
    const FinaleView view = FrameBox(FinaleBox({feet.x, feet.y}, 4.0f, badge * kFigureBadgeRise, 0.7f, *boss), 0.5f,
                                     CurrentView(*cam),
                                     aspect, FinaleInsets(screen));
    finaleFramed_ = true;
    // An orthographic size is half the view's height, so size times aspect is half its width.
    // Centre 10, size 6 and aspect 0.5625 put the right edge at 13.375.
    finaleRight_ = view.center.x + view.size * aspect;
    MoveFinaleCamera(*cam, *rig, view, 0.8f);
}

void LoadMapController::addForceFloor_1_Part(Transform* item, glm::vec3 center, glm::vec3 direction, float force,
                                             float gravity) {
    BurstPiece(item, center, direction, force, gravity, 0.2f);
}

void LoadMapController::addForceFloorPart(Transform* parent, glm::vec3 center, glm::vec3 direction, float force,
                                          float gravity) {
    if (!parent) return;
    // Works on a copy of the child list, so the loop stays valid even if a piece leaves its parent
    // when it is burst.
    std::vector<Transform*> pieces(parent->children().begin(), parent->children().end());
    for (Transform* piece : pieces) BurstPiece(piece, center, direction, force, gravity, 0.1f);
}

// Shared start of both boss fights: the camera zooms and reframes, the hero grows in two stages,
// and its floor bursts under it. It decides nothing about the outcome; the callers compare
// strengths once it has finished.
Routine LoadMapController::giantBossOpening(Ref<PlayerCharacterController> hero, Ref<EnemyCharacterScript> boss) {
    // The level can be left or replayed during any wait below, which takes
    // the hero away: every step after a wait checks it again.
    BoardCalls::notRaycastItem(true);
    co_await EndOfFrame{};
    if (!hero || !boss) co_return;
    {
        // The zoom's handle goes to giantBossFrame, which runs beside this routine and waits for
        // that zoom before it moves the camera.
        const RoutineHandle zoom = StartCoroutine(scaleCamera(0.3f, 0.4f));
        startBoardRoutine(giantBossFrame(hero, boss, zoom));
    }
    co_await WaitSeconds{0.25f};
    if (!hero) co_return;
    // At least 0.1, so that c - 0.1 below can't be negative when the clip is missing or very
    // short. A Charge clip of 1.2 s gives a growth of 1.1 s.
    const float c = std::max(hero->getDurationClipByName("Charge"), 0.1f);
    const float r = std::max(hero->getDurationClipByName("RagePower"), 0.0f);
    Tweens::Scale(hero->transform(), {3, 3, 3}, c - 0.1f).SetEase(Ease::easeOutSine);
    co_await WaitSeconds{0.1f};
    if (ActiveCharacter(hero.get())) hero->setAnim("Charge", false, 0, 0, false, "", false, 0);
    BoardCalls::onSound(keySound::Buff_Stick);
    co_await WaitSeconds{c - 0.1f};
    if (ActiveCharacter(hero.get())) hero->setAnim("RagePower", false, 0, 0, false, "", false, 0);
    co_await WaitSeconds{0.1f};
    if (!hero) co_return;
    // Second stage of the growth, from 3 to the final 4 that giantBossFrame has already allowed
    // for.
    Tweens::Scale(hero->transform(), {4, 4, 4}, r).SetEase(Ease::easeOutSine);
    Ref<Transform> breakable;
    const ObjectTemplateListData* reg = registry();
    if (reg && reg->tower_1_FloorTemplate && draftPos) {
        // The breakable floor is a separate copy laid 3 units in front of the hero's floor slot on
        // the z axis. The frames that follow put it in place first, then hide the real floor's
        // child 1, then burst the copy, so there is no gap in the picture.
        if (GameObject* g = make(*reg->tower_1_FloorTemplate, draftPos.get())) {
            breakable = &g->transform();
            if (Transform* slot = hero->floorCurrent ? hero->floorCurrent->parent() : nullptr)
                breakable->SetPosition(slot->position() + glm::vec3(0, 0, -3));
        }
    } else {
        log::Warning("actionGiantBoss no breakable floor template");
    }
    co_await EndOfFrame{};
    if (hero && hero->floorCurrent) SetActive(Child(hero->floorCurrent.get(), 1), false);
    co_await EndOfFrame{};
    // The burst starts 1 unit above the hero's feet and throws the pieces of the copy's first
    // child.
    if (breakable && hero)
        addForceFloorPart(Child(breakable.get(), 0), hero->transform().position() + glm::vec3(0, 1, 0), {0, 0, 0}, 8, 0);
    BoardCalls::onSound(keySound::BreakWall);
    co_await WaitSeconds{c - 0.1f};
    co_await EndOfFrame{};
}

// The winning finale: the hero turns into the figure and fires in stages. The effect's children
// come on at 0, 2.7, 3.7 and 3.9 s, and the knock-out follows at 4.0 s. `exchange` only adds
// sounds; the timing is the same in both cases.
Routine LoadMapController::giantBossTransform(Ref<PlayerCharacterController> hero, Ref<EnemyCharacterScript> boss,
                                              bool exchange) {
    // Everything hangs on child 3 of the model holder: its child 0 is the figure, child 1 the
    // effect. If that node is missing, the calls below skip those parts and the knock-out still
    // runs.
    Transform* node = hero ? Child(hero->modelPos.get(), 3) : nullptr;
    Ref<Transform> figure = Child(node, 0);
    Ref<Transform> effect = Child(node, 1);
    if (hero) hero->setAnim("StartTranform", false, 0, 0.4f, false, "", false, 0);
    SetActive(Child(effect.get(), 0), true);
    if (exchange) BoardCalls::onSound(keySound::Thunder);
    co_await WaitSeconds{0.4f};
    // The figure is switched on before the rest of the model goes off, both in the same frame, so
    // the hero doesn't vanish in between.
    SetActive(figure.get(), true);
    if (hero && hero->model) HideModelAround(hero->model.get(), node);
    // The transformed figure stands taller than the rig: its badge rises above its head.
    if (hero && hero->numberValueScript && hero->numberValueScript->numberPos) {
        Transform& label = *hero->numberValueScript->numberPos;
        Tweens::MoveLocal(label, label.localPosition() * glm::vec3(1.0f, kFigureBadgeRise, 1.0f), 0.4f)
            .SetEase(Ease::easeOutBack);
    }
    if (exchange) {
        // 0.6 s and 1.0 s add up to the 1.6 s of the other branch. Keep the sums equal, or the two
        // fights drift apart.
        co_await WaitSeconds{0.6f};
        BoardCalls::onSound(keySound::Buff_Stick);
        co_await WaitSeconds{1.0f};
    } else {
        co_await WaitSeconds{1.6f};
    }
    if (figure)
        if (auto* skeleton = figure->gameObject()->GetComponentInChildren<SkeletonAnimation>(true))
            skeleton->SetAnimation(0, "ATK_Kame", false, 0.3f);
    if (exchange) BoardCalls::onSound(keySound::Buff_Stick);
    co_await WaitSeconds{0.7f};
    SetActive(Child(effect.get(), 1), true);
    if (exchange) BoardCalls::onSound(keySound::KameHa);
    co_await WaitSeconds{1.0f};
    SetActive(Child(effect.get(), 2), true);
    co_await WaitSeconds{0.2f};
    SetActive(Child(effect.get(), 3), true);
    co_await WaitSeconds{0.1f};
    {
        const RoutineHandle sub = startBoardRoutine(giantBossKnockOut(hero, boss));
        co_await WaitRoutine{sub};
    }
}

// Launches the boss and sets up the state that giantBossLanded needs. The win isn't started here:
// it comes with the landing, or with the guard if the landing fails to come.
Routine LoadMapController::giantBossKnockOut(Ref<PlayerCharacterController> /*hero*/, Ref<EnemyCharacterScript> boss) {
    if (!boss) co_return;
    setBloodEffect("RedBloodBoss", HitPoint(boss->damagePos.get(), &boss->transform(), "Middle") + glm::vec3(0, 0, -2));
    BoardCalls::onSound(keySound::Weapon_Gun);
    BoardCalls::onVibrate(50);
    // The camera holds the framed fight: the boss smashes through its tower
    // at the frame's edge with the hero still in view.
    gravityDefault = Physics::gravity();
    // Gravity is switched off for the whole physics world, so the old value must be saved first.
    // giantBossLanded puts it back; a path that skips it would leave everything weightless.
    Physics::SetGravity({0, 0, 0});
    boss->dead({250, 0, 0});
    // These two fields mark a flight in progress. giantBossLanded does nothing unless both are
    // set.
    giantBossScriptPunch = boss;
    isGiantBossPunch = true;
    co_await EndOfFrame{};
    const ObjectTemplateListData* reg = registry();
    if (reg && reg->towerBossDestroyTemplate && draftPos) {
        if (GameObject* g = make(*reg->towerBossDestroyTemplate, draftPos.get()))
            if (Transform* far = Child(groundBorder.get(), 0)) {
                glm::vec3 at = far->position() + glm::vec3(0, 0, -6);
                // Inside the framed view, clear of the boss (the tower is 2.8 wide).
                if (finaleFramed_ && boss) {
                    float bossRight = boss->transform().position().x;
                    if (Transform* border = boss->borderPos.get())
                        for (Transform* edge : border->children()) bossRight = std::max(bossRight, edge->position().x);
                    // 1.6 is half the tower's width plus a margin of 0.2. With the view's edge at
                    // 13.4 and the boss reaching x = 9, the choice is between 11.8 and 10.6; the
                    // larger wins, and a border farther right is pulled in to 11.8. A boss
                    // reaching 11 pushes the tower to 12.6, since staying clear of it comes before
                    // staying in view.
                    at.x = std::min(at.x, std::max(finaleRight_ - 1.6f, bossRight + 1.6f));
                }
                g->transform().SetPosition(at);
            }
    } else {
        log::Warning("actionGiantBoss no boss-tower destruction template");
    }
    // Only one guard may run; one left from an earlier flight is stopped before the new one takes
    // its place.
    if (flightGuard_) StopCoroutine(flightGuard_);
    flightGuard_ = StartCoroutine(giantBossFlightGuard(boss));
}

Routine LoadMapController::giantBossFlightGuard(Ref<EnemyCharacterScript> boss) {
    co_await WaitSeconds{giantBossFlightLimit};
    // Acts only if this same boss is still in flight. After a normal landing the flag is already
    // false and the guard ends without effect.
    if (isGiantBossPunch && boss && giantBossScriptPunch.get() == boss.get()) {
        log::Warning("giant boss did not reach the landing in " + std::to_string(giantBossFlightLimit) +
                     " s; landing handled");
        giantBossLanded();
    }
}

// Ends the flight once: the first call clears the flag, so a second one, from the guard or
// elsewhere, returns at once and can't start another win.
void LoadMapController::giantBossLanded() {
    if (!isGiantBossPunch || !giantBossScriptPunch) return;
    isGiantBossPunch = false;
    BoardCalls::cameraFollowTarget(nullptr);
    Physics::SetGravity(gravityDefault);
    Ref<EnemyCharacterScript> boss = giantBossScriptPunch;
    // Runs half a second later, when the boss may be gone, so the captured reference is tested
    // first. All its bodies then move to layer 0.
    Tweens::Delay(0.5f, [boss] {
        if (!boss) return;
        for (Rigidbody* body : boss->gameObject()->GetComponentsInChildren<Rigidbody>(true))
            body->gameObject()->SetLayer(0);
    });
    // No celebration clip this time, just 2 s to watch the boss before the panel opens.
    StartCoroutine(win(false, 2));
    // Comes after gravity is restored, so the upward kick is followed by a fall.
    if (boss->rootRigidbody) boss->rootRigidbody->AddImpulse(glm::vec3(0, 100, 0));
}

// The losing finale. With `exchange` the hero strikes first, but the result is already settled:
// the boss's blow then fells the hero and lose() follows. The attacks report their hit through a
// callback, which receives the word that HitPoint understands.
Routine LoadMapController::giantBossDefeat(Ref<PlayerCharacterController> hero, Ref<EnemyCharacterScript> boss,
                                           bool exchange) {
    if (exchange) {
        co_await WaitSeconds{0.1f};
        {
        const RoutineHandle sub = startBoardRoutine(attackSequence(
            hero.get(), true, hero, boss, true, true,
            [this, hero, boss](const std::string& word) { blowOnEnemy(hero.get(), boss.get(), word, true); }));
        co_await WaitRoutine{sub};
    }
        co_await WaitSeconds{0.1f};
    }
    {
        const RoutineHandle sub = startBoardRoutine(attackSequence(
        boss.get(), false, hero, boss, true, true, [this, hero, boss](const std::string& word) {
            // The callback runs in the middle of an attack, after waits, so boss and hero are both
            // tested again. The sound is played even if the hero has gone.
            soundEnemyAttack(boss ? EnemyText(boss->enemyCharacterId) : "");
            if (!hero) return;
            dropHeroWeapons(hero.get());
            setBloodEffect(hero->skinChoose + "BloodBoss",
                           HitPoint(hero->damagePos.get(), &hero->transform(), word) + glm::vec3(0, 0, -1));
            hero->dead({-20, 10, 0});
            BoardCalls::notRaycastItem(true);
        }));
        co_await WaitRoutine{sub};
    }
    StartCoroutine(lose());
}

Routine LoadMapController::actionGiantBossCounterVailingAttack(Ref<PlayerCharacterController> hero,
                                                               Ref<EnemyCharacterScript> boss) {
    // The boss's number is read before the opening and the hero's after it. A boss without a label
    // counts as 0.
    const int b = boss && boss->numberValueScript ? boss->numberValueScript->valueNumber : 0;
    {
        const RoutineHandle sub = startBoardRoutine(giantBossOpening(hero, boss));
        co_await WaitRoutine{sub};
    }
    if (!hero || !boss) co_return;
    // Must be strictly greater: 41 against 40 wins, while 40 against 40 goes to the defeat.
    if (Power(hero.get()) > b) {
        const RoutineHandle sub = startBoardRoutine(giantBossTransform(hero, boss, true));
        co_await WaitRoutine{sub};
    } else {
        const RoutineHandle sub = startBoardRoutine(giantBossDefeat(hero, boss, true));
        co_await WaitRoutine{sub};
    }
}

// Same course as actionGiantBossCounterVailingAttack, with `exchange` false: the hero doesn't
// strike first in a defeat, and a victory plays without the extra sounds.
Routine LoadMapController::actionGiantBossNormal(Ref<PlayerCharacterController> hero, Ref<EnemyCharacterScript> boss) {
    const int b = boss && boss->numberValueScript ? boss->numberValueScript->valueNumber : 0;
    {
        const RoutineHandle sub = startBoardRoutine(giantBossOpening(hero, boss));
        co_await WaitRoutine{sub};
    }
    if (!hero || !boss) co_return;
    if (Power(hero.get()) > b) {
        const RoutineHandle sub = startBoardRoutine(giantBossTransform(hero, boss, false));
        co_await WaitRoutine{sub};
    } else {
        const RoutineHandle sub = startBoardRoutine(giantBossDefeat(hero, boss, false));
        co_await WaitRoutine{sub};
    }
}

}  // namespace tb
