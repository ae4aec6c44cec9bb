// The challenge panel on the shipped play scene, driven by taps on its
// buttons, with the challenge list replaced where a case needs its own.
#include "SessionFixture.h"

#include "engine/anim/Animation.h"
#include "engine/platform/Device.h"
#include "game/meta/UIController.h"
#include "game/board/Characters.h"
#include "game/session/ChallengeController.h"

namespace tb {
namespace {

// Drives the challenge panel as a player would and compares what it shows with the index held by
// the controller and the session. OpenWith rebuilds the game, may replace the shared challenge
// list, and taps through from the home menu; every case calls it before touching the panel. Tap
// then turns a node's rectangle into a pointer press and release with frames run between. Parts of
// the panel are found by child position, so reordering its children breaks the lookups. Node
// pointers must be fetched again after each OpenWith, because it resets the engine.
constexpr const char* kPanel = "Canvas/ChallengePanel";

class ChallengeTest : public SessionTest {
protected:
    // The video case forces the network state. Clearing the override here keeps that forced state
    // from reaching the next test.
    void TearDown() override {
        SetNetworkReachableOverride(std::nullopt);
        SessionTest::TearDown();
    }

    // A path that finds nothing gives null, which Tap reports as a test failure.
    static Transform* Node(const std::string& path) {
        GameObject* g = Engine::Get().FindPath(path);
        return g ? &g->transform() : nullptr;
    }
    // Counts over everything the log holds at the moment, so a case interested only in later
    // errors must clear the log first.
    static int Errors() {
        int n = 0;
        for (const log::Line& l : log::Lines()) n += l.level == log::Level::Error;
        return n;
    }
    // Looked up afresh on each call, so it stays right after OpenWith rebuilds the scene. Its
    // children, as used below: 0 title, 1 card, 2 previous, 3 next, 4 play.
    static Transform* Body() { return ChildAt(Node(kPanel), {0, 1}); }
    static ChallengeController& Panel() { return *ChallengeController::instance; }

    // Presses and releases over a UI node, as a finger would.
    void Tap(Transform* node) {
        // A failed ASSERT leaves only this helper; the calling test carries on, so later failures
        // there may stem from a tap that never happened.
        ASSERT_TRUE(node);
        ASSERT_TRUE(node->gameObject()->activeInHierarchy()) << node->gameObject()->name() << " is hidden";
        // The tap point is computed from rectangles, so they are laid out for the current screen
        // first.
        UiSystem::Get().Layout(AppFrame::screen());
        auto* rt = node->gameObject()->GetComponent<RectTransform>();
        ASSERT_TRUE(rt && rt->canvas());
        // The middle of the node: a rectMin of (-50, -20) with a size of (100, 40) gives (0, 0),
        // which is then taken to canvas and on to screen coordinates.
        const glm::vec2 at = rt->canvas()->CanvasToScreen(rt->CanvasPoint(rt->rectMin() + rt->size() * 0.5f));
        Input::FeedPointer(true, at);
        Engine::Get().TickFrames(1);
        Input::FeedPointer(false, at);
        Engine::Get().TickFrames(1);
    }
    void TapNext() { Tap(ChildAt(Body(), {3})); }
    void TapPrevious() { Tap(ChildAt(Body(), {2})); }
    void TapPlay() { Tap(ChildAt(Body(), {4})); }

