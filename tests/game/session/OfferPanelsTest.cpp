// The weapon offer and the play offer on the shipped play scene, answered
// through the panels' own buttons.
#include "SessionFixture.h"

#include "config/LiveConfiguration.h"
#include "engine/platform/Device.h"
#include "game/board/JoystickNumberController.h"
#include "game/meta/UIController.h"
#include "game/session/SessionWiring.h"

namespace tb {
namespace {

// Each entry offers two weapon and value pairs for one level. The spaces around Axe matter: the
// level 3 case below still expects WeaponsId::Axe, so tidying them would drop that check. Level 2
// has no entry, which gives the case without an offer.
constexpr const char* kOffer = R"([{"Level": 3, "Status": true, "Weapon_1": " Axe ", "Weapon_1_Value": 25,
                                    "Weapon_2": "Sword", "Weapon_2_Value": 10},
                                   {"Level": 1, "Status": true, "Weapon_1": "Mace", "Weapon_1_Value": 5,
                                    "Weapon_2": "Katana", "Weapon_2_Value": 7}])";

class OfferPanelsTest : public SessionTest {
protected:
    LiveConfiguration live;

    // The base runs first because it resets SessionCalls, which would undo ConnectSessionCalls. A
    // test may call TearDown and SetUp again on the same fixture; live is then reused, so the two
    // settings below are written anew each time.
    void SetUp() override {
        SessionTest::SetUp();
        live.initConfig();
        LiveConfiguration::SetCurrent(&live);
        ConnectSessionCalls();
        config().dataLevelConfig.dataWeaponsAdsPanel = kOffer;
        // With 3 here, level 2 takes a weapon free and level 3 already needs a video.
        config().ingameConfig.levelMaxFreeRewardWeapon = 3;
        SetNetworkReachableOverride(true);
    }
    // The current configuration points at the member live, so it is cleared while live still
    // exists.
    void TearDown() override {
        LiveConfiguration::SetCurrent(nullptr);
        SetNetworkReachableOverride(std::nullopt);
        SessionTest::TearDown();
    }
    ConfigureIntegration& config() { return *live.configureIntegration(); }

    // The tests index into this node: 1 and 2 are the weapon cards, 3 goes with the video offer, 4
    // is the pointer of the first offer and 5 declines.
    Transform* Box(const Ref<GameObject>& panel) { return ChildAt(&panel->transform(), {0}); }
    // A failed ASSERT leaves just this helper, so the calling test carries on and its later checks
    // fail too.
    static void Press(Transform* node) {
        ASSERT_TRUE(node);
        auto* button = node->gameObject()->GetComponent<Button>();
        ASSERT_TRUE(button) << node->gameObject()->name();
        button->Click();
    }
    // Reads each picture's own active flag, so the result does not depend on whether the panel
    // around it is visible. A card without a picture node gives an empty list.
    static std::vector<std::string> ShownPictures(Transform* card) {
        std::vector<std::string> out;
        Transform* pictures = ChildAt(card, {0});
        for (int i = 0; pictures && i < pictures->childCount(); ++i)
            if (pictures->GetChild(i)->gameObject()->activeSelf()) out.push_back(pictures->GetChild(i)->gameObject()->name());
        return out;
    }
    // Looked up on each call, so no test holds a hero pointer across a level load.
    static PlayerCharacterController* Hero() { return JoystickNumberController::instance->playerCharacterController.get(); }
    static bool Playing() { return JoystickNumberController::instance->isJoystick; }
    // A returning player taps Play on the home menu and the level loads.
    GameplayController& PlayLevel(int level) {
        GameplayController& g = ReturningPlayer(level);
        g.tapPlay();
        // The level loads and its offer opens during this second; callers check the panel straight
        // afterwards.
        Run(1.0);
        return g;
    }
};

