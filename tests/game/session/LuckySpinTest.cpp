// The lucky spin and the daily calendar on the shipped play scene: the
// weighted draw, the day rule, and the skin prizes with their pool rule.
#include <chrono>
#include <map>
#include <set>

#include "app/RealTime.h"
#include "engine/platform/Device.h"
#include "game/meta/CalendarDay.h"
#include "game/meta/ItemUnlocks.h"
#include "game/meta/LuckySpinController.h"
#include "game/meta/NumberListController.h"
#include "game/meta/UIController.h"
#include "tests/game/session/SessionFixture.h"

namespace tb {
namespace {

// SlotOf is expected to reduce a number by the sum of the weights, then return the first slot
// whose running sum exceeds what is left.
TEST(NumberList, NumbersFallInTheirSlotByRunningSums) {
    // The running sums are 4, 54, 58, 88, 92, 112, 116 and 126, so slot 1 takes the 50 numbers
    // from 4 to 53 and slot 7 ends at 125.
    const std::vector<int> weights{4, 50, 4, 30, 4, 20, 4, 10};
    struct Case {
        int from, to, slot;
    };
    // Both ends of a range are inclusive. The last two cases cover the wrap past 126: 126 becomes
    // 0 and lands in slot 0 again, and 49999, the highest number in the list, becomes 49999 - 396
    // * 126 = 103, inside slot 5's 92 to 111.
    for (const Case& c : {Case{0, 3, 0}, Case{4, 53, 1}, Case{54, 57, 2}, Case{58, 87, 3}, Case{88, 91, 4},
                          Case{92, 111, 5}, Case{112, 115, 6}, Case{116, 125, 7}, Case{126, 129, 0}, Case{49999, 49999, 5}})
        for (int x = c.from; x <= c.to; ++x) EXPECT_EQ(NumberListController::SlotOf(weights, x), c.slot) << x;
    // A zero sum can't be used as a divisor, so this input needs an answer of its own.
    EXPECT_EQ(NumberListController::SlotOf({0, 0}, 5), 0) << "no weight at all draws the first slot";
    // A slot of weight 0 covers no numbers: 2 is below the sum of 3 and must pass over slot 0
    // instead of stopping there.
    EXPECT_EQ(NumberListController::SlotOf({0, 3}, 2), 1);
}

// Three properties are held here: the list is a permutation of 0 to 49999, a given seed yields one
// exact order and uses a fixed number of draws, and the slots come up in proportion to their
// weights.
TEST(NumberList, ShuffledListHoldsEveryNumberOnceAndDrawsMatchTheWeights) {
    Random::Seed(11);
    NumberListController numbers;
    numbers.setRandomNumber();
    ASSERT_EQ(numbers.randomNumber.size(), 50000u);
    std::vector<int> sorted = numbers.randomNumber;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 50000; ++i) ASSERT_EQ(sorted[std::size_t(i)], i);
    // One displaced entry is enough to tell a shuffled list from the identity, and the fixed seed
    // makes the outcome repeatable.
    EXPECT_NE(numbers.randomNumber[100], 100) << "not shuffled";
    // The same list and stream position as one draw per index from the top
    // down: saved replays depend on it.
    Random::Seed(11);
    std::vector<int> reference(50000);
    for (int i = 0; i < 50000; ++i) reference[std::size_t(i)] = i;
    // The partner comes from the whole list, not from the part still to be shuffled, and the loop
    // stops at index 2, which makes 49998 draws. Narrowing the range or running down to index 1
    // would give another order for the same seed.
    for (int index = 49999; index >= 2; --index)
        std::swap(reference[std::size_t(index)], reference[std::size_t(Random::Range(0, 50000))]);
    // The number drawn right after the shuffle marks the stream position. If setRandomNumber drew
    // once more or once less, the list could still match but this value would be expected to
    // differ.
    const int next = Random::Range(0, 50000);
    Random::Seed(11);
    numbers.setRandomNumber();
    EXPECT_EQ(numbers.randomNumber, reference);
    EXPECT_EQ(Random::Range(0, 50000), next);

