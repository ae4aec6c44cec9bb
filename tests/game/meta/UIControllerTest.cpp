/*
 * Drives UIController in the loaded gameplay scene and checks what its buttons, notices, counters
 * and curtains leave behind. A test calls the controller, lets engine time pass where the effect
 * needs frames, then reads scene objects, saved keys, or the events and links the fixture has
 * collected. Much of the state is reached through static access, so the order of setting, ticking
 * and putting back matters. The store address and link checks run without the gameplay scene.
 */
#include <cmath>

#include "ads/AdsHost.h"
#include "analytics/ServiceSettings.h"
#include "config/LiveConfiguration.h"
#include "engine/platform/Input.h"
#include "engine/ui/Ui.h"
#include "tests/game/meta/MetaFixture.h"

namespace tb::test {
namespace {

class UITest : public MetaFixture {
protected:
    void SetUp() override {
        MetaFixture::SetUp();
        LoadGameplay();
    }
    GameObject* node(const std::string& path) { return Engine::Get().FindPath(path); }
    // Reads the first parameter of the newest event. No events, or a newest event without
    // parameters, gives an empty string rather than an out-of-range access.
    std::string lastValue() {
        return events.empty() || events.back().parameters.empty() ? "" : events.back().parameters[0].string_value;
    }
};

TEST_F(UITest, CameraAndCanvasesFitTheScreenShape) {
    struct Case {
        glm::ivec2 screen;
        float cameraSize;
        float match;
    };
    // The expected size is a fixed half-width times height over width. The three tall screens use
    // 3.6, as in 3.6 * 1920 / 1080 = 6.4, while the 3:4 screen uses 6.4, giving 8.5333, and is the
    // one case where the canvases match height.
    for (const Case& c : {Case{{1080, 1920}, 6.4f, 0.0f}, Case{{1080, 2400}, 8.0f, 0.0f},
                          Case{{1536, 2048}, 8.5333f, 1.0f}, Case{{1080, 1800}, 6.0f, 0.0f}}) {
        // The screen shape must be in place before setOrthographicSize, which is not given it as
        // an argument.
        Screen::SetSize(c.screen);
        ui().setOrthographicSize(0.4f, 60.0f);
        EXPECT_NEAR(MainCamera::main->camera.orthographicSize, c.cameraSize, 1e-3) << c.screen.x << "x" << c.screen.y;
        EXPECT_NEAR(ui().defaultCameraSize, c.cameraSize, 1e-3);
        float diagonal = std::sqrt(float(c.screen.x * c.screen.x + c.screen.y * c.screen.y));
        // World units per pixel along the diagonal: for 1080 x 1920 that is 6.4 / 2202.9, about
        // 0.0029, hence the much tighter tolerance.
        EXPECT_NEAR(ui().rateScreenToCamera, c.cameraSize / diagonal, 1e-6);
        for (const auto& canvas : ui().canvas) EXPECT_EQ(canvas->matchWidthOrHeight, c.match);
    }
}

TEST_F(UITest, SettingsButtonsFlipAndLogTheNewState) {
    ui().setMusic();
    // Also shows that loading the scene logged nothing, which lets the later checks index from
    // zero.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "setting_music");
    EXPECT_EQ(events[0].parameters[0].key, "value");
    // The logged value is the state after the flip. Music starts on, so the first press reports
    // False and the second True.
    EXPECT_EQ(lastValue(), "False");
    ui().setMusic();
    EXPECT_EQ(lastValue(), "True");
    ui().setSound();
    EXPECT_EQ(events.back().name, "setting_sound");
    EXPECT_EQ(lastValue(), "False");
    ui().setVibration();
    EXPECT_EQ(events.back().name, "setting_vibrate");
    EXPECT_EQ(lastValue(), "False");
}

TEST_F(UITest, SettingsButtonsDoNothingWithoutSoundController) {
    Destroy(SoundController::instance->gameObject());
    // Destruction completes with the frame, so one must pass before the buttons meet a missing
    // controller.
    Engine::Get().Tick();
    ui().setSound();
    ui().setMusic();
    ui().setVibration();
    EXPECT_TRUE(events.empty());
    // A press that returned after saving but before logging would pass the event check, so the
    // saved key is checked too.
    EXPECT_FALSE(SaveGame::checkKey(keySaveGame::Music));
}

TEST_F(UITest, RateButtonTwiceStoresTheFlagAndOpensTheStoreEachTime) {
    ui().ratePanel->SetActive(true);
    ui().showRateGame();
    // The second call finds the flag stored and the panel closed, and must still log and open the
    // store.
    ui().showRateGame();
    EXPECT_TRUE(SaveGame::checkKey(keySaveGame::IsRateGame));
    EXPECT_FALSE(ui().ratePanel->activeSelf());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].name, "rate_submit");
    EXPECT_EQ(events[1].parameters[0].key, "rate_star");
    EXPECT_EQ(events[1].parameters[0].int_value, 5);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], "https://store.example/store/apps/details?id=com.example.game");
    ui().notRate();
    EXPECT_EQ(events.back().name, "rate_notnow");
    EXPECT_TRUE(events.back().parameters.empty());
}

