#include <gtest/gtest.h>

#include "PlayScene.h"
#include "app/SaveGame.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/render/SceneRender.h"
#include "engine/ui/Ui.h"
#include "game/board/Props.h"
#include "game/meta/MainCamera.h"

using namespace tb;
using namespace tb::level;

namespace {

class LevelResolution : public ::testing::Test {
protected:
    PlayScene scene;

    // Ticks until control comes back or a panel shows.
    void Settle(double limit = 15.0) {
        const double until = Time::time() + limit;
        while (Time::time() < until && !scene.joy->isJoystick && !scene.winShown() && !scene.loseShown())
            Engine::Get().Tick();
    }
    void Drop(FloorAddress a) {
        scene.DragHero(a);
        Settle();
    }
    const Parameter* Param(const std::vector<Parameter>& ps, const std::string& key) {
        for (const auto& p : ps)
            if (p.key == key) return &p;
        return nullptr;
    }
    std::string TextAt(GameObject* panel, const char* path) {
        Transform* t = panel->transform().Find(path);
        auto* text = t ? t->gameObject()->GetComponent<Text>() : nullptr;
        return text ? text->text : "<none>";
    }
};

TEST_F(LevelResolution, ClearingATowerMovesThePairAndCameraAndTheLastTowerWinsAtOnce) {
    scene.Build(Level(TypeLevelTargetWin::KillAllEnemies,
                      {{Floor({Hero(10)})}, {Floor({Enemy(2)})}, {Floor({Enemy(3)})}}));
    scene.DragHero({1, 0});
    // The camera starts its 0.5 s move once the fight is over.
    while (scene.map->towerInteractive_2 != 2) Engine::Get().Tick();
    EXPECT_EQ(scene.map->towerInteractive_1, 1);
    const float middle = (scene.map->mapTowerTransform->GetChild(1)->position().x +
                          scene.map->mapTowerTransform->GetChild(2)->position().x) / 2;
    const double moveStart = Time::time();
    while (Time::time() - moveStart < 0.25) Engine::Get().Tick();
    EXPECT_GT(scene.cameraFollow->position().x, 0.0f);
    EXPECT_LT(scene.cameraFollow->position().x, middle);
    ASSERT_TRUE(scene.WaitForControl());
    EXPECT_NEAR(scene.cameraFollow->position().x, middle, 1e-3f);

    scene.DragHero({2, 0});
    Settle();
    EXPECT_EQ(scene.map->towerInteractive_2, 2);  // no pair move past the last tower
    scene.Run(3.5);
    EXPECT_TRUE(scene.winShown());
    EXPECT_EQ(scene.session->countLvWin, 1);
}

TEST_F(LevelResolution, TheLastWeakerEnemyOnTheHeroFloorIsFoughtWithoutADrag) {
    struct Case {
        int second;
        int after;
        bool stops;
    } cases[] = {{5, 18, false}, {50, 13, true}};
    for (const auto& c : cases) {
        PlayScene s;
        s.Build(Level(TypeLevelTargetWin::KillAllEnemies,
                      {{Floor({Hero(10)})},
                       {Floor({Enemy(3, FloorPosType::PosCenter), Enemy(c.second, FloorPosType::PosRight)})},
                       {Floor({Enemy(99)})}}));
        s.DragHero({1, 0});
        ASSERT_TRUE(s.WaitForControl());
        EXPECT_EQ(s.heroPower(), c.after) << "second enemy " << c.second;
        // Tower 1 cleared: the pair moves on; otherwise it stays.
        EXPECT_EQ(s.map->towerInteractive_1, c.stops ? 0 : 1);
    }
}

TEST_F(LevelResolution, APowerUpLeftOnTheHeroFloorIsNeverTakenByItself) {
    scene.Build(Level(TypeLevelTargetWin::KillAllEnemies,
                      {{Floor({Hero(10)})},
                       {Floor({Enemy(3, FloorPosType::PosCenter), Buff(5, "+", FloorPosType::PosRight)}),
                        Floor({Enemy(50)})}}));
    scene.DragHero({1, 0});
    ASSERT_TRUE(scene.WaitForControl());
    scene.Run(2.0);
    EXPECT_EQ(scene.heroPower(), 13);
    EXPECT_EQ(scene.floorData({1, 0}).floorPosDatas.size(), 2u);  // the power-up and the hero
}

TEST_F(LevelResolution, ReachingTheCaptiveGirlWinsWhileEnemiesRemain) {
    scene.Build(Level(TypeLevelTargetWin::SaveGirl,
                      {{Floor({Hero(10)})},
                       {Floor({CaptiveGirl(FloorPosType::PosRight)}), Floor({Enemy(50)})},
                       {Floor({Enemy(60)})}}));
    Transform* girl = scene.floorData({1, 0}).floorPosDatas[0].posDataObject.objectTransform.get();
    scene.DragHero({1, 0});
    // The rescue walk runs under the input blocker and ends 0.6 short of the girl.
    while (!scene.blocker && Time::time() < 5) Engine::Get().Tick();
    ASSERT_TRUE(scene.blocker);
    EXPECT_FALSE(scene.joy->isJoystick);
    scene.Run(1.0);
    EXPECT_NEAR(girl->position().x - scene.hero()->transform().position().x, 0.6f, 0.02f);
    scene.Run(6.0);
    EXPECT_TRUE(scene.winShown());
    EXPECT_EQ(scene.count(keySound::GirlWin), 1);
}

TEST_F(LevelResolution, TheBossFinaleWaitsWhileSomethingStandsBesideAWeakerHero) {
    scene.Build(Level(TypeLevelTargetWin::KillGiantBoss,
                      {{Floor({Hero(10)})}, {Floor({Buff(1, "+"), Enemy(50, FloorPosType::PosRight)})}, {Floor({Boss(100)})}}));
    // Tower 1 can only be left by taking its objects; move the pair on by hand
    // to the boss tower with the enemy still beside the hero.
    scene.DragHero({1, 0});
    ASSERT_TRUE(scene.WaitForControl());
    scene.map->towerInteractive_1 = 1;
    scene.map->towerInteractive_2 = 2;
    EXPECT_FALSE(scene.map->autoLastAction());  // 11 < 100 and the enemy of 50 is still there
    EXPECT_FALSE(scene.blocker);
    // Alone on its floor the weaker hero starts the finale (and loses it).
    scene.map->objectDataChangeFloor({1, 0}, FloorPosType::PosRight, {-1, -1}, FloorPosType::PosRight, true, 0);
    EXPECT_TRUE(scene.map->autoLastAction());
    scene.Run(12.0);
    EXPECT_TRUE(scene.loseShown());
}

TEST_F(LevelResolution, OnTheBossTowerAWeakerHeroWithSomethingBesideItKeepsControl) {
    // Taking the first power-up clears tower 1 and moves the pair onto the
    // boss; the second still stands beside the hero, so the finale waits.
    scene.Build(Level(TypeLevelTargetWin::KillGiantBoss,
                      {{Floor({Hero(10)})},
                       {Floor({Buff(1, "+", FloorPosType::PosCenter), Buff(1, "+", FloorPosType::PosRight)})},
                       {Floor({Boss(100)})}}));
    scene.DragHero({1, 0});
    ASSERT_TRUE(scene.WaitForControl());
    EXPECT_EQ(scene.map->towerInteractive_2, 2);
    scene.Run(2.0);
    EXPECT_TRUE(scene.joy->isJoystick);
    EXPECT_FALSE(scene.blocker);
    EXPECT_NEAR(scene.hero()->transform().localScale().x, 1.0f, 1e-4f);
    // Stepping off onto an empty floor leaves the hero alone: the finale
    // starts by itself and is lost.
    scene.DragHero({0, 0});
    while (scene.count(keySound::BreakWall) == 0 && Time::time() < 30) Engine::Get().Tick();
    EXPECT_EQ(scene.heroPower(), 11);
    EXPECT_EQ(scene.floorData(scene.heroFloor()).floorPosDatas.size(), 1u);
    scene.Run(10.0);
    EXPECT_TRUE(scene.loseShown());
}

TEST_F(LevelResolution, WinLogsTheLevelAndItsCampaignMilestone) {
    struct Case {
        int levelIndex;
        bool milestone;
    } cases[] = {{4, true}, {5, false}};
    for (const auto& c : cases) {
        PlayScene s;
        s.session->levelCurrent = c.levelIndex;
        const int savedLevel = SaveGame::getValueNode(keyDataSave::Level, 0);
        s.Build(Level(TypeLevelTargetWin::KillAllEnemies, {{Floor({Hero(10)})}, {Floor({Enemy(2)})}}));
        s.DragHero({1, 0});
        s.Run(10.0);
        ASSERT_TRUE(s.winShown());
        const Parameter* name = nullptr;
        for (const auto& e : s.events())
            if (e.first == "level_end") name = Param(e.second, "level_name");
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->string_value, "level_" + std::to_string(c.levelIndex + 1));
        EXPECT_EQ(s.logged("campaign_level_complete_" + std::to_string(c.levelIndex + 1)), c.milestone);
        EXPECT_EQ(SaveGame::getValueNode(keyDataSave::Level, 0), savedLevel + 1);
        EXPECT_EQ(s.bootLevel, savedLevel + 1);
        // Paid bonus from the configured level on: the video mark and the collect button show.
        GameObject* win = s.session->winPanel.get();
        EXPECT_EQ(TextAt(win, "Body/Buttons/CollectButton/CollectText"), "Collect 100");
        EXPECT_EQ(TextAt(win, "Body/Buttons/BonusButton/BonusText"), "+100");
        EXPECT_TRUE(win->transform().Find("Body/Buttons/BonusButton/VideoIcon")->gameObject()->activeSelf());
        EXPECT_TRUE(win->transform().Find("Body/Buttons/CollectButton")->gameObject()->activeSelf());
        EXPECT_FALSE(s.session->ingamePanel->activeSelf());
    }
}

