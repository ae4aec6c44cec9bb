// Win and lose panel buttons, rewarded in-level buttons, reward flights, the
// prize popup and the receive panel on the shipped play scene.
#include "SessionFixture.h"

#include "config/LiveConfiguration.h"
#include "game/board/JoystickNumberController.h"
#include "game/board/LoadMapController.h"
#include "engine/platform/Device.h"
#include "game/meta/UIController.h"
#include "game/meta/TweenComponents.h"

namespace tb {
namespace {

// Coins are stored under a keySaveGame key and gems under a keyDataSave node, so each needs its
// own getter. Both read as 0 when nothing is saved.
int Coins() { return SaveGame::getKey(keySaveGame::Coin, 0); }
int Gems() { return SaveGame::getValueNode(keyDataSave::Diamond, 0); }

// Unlike the offer tests, this fixture leaves the session hooks as the base installs them and adds
// just a live configuration, whose reward limits the tests set themselves.
class PanelsTest : public SessionTest {
protected:
    LiveConfiguration live;

    void SetUp() override {
        SessionTest::SetUp();
        live.initConfig();
        LiveConfiguration::SetCurrent(&live);
    }
    // The pointer to live is dropped before the base clears the engine and the hooks.
    void TearDown() override {
        LiveConfiguration::SetCurrent(nullptr);
        SessionTest::TearDown();
    }
    // A returning player in a level, its win panel up with coinEnd coins.
    GameplayController& AtWinPanel(int level, int coinEnd = 100) {
        // The save is one level ahead of levelCurrent, as after a real win: winning level 4 leaves
        // 5 in the save while 4 is still the level on screen.
        GameplayController& g = ReturningPlayer(level + 1);
        g.levelCurrent = level;
        // The panel's payout is based on this amount: collecting pays 100, a bonus with multiplier
        // 3 pays 300. It is set before the panel opens.
        LoadMapController::instance->coinEnd = coinEnd;
        g.winPanel->SetActive(true);
        Run(0.1);
        return g;
    }
};

TEST_F(PanelsTest, NeedleReadsTheMultiplierOfItsSegment) {
    GameplayController& g = Load();
    g.startSession = false;
    GameObject* bar = GameObject::Create("Bar");
    // Five borders, two units apart, split the bar into segments that each carry a multiplier.
    for (float x : {-4.0f, -2.0f, 0.0f, 2.0f, 4.0f}) {
        GameObject* border = GameObject::Create("Border", &bar->transform());
        border->transform().SetPosition({x, 0, 0});
    }
    GameObject* needle = GameObject::Create("Needle");
    GameObject* label = GameObject::Create("Bonus");
    Text* text = label->AddComponent<Text>();
    g.startSpinWinPanel(&needle->transform(), &bar->transform(), text, 100);
    struct Case {
        float x;
        int multiplier;
        const char* text;
    };
    // With these borders -5 lies before the first and gives 2, -1 lies between -2 and 0 and gives
    // 5, and 1 lies between 0 and 2 and gives 3. Exactly on the last border, 4 gives 1, and so
    // does 9 beyond it.
    for (Case c : {Case{-5.0f, 2, "+200"}, Case{-1.0f, 5, "+500"}, Case{4.0f, 1, "+100"}, Case{9.0f, 1, "+100"},
                   Case{1.0f, 3, "+300"}}) {
        needle->transform().SetPosition({c.x, 0, 0});
        EXPECT_EQ(g.getAngleBonus(c.x, &bar->transform()), c.multiplier) << c.x;
        // getAngleBonus answers at once, but the label follows the needle by frame, so it needs
        // ticks before it can be compared.
        Engine::Get().TickFrames(2);
        EXPECT_EQ(text->text, c.text) << c.x;
    }
}

TEST_F(PanelsTest, BonusIsFreeBelowTheConfiguredLevelAndBehindAVideoFromIt) {
    live.configureIntegration()->ingameConfig.levelMaxFreeRewardWin = 5;
    struct Case {
        int level;
        bool challenge;
        bool video;
    };
    // Level 3 is under the limit of 5 and free, level 5 is at it and needs a video. A challenge
    // needs one even at level 3.
    for (Case c : {Case{3, false, false}, Case{5, false, true}, Case{3, true, true}}) {
        GameplayController& g = AtWinPanel(c.level);
        g.isPlayChallenge = c.challenge;
        // Zeroed by hand, since the SetUp at the end of each round leaves the recorder counts
        // alone.
        rewardedShown = 0;
        const int before = Coins();
        g.rewardCoinWinPanel();
        Transform* amount = ChildAt(&g.winPanel->transform(), {3, 2, 0, 1});
        // Drops the plus sign, so "+300" becomes 300. Where the needle stops is not fixed here, so
        // any of the four multiples of 100 is accepted and the credit is compared with the amount
        // shown.
        const int bonus = std::stoi(TextOf(amount).substr(1));
        EXPECT_TRUE(bonus == 100 || bonus == 200 || bonus == 300 || bonus == 500) << bonus;
        EXPECT_EQ(rewardedShown, c.video ? 1 : 0) << c.level;
        // The tween is already off when the call returns, before another frame can run.
        EXPECT_FALSE(ChildAt(&g.winPanel->transform(), {3, 1, 1})->gameObject()->GetComponent<TweenComponentBase>()->enabled());
        Run(2.2);
        EXPECT_EQ(Coins() - before, bonus) << c.level;
        TearDown();
        SetUp();
    }
}

TEST_F(PanelsTest, BonusWithoutAReadyVideoShowsTheNoticeAndKeepsThePanel) {
    // A limit of 0 puts every level from 0 up behind a video, so level 4 cannot take the free
    // path.
    live.configureIntegration()->ingameConfig.levelMaxFreeRewardWin = 0;
    GameplayController& g = AtWinPanel(4);
    rewardedReady = false;
    const int before = Coins();
    g.rewardCoinWinPanel();
    // Longer than the 2.2 seconds in which a granted bonus is credited above, so a wrong payout
    // would show.
    Run(2.5);
    EXPECT_EQ(rewardedShown, 0);
    EXPECT_EQ(Coins(), before);
    EXPECT_TRUE(Shown(g.winPanel));
}

TEST_F(PanelsTest, CollectShowsAnInterstitialAtMostEverySecondWinInTheFirstTenLevels) {
    struct Case {
        int level;
        int countLvWin;
        bool inter;
    };
    // Level 9 stays quiet with a win count of 1 and shows an interstitial with 2. From level 10
    // the count no longer matters, so even 0 shows one.
    for (Case c : {Case{9, 1, false}, Case{9, 2, true}, Case{10, 0, true}}) {
        GameplayController& g = AtWinPanel(c.level);
        g.countLvWin = c.countLvWin;
        // The fixture refuses interstitials by default; without this the win count would never
        // decide the result.
        interAllowed = true;
        interShown = 0;
        const int before = Coins();
        g.collectWinPanel();
        EXPECT_EQ(interShown, c.inter ? 1 : 0) << c.level << " " << c.countLvWin;
        // Showing an interstitial starts the count again from 0. Otherwise collecting leaves it as
        // it was.
        EXPECT_EQ(g.countLvWin, c.inter ? 0 : c.countLvWin);
        Run(2.5);
        EXPECT_EQ(Coins() - before, 100);
        EXPECT_FALSE(Shown(g.winPanel));  // on to the next level
        TearDown();
        SetUp();
    }
}

TEST_F(PanelsTest, SkipMovesOnAndRetryReplaysTheChallengeEachForOneGem) {
    GameplayController& g = ReturningPlayer(4);
    g.levelCurrent = 4;
    g.losePanel->SetActive(true);
    Run(0.1);
    const int gems = Gems();
    g.rewardSkipLosePanel();
    // The level is saved inside the call, while the gem arrives by flight and is checked after the
    // run.
    EXPECT_EQ(SaveGame::getValueNode(keyDataSave::Level, 0), 5);
    Run(2.5);
    EXPECT_EQ(Gems(), gems + 1);
    EXPECT_EQ(g.levelCurrent, 5);
    ASSERT_TRUE(Find("earn_virtual_currency"));
    // Parameters are read by position: 1 is the source and 2 the amount, so reordering them in the
    // event breaks these checks.
    EXPECT_EQ(Find("earn_virtual_currency")->params[1].string_value, "reward_skip_lose");
    EXPECT_EQ(Find("earn_virtual_currency")->params[2].int_value, 1);

    // Two entries are needed because the challenge id used below is 1, the second index.
    ObjectTemplateList::instance->listLevelChallengeScriptable.levelDataScriptables = {g.campaignList()->front(),
                                                                                   g.campaignList()->front()};
    g.levelCurrentChallengeId = 1;
    g.isPlayChallenge = true;
    g.losePanel->SetActive(true);
    g.rewardRetryLosePanel();
    Run(2.5);
    EXPECT_EQ(Gems(), gems + 2);
    EXPECT_TRUE(g.isPlayChallenge);
    // In a challenge levelCurrent holds the challenge index, 1, while the saved campaign level
    // stays at 5.
    EXPECT_EQ(g.levelCurrent, 1);
    EXPECT_EQ(SaveGame::getValueNode(keyDataSave::Level, 0), 5);
}

TEST_F(PanelsTest, NoThanksReplaysACampaignLevelAndLeavesAChallengeForTheMenu) {
    GameplayController& g = ReturningPlayer(2);
    g.nextLevel(false);
    Run(2.0);
    g.losePanel->SetActive(true);
    g.nothankLosePanel();
    Run(2.0);
    EXPECT_EQ(g.levelCurrent, 2);
    EXPECT_FALSE(Shown(g.losePanel));
    EXPECT_FALSE(Shown(g.menuPanel));

    // The same button now ends differently: the flag alone decides between replaying level 2 and
    // returning to the menu.
    g.isPlayChallenge = true;
    g.losePanel->SetActive(true);
    g.nothankLosePanel();
    Run(1.0);
    EXPECT_TRUE(Shown(g.menuPanel));
    EXPECT_FALSE(Shown(g.losePanel));
}

TEST_F(PanelsTest, PowerX2DoublesTheHero) {
    GameplayController& g = ReturningPlayer(0);
    g.nextLevel(false);
    Run(2.0);
    PlayerCharacterController* hero = JoystickNumberController::instance->playerCharacterController.get();
    ASSERT_TRUE(hero);
    NumberValue* label = hero->gameObject()->GetComponent<NumberValue>();
    // A fixed start value makes the doubling exact: 35 becomes 70 within the call, because the
    // recorder grants the video reward at once.
    label->valueNumber = 35;
    g.rewardPowerX2();
    EXPECT_EQ(label->valueNumber, 70);
    EXPECT_EQ(rewardedShown, 1);
}

TEST_F(PanelsTest, CoinFlightsCreditPieceByPiece) {
    GameplayController& g = ReturningPlayer(0);
    struct Case {
        int coins;
        std::vector<int> shares;
    };
    // One share is 100 / 15 rounded up, 7. Fourteen pieces of 7 make 98 and one piece carries the
    // remaining 2. Three coins are fewer than the seed of 15, so just three pieces of 1 fly.
    for (Case c : {Case{100, {2, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}}, Case{3, {1, 1, 1}}}) {
        earnings.clear();
        const int before = Coins();
        FlyParams f;
        f.amount = c.coins;
        f.countSeed = 15;
        f.startTransform = ChildAt(&g.menuPanel->transform(), {1});
        f.targetFly = ChildAt(&g.ingamePanel->transform(), {2, 1, 0, 0, 1});
        f.offsetCurve = {-2, 2};
        // The slowest piece starts after 0.6 seconds and flies for 1.4, so all have landed by
        // about 2.0. The checks at 0.1 and 2.6 seconds lie on either side of the landings.
        f.timeRange = {1, 1.4f};
        f.timeDelayFly = {0.25f, 0.6f};
        f.source = "collect_win";
        g.coinFlyEffect(f);
        Run(0.1);
        EXPECT_EQ(Coins(), before);  // nothing until the pieces land
        Run(2.5);
        EXPECT_EQ(Coins() - before, c.coins);
        std::vector<int> shares;
        for (const auto& [source, value] : earnings) {
            EXPECT_EQ(source, "collect_win");
            shares.push_back(value);
        }
        // Random delays and flight times mix the landing order, so both lists are sorted and just
        // the sizes of the shares are compared.
        std::sort(shares.begin(), shares.end());
        std::vector<int> want = c.shares;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(shares, want) << c.coins;
    }
    // Every piece came back to its source.
    for (Transform* piece : g.coinFlyEffectTransform->children()) EXPECT_FALSE(piece->gameObject()->activeSelf());

    // With one flight time and no start delay the pieces land in order: the
    // first carries the remainder.
    earnings.clear();
    FlyParams f;
    f.amount = 100;
    f.countSeed = 15;
    f.startTransform = ChildAt(&g.menuPanel->transform(), {1});
    f.targetFly = ChildAt(&g.ingamePanel->transform(), {2, 1, 0, 0, 1});
    f.timeRange = {1.2f, 1.2f};
    f.source = "reward_win";
    g.coinFlyEffect(f);
    Run(2.0);
    std::vector<int> inOrder;
    for (const auto& [source, value] : earnings) inOrder.push_back(value);
    // Not sorted this time: the 2 must come first, followed by fourteen sevens.
    std::vector<int> want(15, 7);
    want[0] = 2;
    EXPECT_EQ(inOrder, want);
}

TEST_F(PanelsTest, AOneGemFlightLogsOneEarning) {
    GameplayController& g = ReturningPlayer(0);
    const int gems = Gems();
    FlyParams f;
    f.amount = 1;
    f.countSeed = 1;
    f.startTransform = ChildAt(&g.menuPanel->transform(), {1});
    f.targetFly = ChildAt(&g.losePanel->transform(), {1, 1, 0, 1, 1});
    f.timeRange = {1.2f, 1.2f};
    f.source = "reward_skip_lose";
    g.diamondFlyEffect(f);
    Run(2.0);
    EXPECT_EQ(Gems(), gems + 1);
    // An exact count, because Find returns the first match and would hide a second event.
    ASSERT_EQ(Count("earn_virtual_currency"), 1);
    const Event* e = Find("earn_virtual_currency");
    EXPECT_EQ(e->params[0].string_value, "gem");
    EXPECT_EQ(e->params[2].int_value, 1);
}

TEST_F(PanelsTest, WeaponPrizeShowsOnlyItsOwnPicture) {
    GameplayController& g = Load();
    g.showRewardGiftPopup({keyDataSave::Weapon, "Katana"});
    Transform* list = ChildAt(&g.rewardPopupPanel->transform(), {0, 2, 1});
    EXPECT_TRUE(Shown(g.rewardPopupPanel));
    // Slot 5 holds the weapon prizes, with one picture per weapon a level below, so both levels
    // have to be checked.
    for (int i = 0; i < list->childCount(); ++i) EXPECT_EQ(list->GetChild(i)->gameObject()->activeSelf(), i == 5) << i;
    for (Transform* w : ChildAt(list, {5, 0})->children())
        EXPECT_EQ(w->gameObject()->activeSelf(), w->gameObject()->name() == "Weapon_Katana") << w->gameObject()->name();
    // A weapon's name is not printed; the amount text stays blank.
    EXPECT_EQ(TextOf(ChildAt(&g.rewardPopupPanel->transform(), {0, 2, 0})), "");
    // Opened over the first popup without closing it, so the previous prize must give way to the
    // coin slot, 0.
    g.showRewardGiftPopup({keyDataSave::Coin, "250"});
    EXPECT_TRUE(list->GetChild(0)->gameObject()->activeSelf());
    EXPECT_EQ(TextOf(ChildAt(&g.rewardPopupPanel->transform(), {0, 2, 0})), "250");
}

TEST_F(PanelsTest, ReceivePanelPicksItsVariantAndConfirmsOnce) {
    GameplayController& g = Load();
    Run(0.1);
    int confirmed = 0;
    // Four prizes choose the second panel size, the single prize further down the first.
    g.setReceivePanel({keyDataSave::Coin, keyDataSave::Coin, keyDataSave::Coin, keyDataSave::Coin},
                      {"10", "20", "30", "40"}, [&] { ++confirmed; }, 0.0f);
    EXPECT_EQ(g.receivePanel.get(), g.receivePanelSize[1].get());
    Run(1.5);
    Transform* panel = &g.receivePanel->transform();
    EXPECT_TRUE(Shown(g.receivePanel));
    EXPECT_TRUE(Shown(ChildAt(panel, {0, 2, 0})));
    Transform* slots = ChildAt(panel, {0, 1});
    for (int i = 0; i < slots->childCount(); ++i) EXPECT_EQ(slots->GetChild(i)->gameObject()->activeSelf(), i < 4) << i;
    EXPECT_EQ(TextOf(ChildAt(slots, {3, 0, 1})), "40");
    g.receiveButton();
    // The second press finds the panel already answered and must not run the callback again.
    g.receiveButton();
    EXPECT_EQ(confirmed, 1);
    EXPECT_FALSE(Shown(g.receivePanel));

    g.setReceivePanel({keyDataSave::Coin}, {"5"}, {}, 0.0f);
    EXPECT_EQ(g.receivePanel.get(), g.receivePanelSize[0].get());
}

TEST_F(PanelsTest, DirectWinMovesTheLevelOnOnceAndShowsThePanel) {
    GameplayController& g = ReturningPlayer(998);
    g.win();
    EXPECT_EQ(SaveGame::getValueNode(keyDataSave::Level, 0), 999);
    // The save moved to 999 within the call; the panel follows after a delay.
    Run(4.0);
    EXPECT_TRUE(Shown(g.winPanel));
    g.win();  // already shown: nothing moves
    EXPECT_EQ(SaveGame::getValueNode(keyDataSave::Level, 0), 999);
    g.lose();
    Run(1.5);
    EXPECT_TRUE(Shown(g.losePanel));
}

TEST_F(PanelsTest, RatePopupDueAfterAWinWaitsForThePlayersAnswer) {
    ReturningPlayer(4);
    std::vector<std::string> opened;
    // Records the last argument of each launch and reports success, so no real process starts.
    SetProcessSpawner([&](const std::vector<std::string>& argv) {
        opened.push_back(argv.back());
        return true;
    });
    BoardCalls::showRatePanel();
    Run(0.5);
    UIController* ui = UIController::instance.get();
    ASSERT_NE(ui, nullptr);
    EXPECT_TRUE(Shown(ui->ratePanel));
    EXPECT_TRUE(opened.empty()) << "the store opened before the player chose to rate";
    EXPECT_EQ(Count("rate_submit"), 0);
    ui->showRateGame();  // the popup's rate button
    EXPECT_FALSE(Shown(ui->ratePanel));
    EXPECT_EQ(opened.size(), 1u);
    // TearDown does not reset the spawner, and the lambda refers to the local list, so it is
    // removed before the list goes out of scope.
    SetProcessSpawner({});
}

}  // namespace
}  // namespace tb