TEST(StoreLinks, PageAddressPerPlatform) {
    // The Android base ends in a slash, and the expected address shows it is not doubled.
    StoreSettings s{"com.example.game", "https://store.example/", "apps.example", "123"};
    EXPECT_EQ(StorePageUrl(PlatformType::Android, s), "https://store.example/store/apps/details?id=com.example.game");
    EXPECT_EQ(StorePageUrl(PlatformType::IOS, s), "itms-apps://apps.example/app/id123");
    // An id that already carries the "id" prefix must give the same address as the bare number.
    s.packageNameIOS = "id123";
    EXPECT_EQ(StorePageUrl(PlatformType::IOS, s), "itms-apps://apps.example/app/id123");
    s.packageNameIOS = "";
    s.packageName = "";
    EXPECT_EQ(StorePageUrl(PlatformType::IOS, s), "");
    EXPECT_EQ(StorePageUrl(PlatformType::Android, s), "");
    // A value of the wrong type counts as absent without spoiling its neighbours, and text that is
    // not JSON yields empty settings.
    StoreSettings parsed = StoreSettings::Parse(R"({"packageName": "a.b", "androidStoreUrl": 3})");
    EXPECT_EQ(parsed.packageName, "a.b");
    EXPECT_EQ(parsed.androidStoreUrl, "");
    EXPECT_EQ(StoreSettings::Parse("not json").packageName, "");
}