TEST_F(LevelResolution, AChallengeWinPaysItsGemsAtOnceAndKeepsTheLevel) {
    auto level = Level(TypeLevelTargetWin::KillAllEnemies, {{Floor({Hero(10)})}, {Floor({Enemy(2)})}});
    level.challengeData.gemReward = 7;
    level.challengeData.coinReward = 250;
    scene.session->isPlayChallenge = true;
    const int savedLevel = SaveGame::getValueNode(keyDataSave::Level, 0);
    const int gems = SaveGame::getValueNode(keyDataSave::Diamond, 0);
    scene.Build(level);
    scene.DragHero({1, 0});
    while (!scene.blocker) Engine::Get().Tick();  // the win has started
    scene.Run(0.1);
    EXPECT_EQ(SaveGame::getValueNode(keyDataSave::Diamond, 0), gems + 7);
    scene.Run(10.0);
    EXPECT_EQ(scene.map->coinEnd, 250);
    EXPECT_EQ(SaveGame::getValueNode(keyDataSave::Level, 0), savedLevel);
    EXPECT_EQ(TextAt(scene.session->winPanel.get(), "Body/Buttons/BonusButton/BonusText"), "+250");
}

TEST_F(LevelResolution, ALevelIsWonAndLostOnlyOnce) {
    scene.session->levelCurrent = 0;  // free bonus: no video mark, no collect button
    scene.Build(Level(TypeLevelTargetWin::KillAllEnemies, {{Floor({Hero(10)})}, {Floor({Enemy(2)})}}));
    scene.DragHero({1, 0});
    scene.Run(10.0);
    ASSERT_TRUE(scene.winShown());
    GameObject* win = scene.session->winPanel.get();
    EXPECT_FALSE(win->transform().Find("Body/Buttons/BonusButton/VideoIcon")->gameObject()->activeSelf());
    EXPECT_FALSE(win->transform().Find("Body/Buttons/CollectButton")->gameObject()->activeSelf());
    scene.map->StartCoroutine(scene.map->win(true, 0));
    scene.Run(6.0);
    EXPECT_EQ(scene.session->countLvWin, 1);
    int ends = 0;
    for (const auto& e : scene.events()) ends += e.first == "level_end" ? 1 : 0;
    EXPECT_EQ(ends, 1);
}