TEST_F(OfferPanelsTest, ConfiguredOffersAreReadInPairsForTheirLevel) {
    struct Case {
        const char* text;
        int level;
        std::vector<std::pair<WeaponsId, int>> want;
    };
    // Pairs of all matching entries are joined in text order, so two level 3 entries give four
    // weapons. One unknown name costs its partner too: Laser with Sword yields an empty list, not
    // Sword alone.
    const std::vector<Case> cases{
        {"", 3, {}},
        {"[]", 3, {}},
        {kOffer, 3, {{WeaponsId::Axe, 25}, {WeaponsId::Sword, 10}}},
        {kOffer, 2, {}},
        {R"([{"Level": 3, "Status": false, "Weapon_1": "Axe", "Weapon_1_Value": 1, "Weapon_2": "Sword", "Weapon_2_Value": 2}])",
         3, {}},
        {R"([{"Level": 3, "Status": true, "Weapon_1": "Axe", "Weapon_1_Value": 1, "Weapon_2": "Sword", "Weapon_2_Value": 2},
             {"Level": 3, "Status": true, "Weapon_1": "Mace", "Weapon_1_Value": 3, "Weapon_2": "Dual", "Weapon_2_Value": 4}])",
         3, {{WeaponsId::Axe, 1}, {WeaponsId::Sword, 2}, {WeaponsId::Mace, 3}, {WeaponsId::Dual, 4}}},
        // A weapon the game does not have: that pair is left out, the level still starts.
        {R"([{"Level": 3, "Status": true, "Weapon_1": "Laser", "Weapon_1_Value": 1, "Weapon_2": "Sword", "Weapon_2_Value": 2}])",
         3, {}},
        {"not json", 3, {}},
    };
    for (const Case& c : cases) {
        // No scene is loaded in this test; the static reader works from the current configuration,
        // so replacing the text is enough for the next call.
        config().dataLevelConfig.dataWeaponsAdsPanel = c.text;
        std::vector<std::pair<WeaponsId, int>> got;
        for (const WeaponsAds& w : GameplayController::GetWeaponsAdsConfigByLv(c.level)) got.emplace_back(w.weaponsId, w.value);
        EXPECT_EQ(got, c.want) << c.text << " @" << c.level;
    }
}

TEST_F(OfferPanelsTest, TakingAWeaponIsFreeBelowTheConfiguredLevelAndBehindAVideoFromIt) {
    for (int level : {2, 3}) {
        SCOPED_TRACE(level);
        // The offer is built for the tested level because kOffer has no level 2 entry, and it is
        // set before the level loads.
        config().dataLevelConfig.dataWeaponsAdsPanel =
            R"([{"Level": )" + std::to_string(level) +
            R"(, "Status": true, "Weapon_1": "Axe", "Weapon_1_Value": 25, "Weapon_2": "Sword", "Weapon_2_Value": 10}])";
        GameplayController& g = PlayLevel(level);
        const bool video = level >= 3;
        ASSERT_TRUE(Shown(g.WeaponsAdsPanel));
        EXPECT_FALSE(Playing()) << "no drags while the offer is up";
        Transform* box = Box(g.WeaponsAdsPanel);
        EXPECT_EQ(ShownPictures(ChildAt(box, {1})), std::vector<std::string>{"Weapon_Axe"});
        EXPECT_EQ(ShownPictures(ChildAt(box, {2})), std::vector<std::string>{"Weapon_Sword"});
        EXPECT_EQ(TextOf(ChildAt(box, {1, 1})), "+25");
        EXPECT_EQ(TextOf(ChildAt(box, {2, 1})), "+10");
        EXPECT_EQ(Shown(ChildAt(box, {1, 2})), video);
        EXPECT_EQ(Shown(ChildAt(box, {3})), video);
        EXPECT_FALSE(Shown(ChildAt(box, {4})));

        // Taken before the press, since the card adds its value to the hero: Axe must end at this
        // number plus 25.
        const int before = Hero()->numberValueScript->valueNumber;
        Press(ChildAt(box, {1}));
        // The recorder grants the reward inside the call, so the count is final without running a
        // frame.
        EXPECT_EQ(rewardedShown, video ? 1 : 0);
        Run(6.0);  // the label's count and the preview of a three-tower level
        EXPECT_FALSE(Shown(g.WeaponsAdsPanel));
        EXPECT_EQ(Hero()->weaponsId, static_cast<int>(WeaponsId::Axe));
        EXPECT_EQ(Hero()->numberValueScript->valueNumber, before + 25);
        EXPECT_EQ(Hero()->numberValueScript->valueText, std::to_string(before + 25));
        EXPECT_TRUE(Playing());
        // A fresh scene for the next level. SetUp does not zero rewardedShown, so the order of
        // levels counts: 0 videos after level 2, then 1 after level 3. A case added behind them
        // would start from 1.
        TearDown();
        SetUp();
    }
}

TEST_F(OfferPanelsTest, WithoutAReadyVideoTheNoticeShowsAndTheOfferStays) {
    GameplayController& g = PlayLevel(3);
    // The hook reads this flag when it is called, so it can change after the level has loaded.
    rewardedReady = false;
    const int weapon = Hero()->weaponsId;
    Press(ChildAt(Box(g.WeaponsAdsPanel), {2}));
    Run(0.5);
    EXPECT_TRUE(Shown(UIController::instance->adsNotReadyNoticationObject));
    EXPECT_TRUE(Shown(g.WeaponsAdsPanel));
    EXPECT_EQ(Hero()->weaponsId, weapon);
    EXPECT_FALSE(Playing());
}

