// The seven-day daily reward of the session: laying out the panel from the
// save, the plain and doubled claims, and the claim routine.
//
// A claim saves the day, the count, its coins, gems and look in one store
// write before anything flies, so a run closed mid-claim keeps the whole
// day or none of it; the flights only show what is already stored.
#include <algorithm>
#include <string>

#include "app/SaveGame.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "game/meta/CalendarDay.h"
#include "game/meta/ItemUnlocks.h"
#include "game/meta/PrizeGrant.h"
#include "game/meta/TweenComponents.h"
#include "game/meta/UIController.h"
#include "game/session/GameplayController.h"
#include "game/session/SessionCalls.h"

namespace tb {

namespace {

constexpr int kDays = 7;

void show(Transform* t, bool on) {
    if (t) t->gameObject()->SetActive(on);
}

// Pulses of a slot's reward pictures: the pictures themselves, or on the
// seventh day each picture of the group.
void pulse(Transform* pictures, bool on) {
    if (!pictures) return;
    auto set = [on](Transform* t) {
        for (auto* tween : t->gameObject()->GetComponents<TweenComponentBase>()) tween->SetEnabled(on);
    };
    set(pictures);
    for (int i = 0; i < pictures->childCount(); ++i) set(pictures->GetChild(i));
}

Transform* daySlots(const Ref<GameObject>& panel) {
    return panel ? ChildAt(&panel->transform(), {0, 1}) : nullptr;
}

}  // namespace

const std::vector<int>& GameplayController::dailyRewardValues(bool isX2) {
    static const std::vector<int> plain{10, 1, 20, 2, 50, 3, 4, 100};
    static const std::vector<int> doubled{20, 2, 40, 4, 100, 6, 8, 200};
    return isX2 ? doubled : plain;
}

void GameplayController::loadDailyReward() {
    GameObject* panel = dailyRewardPanel.get();
    Transform* buttons = panel ? ChildAt(&panel->transform(), {0, 2}) : nullptr;
    for (int i = 0; buttons && i < buttons->childCount(); ++i) show(buttons->GetChild(i), false);
    const int count = SaveGame::getValueNode(keyDataSave::DailyRewardDayCount, 0);
    const std::string last = SaveGame::getValueNode(keyDataSave::DailyRewardDate, "");
    // A day later than the stored one; a clock set back is no new day.
    const bool claimable = IsNewCalendarDay(last, TodayDatePart());
    auto dots = [this](bool on) {
        for (const Ref<GameObject>& dot : redDotHintDailyReward)
            if (GameObject* g = dot.get()) g->SetActive(on);
    };
    Transform* slots = daySlots(dailyRewardPanel);
    for (int i = 0; slots && i < slots->childCount(); ++i) {
        Transform* slot = slots->GetChild(i);
        for (int c : {1, 2, 5}) show(ChildAt(slot, {c}), false);
        const bool claimed = i < count;
        const bool today = i == count && claimable;
        if (claimed) {
            show(ChildAt(slot, {2}), true);
            show(ChildAt(slot, {5}), true);
        } else if (today) {
            isCanClaimDailyReward = true;
            dots(true);
            show(ChildAt(slot, {1}), true);
            show(ChildAt(buttons, {0}), true);
            show(ChildAt(buttons, {1}), true);
        } else if (i == count) {
            dots(false);
            show(ChildAt(buttons, {2}), true);
        }
        pulse(ChildAt(slot, {3}), today);
        pulse(ChildAt(slot, {4}), today);
    }
    // A finished track waits for nothing: its dots go too.
    if (count >= kDays) dots(false);
}

Transform* GameplayController::claimableDailySlot() const {
    Transform* slots = daySlots(dailyRewardPanel);
    for (int i = 0; slots && i < slots->childCount(); ++i) {
        Transform* mark = ChildAt(slots->GetChild(i), {1});
        if (mark && mark->gameObject()->activeSelf()) return slots->GetChild(i);
    }
    return nullptr;
}

void GameplayController::claimDailyReward() {
    if (Transform* slot = claimableDailySlot()) claimDaily(slot, false);
}

void GameplayController::claimX2DailyReward() {
    Transform* slot = claimableDailySlot();
    if (!slot || claimingDaily_) return;
    if (!SessionCalls::CheckRewardedAd()) {
        UIController::setNotiAds();
        return;
    }
    Ref<Transform> day(slot);
    Ref<GameplayController> self(this);
    SessionCalls::ShowRewardedAd([self, day] {
        if (GameplayController* g = self.get())
            if (Transform* t = day.get()) g->claimDaily(t, true);
    });
}

void GameplayController::claimDaily(Transform* t_Day, bool isX2) {
    if (!t_Day || claimingDaily_) return;
    claimingDaily_ = true;
    StartCoroutine(claimDailyRoutine(Ref<Transform>(t_Day), isX2));
}

Routine GameplayController::claimDailyRoutine(Ref<Transform> t_Day, bool isX2) {
    UIController::setNotRaycastItem(true);
    co_await NextFrame{};

    const int count = SaveGame::getValueNode(keyDataSave::DailyRewardDayCount, 0);
    const std::string today = TodayDatePart();
    Transform* slots = daySlots(dailyRewardPanel);
    int i = -1;
    for (int s = 0; slots && t_Day && s < slots->childCount(); ++s)
        if (slots->GetChild(s) == t_Day.get()) i = s;
    // Checked again at the write: the day may have been taken meanwhile
    // (a second tap, a clock set back), and a slot is only ever the next day.
    if (i < 0 || i != count || count >= kDays ||
        !IsNewCalendarDay(SaveGame::getValueNode(keyDataSave::DailyRewardDate, ""), today)) {
        loadDailyReward();
        UIController::setNotRaycastItem(false);
        claimingDaily_ = false;
        co_return;
    }
    const std::vector<int>& values = dailyRewardValues(isX2);
    const bool lastDay = i == kDays - 1;
    const int coins = lastDay ? values[7] : (i % 2 == 0 ? values[std::size_t(i)] : 0);
    const int gems = lastDay ? values[6] : (i % 2 == 1 ? values[std::size_t(i)] : 0);
    Prize prize;
    prize.coin = coins;
    prize.diamond = gems;
    prize.fields = {{"DailyRewardDayCount", count + 1}, {"DailyRewardDate", today}};
    if (lastDay) prize.items.emplace_back(ItemKind::Costume, "Armor_1");
    const auto unlocked = PrizeGrant::Save(prize);
    UIController::holdShownCoin(coins);
    UIController::holdShownDiamond(gems);
    co_await WaitSeconds{0.2f};

    GameObject* panel = dailyRewardPanel.get();
    Transform* from = t_Day.get();
    auto fly = [&](bool isGems, int amount) {
        FlyParams f;
        f.amount = amount;
        f.countSeed = std::min(amount, isGems ? 10 : 15);
        f.startTransform = from;
        f.offsetStart = glm::vec3(!isGems && lastDay ? 1.3f : 0.0f, 0.0f, 0.0f);
        f.targetFly = panel ? ChildAt(&panel->transform(), {1, 0, isGems ? 1 : 0, 1}) : nullptr;
        f.offsetCurve = {-2.0f, 2.0f};
        f.offsetX = {-0.5f, 0.5f};
        f.offsetY = {-0.5f, 0.5f};
        f.timeRange = isGems ? glm::vec2(1.0f, 1.4f) : glm::vec2(1.0f, 1.6f);
        f.timeDelayFly = {0.25f, 0.4f};
        f.source = "daily_reward";
        f.credited = true;
        isGems ? diamondFlyEffect(f) : coinFlyEffect(f);
    };
    if (coins > 0) fly(false, coins);
    if (gems > 0) fly(true, gems);
    for (const auto& [kind, id] : unlocked) ItemUnlocks::NotifyUnlocked(kind, id);
    if (!unlocked.empty()) resetCharacterUI();
    SessionCalls::logEvent("earn_daily_day_" + std::to_string(i));
    co_await WaitSeconds{0.1f};

    loadDailyReward();
    co_await NextFrame{};
    UIController::setNotRaycastItem(false);
    claimingDaily_ = false;
}

}  // namespace tb