    struct ChallengeCase {
        EnemyCharacterId enemy;
        // Filled by position in the cases below: gems come before coins, and swapping them would
        // still compile.
        int towers, gems, coins;
    };
    // A returning player with these challenges (none: the shipped ones),
    // the panel opened from the home menu's button.
    void OpenWith(const std::vector<ChallengeCase>& cases) {
        Engine::Get().Reset();
        SceneManager::Reset();
        // The menu heroes dress through the session, as the game's boot wires it.
        SessionCalls::resetSkinCharacterHook = [](GameObject* figure) {
            if (auto* c = figure ? figure->GetComponent<PlayerUICharacter>() : nullptr) c->resetSkinCharacter();
        };
        ReturningPlayer(3);
        // Held by reference, so the edits below change the list in the game's own object and not a
        // copy.
        auto& list = ObjectTemplateList::instance->listLevelChallengeScriptable.levelDataScriptables;
        if (!cases.empty()) {
            // Copies of the first shipped challenge with their cards changed.
            const LevelDataScriptable base = list.at(0);
            // The template was copied by value above, so it survives this clear.
            list.clear();
            for (const ChallengeCase& sp : cases) {
                LevelDataScriptable c = base;
                c.challengeData = {sp.enemy, sp.gems, sp.coins};
                while (int(c.towerDatas.size()) < sp.towers) c.towerDatas.push_back(c.towerDatas.back());
                // Together with the loop above this gives exactly the wanted count. From a base of
                // four towers, seven adds three copies of the last one, while two keeps the first
                // two. Growing needs a base with at least one tower to copy.
                c.towerDatas.resize(std::size_t(sp.towers));
                list.push_back(std::move(c));
            }
        }
        // The first home menu of the day opens the daily reward; close it.
        if (Shown(Node("Canvas/DailyRewardPanel"))) {
            Tap(Node("Canvas/DailyRewardPanel/Box/Card/Close"));
            Run(0.5);
        }
        Tap(Node("Canvas/MenuPanel/SideButtons/ChallengeButton"));
        Run(0.5);
        ASSERT_TRUE(Shown(Node(kPanel)));
    }