TEST_F(LevelResolution, ALostLevelSetsUpTheLosePanel) {
    struct Case {
        bool challenge;
        const char* title;
    } cases[] = {{false, "LEVEL 3"}, {true, "CHALLENGE LEVEL 2"}};
    for (const auto& c : cases) {
        PlayScene s;
        s.session->levelCurrent = 2;
        s.session->levelCurrentChallengeId = 1;
        s.session->isPlayChallenge = c.challenge;
        s.Build(Level(TypeLevelTargetWin::KillAllEnemies, {{Floor({Hero(1)})}, {Floor({Enemy(2)})}}));
        s.DragHero({1, 0});
        s.Run(4.0);
        ASSERT_TRUE(s.loseShown());
        GameObject* lose = s.session->losePanel.get();
        EXPECT_EQ(TextAt(lose, "Banner/TitleBox/TitleText"), c.title);
        auto shown = [&](const char* p) { return lose->transform().Find(p)->gameObject()->activeSelf(); };
        EXPECT_EQ(shown("Body/Buttons/SkipButton"), !c.challenge);
        EXPECT_EQ(shown("Body/Buttons/RetryButton"), c.challenge);
        EXPECT_FALSE(shown("Body/Buttons/NoThanksButton"));
        s.Run(5.0);
        EXPECT_TRUE(shown("Body/Buttons/NoThanksButton"));
        EXPECT_TRUE(s.logged("level_end"));
    }
}

