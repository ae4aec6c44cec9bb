/*
 * Tests the drag control that carries the hero between floors, from press and move to release and
 * the floor check that follows. A case builds a two-tower level in a PlayScene, sends pointer
 * events at world positions, and reads back the hero's floor, its power and whether the player has
 * control. After a move onto a floor, control stays away until the floor check is over, so a case
 * waits for it before it reads the result of a fight. Hints, the ad curtain and interstitials are
 * then put in the way of that path.
 */
#include <gtest/gtest.h>

#include "PlayScene.h"
#include "app/SaveGame.h"
#include "ads/AdScreen.h"
#include "ads/AdsController.h"
#include "ads/AdsHost.h"
#include "ads/Advertisements.h"
#include "ads/AdvertisementsController.h"
#include "config/ConfigureIntegration.h"
#include "tests/ads/AdsTestSupport.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

using namespace tb;
using namespace tb::level;

namespace {

// Hero on (0, 0); tower 1 has an enemy of 2 at its foot and a power-up above.
LevelDataScriptable TwoTowers() {
    // A FloorAddress is {tower, floor}, counted from 0: {1, 0} holds the enemy of 2, {1, 1} the
    // power-up and {1, 2} the enemy of 50. A hero of 10 that beats the 2 ends with 12, and the 50
    // left standing keeps that one fight from winning the level.
    return Level(TypeLevelTargetWin::KillAllEnemies,
                 {{Floor({Hero(10)})}, {Floor({Enemy(2)}), Floor({Buff(1, "+")}), Floor({Enemy(50)})}});
}

class DragInput : public ::testing::Test {
protected:
    PlayScene scene;
};

TEST_F(DragInput, PressStartsAHoldOnlyInsideTheHeroRectangle) {
    scene.Build(TwoTowers());
    const glm::vec3 p = scene.hero()->floorCurrent->position();
    // Points are offsets from the position of the hero's floor. x 0.5 and 0.9 at heights 1 and 0.1
    // fall inside the rectangle, x -1.5 lies left of it and y 2.2 above it.
    struct Case {
        glm::vec3 at;
        bool holds;
    } cases[] = {{p + glm::vec3(-1.5f, 1, 0), false}, {p + glm::vec3(0.5f, 1, 0), true},
                 {p + glm::vec3(0, 2.2f, 0), false}, {p + glm::vec3(0.9f, 0.1f, 0), true}};
    for (const auto& c : cases) {
        scene.Press(c.at);
        EXPECT_EQ(scene.joy->isHold, c.holds) << c.at.x - p.x << ", " << c.at.y - p.y;
        scene.Release(c.at);
        // The next press can start a hold only once control is back, so each round waits for it.
        scene.WaitForControl();
    }
}

TEST_F(DragInput, ReleaseOverNothingPutsTheHeroBackAndDoesNothingElse) {
    scene.Build(TwoTowers());
    const glm::vec3 home = LoadMapController::getPosParent(scene.hero()->floorCurrent.get(), FloorPosType::PosLeft)->position();
    const glm::vec3 p = scene.hero()->floorCurrent->position();
    scene.Press(p + glm::vec3(0, 1, 0));
    scene.Move(p + glm::vec3(1.7f, 9, 0));
    EXPECT_LT(scene.hero()->transform().position().z, 0.0f);  // follows in front of the board
    scene.Release(p + glm::vec3(1.7f, 9, 0));
    EXPECT_TRUE(scene.joy->isJoystick);  // no floor check: the player keeps control
    scene.Run(0.2);
    EXPECT_EQ(scene.heroFloor(), (FloorAddress{0, 0}));
    EXPECT_NEAR(glm::length(scene.hero()->transform().position() - home), 0.0f, 1e-3f);
    EXPECT_EQ(scene.count(keySound::TouchGround), 1);
}

TEST_F(DragInput, ReleaseJustRightOfAFloorsRectangleDoesNotChooseIt) {
    scene.Build(TwoTowers());
    // 1.2 to the right is just outside; the press test shows that 0.9 is still inside a floor's
    // rectangle.
    const glm::vec3 target = scene.floorObject({1, 0})->position() + glm::vec3(1.2f, 1, 0);
    scene.Press(scene.hero()->floorCurrent->position() + glm::vec3(0, 1, 0));
    scene.Move(target);
    scene.Release(target);
    scene.WaitForControl();
    EXPECT_EQ(scene.heroFloor(), (FloorAddress{0, 0}));
    EXPECT_EQ(scene.heroPower(), 10);
}

TEST_F(DragInput, DragHighlightsOccupiedFloorsAndMarksTheHoveredOne) {
    scene.Build(TwoTowers());
    scene.Press(scene.hero()->floorCurrent->position() + glm::vec3(0, 1, 0));
    scene.Move(scene.FloorPoint({1, 1}));
    // Reads the two marks under the floor's first child: the first shows on occupied floors that
    // could be chosen, the second on the floor under the pointer. The hovered floor swaps one for
    // the other, giving (false, true).
    auto marks = [&](FloorAddress a) {
        Transform* hl = scene.floorObject(a)->GetChild(0);
        return std::make_pair(hl->GetChild(0)->gameObject()->activeSelf(), hl->GetChild(1)->gameObject()->activeSelf());
    };
    EXPECT_EQ(marks({1, 1}), std::make_pair(false, true));
    EXPECT_EQ(marks({1, 0}), std::make_pair(true, false));
    EXPECT_EQ(marks({0, 0}), std::make_pair(false, false));  // only the hero stands there
    scene.Release(scene.FloorPoint({1, 1}));
    EXPECT_EQ(marks({1, 0}), std::make_pair(false, false));
    EXPECT_EQ(scene.heroFloor(), (FloorAddress{1, 1}));
}

TEST_F(DragInput, AShownHintOnlyLetsTheHeroOntoItsFloor) {
    scene.Build(TwoTowers());
    // This hint belongs to floor {1, 0}. A drop on {1, 1} sends the hero home and leaves the hint
    // up; the drop on {1, 0} is accepted and hides it.
    scene.session->hintLv1_0->SetActive(true);
    scene.DragHero({1, 1});
    scene.WaitForControl();
    EXPECT_EQ(scene.heroFloor(), (FloorAddress{0, 0}));
    EXPECT_TRUE(scene.session->hintLv1_0->activeSelf());

    scene.DragHero({1, 0});
    EXPECT_FALSE(scene.session->hintLv1_0->activeSelf());
    EXPECT_EQ(scene.heroFloor(), (FloorAddress{1, 0}));
}

TEST_F(DragInput, FinishingTheFirstLevelHintRecordsTheTutorial) {
    SaveGame::deleteKey("IsDoneTutorial");
    scene.Build(TwoTowers());
    scene.session->hintLv1_1->SetActive(true);
    scene.DragHero({1, 1});
    EXPECT_TRUE(SaveGame::checkKey("IsDoneTutorial"));
    EXPECT_TRUE(scene.logged("tutorial_complete"));
}

TEST_F(DragInput, ControlComesBackWithTheNextHintOfTheFirstLevels) {
    // Levels count from 0, so 0 goes with the hintLv1 objects and 2 with the hintLv3 ones. On
    // level 2 the weapon has to lie on floor {0, 0}: a hero who went to the other tower then gets
    // hintLv3_0, and one who stepped down from {0, 2} to {0, 1} gets hintLv3_1.
    struct Case {
        int level;
        bool tutorialDone;
        LevelDataScriptable asset;
        FloorAddress move;
        Ref<GameObject> GameplayController::*hint;
        bool shown;
    } cases[] = {
        {0, false, TwoTowers(), {1, 0}, &GameplayController::hintLv1_1, true},
        {0, true, TwoTowers(), {1, 0}, &GameplayController::hintLv1_1, false},
        {2, true,
         Level(TypeLevelTargetWin::KillAllEnemies,
               {{Floor({Hero(10)}), Floor({Weapon(WeaponsId::Axe, 1, "+")})}, {Floor({Enemy(2)}), Floor({Enemy(50)})}}),
         {1, 0}, &GameplayController::hintLv3_0, false},  // the weapon is not on floor (0, 0)
        {2, true,
         Level(TypeLevelTargetWin::KillAllEnemies,
               {{Floor({Weapon(WeaponsId::Axe, 1, "+"), Hero(10)}), Floor({})}, {Floor({Enemy(2)}), Floor({Enemy(50)})}}),
         {1, 0}, &GameplayController::hintLv3_0, true},
        {2, true,
         Level(TypeLevelTargetWin::KillAllEnemies,
               {{Floor({Weapon(WeaponsId::Axe, 1, "+")}), Floor({}), Floor({Hero(10)})}, {Floor({Enemy(50)})}}),
         {0, 1}, &GameplayController::hintLv3_1, true},
    };
    for (auto& c : cases) {
        PlayScene s;
        // A new scene counts the tutorial as done, so the key is removed just for the row that
        // needs it open, and before Build.
        if (!c.tutorialDone) SaveGame::deleteKey("IsDoneTutorial");
        s.session->levelCurrent = c.level;
        s.Build(c.asset);
        s.DragHero(c.move);
        ASSERT_TRUE(s.WaitForControl());
        EXPECT_EQ((s.session->*c.hint)->activeSelf(), c.shown) << "level " << c.level;
    }
}

TEST_F(DragInput, WhileTheAdCurtainIsUpAPressDoesNothing) {
    scene.Build(TwoTowers());
    BoardCalls::isLoadingAdsPanelHook = [] { return true; };
    scene.Press(scene.hero()->floorCurrent->position() + glm::vec3(0, 1, 0));
    EXPECT_FALSE(scene.joy->isHold);
}

TEST_F(DragInput, AnInterstitialAfterAMoveHoldsTheFloorCheckUntilItCloses) {
    scene.Build(TwoTowers());
    std::function<void()> closeAd;
    BoardCalls::checkShowInterIngameHook = [] { return true; };
    BoardCalls::showIntersitialIngameAdHook = [&](std::function<void()> onClosed) { closeAd = std::move(onClosed); };
    scene.DragHero({1, 0});
    // Calling an empty std::function would throw, so the test stops here if no ad was requested.
    ASSERT_TRUE(closeAd);
    EXPECT_TRUE(scene.session->isShowInterIngame);
    scene.Run(3.0);
    EXPECT_FALSE(scene.joy->isJoystick);
    EXPECT_EQ(scene.heroPower(), 10);  // nothing fought yet
    closeAd();
    ASSERT_TRUE(scene.WaitForControl());
    EXPECT_EQ(scene.heroPower(), 12);
}

TEST_F(DragInput, AnInterstitialThatTheNetworkNeverReportsStillGivesControlBack) {
    using namespace tb::testing_ads;
    // The real ads stack over a network that takes the request and never answers.
    ConfigureIntegration config;
    config.adsSettingConfig.isEnableAds = true;
    config.adsSettingConfig.timeShowLoadingAds = 0;
    AdsHost::Reset();
    auto& host = AdsHost::Get();
    host.configuration = [&] { return &config; };
    host.logEvent = [](std::string_view, const std::vector<Parameter>&) {};
    host.internetStatus = [] { return true; };
    AdScreen::SetAutoClose(true);
    UseSettings(SettingsJson({{"AppLovin", 1, 1, 1, 1, nlohmann::json{{"loadLatency", 0.1}}}}));
    // Reports both ad kinds as ready, so the stack goes on to request a show, and then gives no
    // answer about it.
    struct SilentAds : FakeAds {
        SilentAds() { interReady = rewardReady = true; }
    };
    Advertisements::SetAdapterFactory(
        [](SupportedAdvertisers, GameObject* go) -> ICustomAds* { return go->AddComponent<SilentAds>(); });
    scene.Build(TwoTowers());
    GameObject* ads = GameObject::Create("Ads");
    AdsController::instance = ads->AddComponent<AdsController>();
    ads->AddComponent<AdvertisementsController>();
    scene.Run(2.5);  // the networks start

    BoardCalls::checkShowInterIngameHook = [] { return true; };  // an ad is due after this move
    scene.DragHero({1, 0});
    // Two seconds before the limit the move is still on hold. The wait of up to 10 s below runs
    // past the limit, after which the stack gives up on the ad and the fight brings 10 to 12.
    scene.Run(AdvertisementsController::kNoReportSeconds - 2);
    EXPECT_FALSE(scene.joy->isJoystick);
    EXPECT_EQ(scene.heroPower(), 10);
    ASSERT_TRUE(scene.WaitForControl(10.0));
    EXPECT_TRUE(log::Contains("==> Interstitial not reported by the network"));
    EXPECT_EQ(scene.heroPower(), 12);
    // These statics outlive the test, and the host's configuration hook refers to the local
    // config, so they are cleared before it goes out of scope.
    Advertisements::SetAdapterFactory({});
    AdsController::instance = nullptr;
    AdsHost::Reset();
}

}  // namespace