    const std::vector<int> weights{4, 50, 4, 30, 4, 20, 4, 10};
    // A multiple of the weight sum 126, so the expected hits are whole: 4000 for a weight of 4 and
    // 50000 for the weight of 50.
    constexpr int kDraws = 126000;
    std::vector<int> hits(8, 0);
    for (int i = 0; i < kDraws; ++i) ++hits[std::size_t(numbers.getRandomNumber(weights))];
    // Each slot within five binomial standard deviations of its share.
    for (std::size_t k = 0; k < 8; ++k) {
        const double p = weights[k] / 126.0, expected = kDraws * p;
        // For a weight of 4 this is about 62, which allows roughly 311 hits either way around
        // 4000.
        const double sd = std::sqrt(kDraws * p * (1 - p));
        EXPECT_NEAR(hits[k], expected, 5 * sd) << "slot " << k;
    }
}

// Dates are day:month:year text, so comparing them as strings would go wrong at a month or year
// end: "01:03:2026" sorts before "28:02:2026" although it is the later day.
TEST(CalendarDays, OnlyALaterDayIsANewDay) {
    struct Case {
        const char* last;
        const char* today;
        bool fresh;
    };
    // An empty or unreadable last date counts as never claimed, while an unreadable today opens
    // nothing. The final pair is 15 hours apart and still a new day, because the calendar date
    // counts and not 24 elapsed hours.
    for (const Case& c : {Case{"", "25:12:2026", true}, Case{"25:12:2026", "25:12:2026", false},
                          Case{"25:12:2026", "26:12:2026", true}, Case{"31:12:2026", "01:01:2027", true},
                          Case{"28:02:2026", "01:03:2026", true},
                          // The device date set back never opens a day again.
                          Case{"26:12:2026", "25:12:2026", false}, Case{"01:01:2027", "31:12:2026", false},
                          // An unreadable clock (its default date) opens nothing either.
                          Case{"25:12:2026", "01:01:1970", false},
                          Case{"garbage", "25:12:2026", true}, Case{"25:12:2026", "garbage", false},
                          Case{"25:12:2026 10:00:00", "26:12:2026 01:00:00", true}})
        EXPECT_EQ(IsNewCalendarDay(c.last, c.today), c.fresh) << c.last << " -> " << c.today;
}

class LuckySpinTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // The clock is fixed so that the date the spin saves can be compared with a literal.
        SystemClock::Set([] { return std::chrono::system_clock::from_time_t(1798189200); });  // 25:12:2026 09:00 UTC
        GameObject::Create("Clock")->AddComponent<RealTime>();
    }
    void TearDown() override {
        // The replaced clock is not owned by the fixture object, so it has to be put back here or
        // later tests in the same process would keep reading the fixed date.
        SystemClock::Reset();
        SessionTest::TearDown();
    }
    // Dereferences the instance unchecked, so the scene must be up first, through Load or through
    // ReturningPlayer and Run.
    LuckySpinController& Spin() { return *LuckySpinController::instance; }
    // Every draw lands on slot 0 (x = 0).
    void DrawSlotZero() { NumberListController::instance->randomNumber.assign(50000, 0); }
    int Gems() { return SaveGame::getValueNode(keyDataSave::Diamond, 0); }
};

