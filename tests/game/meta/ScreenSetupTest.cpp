/*
 * Checks how SetupUIPlatform and ScrollingVerticalUI behave over small node trees built by hand
 * instead of a loaded scene. The layout tests set the screen size, platform, live configuration
 * and tutorial key first, then build the component and tick the engine, since its start reads that
 * state. One runs a table of shapes and platforms; another holds the configuration back and then
 * resizes the screen under a running component. The list test builds a canvas with a five-child
 * panel and calls the adapter's operations by name, letting the panel come to rest before reading
 * the index.
 */
#include <memory>
#include <optional>

#include "app/StaticVar.h"
#include "config/LiveConfiguration.h"
#include "engine/content/Operations.h"
#include "engine/ui/Ui.h"
#include "game/meta/ScrollingUI.h"
#include "game/meta/SetupUIPlatform.h"
#include "tests/game/meta/MetaFixture.h"

namespace tb::test {
namespace {

// The screen setup over stand-in nodes: two cross-promotion panels, the
// controls in both placements, the in-level buttons of both layouts, a board.
class ScreenSetupTest : public MetaFixture {
protected:
    // Owned here, while LiveConfiguration keeps a plain pointer to it as the current one.
    std::unique_ptr<LiveConfiguration> live;
    // Each Make() points these at new nodes, so in the table test they stand for the current row's
    // tree.
    GameObject *crossShort = nullptr, *crossTall = nullptr, *top = nullptr, *down = nullptr, *buttons = nullptr,
               *lowButtons = nullptr, *board = nullptr;