TEST_F(MetaFixture, LinksAreTrimmedAndBadOnesRefused) {
    EXPECT_TRUE(UIController::openUrl("  https://example.org/terms \n"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://example.org/terms");
    for (const char* bad : {"", "   ", "javascript:alert(1)", "https://a b", "file:///etc/passwd", "-x https://a"}) {
        // Cleared on each pass, so that every bad link has to log its own refusal.
        log::Clear();
        EXPECT_FALSE(UIController::openUrl(bad)) << bad;
        EXPECT_TRUE(log::Contains("refused")) << bad;
    }
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(UITest, LegalLinksComeFromTheConfiguration) {
    LiveConfiguration live;
    live.initConfig();
    // The current configuration is a pointer to this local object. It is reset before the ASSERT
    // below, since a failing ASSERT returns at once and would leave the pointer dangling.
    LiveConfiguration::SetCurrent(&live);
    auto& base = live.configureIntegration()->baseSettingConfig;
    base.termLink = " https://example.org/terms ";
    base.policyLink = "";
    ui().openTerm();
    ui().openPolicy();
    LiveConfiguration::SetCurrent(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://example.org/terms");
    EXPECT_TRUE(log::Contains("empty link refused"));

    // The deployment's own pages win over the configuration's.
    const ServiceSettings saved = ServiceSettings::Get();
    ServiceSettings deployed = saved;
    deployed.termsUrl = "https://studio.test/terms";
    deployed.privacyUrl = "https://studio.test/privacy";
    ServiceSettings::Set(deployed);
    LiveConfiguration::SetCurrent(&live);
    ui().openTerm();
    ui().openPolicy();
    LiveConfiguration::SetCurrent(nullptr);
    // Restored ahead of the ASSERT for the same reason: the settings outlive this test.
    ServiceSettings::Set(saved);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[1], "https://studio.test/terms");
    EXPECT_EQ(opened[2], "https://studio.test/privacy");
}

TEST_F(UITest, RewardNoticeFollowsTheConnection) {
    SetNetworkReachableOverride(true);
    UIController::setNotiAds();
    EXPECT_TRUE(ui().adsNotReadyNoticationObject->activeSelf());
    EXPECT_FALSE(ui().noInternetNoticationObject->activeSelf());
    SetNetworkReachableOverride(false);
    UIController::setNotiAds();
    EXPECT_TRUE(ui().noInternetNoticationObject->activeSelf());
}

TEST_F(UITest, NoticeRestartsItsShowAndHidesItself) {
    ui().setNoticationText("Not enough coins");
    GameObject* panel = ui().noticationTextPanel.get();
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(ui().noticationText->text, "Not enough coins");
    Engine::Get().TickSeconds(2.0);
    EXPECT_EQ(panel->transform().localScale(), glm::vec3(1, 1, 1));
    // Restarting must drop the first countdown. The later check at 2.0 s comes about 4 s after the
    // first call, yet the panel is still up; it goes by 3.5 s after the second.
    ui().setNoticationText("Again");  // shows from the start
    Engine::Get().Tick();
    EXPECT_LT(panel->transform().localScale().x, 0.5f);
    Engine::Get().TickSeconds(2.0);
    EXPECT_TRUE(panel->activeSelf());
    Engine::Get().TickSeconds(1.5);
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(UITest, ButtonPressBlocksInputForAFifthOfASecond) {
    ui().buttonMusic();
    GameObject* blocker = ui().notRaycast.get();
    EXPECT_TRUE(blocker->activeSelf());
    EXPECT_EQ(source("Button")->oneShotsStarted(), 1);
    Engine::Get().TickSeconds(0.1);
    ui().setNotRaycast();  // already up: not extended
    // 0.1 + 0.12 = 0.22 s passes the 0.2 s limit counted from the press. Had the second call
    // restarted the count, the blocker would stay up until 0.3 s.
    Engine::Get().TickSeconds(0.12);
    EXPECT_FALSE(blocker->activeSelf());
    // While up, it takes the pointer from everything under it.
    blocker->SetActive(true);
    // Raycast works on laid-out rectangles, so the layout is computed first; the point is the
    // screen's centre.
    UiSystem::Get().Layout({1080, 1920});
    Graphic* hit = UiSystem::Get().Raycast({540, 960});
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->gameObject(), blocker);
}

TEST_F(UITest, BalancesFollowTheStoreAndTheCoinHook) {
    SaveGame::setKey(120, keySaveGame::Coin);
    SaveGame::setValueNode(keyDataSave::Diamond, 7, true);
    UIController::setCoin();
    UIController::setDiamond();
    auto value = [](const Ref<GameObject>& counter) {
        return counter->transform().GetChild(0)->gameObject()->GetComponent<Text>()->text;
    };
    EXPECT_EQ(value(ui().coinPos[0]), "120");
    EXPECT_EQ(value(ui().diamondPos[0]), "7");
    // No setCoin call follows: the change itself has to refresh the counter, 120 + 30 = 150.
    SaveGame::changeCoin(30, "test");
    EXPECT_EQ(value(ui().coinPos[0]), "150");
}

TEST_F(UITest, OverlaySeamsReachTheSceneObjects) {
    AdsHost::Get().setCurtain(true);
    EXPECT_TRUE(ui().loadingAdsPanel->activeSelf());
    EXPECT_TRUE(AdsHost::Get().curtainActive());
    AdsHost::Get().setCurtain(false);
    EXPECT_FALSE(UIController::isLoadingAdsPanel());
    UIController::setNotRaycastItem(true);
    EXPECT_TRUE(ui().notRaycastItem->activeSelf());
    EXPECT_TRUE(UIController::isNotRaycastItem());
    // Gone with the controller: the ads stack gets its own curtain back.
    Destroy(ui().gameObject());
    Engine::Get().Tick();
    AdsHost::Get().setCurtain(true);
    EXPECT_TRUE(AdsHost::Get().curtainActive());
    AdsHost::Get().setCurtain(false);
}

TEST_F(UITest, ReloadShowsItsProgressBehindTheCurtain) {
    std::vector<std::string> built;
    // Stands in for scene building: it records the name and reports success, so no scene content
    // is created.
    SceneManager::SetBuilder([&built](const std::string& name) {
        built.push_back(name);
        return true;
    });
    GameObject* curtain = ui().loadingScenePanel.get();
    curtain->SetActive(false);
    // An argument of 3 must neither raise the curtain nor load anything, even after a second.
    ui().reset(3);
    Engine::Get().TickSeconds(1.0);
    EXPECT_FALSE(curtain->activeSelf());
    EXPECT_TRUE(built.empty());

    Ref<Text> percent = curtain->transform().GetChild(1)->GetChild(1)->gameObject()->GetComponent<Text>();
    Ref<Image> bar = curtain->transform().GetChild(1)->GetChild(0)->gameObject()->GetComponent<Image>();
    // Stale values from an earlier load, so that the zeros below prove reset(1) clears them.
    percent->text = "55%";
    bar->fillAmount = 0.5f;
    ui().reset(1);
    EXPECT_TRUE(curtain->activeSelf());
    EXPECT_EQ(percent->text, "0%");
    EXPECT_EQ(bar->fillAmount, 0.0f);
    // Read before the frame ends: the swap replaces the curtain with the new scene.
    std::vector<std::string> shown;
    int hook = Engine::Get().AddHook(FramePhase::Render, [&](float) {
        // The Ref turns false once the swap destroys the text. Repeated values are dropped,
        // leaving one entry per change.
        if (percent && (shown.empty() || shown.back() != percent->text)) shown.push_back(percent->text);
    });
    // Capped at 60 frames, so a reload that never builds fails the check below instead of hanging.
    for (int frame = 0; frame < 60 && built.empty(); ++frame) Engine::Get().Tick();
    // The hook captures locals by reference, so it goes before an ASSERT can leave the function.
    Engine::Get().RemoveHook(hook);
    ASSERT_EQ(built, std::vector<std::string>{"Gameplay"});
    // Thirds, rounded to the nearest percent: 66.67 shows as 67%.
    EXPECT_EQ(shown, (std::vector<std::string>{"0%", "33%", "67%", "100%"}));
}

TEST_F(UITest, DeveloperKeysOnlyWhenEnabled) {
    int hook = Engine::Get().AddHook(FramePhase::BeginFrame, [](float) { Input::BeginFrame(); });
    // A marker balance: any other value afterwards means the D key acted.
    SaveGame::setKey(999, keySaveGame::Coin);
    UIController::SetDeveloperKeys(false);
    Input::FeedKeyUp("D");
    Engine::Get().Tick();
    EXPECT_EQ(SaveGame::getKey(keySaveGame::Coin, 0), 999);  // a player's stray key changes nothing

    UIController::SetDeveloperKeys(true);
    Input::FeedKeyUp("D");
    Engine::Get().Tick();
    EXPECT_NE(SaveGame::getKey(keySaveGame::Coin, 0), 999);
    std::vector<std::string> built;
    SceneManager::SetBuilder([&built](const std::string& name) {
        built.push_back(name);
        return true;
    });
    Input::FeedKeyUp("R");
    Engine::Get().TickFrames(10);
    Engine::Get().RemoveHook(hook);
    UIController::SetDeveloperKeys(false);
    // Ten frames after a single key-up there is one build, so the key is not acted on again in
    // later frames.
    EXPECT_EQ(built.size(), 1u);
}

}  // namespace
}  // namespace tb::test
