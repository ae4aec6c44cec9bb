// Win and lose panels, in-level rewarded buttons, direct end entry points,
// interstitial shortcuts, pooled effects, reward flights, the prize popup and
// the receive panel.
#include <algorithm>

#include "app/SaveGame.h"
#include "config/LiveConfiguration.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/render/SceneRender.h"
#include "engine/ui/Ui.h"
#include "app/Boot.h"
#include "game/board/Characters.h"
#include "game/board/JoystickNumberController.h"
#include "game/meta/UIController.h"
#include "game/data/Power.h"
#include "game/meta/ScaleBump.h"
#include "game/session/GameplayController.h"
#include "game/meta/TweenComponents.h"
#include "game/session/SessionCalls.h"

namespace tb {

namespace {

// Canvas units per world unit: the board camera shows 12.8 units over the
// 1920-unit reference height. Flight offsets are given in world units.
constexpr float kCanvasPerWorld = 150.0f;

// Objects already marked for destruction count as missing, so callers get null instead of
// switching on something that is about to go.
GameObject* alive(const Ref<GameObject>& r) {
    GameObject* g = r.get();
    return g && !g->destroyPending() ? g : nullptr;
}

// The path is walked from the root on every call, and a dead root or a missing child gives null.
// The helpers below accept null, so a changed scene layout makes a step do nothing.
Transform* at(const Ref<GameObject>& root, std::initializer_list<int> path) {
    GameObject* g = alive(root);
    return g ? ChildAt(&g->transform(), path) : nullptr;
}

void setActive(Transform* t, bool on) {
    if (t) t->gameObject()->SetActive(on);
}

void setActive(const Ref<GameObject>& r, bool on) {
    if (GameObject* g = alive(r)) g->SetActive(on);
}

Text* textAt(Transform* t) { return t ? t->gameObject()->GetComponent<Text>() : nullptr; }

void setText(Transform* t, const std::string& s) {
    if (Text* text = textAt(t)) text->text = s;
}

// A node's designer tweens on or off.
void setTween(Transform* t, bool on) {
    if (!t) return;
    for (auto* tween : t->gameObject()->GetComponents<TweenComponentBase>()) tween->SetEnabled(on);
}

// The boot object's configuration wins, then the live one. With neither present the limit is 0,
// and since level indexes start at 0 no level then gets the free bonus.
int levelMaxFreeRewardWin() {
    if (auto* b = DontDestroyOnload::instance.get())
        if (auto* c = b->configureIntegration()) return c->ingameConfig.levelMaxFreeRewardWin;
    if (LiveConfiguration* live = LiveConfiguration::Current())
        if (auto* c = live->configureIntegration()) return c->ingameConfig.levelMaxFreeRewardWin;
    return 0;
}

// The x a needle or border is read at: the centre of a UI node after layout,
// otherwise the world x.
float nodeX(Transform* t) {
    // A missing node reads as 0, so the needle label can keep updating after its arrow is gone.
    if (!t) return 0.0f;
    if (auto* rt = t->gameObject()->GetComponent<RectTransform>(); rt && rt->canvas())
        return rt->CanvasPoint(rt->rectMin() + rt->size() * 0.5f).x;
    return t->position().x;
}

// Canvas point of a node (UI: its centre; world: through the board camera).
glm::vec2 canvasPoint(Transform* t, Canvas* canvas) {
    if (!t) return {0, 0};
    // The order matters: a node with a laid-out canvas gives its own centre, a world node is
    // projected when there is a main camera and a target canvas, and otherwise the raw world
    // position is returned.
    if (auto* rt = t->gameObject()->GetComponent<RectTransform>(); rt && rt->canvas())
        return rt->CanvasPoint(rt->rectMin() + rt->size() * 0.5f);
    if (CameraComponent* cam = CameraComponent::Main(); cam && canvas)
        return canvas->ScreenToCanvas(cam->WorldToScreen(t->position()));
    return {t->position().x, t->position().y};
}

// The two ends may come in either order, so {-2, 2} and {2, -2} draw from the same span. Ranges
// left at their default of {0, 0} add nothing.
float draw(glm::vec2 range) { return Random::Range(std::min(range.x, range.y), std::max(range.x, range.y)); }

}  // namespace

// Needle --------------------------------------------------------------------

int GameplayController::getAngleBonus(float pos, Transform* xBonusBar) const {
    // Each child of the bar is the right border of one zone, so the children must stand in
    // ascending x. With borders at 100, 200, 300, 400 and 500 and the values 2, 3, 5, 3, 2, a
    // needle at 250 passes the first two tests and stops at the third, giving 5. A needle exactly
    // on a border belongs to the next zone, and one past the last border gives 1.
    if (!xBonusBar) return 1;
    for (int k = 0; k < xBonusBar->childCount() && k < int(valueBonusSpinWinPanel.size()); ++k)
        if (pos < nodeX(xBonusBar->GetChild(k))) return valueBonusSpinWinPanel[std::size_t(k)];
    return 1;
}

// Rewrites the label once a frame and has no end of its own; it runs until the coroutine is
// stopped. The references are looked up anew each frame, so a destroyed label is just skipped, and
// a missing bar shows the plain startCoin because the multiplier falls back to 1.
Routine GameplayController::spinWinPanelIEnumerator(Ref<Transform> arrowRotate, Ref<Transform> xBonusBar,
                                                    Ref<Text> bonusText, int startCoin) {
    co_await NextFrame{};
    for (;;) {
        if (Text* t = bonusText.get())
            t->text = "+" + std::to_string(getAngleBonus(nodeX(arrowRotate.get()), xBonusBar.get()) * startCoin);
        co_await NextFrame{};
    }
}

RoutineHandle GameplayController::startSpinWinPanel(Transform* arrowRotate, Transform* xBonusBar, Text* bonusText,
                                                    int startCoin) {
    // A previous loop is stopped first, otherwise two loops with different start amounts would
    // write to labels at the same time.
    if (spinWinPanelRoutine.IsRunning()) StopCoroutine(spinWinPanelRoutine);
    setTween(arrowRotate, true);
    spinWinPanelRoutine = StartCoroutine(
        spinWinPanelIEnumerator(Ref<Transform>(arrowRotate), Ref<Transform>(xBonusBar), Ref<Text>(bonusText), startCoin));
    return spinWinPanelRoutine;
}

// Measures the needle where it stands now, so the caller has to stop its tween before asking.
int GameplayController::needleBonus() const {
    return getAngleBonus(nodeX(at(winPanel, {3, 1, 1})), at(winPanel, {3, 1, 2}));
}

// Win panel buttons -------------------------------------------------------------

void GameplayController::rewardCoinWinPanel() {
    // The needle is frozen before it is read, so the amount paid matches the zone it rests in.
    // With a multiplier of 5 and 40 coins for the level, bonus is 200.
    setTween(at(winPanel, {3, 1, 1}), false);
    const int bonus = needleBonus() * coinEnd();
    setText(at(winPanel, {3, 2, 0, 1}), "+" + std::to_string(bonus));
    Ref<GameplayController> self(this);
    // Campaign levels below the configured limit pay the bonus without a video. A limit of 3
    // covers the indexes 0, 1 and 2; challenges do not qualify.
    if (!isPlayChallenge && levelCurrent < levelMaxFreeRewardWin()) {
        UIController::setNotRaycastItem(true);
        giveBonusCoins(bonus);
        return;
    }
    if (!SessionCalls::CheckRewardedAd()) {
        UIController::setNotiAds();
        return;
    }
    setTween(at(winPanel, {3, 2, 0}), false);
    // The amount is captured by value, so the payout is the one written on the button. The
    // controller is held through a Ref and checked again because it may be gone when the video
    // ends.
    SessionCalls::ShowRewardedAd([self, bonus] {
        if (GameplayController* g = self.get()) g->giveBonusCoins(bonus);
    });
}

// Shared by the free and the video route: sends the coins to the win panel's counter and queues
// the next scene step. The coins are credited by the flight as the pieces land, not here.
void GameplayController::giveBonusCoins(int bonus) {
    setTween(at(winPanel, {3, 2, 0}), false);
    UIController::setNotRaycastItem(true);
    FlyParams f;
    f.amount = bonus;
    // This is an upper limit. The flight uses as many idle pieces as it finds, up to 15, and
    // splits the whole amount over those.
    f.countSeed = 15;
    f.startTransform = at(winPanel, {3, 2, 0, 1});
    f.targetFly = at(winPanel, {1, 1, 0, 0, 1});
    // Offsets are in world units and the flight scales them on a canvas, so a bend of 2 becomes
    // 300 canvas units.
    f.offsetCurve = {-2, 2};
    f.offsetX = {-1, 1};
    f.offsetY = {-0.6f, 0.6f};
    f.timeRange = {1, 1.4f};
    f.timeDelayFly = {0.25f, 0.6f};
    f.source = "reward_win";
    coinFlyEffect(f);
    // The 2 second delay matches the slowest piece, 0.6 of waiting plus 1.4 of flying. The
    // argument type picks the initStart overload: a bool selects the challenge panel version, a
    // float would select the one with the sound delay.
    if (isPlayChallenge)
        initStart(2.0f, true);
    else
        initPlay(2.0f, 0.0f);
}

void GameplayController::collectWinPanel() {
    UIController::setNotRaycastItem(true);
    // The bonus is declined: its needle and button stop instead of running on
    // behind the flying coins.
    setTween(at(winPanel, {3, 1, 1}), false);
    setTween(at(winPanel, {3, 2, 0}), false);
    Ref<GameplayController> self(this);
    // Runs either at once or after an interstitial, so it takes everything from the controller at
    // that moment and does nothing if the controller is gone.
    auto collect = [self] {
        GameplayController* g = self.get();
        if (!g) return;
        FlyParams f;
        f.amount = g->coinEnd();
        f.countSeed = 15;
        f.startTransform = at(g->winPanel, {3, 2, 1});
        f.targetFly = at(g->winPanel, {1, 1, 0, 0, 1});
        f.offsetCurve = {-2, 2};
        // The pieces start at the button or up to 2 units to its left, unlike the bonus flight,
        // which spreads to both sides.
        f.offsetX = {-2, 0};
        f.offsetY = {-0.3f, 0.3f};
        f.timeRange = {1, 1.4f};
        f.timeDelayFly = {0.25f, 0.6f};
        f.source = "collect_win";
        g->coinFlyEffect(f);
        if (g->isPlayChallenge)
            g->StartCoroutine(g->initStartIEnumerator(2.0f, true, 0.0f));
        else
            g->StartCoroutine(g->initPlayIEnumerator(2.0f, false, -1, 0.0f));
    };
    // Besides the general check, the level indexes 0 to 9 also need countLvWin to have reached 2.
    // At index 4 with a count of 1 the coins are collected at once; with a count of 2 the ad comes
    // first. From index 10 on, only the general check decides.
    if (!SessionCalls::CheckShowInter() || (levelCurrent <= 9 && countLvWin < 2)) {
        collect();
        return;
    }
    // The count restarts only when an ad is really requested, so skipped ads do not use it up.
    countLvWin = 0;
    SessionCalls::ShowIntersitialAd(collect);
}

// Lose panel buttons ----------------------------------------------------------------

void GameplayController::flyGemFrom(Transform* from, const std::string& source) {
    FlyParams f;
    f.amount = 1;
    f.countSeed = 1;
    f.startTransform = from;
    f.targetFly = at(losePanel, {1, 1, 0, 1, 1});
    f.offsetCurve = {-2, 2};
    f.timeRange = {1.2f, 1.2f};
    f.timeDelayFly = {0.2f, 0.2f};
    f.source = source;
    StartCoroutine(diamondFlyEffectIEnumerator(f));
}

void GameplayController::rewardSkipLosePanel() {
    if (!SessionCalls::CheckRewardedAd()) {
        UIController::setNotiAds();
        return;
    }
    Transform* button = at(losePanel, {3, 2, 0});
    // The button and its first child carry separate tweens, so each is switched off on its own.
    setTween(button, false);
    setTween(ChildAt(button, {0}), false);
    Ref<GameplayController> self(this);
    SessionCalls::ShowRewardedAd([self] {
        GameplayController* g = self.get();
        if (!g) return;
        // The button is looked up again instead of capturing the pointer from above, because the
        // panel may have changed or gone while the video ran.
        Transform* b = at(g->losePanel, {3, 2, 0});
        setTween(b, false);
        setTween(ChildAt(b, {0}), false);
        UIController::setNotRaycastItem(true);
        g->flyGemFrom(ChildAt(b, {1, 0}), "reward_skip_lose");
        // The value from stepLevel is copied into the boot object before the play routine starts,
        // so the saved level and the boot copy agree by then.
        setBootLevel(SaveGame::stepLevel(1));
        g->StartCoroutine(g->initPlayIEnumerator(1.6f, false, -1, 0.0f));
    });
}

// Same sequence as the skip button, but the level is not stepped: the play routine gets the
// challenge flag and the current challenge id, so the same challenge is played again.
void GameplayController::rewardRetryLosePanel() {
    if (!SessionCalls::CheckRewardedAd()) {
        UIController::setNotiAds();
        return;
    }
    Transform* button = at(losePanel, {3, 2, 1});
    setTween(button, false);
    setTween(ChildAt(button, {0}), false);
    Ref<GameplayController> self(this);
    SessionCalls::ShowRewardedAd([self] {
        GameplayController* g = self.get();
        if (!g) return;
        Transform* b = at(g->losePanel, {3, 2, 1});
        setTween(b, false);
        setTween(ChildAt(b, {0}), false);
        UIController::setNotRaycastItem(true);
        g->flyGemFrom(ChildAt(b, {1, 0}), "reward_retry_challenge");
        g->StartCoroutine(g->initPlayIEnumerator(1.6f, true, g->levelCurrentChallengeId, 0.0f));
    });
}

// Declining leaves the saved level alone. A challenge goes back to the session start, while the
// campaign runs the play routine again with no level step.
void GameplayController::nothankLosePanel() {
    Ref<GameplayController> self(this);
    auto next = [self] {
        GameplayController* g = self.get();
        if (!g) return;
        if (g->isPlayChallenge)
            g->StartCoroutine(g->initStartIEnumerator(0.0f, false, 0.0f));
        else
            g->StartCoroutine(g->initPlayIEnumerator(0.0f, false, -1, 0.0f));
    };
    // The continuation runs on both branches; without an ad it is called directly, so the player
    // is never left on the panel waiting for one.
    if (SessionCalls::CheckShowInter()) {
        UIController::setNotRaycastItem(true);
        SessionCalls::ShowIntersitialAd(next);
    } else {
        next();
    }
}

void GameplayController::backMenuLosePanel() {
    Ref<GameplayController> self(this);
    auto home = [self] {
        if (GameplayController* g = self.get()) g->StartCoroutine(g->initStartIEnumerator(0.0f, false, 0.0f));
    };
    if (SessionCalls::CheckShowInter()) {
        UIController::setNotRaycastItem(true);
        SessionCalls::ShowIntersitialAd(home);
    } else {
        home();
    }
}

// Rewarded in-level buttons ---------------------------------------------------------

void GameplayController::afterReward(std::function<void()> reward) {
    if (!SessionCalls::CheckRewardedAd()) {
        UIController::setNotiAds();
        return;
    }
    SessionCalls::ShowRewardedAd(std::move(reward));
}

void GameplayController::rewardRestart() {
    Ref<GameplayController> self(this);
    afterReward([self] {
        GameplayController* g = self.get();
        if (!g) return;
        // The mode and challenge id are read when the video ends, not when the button is pressed.
        if (g->isPlayChallenge)
            g->StartCoroutine(g->initPlayIEnumerator(0.0f, true, g->levelCurrentChallengeId, 0.0f));
        else
            g->StartCoroutine(g->initPlayIEnumerator(0.0f, false, -1, 0.0f));
    });
}

void GameplayController::rewardPowerX2() {
    afterReward([] {
        // The hero is found only once the video is over, since the board may have lost it
        // meanwhile. Each step of the chain may be null, and a missing label ends the reward with
        // a warning.
        auto* j = JoystickNumberController::instance.get();
        PlayerCharacterController* hero = j ? j->playerCharacterController.get() : nullptr;
        NumberValue* label = hero ? hero->gameObject()->GetComponent<NumberValue>() : nullptr;
        if (!label) {
            log::Warning("rewardPowerX2 no hero on the board");
            return;
        }
        const int v = label->valueNumber;
        const int doubled = MultiplyPower(v, 2);
        // The number and its text are separate fields and must be written together, or the board
        // would show a value different from the one it compares.
        label->valueNumber = doubled;
        label->valueText = std::to_string(doubled);
        // Gets both the old and the new value, which is why v is kept before the label is
        // overwritten.
        SessionCalls::heroPowerChanged(v, doubled);
        UIController::onSound(keySound::GetItem);
    });
}

// Steps the level just as the lose panel's skip does, but with no gem flight and therefore no
// delay before the next level.
void GameplayController::rewardSkip() {
    Ref<GameplayController> self(this);
    afterReward([self] {
        GameplayController* g = self.get();
        if (!g) return;
        setBootLevel(SaveGame::stepLevel(1));
        g->StartCoroutine(g->initPlayIEnumerator(0.0f, false, -1, 0.0f));
    });
}

// Direct end entry points ---------------------------------------------------------------

void GameplayController::win() {
    UIController::setNotRaycastItem(true);
    // With the win panel already on screen the level is not stepped or saved again.
    if (GameObject* p = alive(winPanel); p && p->activeSelf()) return;
    stopMusic({keyMusic::InGame, keyMusic::MusicGiantBoss, keyMusic::MusicSeduceGirl});
    // The level stops at 999: 998 becomes 999, and 999 stays.
    const int level = std::min(bootLevel() + 1, 999);
    // Store, boot copy and save are all done before the routine starts, so the win is recorded
    // even if the scene ends during the celebration.
    SaveGame::setValueNode(keyDataSave::Level, level, true);
    setBootLevel(level);
    SaveGame::save();
    StartCoroutine(winRoutine());
}

// Timeline from the call: sound and confetti at 0.5 seconds, the panel at 2.5, the children 1 and
// 2 of the group at 2.65 and child 4 at 3.65.
Routine GameplayController::winRoutine() {
    co_await WaitSeconds{0.5f};
    UIController::onSound(keySound::Win);
    setEffect(effectPool.get(), "Confetti");
    co_await WaitSeconds{2.0f};
    if (GameObject* p = alive(winPanel)) p->SetActive(true);
    UIController::setNotRaycastItem(false);
    Transform* group = at(winPanel, {0, 0, 3});
    // Everything in the group is hidden first because the later steps reveal the children one
    // after another.
    for (int i = 0; group && i < group->childCount(); ++i) group->GetChild(i)->gameObject()->SetActive(false);
    if (Transform* anim = at(winPanel, {0, 0, 2, 1})) {
        anim->gameObject()->SetActive(true);
        // The components are re-enabled one by one, since activating the object does not turn on a
        // behaviour that was disabled by itself. The cast is valid only behind the isBehaviour
        // check.
        for (const auto& c : anim->gameObject()->components())
            if (c->isBehaviour()) static_cast<Behaviour*>(c.get())->SetEnabled(true);
    }
    co_await WaitSeconds{0.15f};
    SessionCalls::setTutorialIsCheckFirstTime(4);
    setActive(ChildAt(group, {1}), true);
    setActive(ChildAt(group, {2}), true);
    co_await WaitSeconds{1.0f};
    setActive(ChildAt(group, {4}), true);
}

void GameplayController::lose() {
    UIController::setNotRaycastItem(true);
    stopMusic({keyMusic::InGame, keyMusic::MusicGiantBoss, keyMusic::MusicSeduceGirl});
    StartCoroutine(loseRoutine());
}

// The panel appears 1 second after the loss, and the raycast flag set in lose() is cleared in the
// same step.
Routine GameplayController::loseRoutine() {
    co_await WaitSeconds{0.5f};
    UIController::onSound(keySound::Lose);
    co_await WaitSeconds{0.5f};
    if (GameObject* p = alive(losePanel)) p->SetActive(true);
    UIController::setNotRaycastItem(false);
}

// Interstitial shortcuts -----------------------------------------------------------

void GameplayController::showInter() {
    if (SessionCalls::CheckShowInter()) SessionCalls::ShowIntersitialAd([] {});
}

void GameplayController::showInter(float delayTime) {
    // The ad check happens after the delay, inside the plain showInter, so it reflects the state
    // at that time.
    Ref<GameplayController> self(this);
    StartCoroutine(waitThen(delayTime, [self] {
        if (GameplayController* g = self.get()) g->showInter();
    }));
}

// isDone is called directly when no ad is due, so callers can put their next step in it without
// asking first. An empty function is accepted on that path.
void GameplayController::showInter(std::function<void()> isDone) {
    if (SessionCalls::CheckShowInter())
        SessionCalls::ShowIntersitialAd(std::move(isDone));
    else if (isDone)
        isDone();
}

void GameplayController::delayShowInter(std::function<void()> onClose) {
    StartCoroutine(waitThen(0.1f, [onClose = std::move(onClose)] { SessionCalls::ShowIntersitialAd(onClose); }));
}

// Effects --------------------------------------------------------------------------------

namespace {
// The active flag is the pool's only bookkeeping: an inactive child is free, and whoever finishes
// an effect must deactivate it to give it back. Nothing is created here.
Transform* takeFrom(Transform* source) {
    if (!source) return nullptr;
    for (int i = 0; i < source->childCount(); ++i) {
        Transform* c = source->GetChild(i);
        if (!c->gameObject()->activeSelf() && !c->gameObject()->destroyPending()) return c;
    }
    return nullptr;  // every instance is busy: the effect is skipped
}

// The pool has one child per effect name, and that child's own children are the instances takeFrom
// hands out. The first matching name wins.
Transform* namedSource(Transform* pool, const std::string& name) {
    if (!pool) return nullptr;
    for (int i = 0; i < pool->childCount(); ++i)
        if (pool->GetChild(i)->gameObject()->name() == name) return pool->GetChild(i);
    return nullptr;
}
}  // namespace

Transform* GameplayController::setEffect(Transform* pool, const std::string& nameEffect, glm::vec3 pos) {
    Transform* e = takeFrom(namedSource(pool, nameEffect));
    if (!e) return nullptr;
    // Placed before it is activated, so it never shows for a moment at the spot of its previous
    // use.
    e->SetPosition(pos);
    e->gameObject()->SetActive(true);
    return e;
}

// Leaves the instance at the position it already has, for effects with a fixed place such as the
// win confetti.
Transform* GameplayController::setEffect(Transform* pool, const std::string& nameEffect) {
    Transform* e = takeFrom(namedSource(pool, nameEffect));
    if (e) e->gameObject()->SetActive(true);
    return e;
}

Transform* GameplayController::setEffect(Transform* pool, glm::vec3 pos) {
    Transform* e = takeFrom(pool);
    if (!e) return nullptr;
    e->SetPosition(pos);
    e->gameObject()->SetActive(true);
    return e;
}

Transform* GameplayController::setEffectText(Transform* pool, const std::string& value, glm::vec3 pos) {
    Transform* e = takeFrom(pool);
    if (!e) return nullptr;
    // Only x and y come from the caller; the instance keeps its own depth, so the text stays in
    // its drawing layer.
    e->SetPosition({pos.x, pos.y, e->position().z});
    setText(ChildAt(e, {0}), value);
    e->gameObject()->SetActive(true);
    return e;
}

// Flights ------------------------------------------------------------------------------------

void GameplayController::coinFlyEffect(FlyParams flight) { StartCoroutine(coinFlyEffectIEnumerator(std::move(flight))); }

void GameplayController::diamondFlyEffect(FlyParams flight) {
    StartCoroutine(diamondFlyEffectIEnumerator(std::move(flight)));
}

Routine GameplayController::coinFlyEffectIEnumerator(FlyParams f) { return flight(std::move(f), false); }

Routine GameplayController::diamondFlyEffectIEnumerator(FlyParams f) { return flight(std::move(f), true); }

// Takes the parameters by value because the routine outlives the call that started it. Idle pieces
// are collected first, then each is launched with its share, and the store or counter changes as
// that piece lands.
Routine GameplayController::flight(FlyParams f, bool gems) {
    co_await NextFrame{};
    Transform* source = gems ? diamondFlyEffectTransform.get() : coinFlyEffectTransform.get();
    std::vector<Transform*> pieces;
    // Only inactive pieces are taken. They are activated further down without another wait in
    // between, so two flights running at once cannot claim the same piece.
    for (int i = 0; source && i < source->childCount() && int(pieces.size()) < f.countSeed; ++i) {
        Transform* c = source->GetChild(i);
        if (!c->gameObject()->activeSelf() && !c->gameObject()->destroyPending()) pieces.push_back(c);
    }
    const bool credited = f.credited;
    // Books one share in one of three ways. For a prize already stored, the amount held back on
    // the counter shrinks, so a share of 10 passes -10; coins are also reported as earned.
    // Otherwise gems are added to the store and the counter refreshed, or coins go through
    // changeCoin. The source text is copied because the pieces land after this routine has ended.
    auto credit = [gems, credited, source = f.source](int share) {
        if (credited) {
            gems ? UIController::holdShownDiamond(-share) : UIController::holdShownCoin(-share);
            if (!gems) SaveGame::coinEarned(share, source);
        } else if (gems) {
            SaveGame::setValueNode(keyDataSave::Diamond, share, false);
            UIController::setDiamond();
        } else {
            SaveGame::changeCoin(share, source);
        }
        UIController::onSound(keySound::CollectCoin);
    };
    // With no source or no idle piece the whole amount is booked at once, so a busy pool never
    // costs the player the prize.
    if (pieces.empty()) {
        credit(f.amount);
        co_return;
    }
    // The split goes by the pieces found, not by the number asked for: 15 wanted with 9 idle gives
    // nine shares.
    const std::vector<int> shares = UIController::caculatorEffectCount(int(pieces.size()), f.amount);
    auto* rt = source->gameObject()->GetComponent<RectTransform>();
    Canvas* canvas = rt ? rt->canvas() : nullptr;
    const bool ui = canvas != nullptr;
    // The same offsets serve both kinds of source: a spread of 0.6 stays 0.6 in the world and
    // becomes 90 units on a canvas.
    const float scale = ui ? kCanvasPerWorld : 1.0f;
    // Pieces move in their source's frame: a UI source's local origin is its centre.
    const glm::vec2 origin = ui ? canvasPoint(source, canvas) : glm::vec2(source->position());
    // Both ends are made relative to the source's origin because the pieces are moved by local
    // position.
    const glm::vec2 start = (ui ? canvasPoint(f.startTransform, canvas) : glm::vec2(f.startTransform ? f.startTransform->position() : glm::vec3(0))) - origin;
    const glm::vec2 end = (ui ? canvasPoint(f.targetFly, canvas) : glm::vec2(f.targetFly ? f.targetFly->position() : glm::vec3(0))) - origin;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        Transform* piece = pieces[i];
        const float z = piece->localPosition().z;
        glm::vec3 from{start.x + (f.offsetStart.x + draw(f.offsetX)) * scale,
                       start.y + (f.offsetStart.y + draw(f.offsetY)) * scale, z};
        piece->SetLocalPosition(from);
        piece->gameObject()->SetActive(true);
        // A coin toss picks the side of the bend, so even a range with positive values only sends
        // pieces both ways.
        const float sign = Random::Range(0, 100) % 2 == 0 ? 1.0f : -1.0f;
        const int share = i < shares.size() ? shares[i] : 0;
        // The landing callback runs much later, so the piece and the counter are held as Refs and
        // may turn out to be gone. The share is still booked then.
        Ref<Transform> pieceRef(piece);
        Ref<Transform> counter(f.targetFly);
        // The callback deactivates the piece, which returns it to the pool for the next flight,
        // before booking its share. A drawn bend of 1.5 with a negative sign gives -225 on a
        // canvas.
        UIController::CurveMove(piece, {end.x, end.y, z}, sign * draw(f.offsetCurve) * scale, draw(f.timeRange), "X",
                                [pieceRef, counter, share, credit] {
                                    if (Transform* p = pieceRef.get()) p->gameObject()->SetActive(false);
                                    credit(share);
                                    // The counter takes each piece with a small bump.
                                    ScaleBump::Play(counter.get(), 0.12f, 0.16f);
                                },
                                draw(f.timeDelayFly), true, false, false);
    }
    UIController::onSound(keySound::CoinFly);
    // Gems are reported once per flight with the full amount, at launch, not once per piece.
    if (gems)
        SessionCalls::logEvent("earn_virtual_currency",
                               {Parameter("virtual_currency_name", "gem"), Parameter("source", f.source),
                                Parameter("value", std::abs(f.amount)),
                                Parameter("session", SaveGame::getValueNode(keyDataSave::SessionOpen, 0))});
}