// --- giant boss ---------------------------------------------------------------

LevelDataScriptable BossLevel(int hero) {
    return Level(TypeLevelTargetWin::KillGiantBoss, {{Floor({Hero(hero)})}, {Floor({})}, {Floor({Boss(100)})}});
}

TEST_F(LevelResolution, AHeroNoStrongerThanTheBossGrowsBurstsItsFloorAndLoses) {
    scene.Build(BossLevel(100));
    scene.DragHero({1, 0});
    scene.Run(3.0);
    EXPECT_NEAR(scene.hero()->transform().localScale().x, 4.0f, 1e-3f);
    EXPECT_FALSE(scene.hero()->floorCurrent->GetChild(1)->gameObject()->activeSelf());
    EXPECT_GE(scene.count(keySound::BreakWall), 1);
    scene.Run(6.0);
    EXPECT_TRUE(scene.loseShown());
    EXPECT_FALSE(scene.winShown());
}

TEST_F(LevelResolution, TheBossOpeningSurvivesTheHeroGoingAtAnyOfItsWaits) {
    // The hero can go mid-opening (the level is left or replayed); every
    // wait of the opening must find that out rather than use it.
    for (double at : {0.1, 0.4, 0.7, 1.0, 1.4, 2.0, 2.6, 3.4}) {
        for (int power : {100, 101}) {
            PlayScene s;
            s.Build(BossLevel(power));
            s.DragHero({1, 0});
            s.Run(at);
            ASSERT_NE(s.hero(), nullptr) << at;
            Destroy(s.hero()->gameObject());
            s.Run(8.0);
            EXPECT_EQ(s.hero(), nullptr) << at;
        }
    }
}

