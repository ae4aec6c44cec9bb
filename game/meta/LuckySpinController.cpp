/*
 * Runs the prize wheel: fills eight slots with gifts, draws one, turns the wheel to it and shows
 * the prize. startSpin draws the slot and saves the prize before anything moves; spinRoutine then
 * animates, and endSpin only presents what is already saved. giftType is the shared table behind
 * both the drawn slots and the draw, so setupGift has to run before loadLuckyPanel. isSpinning
 * blocks a second spin, closing the panel and resetting the wheel until the routine ends. Popups,
 * ads, flying currency and analytics go through the LuckySpinCalls hooks, which may be unset.
 */
#include "game/meta/LuckySpinController.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "analytics/Parameter.h"
#include "app/SaveGame.h"
#include "engine/content/Content.h"
#include "engine/content/Operations.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/ui/Ui.h"
#include "game/meta/CalendarDay.h"
#include "game/meta/ItemUnlocks.h"
#include "game/meta/NumberListController.h"
#include "game/meta/PrizeGrant.h"
#include "game/meta/UIController.h"

namespace tb {

namespace {

// The static set remembers what was reported, so a hook that stays unset is logged once per run
// instead of at each use.
void unset(const char* what) {
    static std::set<std::string> noted;
    if (noted.insert(what).second) log::Error(std::string("LuckySpinController: ") + what + " is not connected");
}

// Follows child indices downward: {2, 1} is the second child of the root's third child. A null
// root or an index out of range gives null, so callers test the result instead of the panel's
// layout.
Transform* childAt(Transform* root, std::initializer_list<int> path) {
    for (int i : path) {
        if (!root || i < 0 || i >= root->childCount()) return nullptr;
        root = root->GetChild(i);
    }
    return root;
}

void setActive(GameObject* g, bool on) {
    if (g) g->SetActive(on);
}

Text* textOf(Transform* t) { return t ? t->gameObject()->GetComponent<Text>() : nullptr; }

// The skins won only on the wheel, in the order the prize table offers them.
const std::vector<std::string> kSkinCandidates{"Limon", "Grape"};

}  // namespace

// Drops every hook. The controller tests each one before calling it, so it keeps running
// afterwards with those steps left out.
void LuckySpinCalls::Reset() {
    setGiftItem = nullptr;
    flyCurrency = nullptr;
    showRewardGiftPopup = nullptr;
    resetCharacterUI = nullptr;
    checkRewardedAd = nullptr;
    showRewardedAd = nullptr;
    logEvent = nullptr;
}

void LuckySpinController::Awake() {
    // A second controller removes its own scene object and leaves before it can replace the
    // instance or add a listener.
    if (instance) {
        Destroy(gameObject());
        return;
    }
    instance = Ref<LuckySpinController>(this);
    rateSpin = {4, 50, 4, 30, 4, 20, 4, 10};
    // Indexed by wheel slot: slots 1, 3, 5 and 7 pay 200, 400, 600 and 1200 coins, slots 2, 4 and
    // 6 pay 2 gems. Entry 0 is paid only when slot 0 has no skin to offer.
    valueGift = {2, 200, 2, 400, 2, 600, 2, 1200};
    // Unlocks anywhere (the shop, the daily reward) take a skin out of the
    // wheel's pool at once.
    static bool listening = false;
    // The listener list is static and outlives the component, so the listener is added once per
    // run. It looks up the current instance at each call instead of holding a pointer to a
    // controller that may be gone.
    if (!listening) {
        listening = true;
        ItemUnlocks::onUnlocked.push_back([](ItemKind kind, const std::string&) {
            LuckySpinController* spin = instance.get();
            if (!spin || kind != ItemKind::Skin) return;
            spin->setupGift();
            spin->loadLuckyPanel();
        });
    }
}

void LuckySpinController::Start() {
    // A duplicate that is on its way out must not lay out the wheel.
    if (instance.get() != this) return;
    StartCoroutine(delayed(0.3f, &LuckySpinController::setupGift));
    // Waits a little longer than setupGift because the panel draws the table that setupGift fills.
    StartCoroutine(delayed(0.4f, &LuckySpinController::loadLuckyPanel));
}

void LuckySpinController::OnDestroy() {
    // A duplicate being destroyed must leave the real instance registered.
    if (instance.get() == this) instance.reset();
}

// Runs one member function once after the wait; used where a redraw has to come later than the
// current step.
Routine LuckySpinController::delayed(float seconds, void (LuckySpinController::*fn)()) {
    co_await WaitSeconds{seconds};
    (this->*fn)();
}

// This and the lookups below depend on the order of children inside the panel: moving a child
// there needs the same change in these paths. Each gives null when the panel is unset or the path
// does not fit.
Transform* LuckySpinController::wheel() const {
    return luckySpinPanel ? childAt(&luckySpinPanel->transform(), {2, 1, 0, 0}) : nullptr;
}
Transform* LuckySpinController::slots() const { return childAt(wheel(), {1}); }
Transform* LuckySpinController::startPoint() const {
    return luckySpinPanel ? childAt(&luckySpinPanel->transform(), {2, 1, 1}) : nullptr;
}
Transform* LuckySpinController::coinCounter() const {
    return luckySpinPanel ? childAt(&luckySpinPanel->transform(), {1, 0, 0, 0, 1}) : nullptr;
}
Transform* LuckySpinController::gemCounter() const {
    return luckySpinPanel ? childAt(&luckySpinPanel->transform(), {1, 0, 0, 1, 1}) : nullptr;
}
GameObject* LuckySpinController::freeSpinButton() const {
    Transform* t = luckySpinPanel ? childAt(&luckySpinPanel->transform(), {2, 2, 0}) : nullptr;
    return t ? t->gameObject() : nullptr;
}

bool LuckySpinController::isFreeSpinToday() {
    // The stored day is the one startSpin puts into the prize of a free spin; a video spin leaves
    // it alone.
    return IsNewCalendarDay(SaveGame::getValueNode(keyDataSave::LuckySpinDate, ""), TodayDatePart());
}

// Decides when the wheel clicks: more than 20 degrees from the last click and within 5 degrees of
// a multiple of 45. With the last click at 0, an angle of 30 is silent and 42 clicks; after that
// 47 is only 5 away and stays silent, and 85 clicks again.
bool LuckySpinController::IsTick(float angle, float last) {
    const float a = std::fmod(angle + 360.0f, 360.0f), b = std::fmod(last + 360.0f, 360.0f);
    const float edge = std::fmod(angle, 45.0f);
    return std::fabs(a - b) > 20.0f && (edge >= 40.0f || edge <= 5.0f);
}

void LuckySpinController::setupGift() {
    std::vector<std::string> candidates;
    const std::vector<std::string> notOwned = ItemUnlocks::NotOwned(ItemKind::Skin);
    for (const std::string& skin : kSkinCandidates)
        if (std::find(notOwned.begin(), notOwned.end(), skin) != notOwned.end()) candidates.push_back(skin);
    // An entry missing from valueGift becomes "0" instead of a read past its end.
    auto amount = [this](std::size_t i) { return std::to_string(i < valueGift.size() ? valueGift[i] : 0); };
    // Emptied first so that the table ends with exactly eight gifts however often it is rebuilt.
    giftType.clear();
    if (candidates.empty()) {
        // Both wheel skins are owned, so slot 0 pays gems: 2 with the table set in Awake.
        giftType.push_back({keyDataSave::Diamond, amount(0)});
    } else {
        // The result is used directly as an index, so it has to lie from 0 to one below the count
        // passed in.
        const int k = StaticVar::getRandom(int(candidates.size()));
        giftType.push_back({keyDataSave::Skin, candidates[std::size_t(k)]});
    }
    const keyDataSave kinds[] = {keyDataSave::Coin, keyDataSave::Diamond, keyDataSave::Coin, keyDataSave::Diamond,
                                 keyDataSave::Coin, keyDataSave::Diamond, keyDataSave::Coin};
    // kinds starts at slot 1, hence slot - 1: slot 1 takes kinds[0], coins, with amount 200.
    for (std::size_t slot = 1; slot < 8; ++slot) giftType.push_back({kinds[slot - 1], amount(slot)});
}

void LuckySpinController::loadLuckyPanel() {
    const bool free = isFreeSpinToday();
    setActive(freeSpinButton(), free);
    for (const Ref<GameObject>& dot : redDotHintLuckySpin) setActive(dot.get(), free);
    Transform* w = wheel();
    // A redraw can come in the middle of a spin, when a skin is unlocked; turning the wheel back
    // then would break the animation.
    if (w && !isSpinning) w->SetLocalEulerAngles({0, 0, 0});
    Transform* s = slots();
    for (int i = 0; s && i < s->childCount(); ++i) {
        Transform* slot = s->GetChild(i);
        // Slots without a gift are hidden, so before the first setupGift the wheel shows none.
        if (i < int(giftType.size())) {
            if (LuckySpinCalls::setGiftItem)
                LuckySpinCalls::setGiftItem(giftType[std::size_t(i)].typeGift, giftType[std::size_t(i)].value,
                                            textOf(childAt(slot, {0})), childAt(slot, {1}));
            else
                unset("setGiftItem");
            slot->gameObject()->SetActive(true);
        } else {
            slot->gameObject()->SetActive(false);
        }
    }
}

void LuckySpinController::openLuckySpin() {
    GameObject* panel = luckySpinPanel.get();
    if (!panel) return;
    // The day may have turned since the panel was last laid out.
    if (!isSpinning) {
        // The panel can be opened before the delayed setup from Start has run.
        if (giftType.empty()) setupGift();
        loadLuckyPanel();
    }
    panel->SetActive(true);
    if (UIController* ui = UIController::instance.get())
        if (Transform* area = childAt(&panel->transform(), {2})) ui->popupScale(area->gameObject());
}

void LuckySpinController::closeLuckySpin() {
    // The panel stays open until the prize has been shown.
    if (isSpinning) return;
    setActive(luckySpinPanel.get(), false);
}

void LuckySpinController::spinFree() {
    // A clock set back to an earlier day gives no second free spin.
    if (isSpinning || !isFreeSpinToday()) return;
    // Stays active for the whole spin; spinRoutine switches it off at its end.
    setActive(notRaycast.get(), true);
    setActive(freeSpinButton(), false);
    // The menu's dots would otherwise promise a spin that is gone.
    for (const Ref<GameObject>& dot : redDotHintLuckySpin) setActive(dot.get(), false);
    startSpin(0, true);
}

void LuckySpinController::spinAds() {
    if (isSpinning) return;
    // Without the hook the comma expression logs it and yields false, so the player gets the same
    // notice as when no ad is ready.
    const bool ready = LuckySpinCalls::checkRewardedAd ? LuckySpinCalls::checkRewardedAd() : (unset("checkRewardedAd"), false);
    if (!ready) {
        UIController::setNotiAds();
        return;
    }
    if (!LuckySpinCalls::showRewardedAd) return unset("showRewardedAd");
    // The ad reports back later, when the scene may be gone; the Ref lets the callback find that
    // out, which a bare this could not.
    Ref<LuckySpinController> self(this);
    LuckySpinCalls::showRewardedAd([self] {
        LuckySpinController* spin = self.get();
        // Asked again because another spin may have begun while the ad was showing.
        if (!spin || spin->isSpinning) return;
        setActive(spin->notRaycast.get(), true);
        // One extra gem for the video, and no day stored, so today's free spin is still there.
        spin->startSpin(1, false);
    });
}

void LuckySpinController::startSpin(int extraGems, bool storeDay) {
    // Covers a spin started before the table was filled; the draw below needs all eight slots.
    if (giftType.size() < 8) setupGift();
    int k = 0;
    if (NumberListController* numbers = NumberListController::instance.get()) {
        k = numbers->getRandomNumber(rateSpin);
    } else {
        unset("NumberListController");
        k = NumberListController::SlotOf(rateSpin, Random::Range(0, NumberListController::kCount));
    }
    // Keeps the index inside giftType whatever the draw returned.
    k = std::clamp(k, 0, int(giftType.size()) - 1);
    // A copy, so a rebuild of giftType during the spin cannot change the prize that was drawn.
    LuckyGift gift = giftType[std::size_t(k)];
    // A look owned since the wheel was laid out leaves the pool: the slot
    // pays its gems instead, never the look twice.
    if (gift.typeGift == keyDataSave::Skin && ItemUnlocks::IsOwned(ItemKind::Skin, gift.value))
        gift = {keyDataSave::Diamond, std::to_string(valueGift.empty() ? 2 : valueGift[0])};

    Prize prize;
    prize.diamond = extraGems;
    if (storeDay) prize.fields.emplace_back("LuckySpinDate", TodayDatePart());
    // A skin's name converts to 0 here; the amount is used for coins and gems only.
    const int amount = std::atoi(gift.value.c_str());
    if (gift.typeGift == keyDataSave::Coin) prize.coin = amount;
    // Added to the video's gem: 2 gems won on a video spin make 3.
    if (gift.typeGift == keyDataSave::Diamond) prize.diamond += amount;
    if (gift.typeGift == keyDataSave::Skin) prize.items.emplace_back(ItemKind::Skin, gift.value);
    // Saved before the wheel turns, so leaving the game during the animation does not cost the
    // player the prize.
    PrizeGrant::Save(prize);
    // The prize shows on the counters as its pieces land; the video's gem at once.
    if (gift.typeGift == keyDataSave::Coin) UIController::holdShownCoin(amount);
    if (gift.typeGift == keyDataSave::Diamond) UIController::holdShownDiamond(amount);
    UIController::setDiamond();
    UIController::setCoin();
    isSpinning = true;
    StartCoroutine(spinRoutine(k, gift));
}

// Takes the gift by value because the coroutine goes on after startSpin has returned and its local
// gift is gone.
Routine LuckySpinController::spinRoutine(int k, LuckyGift gift) {
    if (Transform* w = wheel()) w->SetLocalEulerAngles({0, 0, 0});
    co_await EndOfFrame{};
    // The random offset of up to 15 either way varies the stopping point and is less than half of
    // a 45-degree slot, 22.5.
    const float target = TargetAngle(k, Random::Range(-15, 15));
    // Content without a spin curve still turns the wheel, at an even speed.
    const AnimationCurve curve = spinCurve.empty() ? AnimationCurve::Linear() : spinCurve;
    float last = 0.0f;
    // Runs up to and including kSpinFrames so the last step evaluates the curve at 1. Progress
    // counts frames, not seconds, so the spin's length follows the frame rate.
    for (int i = 0; i <= kSpinFrames; ++i) {
        const float angle = target * curve.Evaluate(float(i) / float(kSpinFrames));
        // Looked up anew each frame: if the panel goes away, the turning is skipped and the
        // routine still reaches endSpin.
        if (Transform* w = wheel()) w->SetLocalEulerAngles({0, 0, angle});
        if (IsTick(angle, last)) {
            UIController::onSound(keySound::SpinWheel);
            // Moved only on a click, so the 20 degrees are measured from the last click and not
            // from the last frame.
            last = angle;
        }
        co_await EndOfFrame{};
    }
    co_await WaitSeconds{0.3f};
    UIController::onSound(keySound::SpinEnd);
    endSpin(gift);
    co_await WaitSeconds{0.1f};
    // Cleared after endSpin, so redraws set off by the prize leave the wheel at its stopping
    // angle.
    isSpinning = false;
    setActive(notRaycast.get(), false);
}

// Presents the prize and grants nothing, since startSpin has already saved it; a grant here would
// pay twice.
void LuckySpinController::endSpin(const LuckyGift& gift) {
    switch (gift.typeGift) {
        case keyDataSave::Coin:
        case keyDataSave::Diamond: {
            const bool gems = gift.typeGift == keyDataSave::Diamond;
            const int n = std::atoi(gift.value.c_str());
            LuckyFlight f;
            f.gems = gems;
            f.amount = n;
            // Gems fly one piece each up to 15, so 2 gems are 2 pieces; coins use 15 pieces for
            // any amount.
            f.pieces = gems ? std::min(n, 15) : 15;
            f.from = startPoint();
            f.to = gems ? gemCounter() : coinCounter();
            f.timeRange = gems ? glm::vec2(1.0f, 1.5f) : glm::vec2(1.0f, 1.6f);
            f.source = "luckyspin";
            if (LuckySpinCalls::flyCurrency) {
                LuckySpinCalls::flyCurrency(f);
            } else {
                unset("flyCurrency");
                // With no flight to land, the negative amount takes back the hold from startSpin,
                // so the counters do not stay short.
                gems ? UIController::holdShownDiamond(-n) : UIController::holdShownCoin(-n);
            }
            break;
        }
        case keyDataSave::Skin: {
            // Completes the unlock that startSpin saved. The wheel's own listener rebuilds
            // giftType during this call; gift stays valid because it belongs to the coroutine and
            // not to that table.
            ItemUnlocks::NotifyUnlocked(ItemKind::Skin, gift.value);
            if (LuckySpinCalls::showRewardGiftPopup) LuckySpinCalls::showRewardGiftPopup(gift);
            else unset("showRewardGiftPopup");
            // By then spinRoutine has cleared isSpinning, 0.1 seconds after this call, so the
            // redraw that follows can also turn the wheel back to 0.
            StartCoroutine(delayed(0.5f, &LuckySpinController::setupGift));
            StartCoroutine(delayed(0.6f, &LuckySpinController::loadLuckyPanel));
            if (LuckySpinCalls::resetCharacterUI) LuckySpinCalls::resetCharacterUI();
            else unset("resetCharacterUI");
            if (LuckySpinCalls::logEvent)
                LuckySpinCalls::logEvent("skin_unlock",
                                         {Parameter("unlock_type", "by_luckyspin"), Parameter("skin_id", gift.value)});
            else
                unset("logEvent");
            break;
        }
        default: break;
    }
}

void RegisterLuckySpinContent() {
    // Further calls do nothing, so the components and operations are registered once.
    static bool done = false;
    if (done) return;
    done = true;
    ComponentRegistry::Register<NumberListController>("NumberListController",
                                                      [](NumberListController&, Fields&) {});
    ComponentRegistry::Register<LuckySpinController>("LuckySpinController", [](LuckySpinController& c, Fields& f) {
        f.ref("luckySpinPanel", c.luckySpinPanel);
        f.ref("notRaycast", c.notRaycast);
        f.refs("redDotHintLuckySpin", c.redDotHintLuckySpin);
        // [[time, value], ...]; slopes from the neighbours.
        std::vector<glm::vec2> pts;
        // Without this field spinCurve stays as it was, and spinRoutine uses a straight line if it
        // is empty.
        if (f.get("spinCurve", pts)) {
            std::vector<Keyframe> keys;
            for (std::size_t i = 0; i < pts.size(); ++i) {
                // The first and last points stand in for their missing neighbour. For (0, 0),
                // (0.5, 0.8), (1, 1) the slopes are 0.8 / 0.5 = 1.6, then 1 / 1 = 1, then 0.2 /
                // 0.5 = 0.4.
                const glm::vec2 a = pts[i > 0 ? i - 1 : i], b = pts[i + 1 < pts.size() ? i + 1 : i];
                // A single point, or neighbours at the same time, would divide by zero; the slope
                // is 0 there.
                const float slope = b.x > a.x ? (b.y - a.y) / (b.x - a.x) : 0.0f;
                keys.push_back({pts[i].x, pts[i].y, slope, slope});
            }
            c.spinCurve = AnimationCurve(std::move(keys));
        }
    });
    auto op = [](const char* name, void (LuckySpinController::*fn)()) {
        Operations::Register("LuckySpinController", name, [fn] {
            // The controller is looked up when the operation runs, so one registration serves each
            // later scene; without a controller nothing happens.
            if (LuckySpinController* c = LuckySpinController::instance.get()) (c->*fn)();
        });
    };
    op("spinFree", &LuckySpinController::spinFree);
    op("spinAds", &LuckySpinController::spinAds);
    op("closeLuckySpin", &LuckySpinController::closeLuckySpin);
    // Opening is asked for from outside the panel, so a scene without a controller is logged here
    // instead of passed over.
    Operations::Register("MetaScreens", "openLuckySpin", [] {
        if (LuckySpinController* c = LuckySpinController::instance.get()) c->openLuckySpin();
        else log::Error("openLuckySpin: there is no lucky spin in this scene");
    });
}

}  // namespace tb