// Prize popup and receive panel ------------------------------------------------------------

void GameplayController::showRewardGiftPopup(const Gift& gift) {
    GameObject* panel = alive(rewardPopupPanel);
    if (!panel) return;
    Transform* box = ChildAt(&panel->transform(), {0, 2});
    // The contents are filled in before the panel is activated, so the previous prize is not seen.
    setGiftItem(gift.typeGift, gift.value, textAt(ChildAt(box, {0})), ChildAt(box, {1}));
    panel->SetActive(true);
}

void GameplayController::setGiftItem(keyDataSave typeGift, const std::string& value, Text* textValue,
                                     Transform* t_ListGift) {
    if (!t_ListGift) return;
    // The same list is reused for every prize, so all entries are hidden before one is chosen.
    for (int i = 0; i < t_ListGift->childCount(); ++i) t_ListGift->GetChild(i)->gameObject()->SetActive(false);
    // Only coins and gems have an amount to print. For the other kinds value is a picture name, so
    // the text is cleared.
    if (textValue)
        textValue->text = typeGift == keyDataSave::Coin || typeGift == keyDataSave::Diamond ? value : std::string();
    auto showOnly = [](Transform* list, const std::string& name) {
        for (int i = 0; list && i < list->childCount(); ++i) {
            GameObject* g = list->GetChild(i)->gameObject();
            g->SetActive(g->name() == name);
        }
    };
    // Switches on one entry and, when a name is given, leaves only the picture of that name active
    // under the entry's first child. A name that matches no picture hides them all.
    auto show = [&](int index, const std::string& named) {
        Transform* entry = ChildAt(t_ListGift, {index});
        if (!entry) return;
        entry->gameObject()->SetActive(true);
        if (!named.empty()) showOnly(ChildAt(entry, {0}), named);
    };
    // The numbers are child positions in the list, so the scene order and this switch must change
    // together. Weapon pictures carry a prefix: the value "Axe" looks for "Weapon_Axe". Any other
    // kind leaves the list empty.
    switch (typeGift) {
        case keyDataSave::Coin: show(0, ""); break;
        case keyDataSave::Diamond: show(1, ""); break;
        case keyDataSave::Head: show(2, value); break;
        case keyDataSave::Skin: show(3, value); break;
        case keyDataSave::Costume: show(4, value); break;
        case keyDataSave::Weapon: show(5, "Weapon_" + value); break;
        default: break;
    }
}