TEST_F(LevelResolution, AStrongerHeroTransformsKnocksTheBossOutAndWinsOnItsLanding) {
    scene.Build(BossLevel(101));
    scene.DragHero({1, 0});
    // Opening, then the 4 s transformation; the knock-out zeroes gravity.
    while (glm::length(Physics::gravity()) > 0 && Time::time() < 20) Engine::Get().Tick();
    ASSERT_EQ(glm::length(Physics::gravity()), 0.0f);
    const double knockOut = Time::time();
    Transform* figure = scene.hero()->modelPos->GetChild(3)->GetChild(0);
    EXPECT_TRUE(figure->gameObject()->activeInHierarchy());
    EXPECT_TRUE(scene.map->isGiantBossPunch);
    ASSERT_TRUE(scene.map->giantBossScriptPunch);
    EXPECT_TRUE(scene.map->giantBossScriptPunch->isDead);
    // Weightless until the landing; this board has no landing collider, so the
    // flight guard handles the landing and says so.
    while (scene.map->isGiantBossPunch && Time::time() < knockOut + 10) {
        EXPECT_EQ(glm::length(Physics::gravity()), 0.0f);
        Engine::Get().Tick();
    }
    EXPECT_NEAR(Time::time() - knockOut, scene.map->giantBossFlightLimit, 0.1);
    EXPECT_TRUE(log::Contains("did not reach the landing"));
    EXPECT_GT(glm::length(Physics::gravity()), 0.0f);
    EXPECT_FALSE(CameraFollow::instance->isFollow);
    scene.Run(1.9);
    EXPECT_FALSE(scene.winShown());  // win(false, 2): the panel after its 2 s delay
    scene.Run(0.3);
    EXPECT_TRUE(scene.winShown());
}

