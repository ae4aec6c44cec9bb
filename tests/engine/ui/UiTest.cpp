/*
 * Checks how canvases scale, how rectangles are laid out and kept between layouts, which target
 * gets the pointer, and how much area an image draws. Tests place nodes in canvas units with y up
 * and feed the pointer in pixels with y down. Frame starts an input frame and lets the UI system
 * process it, which also lays the scene out again, so taps pick up scene changes by themselves;
 * tests that read rectangles directly call Layout first. UiDrawTest adds a capturing renderer on
 * top of the same fixture and measures the triangles it receives.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>
#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Input.h"
#include "engine/ui/Ui.h"

namespace tb {
namespace {

// Equal to the canvas's reference size, so the scale is 1 and pixels and canvas units differ only
// in the direction of y.
constexpr glm::ivec2 kScreen{1080, 1920};

class UiTest : public ::testing::Test {
protected:
    UiSystem& ui = UiSystem::Get();
    Canvas* canvas = nullptr;

    void SetUp() override {
        Engine::Get().Reset();
        Input::Reset();
        ui.Reset();
        // Made after the resets, which would otherwise take it away again.
        canvas = MakeCanvas("Canvas", 0);
    }
    void TearDown() override {
        Engine::Get().Reset();
        Input::Reset();
        ui.Reset();
    }
    // The canvas with the higher order is drawn later and is asked for the pointer first.
    Canvas* MakeCanvas(const char* name, int order) {
        GameObject* go = GameObject::Create(name);
        go->AddComponent<RectTransform>();
        Canvas* c = go->AddComponent<Canvas>();
        c->sortingOrder = order;
        return c;
    }
    // A node centred at a canvas point (canvas units, y up) under parent.
    static RectTransform* Node(const char* name, Transform& parent, glm::vec2 center, glm::vec2 size) {
        GameObject* go = GameObject::Create(name, &parent);
        auto* rt = go->AddComponent<RectTransform>();
        // Both anchors in the parent's lower left corner make the anchored position read as plain
        // coordinates inside the parent.
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->anchoredPosition = center;
        rt->sizeDelta = size;
        return rt;
    }
    struct Clickable {
        Button* button;
        Image* image;
        int clicks = 0;
    };
    Clickable* MakeButton(const char* name, Transform& parent, glm::vec2 center, glm::vec2 size) {
        auto* rt = Node(name, parent, center, size);
        // Allocated on its own so that the pointer the listener holds stays good while the owning
        // vector grows. The vector outlives TearDown, so a count can still be read after its
        // button is destroyed; the button and image pointers cannot.
        auto* c = new Clickable{rt->gameObject()->AddComponent<Button>(), rt->gameObject()->AddComponent<Image>()};
        owned_.emplace_back(c);
        c->button->AddListener([c] { ++c->clicks; });
        return c;
    }
    // Screen point (y down) of a canvas point at scale 1.
    static glm::vec2 Screen(glm::vec2 canvasPoint) { return {canvasPoint.x, float(kScreen.y) - canvasPoint.y}; }
    void Frame() {
        Input::BeginFrame();
        ui.ProcessInput(kScreen);
    }
    // Press and release fall in separate frames, as a real tap mostly does, and the scene is laid
    // out for both.
    void Tap(glm::vec2 canvasPoint) {
        Input::FeedPointer(true, Screen(canvasPoint));
        Frame();
        Input::FeedPointer(false, Screen(canvasPoint));
        Frame();
    }

private:
    std::vector<std::unique_ptr<Clickable>> owned_;
};

TEST(CanvasScale, MatchesWidthHeightOrBetween) {
    // A match of 0 takes the width ratio and 1 the height ratio. Between them the blend is
    // geometric: 1080x2400 has ratios 1 and 1.25, and half-way is the square root of 1.25, about
    // 1.118, not the mean 1.125. An empty screen gives 1, so nothing later divides by a zero
    // scale.
    struct Case {
        glm::vec2 screen;
        float match;
        float scale;
    } cases[] = {
        {{1080, 1920}, 0, 1.0f},       {{540, 960}, 0, 0.5f},
        {{1536, 2048}, 1, 2048.0f / 1920}, {{1536, 2048}, 0, 1536.0f / 1080},
        {{1080, 2400}, 0.5f, std::sqrt(1.25f)}, {{0, 0}, 0, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Canvas::ScaleFor(c.screen, {1080, 1920}, c.match), c.scale, 1e-4f) << c.screen.x << "x" << c.screen.y;
}

TEST_F(UiTest, AnchorsPivotAndScaleLayOutRectangles) {
    Transform& root = canvas->transform();
    auto* stretched = GameObject::Create("Stretched", &root)->AddComponent<RectTransform>();
    stretched->Stretch();
    // With stretched anchors the delta is added to the parent's size: 1080 - 100 by 1920 - 200,
    // centred, so the lower corner is at (50, 100).
    stretched->sizeDelta = {-100, -200};

    auto* corner = GameObject::Create("Corner", &root)->AddComponent<RectTransform>();
    // With the pivot in the upper right corner, that corner lands at (1080, 1920) less 10 each
    // way, (1070, 1910), and the rectangle extends down and left from there to (970, 1860).
    corner->anchorMin = corner->anchorMax = corner->pivot = {1, 1};
    corner->anchoredPosition = {-10, -10};
    corner->sizeDelta = {100, 50};

    auto* scaled = Node("Scaled", root, {540, 960}, {200, 200});
    scaled->transform().SetLocalScale({2, 2, 1});
    auto* child = GameObject::Create("Child", &scaled->transform())->AddComponent<RectTransform>();
    // The parent's scale of 2 puts the centre at 540 + 2 x 100 = 740 and makes the 10-unit child
    // 20 wide on the canvas, from 730 to 750; hence 749 is inside and 751 outside.
    child->anchoredPosition = {100, 0};
    child->sizeDelta = {10, 10};

    ui.Layout(kScreen);
    EXPECT_EQ(stretched->size(), glm::vec2(980, 1720));
    EXPECT_EQ(stretched->CanvasPoint(stretched->rectMin()), glm::vec2(50, 100));
    EXPECT_EQ(corner->CanvasPoint(corner->rectMin()), glm::vec2(970, 1860));
    EXPECT_EQ(corner->CanvasPoint(corner->rectMin() + corner->size()), glm::vec2(1070, 1910));
    EXPECT_EQ(child->CanvasPoint({0, 0}), glm::vec2(740, 960)) << "the parent's scale doubles the offset";
    EXPECT_TRUE(child->ContainsCanvasPoint({749, 969}));
    EXPECT_FALSE(child->ContainsCanvasPoint({751, 960}));

    // Half the pixels: the canvas keeps its width in canvas units.
    ui.Layout({540, 960});
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.5f);
    EXPECT_EQ(canvas->size(), glm::vec2(1080, 1920));
    // The pixels are divided by the scale of 0.5 and y is flipped: 270 / 0.5 = 540 and (960 - 240)
    // / 0.5 = 1440.
    EXPECT_EQ(canvas->ScreenToCanvas({270, 240}), glm::vec2(540, 1440));
}

// What a layout visits is kept until the scene changes shape; every value
// on the way is read again each layout.
TEST_F(UiTest, KeptLayoutFollowsValuesAndShapeChanges) {
    RectTransform* panel = Node("Panel", canvas->transform(), {540, 960}, {400, 400});
    auto* item = GameObject::Create("Item", &panel->transform())->AddComponent<RectTransform>();
    item->sizeDelta = {10, 10};
    ui.Layout(kScreen);
    EXPECT_EQ(item->CanvasPoint({0, 0}), glm::vec2(540, 960));

    panel->anchoredPosition = {100, 200};
    ui.Layout(kScreen);
    EXPECT_EQ(item->CanvasPoint({0, 0}), glm::vec2(100, 200)) << "a rectangle's field";
    // The transform's own position adds to the anchored one: 100 + 10 = 110 for the panel, and the
    // item's offset of 5 is doubled, which gives 120.
    panel->transform().SetLocalPosition({10, 0, 0});
    panel->transform().SetLocalScale({2, 2, 1});
    item->anchoredPosition = {5, 0};
    ui.Layout(kScreen);
    EXPECT_EQ(item->CanvasPoint({0, 0}), glm::vec2(120, 200)) << "transform offset and scale";
    // A quarter turn swings the item's 10 units from right to up, from (120, 200) to (110, 210).
    // The sine and cosine round, so these two are compared with a tolerance.
    panel->transform().SetLocalEulerAngles({0, 0, 90});
    ui.Layout(kScreen);
    EXPECT_NEAR(item->CanvasPoint({0, 0}).x, 110.0f, 1e-3f);
    EXPECT_NEAR(item->CanvasPoint({0, 0}).y, 210.0f, 1e-3f);

    // Shape changes: a new node, a re-parented one, one switched off.
    RectTransform* other = Node("Other", canvas->transform(), {800, 800}, {100, 100});
    auto* added = GameObject::Create("Added", &other->transform())->AddComponent<RectTransform>();
    ui.Layout(kScreen);
    EXPECT_EQ(added->CanvasPoint({0, 0}), glm::vec2(800, 800));
    // False keeps the local values as they are instead of holding the node in place on the canvas.
    item->transform().SetParent(&other->transform(), false);
    item->anchoredPosition = {0, 0};
    ui.Layout(kScreen);
    EXPECT_EQ(item->CanvasPoint({0, 0}), glm::vec2(800, 800));
    // The parent is 100 by 100 about (800, 800), so (50, 50) from its corner is its middle, where
    // the taps land.
    Clickable* button = MakeButton("Button", other->transform(), {50, 50}, {100, 100});
    Tap({800, 800});
    EXPECT_EQ(button->clicks, 1);
    other->gameObject()->SetActive(false);
    Tap({800, 800});
    EXPECT_EQ(button->clicks, 1);
    other->gameObject()->SetActive(true);
    // A component added to a node the layout already knows is a change of shape too, and must not
    // lose the button below it. Setting the flag afterwards is only a change of value.
    other->gameObject()->AddComponent<CanvasGroup>();
    Tap({800, 800});
    EXPECT_EQ(button->clicks, 2);
    other->gameObject()->GetComponent<CanvasGroup>()->interactable = false;
    Tap({800, 800});
    EXPECT_EQ(button->clicks, 2) << "a group's flag, read each layout";
}

// A rectangle is computed again only when something it is computed from
// changed: each change, at any depth, gives what a layout from scratch gives,
// to the bit, for the changed node and everything below it.
TEST_F(UiTest, KeptRectanglesMatchAFreshLayoutAfterEveryKindOfChange) {
    RectTransform* a = Node("A", canvas->transform(), {300, 400}, {500, 600});
    GameObject* plain = GameObject::Create("Plain", &a->transform());  // no rectangle: passes its parent's on
    auto* c = GameObject::Create("C", &plain->transform())->AddComponent<RectTransform>();
    // The anchors are fractions of A, not of the plain node in between, because that one has no
    // rectangle to measure against.
    c->anchorMin = {0.25f, 0.1f};
    c->anchorMax = {0.75f, 0.9f};
    auto* d = GameObject::Create("D", &c->transform())->AddComponent<RectTransform>();
    d->pivot = {0, 1};
    d->sizeDelta = {30, 40};
    // A branch of its own beside A, to show that a change in one branch leaves the other's results
    // right.
    RectTransform* e = Node("E", canvas->transform(), {900, 100}, {50, 50});
    const std::vector<RectTransform*> all{a, c, d, e};
    // Holds nothing but floats, so there are no padding bytes to upset the byte comparison.
    struct Result {
        glm::mat3 toCanvas;
        glm::vec2 min, size;
    };
    auto results = [&] {
        std::vector<Result> out;
        for (RectTransform* rt : all) out.push_back({rt->localToCanvas(), rt->rectMin(), rt->size()});
        return out;
    };
    auto same = [](const std::vector<Result>& x, const std::vector<Result>& y) {
        // Bytes are compared because == takes 0.0 and -0.0 as equal and would let that difference
        // through. The sizes are checked first, so memcmp never reads past the shorter list.
        return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(Result)) == 0;
    };
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    auto move = [](RectTransform* rt, glm::vec3 by) {
        rt->transform().SetLocalPosition(rt->transform().localPosition() + by);
    };
    auto rescale = [](RectTransform* rt, glm::vec3 s) { rt->transform().SetLocalScale(s); };
    // One number at a time, so a number left out of the comparison shows.
    const Change changes[] = {
        {"anchorMin.x", [&] { a->anchorMin.x = 0.1f; }},
        {"anchorMin.y", [&] { c->anchorMin.y = 0.3f; }},
        {"anchorMax.x", [&] { c->anchorMax.x = 1; }},
        {"anchorMax.y", [&] { a->anchorMax.y = 0.5f; }},
        {"sizeDelta.x", [&] { a->sizeDelta.x = 420; }},
        {"sizeDelta.y", [&] { d->sizeDelta.y = 35; }},
        {"pivot.x", [&] { c->pivot.x = 0.3f; }},
        {"pivot.y", [&] { a->pivot.y = 0.8f; }},
        {"anchoredPosition.x", [&] { d->anchoredPosition.x = 7; }},
        {"anchoredPosition.y", [&] { c->anchoredPosition.y = -9; }},
        {"position.x", [&] { move(a, {12, 0, 0}); }},
        {"position.y", [&] { move(c, {0, -5, 0}); }},
        {"scale.x", [&] { rescale(c, {0.5f, 1, 1}); }},
        {"scale.y", [&] { rescale(a, {1, -2, 1}); }},
        {"turn", [&] { a->transform().SetLocalEulerAngles({0, 0, 33}); }},
        {"negative zero", [&] { d->anchoredPosition.x = -0.0f; }},
        {"back again", [&] { a->transform().SetLocalEulerAngles({0, 0, 0}); }},
        {"plain node moved (not a rectangle: no effect)", [&] { plain->transform().SetLocalPosition({50, 50, 0}); }},
        {"screen", [&] { ui.Layout({720, 1280}); }},
    };
    // Points just inside and just outside each rectangle, as the pointer test sees them.
    auto hitsFollow = [&] {
        // The points are fractions of the rectangle, taken in its own space and mapped out to the
        // canvas, so the test also holds when it is turned or flipped. Each is then put to the hit
        // test, which shows that mapping back follows every change as well.
        for (RectTransform* rt : all)
            for (glm::vec2 at : {glm::vec2(0.02f), glm::vec2(0.98f), glm::vec2(-0.02f, 0.5f), glm::vec2(0.5f, 1.02f)}) {
                const bool inside = at.x > 0 && at.x < 1 && at.y > 0 && at.y < 1;
                if (rt->ContainsCanvasPoint(rt->CanvasPoint(rt->rectMin() + rt->size() * at)) != inside) return false;
            }
        return true;
    };
    ui.Layout(kScreen);
    for (const Change& change : changes) {
        // Here the rectangles come from the fresh layout that ended the previous round, so a
        // failure on this line is not due to the kept one.
        EXPECT_TRUE(hitsFollow()) << "before " << change.what;
        change.apply();
        ui.Layout(kScreen);
        ui.Layout(kScreen);  // twice: the second keeps what the first computed
        EXPECT_TRUE(hitsFollow()) << change.what;
        // Read before the Reset, which throws away what was kept and makes the next layout compute
        // everything anew.
        const std::vector<Result> kept = results();
        ui.Reset();
        ui.Layout(kScreen);
        EXPECT_TRUE(same(kept, results())) << change.what;
    }
    // If no layout ever filled in the matrices, both sides would be equal all along and the
    // comparisons would prove nothing.
    EXPECT_NE(d->localToCanvas(), glm::mat3(1.0f));
}

// The kept layout is redone for changes that reach a canvas from outside it
// (its ancestors, objects moved in or out, a new canvas), while the board's
// own changes leave it as it was.
TEST_F(UiTest, KeptLayoutFollowsChangesAroundItsCanvases) {
    GameObject* board = GameObject::Create("Board");
    GameObject* piece = GameObject::Create("Piece", &board->transform());
    Clickable* play = MakeButton("Play", canvas->transform(), {100, 100}, {100, 100});
    Tap({100, 100});
    ASSERT_EQ(play->clicks, 1);

    // Creates objects on the board and switches the middle one off, then the whole branch is
    // destroyed, so that all three kinds of change happen outside the canvas.
    for (int i = 0; i < 3; ++i) GameObject::Create("Spark", &piece->transform())->SetActive(i % 2 == 0);
    Destroy(piece);
    // Destroy only marks the object; it is gone after the flush.
    Engine::Get().FlushDestroys();
    Tap({100, 100});
    EXPECT_EQ(play->clicks, 2) << "board changes keep the canvas as laid out";

    // A canvas under a switched-off holder, then the holder switched on.
    GameObject* holder = GameObject::Create("Holder");
    canvas->transform().SetParent(&holder->transform());
    holder->SetActive(false);
    // The canvas itself is still switched on, so the layout has to look at its ancestors too.
    Tap({100, 100});
    EXPECT_EQ(play->clicks, 2) << "an ancestor switched off";
    holder->SetActive(true);
    Tap({100, 100});
    EXPECT_EQ(play->clicks, 3);

    // A button built on the board, then moved into the canvas and out again.
    GameObject* spare = GameObject::Create("Spare", &board->transform());
    Clickable* moved = MakeButton("Moved", spare->transform(), {300, 300}, {100, 100});
    Tap({300, 300});
    EXPECT_EQ(moved->clicks, 0) << "outside every canvas";
    // With its local values kept, the button's (300, 300) now counts from the canvas's corner,
    // which is where the tap goes.
    moved->button->transform().SetParent(&canvas->transform(), false);
    Tap({300, 300});
    EXPECT_EQ(moved->clicks, 1) << "moved into the canvas";
    moved->button->transform().SetParent(&spare->transform(), false);
    Tap({300, 300});
    EXPECT_EQ(moved->clicks, 1) << "moved out again";

    // A new canvas drawn over the first takes the pointer; destroyed, it gives it back.
    Canvas* popup = MakeCanvas("Popup", 5);
    // Centred on the play button and larger than it, so the tap is inside both and the canvas
    // order alone decides.
    Clickable* shield = MakeButton("Shield", popup->transform(), {100, 100}, {200, 200});
    Tap({100, 100});
    EXPECT_EQ(shield->clicks, 1);
    EXPECT_EQ(play->clicks, 3);
    Destroy(popup->gameObject());
    Engine::Get().FlushDestroys();
    Tap({100, 100});
    EXPECT_EQ(play->clicks, 4);
    EXPECT_EQ(ui.laidOut().size(), 1u) << "only the first canvas's button is left";
}

TEST_F(UiTest, TopmostTargetGetsTheClick) {
    Transform& root = canvas->transform();
    // A spans 400 to 600 and B 500 to 700, so x = 550 is over both, 420 over A alone, 680 over B
    // alone and 900 over neither.
    Clickable* a = MakeButton("A", root, {500, 500}, {200, 200});
    Clickable* b = MakeButton("B", root, {600, 500}, {200, 200});  // later sibling, drawn over A
    Tap({550, 500});
    EXPECT_EQ(a->clicks, 0);
    EXPECT_EQ(b->clicks, 1);
    Tap({420, 500});
    EXPECT_EQ(a->clicks, 1);
    Tap({900, 900});
    EXPECT_EQ(a->clicks + b->clicks, 2);
    EXPECT_FALSE(ui.pointerOverUi());

    // Pressing on one button and letting go over another clicks neither.
    Input::FeedPointer(true, Screen({420, 500}));
    Frame();
    Input::FeedPointer(false, Screen({680, 500}));
    Frame();
    EXPECT_EQ(a->clicks + b->clicks, 2);

    // A disabled button still takes the press from what lies under it.
    b->button->interactable = false;
    // The count would go up if the press fell through to A.
    Tap({550, 500});
    EXPECT_EQ(a->clicks + b->clicks, 2);
}

TEST_F(UiTest, FullScreenBlockerSwallowsEverythingUnderIt) {
    Clickable* a = MakeButton("A", canvas->transform(), {500, 500}, {200, 200});
    Canvas* top = MakeCanvas("Overlay", 10);
    GameObject* blocker = GameObject::Create("Blocker", &top->transform());
    blocker->AddComponent<RectTransform>()->Stretch();
    // The image catches the pointer whatever its colour; what decides is whether it is active, the
    // group's blocksRaycasts and its own raycastTarget, which are tried in turn below.
    blocker->AddComponent<Image>()->color = colors::Clear;

    Tap({500, 500});
    EXPECT_EQ(a->clicks, 0);
    EXPECT_TRUE(ui.pointerOverUi());

    blocker->SetActive(false);
    Tap({500, 500});
    EXPECT_EQ(a->clicks, 1);

    blocker->SetActive(true);
    // The group stays on the node, so the next step must turn blocking back on before the image's
    // own flag can be tested alone.
    blocker->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    Tap({500, 500});
    EXPECT_EQ(a->clicks, 2);

    // Targets off: the image draws but lets the pointer through.
    blocker->GetComponent<CanvasGroup>()->blocksRaycasts = true;
    blocker->GetComponent<Image>()->raycastTarget = false;
    Tap({500, 500});
    EXPECT_EQ(a->clicks, 3);
}

TEST_F(UiTest, MaskedContentTakesNoPointerOutsideTheMask) {
    // The viewport covers y from 450 to 550. The cell's centre is 100 above its lower edge, so the
    // cell covers 500 to 600: 530 is in both, 580 in the cell only.
    RectTransform* viewport = Node("Viewport", canvas->transform(), {540, 500}, {200, 100});
    RectMask* mask = viewport->gameObject()->AddComponent<RectMask>();
    // A list cell scrolled up, half out of view.
    Clickable* cell = MakeButton("Cell", viewport->transform(), {100, 100}, {200, 100});
    Tap({540, 530});  // inside the cell, inside the viewport
    EXPECT_EQ(cell->clicks, 1);
    Tap({540, 580});  // inside the cell, cut away by the mask
    EXPECT_EQ(cell->clicks, 1);
    // The tap that was cut away now lands, which shows that the mask and not the cell's own
    // rectangle had stopped it.
    mask->enabled = false;
    Tap({540, 580});
    EXPECT_EQ(cell->clicks, 2);
}

TEST_F(UiTest, ButtonLooksFollowThePointer) {
    Clickable* a = MakeButton("A", canvas->transform(), {500, 500}, {200, 200});
    Button& b = *a->button;
    // Walks one button through its looks in turn; each step needs a Frame, since the tint is set
    // while input is processed and not when the pointer is fed.
    Input::FeedPointerMove(Screen({500, 500}));
    Frame();
    EXPECT_EQ(a->image->stateTint, b.highlightedColor);
    Input::FeedPointer(true, Screen({500, 500}));
    Frame();
    EXPECT_EQ(a->image->stateTint, b.pressedColor);
    Input::FeedPointerMove(Screen({900, 900}));
    Frame();
    EXPECT_EQ(a->image->stateTint, b.normalColor) << "dragged off while held";
    Input::FeedPointer(false, Screen({900, 900}));
    Frame();
    EXPECT_EQ(a->clicks, 0);
    // Setting the flag changes no tint by itself; the next Frame does.
    b.interactable = false;
    Frame();
    EXPECT_EQ(a->image->stateTint, b.disabledColor);
}

TEST_F(UiTest, ClickSurvivesThrowingListenersAndDestroyedButtons) {
    Clickable* a = MakeButton("A", canvas->transform(), {500, 500}, {200, 200});
    // Put ahead of the counting listener, so the count rises only if the others still run after
    // the throw.
    a->button->onClick.insert(a->button->onClick.begin(), [] { throw std::runtime_error("boom"); });
    log::Clear();
    Tap({500, 500});
    EXPECT_EQ(a->clicks, 1);
    EXPECT_TRUE(log::Contains("boom"));

    Input::FeedPointer(true, Screen({500, 500}));
    Frame();
    Destroy(a->button->gameObject());
    // The destroyed button is really gone after this tick, while the press on it is still open.
    // The release must find nothing to click, and the counter can still be read because the
    // fixture owns it.
    Engine::Get().Tick();
    Input::FeedPointer(false, Screen({500, 500}));
    Frame();
    EXPECT_EQ(a->clicks, 1);
}

// Uses the renderer's capture mode, which keeps the vertices and indices of a frame readable, so
// drawing can be checked as numbers.
class UiDrawTest : public UiTest {
protected:
    Renderer& r = Renderer::Get();
    void SetUp() override {
        UiTest::SetUp();
        // A fatal failure in SetUp makes the test framework skip the test body, so nothing is
        // drawn with a renderer that did not start.
        ASSERT_TRUE(r.Init(Renderer::Mode::Capture));
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the renderer goes before the scene it draws.
        r.Shutdown();
        UiTest::TearDown();
    }
    // Renders one frame and adds up the area of its triangles. Overlapping triangles count twice,
    // so the sum equals the visible area only while the scene holds a single shape. For example, a
    // 400 by 100 bar has a device area of about 0.077, and 0.077 / 4 of 1080 x 1920 is 40000
    // again.
    double Draw() {
        r.BeginFrame(kScreen);
        ui.Render(r);
        r.EndFrame();
        double a = 0;
        const auto& v = r.capturedVertices();
        const auto& idx = r.capturedIndices();
        // Written as i + 2 < size because the size is unsigned: size - 2 would wrap round for a
        // frame that drew nothing, which must give 0 here.
        for (size_t i = 0; i + 2 < idx.size(); i += 3) {
            const auto &p = v[idx[i]], &q = v[idx[i + 1]], &s = v[idx[i + 2]];
            // Half the cross product of two edges; the absolute value makes the winding of a
            // flipped triangle irrelevant.
            a += std::abs((q.x - p.x) * (s.y - p.y) - (q.y - p.y) * (s.x - p.x)) * 0.5;
        }
        // Device area (4 for the whole screen) to canvas units.
        return a / 4.0 * kScreen.x * kScreen.y;
    }
};

TEST_F(UiDrawTest, FillAmountAndGroupAlpha) {
    auto* rt = Node("Bar", canvas->transform(), {540, 960}, {400, 100});
    Image* img = rt->gameObject()->AddComponent<Image>();
    img->fillMethod = Image::FillMethod::Horizontal;
    img->fillAmount = 0.25f;
    EXPECT_NEAR(Draw(), 400 * 100 * 0.25, 1.0);
    img->fillAmount = 0.0f;
    // An empty bar must add no area at all, so the tolerance is close to nothing.
    EXPECT_NEAR(Draw(), 0.0, 1e-9);
    img->fillAmount = 1.0f;
    EXPECT_NEAR(Draw(), 400 * 100, 1.0);

    img->fillMethod = Image::FillMethod::Radial360;
    img->fillAmount = 0.5f;
    // The disc fits the bar's shorter side, so its radius is 50 and half of it is about 3927
    // units. The tolerance is 2 percent of the full disc, as the curve is made of straight edges
    // and falls a little short.
    EXPECT_NEAR(Draw(), 3.14159 * 50 * 50 * 0.5, 3.14159 * 50 * 50 * 0.02);

    img->fillMethod = Image::FillMethod::None;
    img->color = Color(1, 1, 1, 0.8f);
    // The group sits on the canvas, above the image, so its alpha has to be passed down to be seen
    // in the vertices.
    canvas->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.5f;
    Draw();
    // Fatal, because the next line reads the first vertex.
    ASSERT_FALSE(r.capturedVertices().empty());
    // The shift leaves the top byte of the packed colour, where the alpha is.
    EXPECT_EQ(r.capturedVertices()[0].color >> 24, 102u) << "0.8 x 0.5 of 255";
}

}  // namespace
}  // namespace tb
