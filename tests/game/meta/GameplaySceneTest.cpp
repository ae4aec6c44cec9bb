// The play scene's contract with the UI and sound controllers: every child
// position they address holds a node of the expected role.
#include "engine/audio/Audio.h"
#include "engine/content/Operations.h"
#include "engine/content/SceneContract.h"
#include "engine/ui/Ui.h"
#include "tests/game/meta/MetaFixture.h"

namespace tb::test {
namespace {

// Each test starts from the shipped scene after one engine tick, on top of the clean state the
// base fixture prepares.
class GameplaySceneTest : public MetaFixture {
protected:
    // The base SetUp has to run first, since it resets the engine and registers the content that
    // the scene file is then loaded with. A fatal failure while loading makes the test framework
    // skip the test body.
    void SetUp() override {
        MetaFixture::SetUp();
        LoadGameplay();
    }
    // A path is a list of child indices joined by slashes, so "0/2" is the third child of the
    // first child. A failed walk is recorded here with its reason, and the node from the result is
    // returned either way.
    GameObject* walk(GameObject* start, std::string_view path) {
        ChildPathResult r = WalkChildPath(start, path);
        EXPECT_TRUE(r) << r.error;
        return r.node;
    }
};

TEST_F(GameplaySceneTest, ControllerReferencesAreAllWired) {
    UIController& c = ui();
    for (GameObject* g : {c.noticationTextPanel.get(), c.notRaycast.get(), c.notRaycastItem.get(), c.whiteFade.get(),
                          c.loadingAdsPanel.get(), c.loadingScenePanel.get(), c.settingPanel.get(), c.ratePanel.get(),
                          c.noInternetNoticationObject.get(), c.adsNotReadyNoticationObject.get()})
        EXPECT_NE(g, nullptr);
    EXPECT_TRUE(c.noticationText);
    // The shared counters plus the level HUD's and the win panel's coins, the
    // lose panel's gems, and both of the lucky spin's and the daily reward's.
    EXPECT_EQ(c.coinPos.size(), 5u);
    // Gems are counted in four places, namely the shared counter, the lose panel, the lucky spin
    // and the daily reward. Coins have five, with the level HUD and the win panel in place of the
    // lose panel.
    EXPECT_EQ(c.diamondPos.size(), 4u);
    // Index 0 holds the panels and index 1 the overlays, an order the drawing test below depends
    // on.
    EXPECT_EQ(c.canvas.size(), 2u);
    EXPECT_TRUE(MainCamera::main);
    // Shown when the controller wakes; everything else starts hidden.
    EXPECT_TRUE(c.loadingScenePanel->activeSelf());
    // activeSelf reads the node's own flag, so a hidden parent cannot make one of these pass by
    // accident.
    for (GameObject* g : {c.notRaycast.get(), c.notRaycastItem.get(), c.whiteFade.get(), c.loadingAdsPanel.get(),
                          c.settingPanel.get(), c.ratePanel.get(), c.noticationTextPanel.get()})
        EXPECT_FALSE(g->activeSelf()) << g->name();
}

TEST_F(GameplaySceneTest, SettingsRowsSitWhereTheSwitchesLookForThem) {
    GameObject* panel = ui().settingPanel.get();
    struct Row {
        const char* path;
        const char* name;
        const char* operation;
    };
    // The name serves twice, as the node's name and as the key its setting is saved under. The
    // operation only labels a failure.
    for (const Row& r : {Row{"0/2", "Sound", "setSound"}, Row{"0/3", "Music", "setMusic"}, Row{"0/4", "Vibration", "setVibration"}}) {
        GameObject* row = walk(panel, r.path);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->name(), r.name);
        EXPECT_NE(row->GetComponent<Button>(), nullptr);
        // Child 1 is the look for off and child 2 the look for on; code that shows or samples a
        // switch addresses them by these positions.
        EXPECT_EQ(walk(row, "1")->name(), "Off");
        EXPECT_EQ(walk(row, "2")->name(), "On");
        // Pressing the row flips its switch.
        int before = SaveGame::getKey(r.name, 0);
        // Both reads use the same default, so the comparison sees only whether the press changed
        // the setting, not which value means on.
        row->GetComponent<Button>()->Click();
        EXPECT_NE(SaveGame::getKey(r.name, 0), before) << r.operation;
    }
    EXPECT_NE(walk(panel, "0/5/0")->GetComponent<Button>(), nullptr);  // terms
    EXPECT_NE(walk(panel, "0/5/1")->GetComponent<Button>(), nullptr);  // privacy
}

TEST_F(GameplaySceneTest, LoadingCurtainHasItsBarAndPercentage) {
    GameObject* holder = walk(ui().loadingScenePanel.get(), "1");
    Image* bar = walk(holder, "0")->GetComponent<Image>();
    ASSERT_NE(bar, nullptr);
    // A horizontal fill is what lets a fillAmount between 0 and 1 show as progress along the bar.
    EXPECT_EQ(bar->fillMethod, Image::FillMethod::Horizontal);
    Text* percent = walk(holder, "1")->GetComponent<Text>();
    ASSERT_NE(percent, nullptr);
    EXPECT_EQ(percent->text, "0%");
}

TEST_F(GameplaySceneTest, CountersCarryTheirTextFirst) {
    // Only the first entry of each list is looked at, and its text has to be child 0 because it is
    // found by position.
    for (const auto& counter : {ui().coinPos[0], ui().diamondPos[0]})
        EXPECT_NE(walk(counter.get(), "0")->GetComponent<Text>(), nullptr) << counter->name();
}

TEST_F(GameplaySceneTest, RatePopupHasFiveStarsAndBothButtons) {
    GameObject* board = walk(ui().ratePanel.get(), "0");
    GameObject* stars = board->transform().Find("Stars")->gameObject();
    EXPECT_EQ(stars->transform().childCount(), 5);
    ui().ratePanel->SetActive(true);
    // The event is expected straight after the press, before any time passes, while the popup gets
    // half a second to close.
    board->transform().Find("Later")->gameObject()->GetComponent<Button>()->Click();
    EXPECT_EQ(events.back().name, "rate_notnow");
    Engine::Get().TickSeconds(0.5);
    EXPECT_FALSE(ui().ratePanel->activeSelf());
    ui().ratePanel->SetActive(true);
    board->transform().Find("Rate")->gameObject()->GetComponent<Button>()->Click();
    EXPECT_EQ(events.back().name, "rate_submit");
    // The fixture records each link that is opened. Exactly one means that Rate opened a page and
    // the earlier press on Later did not.
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(GameplaySceneTest, LoadingAdsCurtainSaysSo) {
    GameObject* curtain = ui().loadingAdsPanel.get();
    Text* label = curtain->transform().Find("Text")->gameObject()->GetComponent<Text>();
    ASSERT_NE(label, nullptr);
    // The ending is the single ellipsis character, not three full stops.
    EXPECT_EQ(label->text, "Loading ads\u2026");
    EXPECT_NE(curtain->transform().Find("Spinner")->gameObject()->GetComponent<Spin>(), nullptr);
}

TEST_F(GameplaySceneTest, AudioGroupsAreNamedAndVoicedByTheirKeys) {
    GameObject* groups = walk(sound().gameObject(), "0");
    // The expected order is all sound keys followed by all music keys, because a group's child
    // index is its place in this joined list.
    std::vector<std::string> keys = StaticVar::EnumToList<keySound>();
    for (const auto& m : StaticVar::EnumToList<keyMusic>()) keys.push_back(m);
    ASSERT_EQ(groups->transform().childCount(), int(keys.size()));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        GameObject* g = walk(groups, std::to_string(i));
        EXPECT_EQ(g->name(), keys[i]);
        auto* s = g->GetComponent<AudioSource>();
        ASSERT_NE(s, nullptr) << keys[i];
        // The checks below dereference the clip, so a group without one has to end the test here.
        ASSERT_TRUE(s->clip()) << keys[i];
        EXPECT_EQ(s->clip()->name(), keys[i]);
        EXPECT_GT(s->clip()->length(), 0.0f) << keys[i];
        // With N sound keys, indices 0 to N - 1 must play once and index N is the first music
        // group, which must loop.
        EXPECT_EQ(s->loop(), i >= StaticVar::EnumCount<keySound>()) << keys[i];  // music loops
    }
}

TEST_F(GameplaySceneTest, OverlaysDrawAboveThePanels) {
    Canvas* panels = ui().canvas[0].get();
    Canvas* overlays = ui().canvas[1].get();
    EXPECT_LT(panels->sortingOrder, overlays->sortingOrder);
    EXPECT_TRUE(ui().notRaycast->transform().IsChildOf(&overlays->transform()));
    EXPECT_TRUE(ui().settingPanel->transform().IsChildOf(&panels->transform()));
    // The full-screen blocker covers the settings panel's buttons.
    ui().loadingScenePanel->SetActive(false);
    ui().settingPanel->SetActive(true);
    UiSystem::Get().Layout({1080, 1920});
    // The middle of the 1080 x 1920 layout, a point that a full-screen node is bound to cover.
    glm::vec2 centre{540, 960};
    // Without the blocker the ray must reach something else; this shows that the later hit comes
    // from the call and not from a node that was there already.
    EXPECT_NE(UiSystem::Get().Raycast(centre)->gameObject(), ui().notRaycastItem.get());
    UIController::setNotRaycastItem(true);
    // Layout runs again after the blocker is switched on, so the ray is tested against the current
    // set of nodes.
    UiSystem::Get().Layout({1080, 1920});
    EXPECT_EQ(UiSystem::Get().Raycast(centre)->gameObject(), ui().notRaycastItem.get());
}

// A notice comes and goes over whatever screen is up: on every screen shape
// the menu's PLAY and the end panels' buttons still take the tap under it.
TEST_F(GameplaySceneTest, NoticesLeaveThePlayAndPanelButtonsFree) {
    ui().loadingScenePanel->SetActive(false);
    const char* buttons[] = {"Canvas/MenuPanel/PlayButton", "Canvas/LosePanel/Body/Buttons/SkipButton",
                             "Canvas/LosePanel/Body/HomeButton", "Canvas/WinPanel/Body/Buttons/BonusButton",
                             "Canvas/WinPanel/Body/Buttons/CollectButton"};
    for (const char* panel : {"Canvas/MenuPanel", "Canvas/LosePanel", "Canvas/WinPanel"})
        Engine::Get().FindPath(panel)->SetActive(true);
    // A button that is switched off cannot take the tap, so each one under test is turned on by
    // hand.
    for (const char* b : buttons) Engine::Get().FindPath(b)->SetActive(true);
    Engine::Get().FindPath("Canvas/LosePanel/Body/Buttons/RetryButton")->SetActive(false);  // a challenge's, in the same place
    for (GameObject* notice : {ui().noticationTextPanel.get(), ui().noInternetNoticationObject.get(),
                               ui().adsNotReadyNoticationObject.get()}) {
        notice->SetActive(true);
        Engine::Get().TickSeconds(0.6);  // grown in, well before it hides again
        ASSERT_TRUE(notice->activeSelf());
        // The shapes are 9:16, a taller phone, and a 3:4 tablet; a notice placed relative to the
        // screen can land on a button in one of them only.
        for (glm::ivec2 screen : {glm::ivec2(1080, 1920), glm::ivec2(1080, 2340), glm::ivec2(1536, 2048)}) {
            Screen::SetSize(screen);
            UiSystem::Get().Layout(screen);
            // Searching with rfind from position 0 is a test for a prefix.
            // "Canvas/LosePanel/Body/HomeButton" begins with "Canvas/LosePanel", so just that
            // panel stays on for this button.
            for (const char* b : buttons) {
                // Each panel in turn, alone under the notice.
                for (const char* panel : {"Canvas/MenuPanel", "Canvas/LosePanel", "Canvas/WinPanel"})
                    Engine::Get().FindPath(panel)->SetActive(std::string(b).rfind(panel, 0) == 0);
                UiSystem::Get().Layout(screen);
                GameObject* button = Engine::Get().FindPath(b);
                auto* rt = button->GetComponent<RectTransform>();
                // The centre starts in the rectangle's own space, as its lower corner plus half
                // its size, then goes to canvas space and last to screen pixels, which the raycast
                // expects.
                const glm::vec2 centre = rt->canvas()->CanvasToScreen(rt->CanvasPoint(rt->rectMin() + rt->size() * 0.5f));
                Graphic* top = UiSystem::Get().Raycast(centre);
                ASSERT_NE(top, nullptr) << b;
                // A label or icon inside the button may be the topmost graphic, and a tap on it
                // still counts as a tap on the button.
                EXPECT_TRUE(top->transform().IsChildOf(&button->transform()) || top->gameObject() == button)
                    << notice->name() << " covers " << b << " on " << screen.x << "x" << screen.y << " (the tap reaches "
                    << top->gameObject()->name() << ")";
            }
        }
        // Each notice is hidden before the next is shown, so a failure points at the notice it
        // names.
        notice->SetActive(false);
    }
}

}  // namespace
}  // namespace tb::test