// The three rounds share one save, and each depends on what the previous one won: first one wheel
// skin, then the other, then gems once both are owned. Only the first spin is free.
TEST_F(LuckySpinTest, SkinSlotUnlocksEquipsAndShowsTheSkinThenTheWheelOffersTheOtherThenGems) {
    ReturningPlayer(3);
    Run(1.0);
    ASSERT_TRUE(LuckySpinController::instance);
    ASSERT_TRUE(NumberListController::instance);
    DrawSlotZero();
    std::set<std::string> won;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Copied before the spin, because the wheel replaces its slot 0 offer once the prize is
        // won and the checks below need the old one.
        const LuckyGift slot0 = Spin().giftType.at(0);
        const int gemsBefore = Gems();
        const std::size_t skinsBefore = ItemUnlocks::Owned(ItemKind::Skin).size();
        // Emptied each round so that Find and Count see this round's events and not an earlier
        // unlock.
        events.clear();
        round == 0 ? Spin().spinFree() : Spin().spinAds();
        // Long enough for the wheel to stop and the prize to be paid, which the isSpinning check
        // then confirms.
        Run(8.0);
        EXPECT_FALSE(Spin().isSpinning);
        if (round < 2) {
            // A new player's slot 0 is one of the two wheel-only skins.
            ASSERT_EQ(slot0.typeGift, keyDataSave::Skin);
            EXPECT_TRUE(slot0.value == "Limon" || slot0.value == "Grape") << slot0.value;
            EXPECT_TRUE(won.insert(slot0.value).second) << "the same skin twice";
            EXPECT_TRUE(ItemUnlocks::IsOwned(ItemKind::Skin, slot0.value));
            EXPECT_EQ(ItemUnlocks::Equipped(ItemKind::Skin), slot0.value);
            EXPECT_EQ(ItemUnlocks::Owned(ItemKind::Skin).size(), skinsBefore + 1);
            const Event* unlock = Find("skin_unlock");
            ASSERT_NE(unlock, nullptr);
            EXPECT_EQ(unlock->params.at(0).string_value, "by_luckyspin");
            EXPECT_EQ(unlock->params.at(1).string_value, slot0.value);
            // The prize popup shows that skin's picture only.
            Transform* skins = ChildAt(&Session().rewardPopupPanel->transform(), {0, 2, 1, 3, 0});
            ASSERT_NE(skins, nullptr);
            EXPECT_TRUE(Shown(Session().rewardPopupPanel));
            for (int i = 0; i < skins->childCount(); ++i)
                EXPECT_EQ(skins->GetChild(i)->gameObject()->activeSelf(), skins->GetChild(i)->gameObject()->name() == slot0.value);
            // Hidden again so that the next round's popup check can't pass on a popup left open by
            // this one.
            Session().rewardPopupPanel->SetActive(false);
            // A video spin pays one gem for the video itself, so round 0 adds nothing and round 1
            // adds 1.
            EXPECT_EQ(Gems(), gemsBefore + (round == 0 ? 0 : 1));
        } else {
            // Both won: slot 0 pays 2 gems (and the video its own gem).
            EXPECT_EQ(slot0, (LuckyGift{keyDataSave::Diamond, "2"}));
            EXPECT_EQ(Gems(), gemsBefore + 1 + 2);
            EXPECT_EQ(Count("skin_unlock"), 0);
        }
        // The wheel shows what it now offers in slot 0.
        Transform* slot = ChildAt(Spin().slots(), {0, 1});
        ASSERT_NE(slot, nullptr);
        ASSERT_NE(ChildAt(slot, {3}), nullptr);
        // giftType is read again after the spin: child 3 holds the skin pictures, so it must be on
        // after round 0, when the second skin is offered, and off after rounds 1 and 2, when gems
        // are.
        EXPECT_EQ(Spin().giftType.at(0).typeGift == keyDataSave::Skin, ChildAt(slot, {3})->gameObject()->activeSelf());
    }
    EXPECT_EQ(SaveGame::getValueNode(keyDataSave::LuckySpinDate, ""), "25:12:2026");
    // Rounds 1 and 2 each showed a video; the free spin showed none.
    EXPECT_EQ(rewardedShown, 2);
}