void GameplayController::setReceivePanel(std::vector<keyDataSave> listTypeReceive, std::vector<std::string> count,
                                         std::function<void()> isReceive, float delay) {
    // Up to three prizes use the first variant, four or more the second. If that variant is not
    // set up, the panel chosen earlier stays in use.
    const std::size_t variant = listTypeReceive.size() > 3 ? 1 : 0;
    if (variant < receivePanelSize.size()) receivePanel = receivePanelSize[variant];
    (void)listTypeReceive;  // only coin entries have a picture
    // The callback and the counts live in members until the routine and the button use them, so
    // one receive is pending at a time and a newer call replaces it.
    isReceiveEvent = std::move(isReceive);
    receiveCounts_ = std::move(count);
    StartCoroutine(receivePanelRoutine(delay));
}

Routine GameplayController::receivePanelRoutine(float delay) {
    co_await NextFrame{};
    co_await WaitSeconds{delay};
    GameObject* panel = alive(receivePanel);
    if (!panel) co_return;
    Ref<GameObject> panelRef(panel);
    setActive(ChildAt(&panel->transform(), {0, 2, 0}), false);
    Transform* slots = ChildAt(&panel->transform(), {0, 1});
    // A local copy keeps the slot loops consistent across the waits, even if the member is
    // replaced meanwhile.
    const std::vector<std::string> counts = receiveCounts_;
    for (int i = 0; slots && i < slots->childCount(); ++i) {
        Transform* slot = slots->GetChild(i);
        Transform* item = ChildAt(slot, {0});
        if (i < int(counts.size()) && item) {
            // The tween is stopped and the item scaled to zero, so it stays invisible until its
            // turn comes in the loop below, which turns the tween back on.
            setTween(item, false);
            slot->gameObject()->SetActive(true);
            for (int c = 0; c < item->childCount(); ++c) item->GetChild(c)->gameObject()->SetActive(false);
            setActive(ChildAt(item, {0}), true);
            setText(ChildAt(item, {1}), counts[std::size_t(i)]);
            setActive(ChildAt(item, {1}), true);
            item->SetLocalScale({0, 0, 1});
        } else {
            slot->gameObject()->SetActive(false);
        }
    }
    co_await NextFrame{};
    co_await NextFrame{};
    if (GameObject* p = panelRef.get()) p->SetActive(true);
    co_await WaitSeconds{0.2f};
    // Items pop in 0.2 seconds apart. With three counts the last node appears 0.85 seconds after
    // the panel: 0.2, then three times 0.2, then 0.05.
    for (int i = 0; slots && i < int(counts.size()) && i < slots->childCount(); ++i) {
        UIController::onSound(keySound::CoinFly);
        setTween(ChildAt(slots->GetChild(i), {0}), true);
        co_await WaitSeconds{0.2f};
    }
    co_await WaitSeconds{0.05f};
    if (GameObject* p = panelRef.get()) setActive(ChildAt(&p->transform(), {0, 2, 0}), true);
}

void GameplayController::receiveButton() {
    if (isReceiveEvent) {
        // The callback is moved out and the member cleared before the call. A second press then
        // finds nothing to run, and a callback that opens another receive panel keeps the new
        // callback it stored.
        std::function<void()> action = std::move(isReceiveEvent);
        isReceiveEvent = nullptr;
        action();
        UIController::onSound(keySound::BuyClaim);
    }
    // The panel closes even when no callback was waiting.
    setActive(receivePanel, false);
}

void GameplayController::resetCharacterUI() {
    // Figures that are not visible in the hierarchy are left as they are.
    for (const Ref<GameObject>& figure : listPlayerUI)
        if (GameObject* g = alive(figure); g && g->activeInHierarchy()) SessionCalls::resetSkinCharacter(g);
}

}  // namespace tb