// The whole finale on the shipped hero, boss, breakable floor and boss-tower
// destruction (whose landing collider stands on the flight path): the boss
// must reach the landing by itself, and the win follows the landing.
TEST_F(LevelResolution, TheKnockedOutBossFliesThroughItsTowerOntoTheLandingAndTheLevelIsWon) {
    scene.shippedTemplates = {"PlayerCharacter", "EnemyCharacter_A_Boss", "Tower_1_Floor", "TowerBossDestroy"};
    scene.Build(BossLevel(101));
    ASSERT_TRUE(scene.hero());
    const float charge = scene.hero()->getDurationClipByName("Charge");
    ASSERT_GT(charge, 0.1f);
    scene.DragHero({1, 0});
    while (scene.count(keySound::BreakWall) == 0 && Time::time() < 20) Engine::Get().Tick();
    const double burst = Time::time();
    while (glm::length(Physics::gravity()) > 0 && Time::time() < 30) Engine::Get().Tick();
    ASSERT_EQ(glm::length(Physics::gravity()), 0.0f);
    const double knockOut = Time::time();
    EXPECT_NEAR(knockOut - burst, charge - 0.1 + 4.0, 0.1);

    PlayerCharacterController* hero = scene.hero();
    Transform* node = hero->modelPos->GetChild(3);
    // The transformed figure shows in place of the hero's rig, which sits beside it in the model.
    EXPECT_TRUE(node->GetChild(0)->gameObject()->activeInHierarchy());
    EXPECT_FALSE(hero->modelPos->GetChild(0)->gameObject()->activeInHierarchy());
    ASSERT_NE(hero->modelPos->Find("Shadow"), nullptr);
    EXPECT_TRUE(hero->modelPos->Find("Shadow")->gameObject()->activeInHierarchy()) << "the figure keeps the hero's shadow";
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(node->GetChild(1)->GetChild(i)->gameObject()->activeInHierarchy()) << i;
    ASSERT_TRUE(scene.map->giantBossScriptPunch);
    EnemyCharacterScript* boss = scene.map->giantBossScriptPunch.get();
    ASSERT_TRUE(boss->rootRigidbody);
    Transform* root = &boss->rootRigidbody->transform();
    // The camera holds the frame: the grown hero and the boss's tower, set
    // down at the frame's edge, are both in view when the boss smashes through.
    EXPECT_FALSE(CameraFollow::instance->isFollow);
    ASSERT_GT(scene.map->draftPos->childCount(), 0);
    Transform* tower = scene.map->draftPos->GetChild(scene.map->draftPos->childCount() - 1);
    ASSERT_NE(tower->gameObject()->GetComponent<TowerBossBoxCollision>(), nullptr);
    const glm::vec3 view = scene.camera->transform().position();
    const float halfWidth = scene.camera->orthographicSize * float(Screen::width()) / float(Screen::height());
    EXPECT_LE(std::abs(hero->transform().position().x - view.x), halfWidth);
    EXPECT_LE(std::abs(tower->position().x - view.x) + 1.4f, halfWidth + 0.2f);
    EXPECT_GT(tower->position().x, boss->transform().position().x + 1.0f);
    const float startX = root->position().x;

    while (scene.map->isGiantBossPunch && Time::time() < knockOut + scene.map->giantBossFlightLimit + 1) {
        EXPECT_EQ(glm::length(Physics::gravity()), 0.0f);
        Engine::Get().Tick();
    }
    const double landing = Time::time();
    EXPECT_FALSE(scene.map->isGiantBossPunch);
    EXPECT_LT(landing - knockOut, scene.map->giantBossFlightLimit) << "the boss never reached the landing";
    EXPECT_FALSE(log::Contains("did not reach the landing"));
    EXPECT_GT(root->position().x, std::max(startX, tower->position().x));  // it flew right, through its tower
    EXPECT_GE(scene.count(keySound::BreakWall), 2);  // the floor burst, then the boss's tower
    EXPECT_NEAR(Physics::gravity().y, -9.81f, 1e-4f);
    EXPECT_FALSE(CameraFollow::instance->isFollow);

    scene.Run(1.9);
    EXPECT_FALSE(scene.winShown());  // win(false, 2)
    scene.Run(0.3);
    EXPECT_TRUE(scene.winShown());
    EXPECT_EQ(scene.session->countLvWin, 1);
    scene.Run(5.0);
    EXPECT_TRUE(scene.logged("level_end"));
}

TEST_F(LevelResolution, TheBossTransformationTakesFourSecondsAfterTheBurst) {
    scene.Build(BossLevel(101));
    scene.DragHero({1, 0});
    while (scene.count(keySound::BreakWall) == 0 && Time::time() < 20) Engine::Get().Tick();
    const double burst = Time::time();
    while (glm::length(Physics::gravity()) > 0 && Time::time() < 20) Engine::Get().Tick();
    // The opening's last wait (Charge length - 0.1) and a frame, then 4 s.
    EXPECT_NEAR(Time::time() - burst, 0.4 + 4.0, 0.1);
}

TEST_F(LevelResolution, TheCameraZoomRunsOneStepAFrame) {
    scene.Build(BossLevel(101));
    const float s0 = scene.camera->orthographicSize;
    scene.map->StartCoroutine(scene.map->scaleCamera(0.3f, 0.4f));
    std::vector<float> sizes{scene.camera->orthographicSize};
    for (int i = 0; i < 30; ++i) {
        Engine::Get().Tick();
        sizes.push_back(scene.camera->orthographicSize);
    }
    int changes = 0;
    for (std::size_t i = 1; i < sizes.size(); ++i) changes += sizes[i] != sizes[i - 1] ? 1 : 0;
    EXPECT_EQ(changes, 19);  // 20 steps, the first at s0 + a * curve(0) = s0
    EXPECT_NEAR(sizes.back(), s0 + 0.22f * s0 * 19.0f / 20.0f, 1e-3f);
}

}  // namespace