// Ownership has to be checked when the prize is paid, not just when the wheel is laid out, since
// the save can change in between.
TEST_F(LuckySpinTest, ALookOwnedSinceTheWheelWasLaidOutPaysItsGemsNotTheLookTwice) {
    ReturningPlayer(3);
    Run(1.0);
    DrawSlotZero();
    const LuckyGift slot0 = Spin().giftType.at(0);
    ASSERT_EQ(slot0.typeGift, keyDataSave::Skin);
    // Owned behind the wheel's back (an older save, another screen).
    SaveGame::Document doc = SaveGame::getDataSave();
    // The save is edited directly and the wheel is not laid out again, so slot 0 still offers this
    // skin when the spin starts.
    doc["SkinUnlock"].push_back(slot0.value);
    SaveGame::setDataSave(doc);
    events.clear();
    Spin().spinFree();
    Run(8.0);
    const auto owned = ItemUnlocks::Owned(ItemKind::Skin);
    EXPECT_EQ(std::count(owned.begin(), owned.end(), slot0.value), 1);
    // The spin is free, so these 2 gems are the skin's replacement alone, with no video gem among
    // them.
    EXPECT_EQ(Gems(), 2);
    EXPECT_EQ(Count("skin_unlock"), 0);
    EXPECT_FALSE(Shown(Session().rewardPopupPanel));
}

TEST_F(LuckySpinTest, NoVideoReadyShowsTheNoticeAndDoesNotSpin) {
    ReturningPlayer(3);
    Run(1.0);
    rewardedReady = false;
    Spin().spinAds();
    // Kept short so that a spin started by mistake would still be turning when isSpinning is read.
    Run(0.1);
    EXPECT_FALSE(Spin().isSpinning);
    EXPECT_EQ(Gems(), 0);
    // Either notice is accepted, so the test does not depend on which reason the game gives for
    // having no video.
    EXPECT_TRUE(Shown(UIController::instance->adsNotReadyNoticationObject) ||
                Shown(UIController::instance->noInternetNoticationObject));
}

}  // namespace
}  // namespace tb