TEST_F(OfferPanelsTest, FirstOfferPointsAtACardUntilOneIsTakenAndDecliningStartsPlay) {
    GameplayController& g = PlayLevel(1);
    Transform* box = Box(g.WeaponsAdsPanel);
    EXPECT_TRUE(Shown(ChildAt(box, {4})));
    Press(ChildAt(box, {2}));
    // Checks the pointer's own flag, because Shown would also be false if just the panel around it
    // had closed.
    EXPECT_FALSE(ChildAt(box, {4})->gameObject()->activeSelf());
    // Level 1 offers Mace and Katana, so the second card gives Katana, and the weapon is set by
    // the press itself.
    EXPECT_EQ(Hero()->weaponsId, static_cast<int>(WeaponsId::Katana));

    g.nextLevel(false);  // the same offer again, declined this time
    Run(1.0);
    ASSERT_TRUE(Shown(g.WeaponsAdsPanel));
    // The baseline is read after the reload, so it is the hero of the declined round that must
    // stay unchanged.
    const int weapon = Hero()->weaponsId;
    const int power = Hero()->numberValueScript->valueNumber;
    Press(ChildAt(box, {5}));
    Run(6.0);
    EXPECT_FALSE(Shown(g.WeaponsAdsPanel));
    EXPECT_EQ(Hero()->weaponsId, weapon);
    EXPECT_EQ(Hero()->numberValueScript->valueNumber, power);
    EXPECT_TRUE(Playing());
    EXPECT_EQ(rewardedShown, 0);
}

// Campaign index 11 is a level played after a video.
TEST_F(OfferPanelsTest, PlayOfferStartsPlayAfterTheVideoOrSkipsToTheNextLevel) {
    GameplayController& g = PlayLevel(11);
    ASSERT_TRUE(g.levelDataStart->isShowPopupAds);
    ASSERT_TRUE(Shown(g.RewardAdsPlayPanel));
    EXPECT_FALSE(Shown(g.WeaponsAdsPanel));
    EXPECT_FALSE(Playing());
    Transform* box = Box(g.RewardAdsPlayPanel);
    Transform* play = box->Find("PlayButton");
    Transform* skip = box->Find("SkipButton");

    // Two presses follow, one without a ready video and one with. The first must not reach the
    // recorder, which is why the count below is 1 and not 2.
    rewardedReady = false;
    Press(play);
    Run(0.5);
    EXPECT_TRUE(Shown(g.RewardAdsPlayPanel)) << "no video, no play";
    EXPECT_TRUE(Shown(UIController::instance->adsNotReadyNoticationObject));
    rewardedReady = true;
    Press(play);
    Run(6.0);
    EXPECT_EQ(rewardedShown, 1);
    EXPECT_FALSE(Shown(g.RewardAdsPlayPanel));
    EXPECT_TRUE(Playing());

    // The level comes up again with its play offer, this time to be skipped: 11 becomes 12 in the
    // save and in the session.
    g.nextLevel(false);
    Run(1.0);
    ASSERT_TRUE(Shown(g.RewardAdsPlayPanel));
    Press(skip);
    Run(1.0);
    EXPECT_EQ(SaveGame::getValueNode(keyDataSave::Level, 0), 12);
    EXPECT_EQ(g.levelCurrent, 12);
    EXPECT_FALSE(g.levelDataStart->isShowPopupAds);
    EXPECT_FALSE(Shown(g.RewardAdsPlayPanel));
}

TEST_F(OfferPanelsTest, SkippingAtTheLastLevelIndexStaysThere) {
    // One more step from here would pass kMaxLevel, so the skip has to keep both the saved and the
    // current index where they are.
    GameplayController& g = PlayLevel(SaveGame::kMaxLevel);
    g.RewardAdsPlayPanel->SetActive(true);  // whatever level the last index drew
    Press(Box(g.RewardAdsPlayPanel)->Find("SkipButton"));
    Run(1.0);
    EXPECT_FALSE(Shown(g.RewardAdsPlayPanel));
    EXPECT_EQ(SaveGame::getValueNode(keyDataSave::Level, 0), SaveGame::kMaxLevel);
    EXPECT_EQ(g.levelCurrent, SaveGame::kMaxLevel);
}

}  // namespace
}  // namespace tb
