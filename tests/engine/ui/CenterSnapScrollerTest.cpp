/*
 * Feeds pointer input to a CenterSnapScroller frame by frame and checks where it comes to rest,
 * what it lets through as a click, how jumps and glides report themselves and how the cells scale.
 * Build makes the canvas, viewport, panel and five cells and hands back the list, which the test
 * then drives through Frame, Drag and Settle. Rectangles are as fresh as the last layout, so a
 * test lays out once more before it measures positions. Engine, input and UI system are shared by
 * the whole process, so the fixture resets all three on both sides of a test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Input.h"
#include "engine/ui/CenterSnapScroller.h"
#include "engine/ui/Ui.h"

namespace tb {
namespace {

using Axis = CenterSnapScroller::Axis;
// At this step length a drag of 5 pixels a frame is 300 pixels a second, and one of 30 is 1800.
constexpr float kDt = 1.0f / 60.0f;

// Five 260-unit cells 300 apart in a 900 x 300 viewport centred on a
// 1080 x 1920 canvas (one canvas unit per pixel); the centre mark is the
// viewport's middle. Element 0 rests on the mark first.
class ScrollerTest : public ::testing::Test {
protected:
    // Read by each Frame, so a test can change it midway to act as a resized window.
    glm::ivec2 screen{1080, 1920};
    UiSystem& ui = UiSystem::Get();
    Canvas* canvas = nullptr;
    RectTransform* viewport = nullptr;
    RectTransform* panel = nullptr;
    // Build only appends here, so a test that builds twice must clear it first or the list gets
    // cells of the earlier scene.
    std::vector<Transform*> cells;
    Transform* mark = nullptr;
    std::vector<int> snapped;

    void SetUp() override {
        Engine::Get().Reset();
        Input::Reset();
        ui.Reset();
    }
    void TearDown() override {
        Engine::Get().Reset();
        Input::Reset();
        ui.Reset();
    }

    RectTransform* Node(const char* name, Transform* parent) {
        return GameObject::Create(name, parent)->AddComponent<RectTransform>();
    }

    CenterSnapScroller Build(Axis axis, CenterSnapScroller::Options options = {}) {
        GameObject* root = GameObject::Create("Canvas");
        root->AddComponent<RectTransform>();
        canvas = root->AddComponent<Canvas>();
        bool h = axis == Axis::Horizontal;
        viewport = Node("Viewport", &root->transform());
        viewport->sizeDelta = h ? glm::vec2(900, 300) : glm::vec2(300, 900);
        viewport->gameObject()->AddComponent<Image>();
        viewport->gameObject()->AddComponent<RectMask>();
        panel = Node("Panel", &viewport->transform());
        panel->sizeDelta = h ? glm::vec2(1500, 300) : glm::vec2(300, 1500);
        for (int i = 0; i < 5; ++i) {
            RectTransform* cell = Node("Cell", &panel->transform());
            // Left to right, or top to bottom.
            cell->anchorMin = cell->anchorMax = h ? glm::vec2(0, 0.5f) : glm::vec2(0.5f, 1);
            // Centres lie 150, 450, 750, 1050 and 1350 from the panel's leading edge, which leaves
            // 20 units free on both sides of a 260-unit cell.
            cell->anchoredPosition = h ? glm::vec2(150 + 300 * i, 0) : glm::vec2(0, -150 - 300 * i);
            cell->sizeDelta = {260, 260};
            cell->gameObject()->AddComponent<Image>();
            cells.push_back(&cell->transform());
        }
        // The mark hangs from the viewport and not from the panel, so it stays in place while the
        // panel moves under it.
        RectTransform* m = Node("Centre", &viewport->transform());
        m->sizeDelta = {10, 10};
        mark = &m->transform();
        // The axis argument wins over an axis set in the options.
        options.axis = axis;
        CenterSnapScroller list(panel->transform(), cells, mark, options);
        return list;
    }

    // The UI takes the input before the list updates, so the list works with this frame's pointer
    // and not the last one's.
    void Frame(CenterSnapScroller& list) {
        Input::BeginFrame();
        ui.ProcessInput(screen);
        list.Update(kDt);
    }
    // The cap of 600 frames, ten seconds, turns a list that never stops into a failed expectation
    // instead of a hang. Update can move the panel after ProcessInput has laid out, hence the
    // closing Layout before positions are read.
    void Settle(CenterSnapScroller& list) {
        for (int i = 0; i < 600 && (list.moving() || list.dragging()); ++i) Frame(list);
        Frame(list);
        ui.Layout(screen);
    }
    // Screen point of a cell's centre.
    glm::vec2 ScreenOf(Transform* t) {
        // The lower corner plus half the size is the centre whatever the pivot is.
        auto* rt = t->gameObject()->GetComponent<RectTransform>();
        return canvas->CanvasToScreen(rt->CanvasPoint(rt->rectMin() + rt->size() * 0.5f));
    }
    // Drags from the viewport's middle: `forward` pixels per frame towards
    // later elements (left, or up), then holds still for `hold` frames.
    void Drag(CenterSnapScroller& list, Axis axis, std::vector<float> steps, int hold) {
        glm::vec2 p{540, 960};
        glm::vec2 dir = axis == Axis::Horizontal ? glm::vec2(-1, 0) : glm::vec2(0, -1);
        // The press has a frame to itself and each step one more, so the length of a step sets the
        // speed of the drag.
        Input::FeedPointer(true, p);
        Frame(list);
        for (float s : steps) {
            p += dir * s;
            Input::FeedPointerMove(p);
            Frame(list);
        }
        // No moves are fed while holding; ten such frames are a sixth of a second of stillness,
        // which is what parts a held drag from a flick in the cases.
        for (int i = 0; i < hold; ++i) Frame(list);
        Input::FeedPointer(false, p);
        Frame(list);
    }
};

TEST_F(ScrollerTest, ComesToRestOnTheElementNearestWhereTheFlingEnds) {
    struct Case {
        const char* what;
        std::vector<float> steps;
        int hold;
        int index;
    };
    const std::vector<float> slow(20, 5.0f);  // 100 px at 300 px/s, then held
    // Cells are 300 apart, so 150 pixels is the tipping point: a held drag of 100 falls back to 0,
    // one of 200 goes on to 1. A flick adds its glide: 100 dragged plus about 500 is 600, two
    // cells on.
    const Case cases[] = {
        {"100 px and held: back to the first", slow, 10, 0},
        {"200 px and held: the second is nearer", std::vector<float>(40, 5.0f), 10, 1},
        {"a 100 px flick glides on about 500 px", std::vector<float>(5, 20.0f), 0, 2},
        {"a 150 px flick glides on to the fourth", std::vector<float>(5, 30.0f), 0, 3},
        {"a hard fling stops at the last", std::vector<float>(10, 80.0f), 0, 4},
        {"a flick backwards at the first springs back", std::vector<float>(5, -20.0f), 0, 0},
    };
    for (Axis axis : {Axis::Horizontal, Axis::Vertical}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(axis == Axis::Horizontal ? "horizontal: " : "vertical: ") + c.what);
            // SetUp runs once for all the cases, so each round clears the scene itself. Both
            // vectors are only ever appended to and would carry the last round's entries over.
            Engine::Get().Reset();
            ui.Reset();
            cells.clear();
            snapped.clear();
            CenterSnapScroller list = Build(axis);
            // Set before the first Frame, so that the rest at the start is recorded as well.
            list.onSnapped = [this](int i) { snapped.push_back(i); };
            Frame(list);
            ASSERT_EQ(list.CurrentIndex(), 0);
            Drag(list, axis, c.steps, c.hold);
            Settle(list);
            EXPECT_FALSE(list.moving());
            EXPECT_EQ(list.CurrentIndex(), c.index);
            EXPECT_EQ(list.TargetIndex(), c.index);
            // At rest the element's centre is on the mark.
            glm::vec2 at = ScreenOf(cells[std::size_t(c.index)]), centre = ScreenOf(mark);
            EXPECT_NEAR(at.x, centre.x, 0.5f);
            EXPECT_NEAR(at.y, centre.y, 0.5f);
            // Fatal, because front and back on an empty vector are undefined.
            ASSERT_FALSE(snapped.empty());
            EXPECT_EQ(snapped.front(), 0) << "the start counts as a rest";
            EXPECT_EQ(snapped.back(), c.index);
        }
    }
}

TEST_F(ScrollerTest, ATapClicksTheCellButADragDoesNot) {
    CenterSnapScroller list = Build(Axis::Horizontal);
    int clicks = 0;
    cells[0]->gameObject()->AddComponent<Button>()->AddListener([&] { ++clicks; });
    Frame(list);
    Input::FeedPointer(true, {540, 960});
    Frame(list);
    Input::FeedPointerMove({535, 960});  // a wobble under the threshold
    Frame(list);
    Input::FeedPointer(false, {535, 960});
    Frame(list);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(list.moving());

    // Enough travel to be a drag and so no click, but far from the 150 pixels at which the next
    // cell would be nearer.
    Drag(list, Axis::Horizontal, std::vector<float>(4, 4.0f), 5);  // 16 px, back onto the same cell
    Settle(list);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(list.CurrentIndex(), 0);

    // A popup above the list keeps the press for itself.
    RectTransform* popup = Node("Popup", &canvas->transform());
    // Added last, it is drawn over the viewport. Without it the 600 pixel drag would carry the
    // list at least two cells on.
    popup->sizeDelta = {1080, 1920};
    popup->gameObject()->AddComponent<Image>();
    Drag(list, Axis::Horizontal, std::vector<float>(10, 60.0f), 0);
    Settle(list);
    EXPECT_EQ(list.CurrentIndex(), 0);
}

TEST_F(ScrollerTest, GoToGlidesOrJumpsClampedAndStaysCentredWhenTheScreenChanges) {
    CenterSnapScroller::Options options;
    options.startIndex = 7;  // past the end: the last
    CenterSnapScroller list = Build(Axis::Horizontal, options);
    // Scale follows the height alone, so going from 1080 to 1600 pixels wide at height 1920 keeps
    // the scale at 1 and widens the canvas to 1600, with its middle at 800.
    canvas->matchWidthOrHeight = 1;
    // The viewport spans the screen's width, the panel hangs from its left edge.
    viewport->anchorMin = {0, 0.5f};
    viewport->anchorMax = {1, 0.5f};
    viewport->sizeDelta = {0, 300};
    panel->anchorMin = panel->anchorMax = {0, 0.5f};
    Frame(list);
    Frame(list);
    EXPECT_EQ(list.CurrentIndex(), 4);

    list.GoTo(1);
    Frame(list);
    EXPECT_TRUE(list.moving());
    EXPECT_EQ(list.CurrentIndex(), 4) << "one frame into the glide";
    Settle(list);
    EXPECT_EQ(list.CurrentIndex(), 1);
    // Two steps back from 1: the second finds no earlier element and stays on 0 instead of
    // wrapping to the last.
    list.Previous();
    list.Previous();
    Settle(list);
    EXPECT_EQ(list.CurrentIndex(), 0);
    list.Next();
    Settle(list);
    EXPECT_EQ(list.CurrentIndex(), 1);
    // Without the glide the index is right at once, before a Frame has run; -3 is clamped to 0.
    list.GoTo(-3, false);
    EXPECT_FALSE(list.moving());
    EXPECT_EQ(list.CurrentIndex(), 0);

    list.GoTo(3, false);
    Frame(list);
    // A wider window: the canvas (matching height) is wider, so is the
    // viewport; cell 3 stays on the mark.
    screen = {1600, 1920};
    Frame(list);
    ui.Layout(screen);
    EXPECT_EQ(list.CurrentIndex(), 3);
    EXPECT_NEAR(ScreenOf(cells[3]).x, ScreenOf(mark).x, 0.5f);
    EXPECT_NEAR(ScreenOf(mark).x, 800.0f, 0.5f);
}

TEST_F(ScrollerTest, ElementsShrinkWithTheirDistanceFromTheCentre) {
    CenterSnapScroller::Options options;
    options.coefficient = 0.4f;
    options.minCoefficient = 0.5f;
    options.startIndex = 1;
    CenterSnapScroller list = Build(Axis::Horizontal, options);
    Frame(list);
    Frame(list);
    // One spacing from the mark costs 0.4, giving 0.6; two would give 0.2, which the minimum lifts
    // to 0.5.
    const float expected[] = {0.6f, 1.0f, 0.6f, 0.5f, 0.5f};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(cells[std::size_t(i)]->localScale().x, expected[i], 1e-4f) << i;
    // Held half-way between two cells, both are at 0.8.
    glm::vec2 p{540, 960};
    Input::FeedPointer(true, p);
    Frame(list);
    // Thirty steps of 5 are 150 pixels, half a spacing, so both cells should read 1 - 0.4 x 0.5 =
    // 0.8. The pointer is not released, as the list would then snap; the tolerance of 0.02 is
    // worth 15 pixels of travel.
    for (int i = 0; i < 30; ++i) {
        p.x -= 5;
        Input::FeedPointerMove(p);
        Frame(list);
    }
    EXPECT_NEAR(cells[1]->localScale().x, 0.8f, 0.02f);
    EXPECT_NEAR(cells[2]->localScale().x, 0.8f, 0.02f);
}

}  // namespace
}  // namespace tb