    // Returns every switched-on figure in child order, so comparing with a one-name list checks
    // both that the right enemy shows and that no other does.
    static std::vector<std::string> ShownFigures() {
        std::vector<std::string> out;
        Transform* figures = ChildAt(Body(), {1, 0, 1});
        for (int i = 0; figures && i < figures->childCount(); ++i)
            if (figures->GetChild(i)->gameObject()->activeSelf()) out.push_back(figures->GetChild(i)->gameObject()->name());
        return out;
    }
    // A missing marks node counts as zero.
    static int ShownMarks() {
        int n = 0;
        Transform* marks = ChildAt(Body(), {1, 1, 0});
        for (int k = 0; marks && k < marks->childCount(); ++k) n += marks->GetChild(k)->gameObject()->activeSelf();
        return n;
    }
    // Searches hidden figures too, so an enemy's animator can be fetched before its card is
    // reached.
    static Animator* FigureAnimator(const std::string& enemy) {
        Transform* figures = ChildAt(Body(), {1, 0, 1});
        for (int i = 0; figures && i < figures->childCount(); ++i)
            if (figures->GetChild(i)->gameObject()->name() == "EnemyCharacter_" + enemy)
                return figures->GetChild(i)->gameObject()->GetComponent<Animator>();
        return nullptr;
    }
};

TEST_F(ChallengeTest, BrowsingStopsAtBothEnds) {
    struct Step {
        const char* action;  // "open", "next" / "previous" (tapped), "Next" / "Previous" (the operation)
        int index;
        bool previousShown, nextShown;
    };
    struct Case {
        int challenges;
        std::vector<Step> steps;
    };
    // The capitalised steps call the controller directly, since Tap refuses a hidden arrow: at
    // index 2 of three, "Next" must leave 2. With a single challenge the next arrow is expected to
    // show, and tapping it keeps index 0.
    const std::vector<Case> cases{
        {3,
         {{"open", 0, false, true},
          {"next", 1, true, true},
          {"next", 2, true, false},
          {"Next", 2, true, false},
          {"previous", 1, true, true},
          {"previous", 0, false, true},
          {"Previous", 0, false, true}}},
        {1, {{"open", 0, false, true}, {"next", 0, false, true}, {"next", 0, false, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.challenges);
        std::vector<ChallengeCase> cases;
        for (int i = 0; i < c.challenges; ++i) cases.push_back({EnemyCharacterId::Huggy, 3, i, i});
        OpenWith(cases);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.action);
            // As a std::string, the comparisons below test the text and not the pointers. "open"
            // matches none of them, so that step checks the panel as it first appears.
            const std::string a = s.action;
            if (a == "next") TapNext();
            if (a == "previous") TapPrevious();
            if (a == "Next") Panel().setNextLevelChallengeUI();
            if (a == "Previous") Panel().setPreviousLevelChallengeUI();
            EXPECT_EQ(Panel().LevelCurrentChallengeId(), s.index);
            EXPECT_EQ(Session().levelCurrentChallengeId, s.index);
            EXPECT_EQ(TextOf(ChildAt(Body(), {0})), "Challenge Level " + std::to_string(s.index + 1));
            EXPECT_EQ(Shown(ChildAt(Body(), {2})), s.previousShown);
            EXPECT_EQ(Shown(ChildAt(Body(), {3})), s.nextShown);
        }
    }
}

TEST_F(ChallengeTest, CardShowsTowersFeaturedEnemyAndRewards) {
    struct Card {
        EnemyCharacterId enemy;
        int towers, gems, coins;
        int marks;
    };
    // Seven towers are more than the six marks: every mark shows.
    const std::vector<Card> cards{{EnemyCharacterId::Huggy, 2, 5, 200, 2},
                                  {EnemyCharacterId::Mommy, 4, 12, 340, 4},
                                  {EnemyCharacterId::A_Boss, 6, 30, 1000, 6},
                                  {EnemyCharacterId::Boxy_AI, 7, 41, 1250, 6}};
    std::vector<ChallengeCase> cases;
    for (const Card& c : cards) cases.push_back({c.enemy, c.towers, c.gems, c.coins});
    OpenWith(cases);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const Card& c = cards[i];
        SCOPED_TRACE(ToString(c.enemy));
        // Opening already shows the first card, so card i is reached after i taps.
        if (i > 0) TapNext();
        EXPECT_EQ(ShownMarks(), c.marks);
        EXPECT_EQ(ShownFigures(), std::vector<std::string>{"EnemyCharacter_" + ToString(c.enemy)});
        EXPECT_EQ(TextOf(ChildAt(Body(), {1, 2, 0, 1, 0})), std::to_string(c.gems));
        EXPECT_EQ(TextOf(ChildAt(Body(), {1, 2, 0, 2, 0})), std::to_string(c.coins));
    }
}

TEST_F(ChallengeTest, EveryShippedChallengeHasItsFigure) {
    OpenWith({});
    const auto& shipped = ObjectTemplateList::instance->listLevelChallengeScriptable.levelDataScriptables;
    ASSERT_EQ(shipped.size(), 8u);
    for (std::size_t i = 0; i < shipped.size(); ++i) {
        if (i > 0) TapNext();
        EXPECT_EQ(ShownFigures(), std::vector<std::string>{"EnemyCharacter_" +
                                                           ToString(shipped[i].challengeData.enemyChallengeId)})
            << i;
        // Compared without the cap of six marks, so a shipped challenge with more than six towers
        // would fail here.
        EXPECT_EQ(ShownMarks(), int(shipped[i].towerDatas.size())) << i;
    }
    EXPECT_EQ(Errors(), 0);
}

TEST_F(ChallengeTest, OnlyANewlyShownEnemyRestartsItsIdle) {
    OpenWith({{EnemyCharacterId::Huggy, 3, 1, 1}, {EnemyCharacterId::Huggy, 3, 2, 2}, {EnemyCharacterId::Bunny, 3, 3, 3}});
    Animator* huggy = FigureAnimator("Huggy");
    Animator* bunny = FigureAnimator("Bunny");
    ASSERT_TRUE(huggy && bunny);
    Run(0.5);
    EXPECT_EQ(huggy->currentState(), "Huggy_Idle");
    const float before = huggy->normalizedTime();
    // The clip must be well under way, or a restart could not be told from an idle that goes on.
    EXPECT_GT(before, 0.2f);
    TapNext();  // the same enemy: its idle goes on
    Engine::Get().TickFrames(2);  // a clip starts on the frame after it is asked for
    EXPECT_GT(huggy->normalizedTime(), before);
    TapNext();  // a new enemy plays its idle from the start
    Engine::Get().TickFrames(2);
    EXPECT_EQ(bunny->currentState(), "Bunny_Idle");
    EXPECT_LT(bunny->normalizedTime(), 0.1f);
    Run(0.5);
    // Goes from index 2 back to 1, the second Huggy card.
    TapPrevious();  // shown again after being hidden: from the start
    Engine::Get().TickFrames(2);
    EXPECT_LT(huggy->normalizedTime(), 0.1f);
}

TEST_F(ChallengeTest, IndexOutOfRangeFallsBackToTheFirstChallenge) {
    OpenWith({});
    const LevelDataScriptable& first = ObjectTemplateList::instance->listLevelChallengeScriptable.levelDataScriptables[0];
    // With eight shipped challenges, 8 is the first index past the end.
    for (int bad : {8, 99, -1}) {
        SCOPED_TRACE(bad);
        // Stored: the panel shows the first challenge.
        TapNext();
        // The tap before this moved the panel off the first challenge, so landing on 0 is a real
        // change. Each round ends at 0, ready for the next tap.
        Panel().SetLevelCurrentChallengeId(bad);
        Panel().loadChallenge();
        EXPECT_EQ(Panel().LevelCurrentChallengeId(), 0);
        EXPECT_EQ(TextOf(ChildAt(Body(), {0})), "Challenge Level 1");
        EXPECT_FALSE(Shown(ChildAt(Body(), {2})));
    }
    // Passed to the level routine: the first challenge is played.
    log::Clear();
    // The log was cleared just before, so the error count at the end covers only this start.
    Session().initPlayChallenge(0.0f, 12);
    Run(1.0);
    EXPECT_TRUE(Session().isPlayChallenge);
    EXPECT_EQ(Session().levelCurrent, 0);
    ASSERT_TRUE(Session().levelDataStart);
    EXPECT_EQ(Session().levelDataStart->towerDatas.size(), first.towerDatas.size());
    EXPECT_EQ(Session().levelDataStart->challengeData.gemReward, first.challengeData.gemReward);
    EXPECT_EQ(TextOf(Node("Canvas/IngamePanel/TopBar/LevelProgress/Title")), "Challenge Level 1");
    EXPECT_EQ(Errors(), 0);
}

TEST_F(ChallengeTest, PlayAsksForAVideoAndSkipsTheCampaignsOffers) {
    int offersAsked = 0, offersShown = 0;
    SessionCalls::weaponsAdsConfigHook = [&](int) {
        ++offersAsked;
        return std::vector<WeaponsAds>{{WeaponsId::Axe, 5}, {WeaponsId::Sword, 8}};
    };
    SessionCalls::showWeaponsAdsPanelHook = [&](const std::vector<WeaponsAds>&) { ++offersShown; };
    struct Case {
        bool ready, online;
        const char* notice;  // shown instead of the video, or null
    };
    // The case that plays the video must stay last: it ends by raising offersAsked to 1, and the
    // counters are not reset between rounds.
    for (Case c : {Case{false, true, "OverlayCanvas/AdsNotReadyNotice"},
                   Case{false, false, "OverlayCanvas/NoInternetNotice"}, Case{true, true, nullptr}}) {
        SCOPED_TRACE(c.notice ? c.notice : "video");
        rewardedReady = c.ready;
        SetNetworkReachableOverride(c.online);
        // Zeroed each round so the checks below count only this round's videos.
        rewardedShown = 0;
        OpenWith({});
        TapNext();
        // Two taps from index 0 reach index 2, hence levelCurrent 2 and the title "Challenge Level
        // 3" below.
        TapNext();
        TapPlay();
        Run(1.5);
        if (c.notice) {
            EXPECT_TRUE(Shown(Node(c.notice)));
            EXPECT_EQ(rewardedShown, 0);
            EXPECT_TRUE(Shown(Node(kPanel)));
            EXPECT_FALSE(Session().isPlayChallenge);
        } else {
            EXPECT_EQ(rewardedShown, 1);
            EXPECT_FALSE(Shown(Node(kPanel)));
            EXPECT_TRUE(Session().isPlayChallenge);
            EXPECT_EQ(Session().levelCurrent, 2);
            EXPECT_EQ(TextOf(Node("Canvas/IngamePanel/TopBar/LevelProgress/Title")), "Challenge Level 3");
            EXPECT_EQ(offersAsked, 0);
            EXPECT_EQ(offersShown, 0);
            // The campaign's level routine does ask.
            Session().initPlay(0.0f, 0.0f);
            Run(1.0);
            // Shows that the hook is really reached, so the zero above means the challenge route
            // did not ask.
            EXPECT_EQ(offersAsked, 1);
        }
    }
}

}  // namespace
}  // namespace tb
