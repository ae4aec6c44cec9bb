// Session start, level choice, the level routine's checks and navigation on
// the shipped play scene.
#include "SessionFixture.h"

#include <algorithm>

#include "config/LiveConfiguration.h"
#include "game/board/JoystickNumberController.h"
#include "game/meta/UIController.h"

namespace tb {
namespace {

// Returns the parameter keys in the order they were logged, duplicates kept, so comparing with a
// vector checks order as well as content.
std::vector<std::string> Keys(const Event& e) {
    std::vector<std::string> k;
    for (const auto& p : e.params) k.push_back(p.key);
    return k;
}

// With nothing saved, level index 0 is played while its events say level 1. Indices count from
// zero; shown and logged level numbers count from one.
TEST_F(SessionTest, NewPlayerDropsIntoLevelOneWithTheFirstHint) {
    GameplayController& g = Load();
    Run(2.5);
    EXPECT_EQ(g.levelCurrent, 0);
    EXPECT_FALSE(g.isPlayChallenge);
    ASSERT_TRUE(g.levelDataStart);
    EXPECT_EQ(g.levelDataStart->name, "LevelDataStart");
    EXPECT_EQ(g.levelDataCurrent->name, "LevelDataCurrent");
    EXPECT_TRUE(Shown(g.hintLv1_0));
    EXPECT_FALSE(Shown(g.menuPanel));
    Transform* hud = &g.ingamePanel->transform();
    EXPECT_FALSE(hud->GetChild(1)->gameObject()->activeSelf());
    EXPECT_FALSE(hud->GetChild(2)->gameObject()->activeSelf());
    EXPECT_TRUE(JoystickNumberController::instance->isJoystick);  // two towers: no preview
    EXPECT_EQ(TextOf(ChildAt(hud, {0, 2})), GameplayController::getLevelDescription(TypeLevelTargetWin::KillAllEnemies));

    for (const char* name : {"campaign_first_open", "campagin_session_1", "tutorial_begin", "loading_end",
                             "general_user_active", "campaign_match_start_1"})
        EXPECT_TRUE(Find(name)) << name;
    const Event* start = Find("level_start");
    ASSERT_TRUE(start);
    // The whole key list is compared first because the checks below read parameters by position: 1
    // is internet_status and 3 is level_name.
    EXPECT_EQ(Keys(*start), (std::vector<std::string>{"session", "internet_status", "playtime", "level_name"}));
    EXPECT_EQ(start->params[1].string_value, "True");
    EXPECT_EQ(start->params[3].string_value, "level_1");
    EXPECT_EQ(SaveGame::getValueNode(keyDataSave::SessionOpen, 0), 1);
}

TEST_F(SessionTest, ReturningPlayerInSessionSixLandsOnTheHomeMenuQuietly) {
    // Has to be stored before the game comes up, since start-up adds one to the saved count: 5
    // becomes session 6, just as the unsaved default of 0 became 1 for the new player.
    SaveGame::setValueNode(keyDataSave::SessionOpen, 5, true);
    GameplayController& g = ReturningPlayer(4);
    EXPECT_TRUE(Shown(g.menuPanel));
    EXPECT_FALSE(Shown(g.ingamePanel));
    EXPECT_FALSE(Shown(g.hintLv1_0));
    EXPECT_FALSE(Find("campaign_first_open"));
    EXPECT_FALSE(Find("campagin_session_6"));
    EXPECT_FALSE(Find("tutorial_begin"));
    EXPECT_FALSE(Find("level_start"));
    const Event* active = Find("general_user_active");
    ASSERT_TRUE(active);
    EXPECT_EQ(active->params[0].int_value, 6);
    // The menu's bar: level index 4 is the fifth mark, the first four done.
    Transform* bar = g.processLevelTransformList[0].get();
    EXPECT_EQ(TextOf(ChildAt(bar, {0})), "Level 5");
    for (int k = 0; k < 6; ++k) {
        Transform* mark = ChildAt(bar, {1, k});
        // Each mark has three children and shows exactly one: 2 for done, 1 for current, 0 for not
        // reached. With level index 4, marks 0 to 3 show child 2, mark 4 shows child 1 and mark 5
        // shows child 0.
        const int state = k < 4 ? 2 : k == 4 ? 1 : 0;
        for (int c = 0; c < 3; ++c) EXPECT_EQ(mark->GetChild(c)->gameObject()->activeSelf(), c == state) << k << c;
    }
}

// Level index 6 uses up the first row of six, so it lands on mark 0 of a new row (6 - 6 = 0). Mark
// 0 is then the current one and mark 5 is still ahead.
TEST_F(SessionTest, ProgressBarStartsAFreshRowEverySixLevels) {
    GameplayController& g = ReturningPlayer(6);
    Transform* bar = g.processLevelTransformList[0].get();
    EXPECT_EQ(TextOf(ChildAt(bar, {0})), "Level 7");
    EXPECT_TRUE(ChildAt(bar, {1, 0, 1})->gameObject()->activeSelf());
    EXPECT_TRUE(ChildAt(bar, {1, 5, 0})->gameObject()->activeSelf());
}

TEST_F(SessionTest, LevelsPastTheAuthoredOnesArePickedOnceAndKept) {
    SaveGame::setKey(0, keySaveGame::IsDoneTutorial);
    GameplayController& g = Load();
    LevelAssetList* list = g.campaignList();
    ASSERT_TRUE(list);
    // Size and ids are copied before any level runs, because the list behind this pointer grows
    // during the test and the pick must be compared with the authored entries alone.
    const int count = int(list->size());
    ASSERT_GE(count, 2);
    std::vector<int> authoredIds;
    for (const auto& l : *list) authoredIds.push_back(l.levelId);
    // The level routine plays index `count`: an authored level, appended once.
    SaveGame::setValueNode(keyDataSave::Level, count, true);
    // Authored indices end at count - 1, so the saved level is the first one without an entry of
    // its own. Which authored level fills it is left open; only membership is checked.
    g.nextLevel(false);
    Run(2.0);
    EXPECT_EQ(g.levelCurrent, count);
    ASSERT_TRUE(g.levelDataStart);
    const int picked = g.levelDataStart->levelId;
    EXPECT_NE(std::find(authoredIds.begin(), authoredIds.end(), picked), authoredIds.end()) << picked;
    EXPECT_EQ(int(list->size()), count + 1);
    // Played again in the same run: the same level, nothing more appended.
    g.nextLevel(false);
    Run(2.0);
    EXPECT_EQ(g.levelDataStart->levelId, picked);
    EXPECT_EQ(int(list->size()), count + 1);
    // Three past the current end: four more entries before the pick.
    ASSERT_TRUE(g.chooseCampaignLevel(count + 4));
    // The list must reach the requested index. With 10 authored levels it holds 11 entries here,
    // and asking for index 14 needs 15, which is count + 5.
    EXPECT_EQ(int(list->size()), count + 5);
}

// Index 7 is shown as level 8 and logs a milestone; index 8 is shown as level 9 and logs none,
// though its level_start still appears.
TEST_F(SessionTest, MatchStartMilestonesFollowTheShownLevelNumber) {
    GameplayController& g = ReturningPlayer(7);
    g.nextLevel(false);
    Run(2.0);
    EXPECT_EQ(Count("campaign_match_start_8"), 1);
    SaveGame::setValueNode(keyDataSave::Level, 8, true);
    events.clear();
    g.nextLevel(false);
    Run(2.0);
    // Without this the loop below would also pass on an empty event list, so the level must first
    // be seen to start. There, rfind with position 0 returns 0 only for names that begin with the
    // prefix.
    ASSERT_TRUE(Find("level_start"));
    for (const auto& e : events) EXPECT_NE(e.name.rfind("campaign_match_start_", 0), 0u) << e.name;
    EXPECT_EQ(Find("level_start")->params[3].string_value, "level_9");
}

TEST_F(SessionTest, ConnectivityCheckOnListedLevelsAndTheRetryButton) {
    LiveConfiguration live;
    live.initConfig();
    // The list is text, separated by dashes and in no particular order. It holds shown level
    // numbers, so saved index 1 matches the entry 2, the number the popup's event also reports.
    live.configureIntegration()->checkNetworkConfig.listLevelCheckNetwork = "5-2-10";
    LiveConfiguration::SetCurrent(&live);
    online = false;
    GameplayController& g = ReturningPlayer(1);
    g.nextLevel(false);
    Run(1.0);
    EXPECT_TRUE(Shown(g.checkNetworkPopup));
    ASSERT_TRUE(Find("show_disconnect_network"));
    EXPECT_EQ(Find("show_disconnect_network")->params[0].string_value, "2");
    g.reconnectNetwork();  // still offline: the popup stays and replays
    EXPECT_TRUE(Shown(g.checkNetworkPopup));
    EXPECT_FALSE(Find("reconnect_network"));
    online = true;
    g.reconnectNetwork();
    EXPECT_FALSE(Shown(g.checkNetworkPopup));
    ASSERT_TRUE(Find("reconnect_network"));

    // A challenge level skips the check (and the weapon offer) but still logs its start.
    online = false;
    // Counts how often the level routine asks for a weapon offer. Staying at 0 shows that a
    // challenge never asks, which an empty answer alone could not prove.
    int offers = 0;
    SessionCalls::weaponsAdsConfigHook = [&](int) {
        ++offers;
        return std::vector<WeaponsAds>{};
    };
    ObjectTemplateList::instance->listLevelChallengeScriptable.levelDataScriptables = {
        g.campaignList()->front()};
    // Hidden by hand so that a popup seen after the challenge starts could only come from that
    // start.
    g.checkNetworkPopup->SetActive(false);
    events.clear();
    g.initPlayChallenge(0, 0);
    Run(2.0);
    EXPECT_TRUE(g.isPlayChallenge);
    EXPECT_FALSE(Shown(g.checkNetworkPopup));
    EXPECT_EQ(offers, 0);
    EXPECT_TRUE(Find("level_start"));
    // The configuration is a local of this test, so the global pointer to it is cleared before it
    // goes out of scope.
    LiveConfiguration::SetCurrent(nullptr);
}

// One, three or four entries are treated like none: no panel, and the level keeps no offered
// weapons.
TEST_F(SessionTest, OnlyATwoWeaponOfferShowsTheOfferPanel) {
    GameplayController& g = ReturningPlayer(0);
    for (int entries : {0, 1, 2, 3, 4}) {
        int panels = 0;
        // The hook only counts, so nothing closes the offer and control is still held back after
        // the run. The round with three entries then shows that a fresh level start gives control
        // back, even after an unanswered offer.
        SessionCalls::showWeaponsAdsPanelHook = [&](const std::vector<WeaponsAds>&) { ++panels; };
        SessionCalls::weaponsAdsConfigHook = [entries](int) {
            return std::vector<WeaponsAds>(std::size_t(entries), WeaponsAds{WeaponsId::Katana, 5});
        };
        g.nextLevel(false);
        Run(2.0);
        EXPECT_EQ(panels, entries == 2 ? 1 : 0) << entries;
        EXPECT_EQ(g.levelDataStart->weaponsIdAds.size(), entries == 2 ? 2u : 0u) << entries;
        // The offer panel holds play back until it closes.
        EXPECT_EQ(JoystickNumberController::instance->isJoystick, entries != 2) << entries;
    }
}

TEST_F(SessionTest, JumpsStopAt999AndStepBackStopsAtZero) {
    GameplayController& g = ReturningPlayer(997);
    // 997 + 5 would be 1002, so the saved level is capped at 999.
    g.jumpLv(5);
    EXPECT_EQ(SaveGame::getValueNode(keyDataSave::Level, 0), 999);
    UIController::SetDeveloperKeys(true);
    SaveGame::setValueNode(keyDataSave::Level, 0, true);
    Input::FeedKeyUp("V");
    Engine::Get().Tick();
    EXPECT_EQ(SaveGame::getValueNode(keyDataSave::Level, 0), 0);
    // The key changes the saved level within one tick; the level routine needs this longer run
    // before levelCurrent can be checked.
    Run(2.0);
    EXPECT_EQ(g.levelCurrent, 0);
    UIController::SetDeveloperKeys(false);
}

TEST_F(SessionTest, DeveloperKeysDoNothingUnlessEnabled) {
    ReturningPlayer(3);
    // Read after loading, so the later comparison measures only what the key adds.
    const int coins = SaveGame::getKey(keySaveGame::Coin, 0);
    UIController::SetDeveloperKeys(false);
    Input::FeedKeyUp("C");
    Engine::Get().Tick();
    EXPECT_EQ(SaveGame::getKey(keySaveGame::Coin, 0), coins);
    UIController::SetDeveloperKeys(true);
    Input::FeedKeyUp("C");
    Engine::Get().Tick();
    EXPECT_EQ(SaveGame::getKey(keySaveGame::Coin, 0), coins + 1010);
    UIController::SetDeveloperKeys(false);
}

TEST_F(SessionTest, OnlyLevelsOfThreeOrMoreTowersPreviewBeforePlay) {
    GameplayController& g = ReturningPlayer(0);
    Run(0.5);
    for (int towers : {1, 2, 3}) {
        LevelDataScriptable level;
        level.towerDatas.resize(std::size_t(towers));
        g.levelDataStart = std::make_shared<LevelDataScriptable>(level);
        // Cleared first, so a true value right after startJoystick must come from that call. With
        // one or two towers it is set at once; with three it stays false until the preview ends,
        // within the four seconds run below.
        JoystickNumberController::instance->isJoystick = false;
        g.startJoystick();
        EXPECT_EQ(JoystickNumberController::instance->isJoystick, towers < 3) << towers;
        Run(4.0);
        EXPECT_TRUE(JoystickNumberController::instance->isJoystick) << towers;  // after the sweep
    }
}

// The level is started first because the request belongs to leaving play: one interstitial is
// shown, and the home menu still replaces the in-game panel.
TEST_F(SessionTest, HomeButtonAsksForAnInterstitialPastTheFirstLevel) {
    GameplayController& g = ReturningPlayer(3);
    interAllowed = true;
    g.nextLevel(false);
    Run(2.0);
    g.backMenuIngame();
    Run(1.0);
    EXPECT_EQ(interShown, 1);
    EXPECT_TRUE(Shown(g.menuPanel));
    EXPECT_FALSE(Shown(g.ingamePanel));
}

TEST_F(SessionTest, HomeMenuButtonsAnswerThePlayer) {
    ReturningPlayer(3);
    UIController* ui = UIController::instance.get();
    ASSERT_NE(ui, nullptr);
    // Gives null both for a missing path and for an object without a Button, so each result is
    // asserted before it is clicked.
    auto button = [](const char* path) {
        GameObject* g = Engine::Get().FindPath(path);
        return g ? g->GetComponent<Button>() : nullptr;
    };
    // The shop is in: its button opens it.
    Button* shop = button("Canvas/MenuPanel/SideButtons/ShopButton");
    ASSERT_NE(shop, nullptr);
    shop->Click();
    Run(0.1);
    GameObject* shopPanel = Engine::Get().FindPath("Canvas/ShopPanel");
    ASSERT_NE(shopPanel, nullptr);
    EXPECT_TRUE(shopPanel->activeInHierarchy());
    shopPanel->SetActive(false);
    Button* challenge = button("Canvas/MenuPanel/SideButtons/ChallengeButton");
    ASSERT_NE(challenge, nullptr);
    challenge->Click();
    Run(0.5);
    EXPECT_TRUE(Shown(Engine::Get().FindPath("Canvas/ChallengePanel")));
    Button* settings = button("Canvas/MenuPanel/SettingsButton");
    ASSERT_NE(settings, nullptr);
    // Checked before the click, so that the panel being shown afterwards proves the button opened
    // it.
    EXPECT_FALSE(Shown(ui->settingPanel));
    settings->Click();
    Run(0.5);
    EXPECT_TRUE(Shown(ui->settingPanel));
}

TEST_F(SessionTest, ShortTextHelpers) {
    EXPECT_EQ(GameplayController::convertTimeLength(7), "07");
    EXPECT_EQ(GameplayController::convertTimeLength(12), "12");
    const std::string data = R"([{"id": "1", "v": "a"}, {"id": 2, "v": "b"}])";
    // The key matches whether the JSON stores the id as a number or as text. The entry comes back
    // in compact form with its own type kept, so id 1 is still quoted. Input that does not parse
    // gives an empty string.
    EXPECT_EQ(GameplayController::getDataByKey(2, "id", data), R"({"id":2,"v":"b"})");
    EXPECT_EQ(GameplayController::getDataByKey(1, "id", data), R"({"id":"1","v":"a"})");
    EXPECT_EQ(GameplayController::getDataByKey(9, "id", data), R"({"id":"1","v":"a"})");  // the first when none matches
    EXPECT_EQ(GameplayController::getDataByKey(1, "id", "not json"), "");
    // A target type added later has to be listed here by hand, or its missing description would go
    // unnoticed.
    for (TypeLevelTargetWin t : {TypeLevelTargetWin::KillAllEnemies, TypeLevelTargetWin::SaveGirl,
                                 TypeLevelTargetWin::KillGiantBoss, TypeLevelTargetWin::FindTreasure,
                                 TypeLevelTargetWin::SeduceGirl, TypeLevelTargetWin::BonusLevel})
        EXPECT_FALSE(GameplayController::getLevelDescription(t).empty()) << ToString(t);
}

}  // namespace
}  // namespace tb