namespace tb {
namespace {

// The child positions both controllers address, walked on the shipped scene.
TEST_F(LuckySpinTest, PanelsCarryThePartsAtTheirContractedPositions) {
    // The index lists passed to ChildAt are child positions at successive depths. Reordering
    // children in the scene breaks these paths even when the names stay the same, which is what
    // this test catches.
    Load();
    LuckySpinController& spin = Spin();
    ASSERT_TRUE(spin.luckySpinPanel);
    Transform* slots = spin.slots();
    ASSERT_NE(slots, nullptr);
    ASSERT_EQ(slots->childCount(), 8);
    for (int i = 0; i < 8; ++i) {
        Transform* s = slots->GetChild(i);
        EXPECT_NE(ChildAt(s, {0})->gameObject()->GetComponent<Text>(), nullptr) << i;
        EXPECT_EQ(ChildAt(s, {1})->childCount(), 6) << "prize pictures of slot " << i;
        // Slot k sits k * 45 degrees round the wheel, so turning the wheel by
        // k * 45 brings it under the pointer.
        EXPECT_NEAR(s->localEulerAngles().z, -45.0f * i, 0.01f) << i;
    }
    EXPECT_EQ(spin.startPoint()->gameObject()->name(), "StartPoint");
    EXPECT_EQ(spin.freeSpinButton()->name(), "FreeSpinButton");
    EXPECT_EQ(spin.coinCounter()->gameObject()->name(), "Icon");
    EXPECT_EQ(spin.coinCounter()->parent()->gameObject()->name(), "CoinCounter");
    EXPECT_EQ(spin.gemCounter()->parent()->gameObject()->name(), "GemCounter");
    EXPECT_EQ(spin.redDotHintLuckySpin.size(), 1u);

    GameObject* daily = Session().dailyRewardPanel.get();
    ASSERT_NE(daily, nullptr);
    Transform* days = ChildAt(&daily->transform(), {0, 1});
    ASSERT_EQ(days->childCount(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(days->GetChild(i)->childCount(), 6) << "day " << i + 1;
    EXPECT_EQ(ChildAt(days, {6, 3})->childCount(), 3) << "day 7 shows coins, gems and the costume";
    EXPECT_EQ(ChildAt(days, {6, 4})->childCount(), 2);
    EXPECT_EQ(ChildAt(&daily->transform(), {0, 2, 0})->gameObject()->name(), "Claim");
    EXPECT_EQ(ChildAt(&daily->transform(), {0, 2, 1})->gameObject()->name(), "ClaimX2");
    EXPECT_EQ(ChildAt(&daily->transform(), {1, 0, 0, 1})->parent()->gameObject()->name(), "CoinCounter");
    EXPECT_EQ(ChildAt(&daily->transform(), {1, 0, 1, 1})->parent()->gameObject()->name(), "GemCounter");
    EXPECT_FALSE(Session().redDotHintDailyReward.empty());
    // The prize popup has a picture for every look the prizes can give.
    Transform* pictures = ChildAt(&Session().rewardPopupPanel->transform(), {0, 2, 1});
    // Pictures are matched to skins by object name, so a skin added without a picture of exactly
    // its id fails here.
    for (const std::string& skin : ItemUnlocks::AllIds(ItemKind::Skin)) {
        bool found = false;
        for (int i = 0; i < ChildAt(pictures, {3, 0})->childCount(); ++i)
            found = found || ChildAt(pictures, {3, 0, i})->gameObject()->name() == skin;
        EXPECT_TRUE(found) << skin;
    }
}

}  // namespace
}  // namespace tb

namespace tb {
namespace {

// Day 7 again with its costume already owned (the developer key that sets
// the track back to six days): the currency is paid, the costume not twice.
TEST_F(LuckySpinTest, SeventhDayWithItsCostumeOwnedPaysTheCurrencyOnly) {
    ReturningPlayer(3);
    Run(1.0);
    SaveGame::Document doc = SaveGame::getDataSave();
    // Six days taken and an empty date make today a new day with the seventh reward next in line.
    doc["DailyRewardDayCount"] = 6;
    doc["DailyRewardDate"] = "";
    doc["CostumeUnlock"] = {"Default", "Armor_1"};
    doc["CostumeChoose"] = "Default";
    SaveGame::setDataSave(doc);
    const int coins = SaveGame::getKey(keySaveGame::Coin, 0);
    // Called after the save is written, so that the claimable day is worked out from the edited
    // values.
    Session().loadDailyReward();
    ASSERT_NE(Session().claimableDailySlot(), nullptr);
    EXPECT_EQ(Session().claimableDailySlot()->gameObject()->name(), "Day_7");
    events.clear();
    Session().claimDailyReward();
    Run(3.0);
    EXPECT_EQ(SaveGame::getValueNode(keyDataSave::DailyRewardDayCount, 0), 7);
    EXPECT_EQ(SaveGame::getKey(keySaveGame::Coin, 0), coins + 100);
    EXPECT_EQ(Gems(), 4);
    const auto owned = ItemUnlocks::Owned(ItemKind::Costume);
    EXPECT_EQ(std::count(owned.begin(), owned.end(), "Armor_1"), 1);
    EXPECT_EQ(ItemUnlocks::Equipped(ItemKind::Costume), "Default") << "an owned look is not put on again";
    // The event counts days from zero, so claiming day 7 logs day 6.
    EXPECT_EQ(Count("earn_daily_day_6"), 1);
    // Finished: no claim, no dot, nothing more on a later day.
    EXPECT_EQ(Session().claimableDailySlot(), nullptr);
    for (const Ref<GameObject>& dot : Session().redDotHintDailyReward) EXPECT_FALSE(dot->activeSelf());
}

}  // namespace
}  // namespace tb