    void SetUp() override {
        MetaFixture::SetUp();
        live = std::make_unique<LiveConfiguration>();
        live->initConfig();
        LiveConfiguration::SetCurrent(live.get());
    }
    void TearDown() override {
        // The current pointer is cleared before the fixture frees live, so it never points at a
        // dead configuration.
        LiveConfiguration::SetCurrent(nullptr);
        StaticVar::PlayAsPlatform(std::nullopt);
        MetaFixture::TearDown();
    }
    // Top starts hidden and Down shown, the reverse of the normal layout, so a row that expects
    // the normal layout passes only if the component has switched both.
    SetupUIPlatform* Make() {
        auto node = [](const char* name, bool active) {
            GameObject* g = GameObject::Create(name);
            g->SetActive(active);
            return g;
        };
        crossShort = node("CrossShort", true);
        crossTall = node("CrossTall", true);
        top = node("Top", false);
        down = node("Down", true);
        buttons = node("Buttons", false);
        lowButtons = node("LowButtons", false);  // hidden until a layout shows them, as in the scene
        board = node("Board", true);
        // The starting height is 2, and the lowered layout is expected at 2.75. The x of -1 must
        // come through unchanged.
        board->transform().SetLocalPosition({-1, 2, 0});
        GameObject* go = GameObject::Create("ScreenSetup");
        // The object stays inactive while its component is added and wired, and is activated last,
        // so that startup finds the fields filled.
        go->SetActive(false);
        auto* s = go->AddComponent<SetupUIPlatform>();
        s->crossAdsWinPanel = {crossShort, crossTall};
        s->uiListTopPos = {top};
        s->uiListDownPos = {down};
        s->buttonIngameFHD = {buttons};
        s->bottomIngameFHD_Plus = {lowButtons};
        s->mapPos = &board->transform();
        go->SetActive(true);
        return s;
    }
    // Writes to live, even while another configuration is current; the flag then counts once live
    // is made current.
    void DownUI(bool on) { live->configureIntegration()->changeUIConfig.isDownUI_Ios = on; }
};

TEST_F(ScreenSetupTest, LayoutFollowsTheShapePlatformAndConfiguration) {
    struct Case {
        const char* what;
        glm::ivec2 screen;
        PlatformType platform;
        bool downUI, tutorialDone;
        int crossPanel;  // which one shows
        bool lowered;
        float boardY;
        bool buttonsShown, lowButtonsShown;
    };
    // Two separate limits are probed. The cross panel changes at height / width = 2: 2160 / 1080
    // is 2.0 and tall, 2159 / 1080 is 1.999 and not. Lowering also needs iOS, the flag and a ratio
    // above 18.4 / 9 = 2.0444: 1840 / 900 equals it and stays normal, 1841 / 900 = 2.0456 is
    // lowered. In the tutorial row the layout is lowered but neither set of in-level buttons
    // shows.
    const Case cases[] = {
        {"16:9 phone", {1080, 1920}, PlatformType::Android, true, true, 0, false, 2.0f, true, false},
        {"exactly 2:1 counts as tall", {1080, 2160}, PlatformType::Android, false, true, 1, false, 2.0f, true, false},
        {"a pixel short of 2:1", {1080, 2159}, PlatformType::Android, false, true, 0, false, 2.0f, true, false},
        {"Android never lowers", {1080, 2340}, PlatformType::Android, true, true, 1, false, 2.0f, true, false},
        {"iOS 19.5:9, configured", {1080, 2340}, PlatformType::IOS, true, true, 1, true, 2.75f, false, true},
        {"iOS 19.5:9, during the tutorial", {1080, 2340}, PlatformType::IOS, true, false, 1, true, 2.75f, false,
         false},
        {"iOS 19.5:9, not configured", {1080, 2340}, PlatformType::IOS, false, true, 1, false, 2.0f, true, false},
        {"iOS at exactly 18.4 is not tall", {900, 1840}, PlatformType::IOS, true, true, 1, false, 2.0f, true, false},
        {"iOS just over 18.4", {900, 1841}, PlatformType::IOS, true, true, 1, true, 2.75f, false, true},
        {"iOS wide tablet", {1536, 2048}, PlatformType::IOS, true, true, 0, false, 2.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen::SetSize(c.screen);
        StaticVar::PlayAsPlatform(c.platform);
        DownUI(c.downUI);
        // The key's presence is what marks the tutorial as done, as the value written is 0; the
        // other case therefore deletes the key rather than writing another value.
        if (c.tutorialDone)
            SaveGame::setKey(0, keySaveGame::IsDoneTutorial);
        else
            SaveGame::deleteKey(keySaveGame::IsDoneTutorial);
        SetupUIPlatform* s = Make();
        Engine::Get().Tick();  // starts: the configuration is ready, so at once
        s->setFHD_Plus();      // as a level starts
        EXPECT_EQ(crossShort->activeSelf(), c.crossPanel == 0);
        EXPECT_EQ(crossTall->activeSelf(), c.crossPanel == 1);
        EXPECT_EQ(s->usesLoweredLayout(), c.lowered);
        EXPECT_EQ(top->activeSelf(), !c.lowered);
        EXPECT_EQ(down->activeSelf(), c.lowered);
        EXPECT_FLOAT_EQ(board->transform().localPosition().y, c.boardY);
        EXPECT_FLOAT_EQ(board->transform().localPosition().x, -1.0f);
        EXPECT_EQ(buttons->activeSelf(), c.buttonsShown);
        EXPECT_EQ(lowButtons->activeSelf(), c.lowButtonsShown);
        // The fixture's own setup runs once for the whole table, so each row clears its tree
        // before the next Make() creates nodes of the same names.
        Engine::Get().Reset();
    }
}

TEST_F(ScreenSetupTest, WaitsForTheConfigurationAndFollowsAResize) {
    StaticVar::PlayAsPlatform(PlatformType::IOS);
    DownUI(true);
    SaveGame::setKey(0, keySaveGame::IsDoneTutorial);
    Screen::SetSize({1080, 2340});
    // Not ready yet: one try 0.15 s later.
    LiveConfiguration pending;
    // Unlike live, pending never had initConfig called, which keeps it unready. It is a local, so
    // live is made current again before it goes out of scope.
    LiveConfiguration::SetCurrent(&pending);
    SetupUIPlatform* s = Make();
    Engine::Get().Tick();
    EXPECT_TRUE(crossTall->activeSelf()) << "the shape is read at once";
    EXPECT_FALSE(top->activeSelf()) << "the layout waits";
    LiveConfiguration::SetCurrent(live.get());
    // 0.2 s is enough to pass the retry at 0.15 s.
    Engine::Get().TickSeconds(0.2);
    EXPECT_TRUE(down->activeSelf());
    // This test never calls setFHD_Plus, so the low buttons, hidden by Make(), are shown by the
    // delayed layout itself.
    EXPECT_TRUE(lowButtons->activeSelf());
    EXPECT_FLOAT_EQ(board->transform().localPosition().y, 2.75f);

    // The window is made wider than 2:1: back to the normal layout, and tall again.
    Screen::SetSize({1080, 1920});
    // A single tick is enough for the new size to be noticed: 1920 / 1080 = 1.78 lies under both
    // limits.
    Engine::Get().Tick();
    EXPECT_TRUE(crossShort->activeSelf());
    EXPECT_TRUE(top->activeSelf());
    EXPECT_FALSE(lowButtons->activeSelf());
    EXPECT_TRUE(buttons->activeSelf());
    EXPECT_FLOAT_EQ(board->transform().localPosition().y, 2.0f);
    Screen::SetSize({1080, 2340});
    Engine::Get().Tick();
    EXPECT_TRUE(s->usesLoweredLayout());
    // The raise starts from the original height each time: 2, 2.75, 2, 2.75, with no drift over
    // repeated resizes.
    EXPECT_FLOAT_EQ(board->transform().localPosition().y, 2.75f);
}

// The adapters over a panel of five children, driven by their buttons.
TEST_F(ScreenSetupTest, ListAdaptersStepThroughThePanelsChildren) {
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    // Both anchors are the same point, so sizeDelta is the rectangle's full size.
    auto rect = [](GameObject* g, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size) {
        auto* rt = g->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = anchor;
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
    };
    GameObject* viewport = GameObject::Create("Viewport", &canvas->transform());
    rect(viewport, {0.5f, 0.5f}, {0, 0}, {300, 900});
    GameObject* panel = GameObject::Create("Years", &viewport->transform());
    rect(panel, {0.5f, 0.5f}, {0, 0}, {300, 1500});
    // The children hang from the panel's top edge, 300 apart: centres at -150, -450, -750, -1050
    // and -1350, which fills the 1500 of the panel evenly.
    for (int i = 0; i < 5; ++i) rect(GameObject::Create("Year", &panel->transform()), {0.5f, 1}, {0, -150.0f - 300 * i}, {260, 260});
    GameObject* centre = GameObject::Create("Centre", &viewport->transform());
    rect(centre, {0.5f, 0.5f}, {0, 0}, {10, 10});

    GameObject* holder = GameObject::Create("List");
    holder->SetActive(false);
    auto* list = holder->AddComponent<ScrollingVerticalUI>();
    list->yearsScrollingPanel = &panel->transform();
    list->yearsCenter = &centre->transform();
    // The list starts on element 2, and SetDate later jumps to yearsSet, element 4.
    list->starElement = 2;
    list->yearsSet = 4;
    holder->SetActive(true);
    // Scrolling takes many frames, so the index is read only after 120 rounds. Each round lays out
    // first, so that the tick works on up-to-date rectangles.
    auto settle = [] {
        for (int i = 0; i < 120; ++i) {
            UiSystem::Get().Layout({1080, 1920});
            Engine::Get().Tick();
        }
    };
    settle();
    ASSERT_TRUE(list->scroller());
    EXPECT_EQ(list->scroller()->CurrentIndex(), 2);
    ASSERT_TRUE(Operations::Call("ScrollingVerticalUI", "YearsScrollUp", holder));
    settle();
    EXPECT_EQ(list->scroller()->CurrentIndex(), 3);
    // Two calls with no tick between them must both count: 3 goes to 1, not to 2.
    ASSERT_TRUE(Operations::Call("ScrollingVerticalUI", "YearsScrollDown", holder));
    ASSERT_TRUE(Operations::Call("ScrollingVerticalUI", "YearsScrollDown", holder));
    settle();
    EXPECT_EQ(list->scroller()->CurrentIndex(), 1);
    ASSERT_TRUE(Operations::Call("ScrollingVerticalUI", "SetDate", holder));
    settle();
    EXPECT_EQ(list->scroller()->CurrentIndex(), 4);
    // Element 4's centre sits on the mark.
    auto* year = panel->transform().GetChild(4)->gameObject()->GetComponent<RectTransform>();
    // The two rectangles have different parents, so their centres are compared in canvas space, to
    // within half a unit.
    auto* mark = centre->GetComponent<RectTransform>();
    EXPECT_NEAR(year->CanvasPoint(year->rectMin() + year->size() * 0.5f).y,
                mark->CanvasPoint(mark->rectMin() + mark->size() * 0.5f).y, 0.5f);
}

}  // namespace
}  // namespace tb::test
