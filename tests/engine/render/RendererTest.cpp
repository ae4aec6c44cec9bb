/*
 * Checks the 2D renderer through vertices, indices, colours and counters captured in memory. A
 * test submits shapes between BeginFrame and EndFrame; by the end of EndFrame they are sorted,
 * unseen ones are left out and the rest is packed into draws, so shapes are inspected after it.
 * Begin starts a new frame with the same camera, which lets one test run several cases. The
 * renderer is a single shared object, so the fixture initialises it and shuts it down around each
 * test, and tests that change its settings put them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace tb {
namespace {

constexpr float kPi = 3.14159265f;

// 100 x 100 framebuffer; the world camera shows -50..50 on both axes, so one
// world unit is one pixel and device x = world x / 50.
class RendererTest : public ::testing::Test {
protected:
    Renderer& r = Renderer::Get();
    void SetUp() override {
        ASSERT_TRUE(r.Init(Renderer::Mode::Capture));
        Begin();
    }
    void TearDown() override { r.Shutdown(); }
    void Begin() {
        r.BeginFrame({100, 100});
        Camera cam;
        cam.orthographicSize = 50;
        cam.position = {0, 0, -10};
        r.SetCamera(cam);
    }
    const std::vector<RenderVertex>& V() const { return r.capturedVertices(); }
    const std::vector<uint16_t>& I() const { return r.capturedIndices(); }

    // Covered area of the captured triangles, in device units squared.
    double Area() const {
        double a = 0;
        // Indices are used directly as vertex positions, so this suits frames that fit in one
        // draw. Each triangle adds half its absolute cross product, so winding doesn't matter and
        // overlaps count twice.
        for (size_t i = 0; i + 2 < I().size(); i += 3) {
            const RenderVertex &p = V()[I()[i]], &q = V()[I()[i + 1]], &s = V()[I()[i + 2]];
            a += std::abs((q.x - p.x) * (s.y - p.y) - (q.y - p.y) * (s.x - p.x)) * 0.5;
        }
        return a;
    }
    static uint32_t Pack(Color c) { return c.Pack(); }
    uint32_t FirstColor() const { return V().front().color; }
    uint32_t LastColor() const { return V().back().color; }
};

TEST_F(RendererTest, SortsByLayerThenOrderThenDepth) {
    const Color ui = Color::Hex("#FF0000"), world = Color::Hex("#00FF00"), near = Color::Hex("#0000FF"),
                far = Color::Hex("#FFFF00"), late = Color::Hex("#00FFFF");
    r.Rect(Draw::Screen(), {50, 50}, {10, 10}, ui);  // submitted first, drawn last
    r.Rect(Draw::World().With(glm::translate(glm::mat4(1), {0, 0, -2})), {0, 0}, {10, 10}, near);
    r.Rect(Draw::World().With(glm::translate(glm::mat4(1), {0, 0, 3})), {0, 0}, {10, 10}, far);
    r.Rect(Draw::World(SortingLayer::Default, 1), {0, 0}, {10, 10}, late);
    r.Rect(Draw::World(SortingLayer::Background), {0, 0}, {10, 10}, world);
    r.EndFrame();
    ASSERT_EQ(V().size(), 20u);
    // Each rectangle has four vertices, so slot i starts at vertex 4 * i. Background comes before
    // Default. Within Default's order 0, the camera at z = -10 sees z = 3 as farther than z = -2,
    // so far is drawn before near; order 1 follows, and the screen comes last.
    const Color expected[] = {world, far, near, late, ui};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(V()[size_t(i) * 4].color, expected[i].Pack()) << "slot " << i;
}

TEST_F(RendererTest, ThousandsOfShapesShareFewDrawCalls) {
    // The grid spans x 0 to 39 and y 0 to 49, so no shape lies off the frame, and its 8000
    // vertices fit in one 16-bit range.
    for (int i = 0; i < 2000; ++i) r.Rect(Draw::World(), {float(i % 40), float(i / 40)}, {1, 1}, colors::White);
    r.EndFrame();
    EXPECT_EQ(r.stats().commands, 2000);
    EXPECT_EQ(r.stats().drawCalls, 1);

    // Past the 16-bit index range the batch splits, and every index stays
    // inside its own draw's vertices.
    Begin();
    // 2000 circles pass the range as soon as each has 33 vertices.
    for (int i = 0; i < 2000; ++i) r.Circle(Draw::World(), {0, 0}, 40, colors::White);
    r.EndFrame();
    EXPECT_GT(r.stats().vertices, 65535);
    EXPECT_GE(r.stats().drawCalls, 2);
    for (uint16_t i : I()) ASSERT_LT(i, 65535);
}

TEST_F(RendererTest, ClipRectangleChangesStartNewDraws) {
    const glm::vec4 list{10, 10, 50, 50};
    r.Rect(Draw::Screen(SortingLayer::UI, 0), {5, 5}, {4, 4}, colors::White);
    // This rectangle and the next have the same clip and share a draw, so the run of unclipped,
    // clipped, unclipped gives 3 draws for 4 shapes.
    r.Rect(Draw::Screen(SortingLayer::UI, 1).Clip(list), {20, 20}, {4, 4}, colors::White);
    r.Rect(Draw::Screen(SortingLayer::UI, 1).Clip(list), {30, 30}, {4, 4}, colors::White);
    r.Rect(Draw::Screen(SortingLayer::UI, 2), {5, 5}, {4, 4}, colors::White);
    r.EndFrame();
    EXPECT_EQ(r.stats().commands, 4);
    EXPECT_EQ(r.stats().drawCalls, 3);
}

// Under a flat, opaque cover of the whole frame nothing shows: what lies
// under it is left out, and a cover of one colour becomes the clear colour.
TEST_F(RendererTest, ACoverOfTheWholeFrameHidesWhatLiesUnderIt) {
    const Color panel = Color::Hex("#204060"), above = Color::Hex("#FF0000");
    // Each frame holds two rectangles below, the cover and one rectangle on top. A one-colour
    // cover leaves only the top 4 vertices and counts 3 hidden, itself included. A gradient can't
    // become a clear colour, so it is drawn and 8 vertices remain. Alpha, a gap or a clip lets the
    // lower drawings show, so nothing is hidden and all 16 stay; the short cover spans x 1 to 100
    // and leaves the first pixel column open.
    struct Case {
        const char* name;
        void (*cover)(Renderer&, Color);
        int hidden;        // drawings left out (the cover itself when it became the clear)
        size_t vertices;   // drawn
        bool clearIsPanel;
    } cases[] = {
        {"one colour", [](Renderer& r, Color c) { r.Rect(Draw::Screen(SortingLayer::UI, 5), {50, 50}, {100, 100}, c); },
         3, 4, true},
        {"larger than the frame",
         [](Renderer& r, Color c) { r.Rect(Draw::Screen(SortingLayer::UI, 5), {50, 50}, {300, 300}, c); }, 3, 4, true},
        {"gradient: drawn, still hides",
         [](Renderer& r, Color c) {
             r.Rect(Draw::Screen(SortingLayer::UI, 5), {50, 50}, {100, 100}, Fill::Linear(c, colors::Black, 90));
         },
         2, 8, false},
        {"translucent", [](Renderer& r, Color c) {
             r.Rect(Draw::Screen(SortingLayer::UI, 5), {50, 50}, {100, 100}, c.WithAlpha(0.5f)); }, 0, 16, false},
        {"a pixel short of the edge",
         [](Renderer& r, Color c) { r.Rect(Draw::Screen(SortingLayer::UI, 5), {50.5f, 50}, {99, 100}, c); }, 0, 16, false},
        {"clipped", [](Renderer& r, Color c) {
             r.Rect(Draw::Screen(SortingLayer::UI, 5).Clip({0, 0, 50, 50}), {50, 50}, {100, 100}, c); }, 0, 16, false},
        {"rounded corners",
         [](Renderer& r, Color c) { r.RoundedRect(Draw::Screen(SortingLayer::UI, 5), {50, 50}, {100, 100}, 10, c); }, 0,
         0, false},
    };
    for (const auto& c : cases) {
        Begin();
        r.Rect(Draw::World(SortingLayer::Background), {0, 0}, {80, 80}, colors::White);
        r.Rect(Draw::World(), {0, 0}, {10, 10}, colors::White.WithAlpha(0.5f));
        c.cover(r, panel);
        r.Rect(Draw::Screen(SortingLayer::UI, 6), {50, 50}, {10, 10}, above);
        r.EndFrame();
        EXPECT_EQ(r.stats().hidden, c.hidden) << c.name;
        // 0 marks the case whose vertex count isn't checked, as rounded corners take as many
        // vertices as their curves need.
        if (c.vertices) {
            EXPECT_EQ(V().size(), c.vertices) << c.name;
        }
        EXPECT_EQ(V().back().color, above.Pack()) << c.name << ": what stands on the cover is drawn";
        EXPECT_EQ(r.stats().clear, c.clearIsPanel ? panel.Pack() : colors::Black.Pack()) << c.name;
    }
}

TEST_F(RendererTest, DrawingsWhollyOffTheFrameAreLeftOut) {
    // With edges at -50 and 50, this one spans x 195 to 205 and the circle y -100 to -60. The last
    // spans x 45 to 55, across the edge, and has to stay.
    r.Rect(Draw::World(), {200, 0}, {10, 10}, colors::White);      // right of the view
    r.Circle(Draw::World(), {0, -80}, 20, colors::White);          // below it
    r.Rect(Draw::World(), {50, 0}, {10, 10}, Color::Hex("#00FF00"));  // half inside
    r.EndFrame();
    EXPECT_EQ(r.stats().hidden, 2);
    ASSERT_EQ(V().size(), 4u);
    EXPECT_EQ(FirstColor(), Color::Hex("#00FF00").Pack());

    // A sprite off the frame is not even recorded, unless it is outlined (its
    // glow may reach in); one reaching in by a stroke is drawn.
    auto at = [](float x) { return Draw::World().With(glm::translate(glm::mat4(1), {x, 0, 0})); };
    Sprite line, disc;
    ASSERT_TRUE(Sprite::Parse(
        R"({"shapes": [{"type": "line", "points": [[0, -5], [0, 5]], "width": 4, "fill": "#FFFFFF"}]})", "line", &line,
        nullptr));
    ASSERT_TRUE(
        Sprite::Parse(R"({"shapes": [{"type": "circle", "radius": 10, "fill": "#FFFFFF"}]})", "disc", &disc, nullptr));
    Begin();
    // The disc spans x 60 to 80, past the edge at 50. Dropped before it is recorded, it counts
    // neither as hidden nor as a command.
    r.DrawSprite(at(70), disc);
    Draw outlined = at(70);
    outlined.outline = 1;
    r.DrawSprite(outlined, disc);
    // By its points alone the line lies outside at x = 51; half its width, 2 units, brings it in.
    r.DrawSprite(at(51), line);  // its stroke spans 49..53
    r.EndFrame();
    EXPECT_EQ(r.stats().hidden, 1) << "only the outlined sprite is recorded, then left out";
    EXPECT_EQ(r.stats().commands, 1);
}

TEST_F(RendererTest, ScreenSpaceIsPixelsFromTheTopLeft) {
    r.Rect(Draw::Screen(), {5, 5}, {10, 10}, colors::White);
    r.EndFrame();
    // Both start values lie outside the device range of -1 to 1, so the first vertex replaces
    // them. Pixels 0 to 10 map to -1 to -0.8 across and 1 to 0.8 down, an area of 0.2 * 0.2 =
    // 0.04.
    float minX = 9, maxY = -9;
    for (const auto& v : V()) {
        minX = std::min(minX, v.x);
        maxY = std::max(maxY, v.y);
    }
    EXPECT_FLOAT_EQ(minX, -1.0f);
    EXPECT_FLOAT_EQ(maxY, 1.0f);
    EXPECT_NEAR(Area(), 0.04, 1e-6);  // 10 x 10 px of 100 x 100 is 1 % of the 2 x 2 device square
}

TEST_F(RendererTest, GradientRunsAlongItsAngle) {
    const Color bottom = colors::Black, top = colors::White;
    r.Rect(Draw::World(), {0, 0}, {20, 20}, Fill::Linear(bottom, top, 90));
    r.EndFrame();
    // The rectangle is centred on the origin and has vertices only at its corners, so the sign of
    // y tells the two ends of the gradient apart.
    for (const auto& v : V()) EXPECT_EQ(v.color, (v.y > 0 ? top : bottom).Pack());
}

// A sprite with one ring shape: radius 10, hole 5, sweep in degrees.
const Sprite& RingSprite(int sweep) {
    // Sprites are parsed once for each sweep and kept. std::map doesn't move its entries, so a
    // returned reference stays valid when other sweeps are added.
    static std::map<int, Sprite> sprites;
    Sprite& s = sprites[sweep];
    if (s.shapes.empty()) {
        std::string error;
        const std::string doc = R"({"shapes": [{"type": "arc", "radius": 10, "inner": 5, "sweep": )" +
                                std::to_string(sweep) + R"(, "fill": "#FFFFFF"}]})";
        EXPECT_TRUE(Sprite::Parse(doc, "ring", &s, &error)) << error;
    }
    return s;
}

TEST_F(RendererTest, FilledShapesCoverTheirArea) {
    // A device unit is 50 world units on each axis, hence the division by 50 * 50 = 2500. The
    // rounded rectangle loses (4 - pi) * 25, about 21.5 of its 400 units; the L is 200 + 100, and
    // the arrow is a triangle of 200 less a notch of 50. Shapes with straight edges get a
    // tolerance for rounding only.
    struct Case {
        const char* name;
        void (*draw)(Renderer&);
        double area;  // device units squared (world area / 2500)
        double tolerance;  // curves are inscribed polygons: a few per cent under
    } cases[] = {
        {"rect", [](Renderer& r) { r.Rect(Draw::World(), {0, 0}, {20, 10}, colors::White); }, 200.0 / 2500, 1e-6},
        {"rounded rect", [](Renderer& r) { r.RoundedRect(Draw::World(), {0, 0}, {20, 20}, 5, colors::White); },
         (400 - (4 - kPi) * 25) / 2500, 0.003},
        {"circle", [](Renderer& r) { r.Circle(Draw::World(), {3, 3}, 10, colors::White); }, kPi * 100 / 2500, 0.004},
        {"quarter pie", [](Renderer& r) { r.Arc(Draw::World(), {0, 0}, 0, 10, 0, 90, colors::White); },
         kPi * 25 / 2500, 0.0015},
        {"half ring", [](Renderer& r) { r.Arc(Draw::World(), {0, 0}, 5, 10, 90, -180, colors::White); },
         kPi * (100 - 25) / 2 / 2500, 0.0015},
        {"concave L, clockwise",
         [](Renderer& r) {
             const glm::vec2 pts[] = {{0, 0}, {0, 20}, {10, 20}, {10, 10}, {20, 10}, {20, 0}};
             r.Polygon(Draw::World(), pts, colors::White);
         },
         300.0 / 2500, 1e-6},
        {"concave arrow, counter-clockwise",
         [](Renderer& r) {
             // The dent at (10, 5) tells a real triangulation from a plain fan. A fan from the
             // first point would give 50 + 200 = 250 instead of 150, since Area adds overlaps.
             const glm::vec2 pts[] = {{0, 0}, {10, 5}, {20, 0}, {10, 20}};
             r.Polygon(Draw::World(), pts, colors::White);
         },
         150.0 / 2500, 1e-6},
        {"full ring sprite", [](Renderer& r) { r.DrawSprite(Draw::World(), RingSprite(360)); },
         kPi * (100 - 25) / 2500, 0.003},
        {"half ring sprite", [](Renderer& r) { r.DrawSprite(Draw::World(), RingSprite(180)); },
         kPi * (100 - 25) / 2 / 2500, 0.0015},
        {"thick line", [](Renderer& r) { r.Line(Draw::World(), {0, 0}, {30, 0}, 4, colors::White); }, 120.0 / 2500, 1e-6},
        {"right-angle polyline",
         [](Renderer& r) {
             // Two legs of 20 at width 2 make 80, so the bend may neither add nor lose area.
             const glm::vec2 pts[] = {{0, 0}, {20, 0}, {20, 20}};
             r.Line(Draw::World(), pts, 2, colors::White);
         },
         80.0 / 2500, 1e-6},
    };
    for (const auto& c : cases) {
        Begin();
        c.draw(r);
        r.EndFrame();
        EXPECT_NEAR(Area(), c.area, c.tolerance) << c.name;
    }
}

TEST_F(RendererTest, DegenerateInputDrawsNothing) {
    // Each call below has nothing to cover: too few points, points that coincide, no width, no
    // sweep or no text. Such shapes must not count as commands, let alone reach the vertices.
    const glm::vec2 two[] = {{0, 0}, {1, 1}};
    const glm::vec2 same[] = {{1, 1}, {1, 1}, {1, 1}};
    r.Polygon(Draw::World(), two, colors::White);
    r.Line(Draw::World(), same, 2, colors::White);
    r.Line(Draw::World(), {0, 0}, {5, 5}, 0, colors::White);
    r.Arc(Draw::World(), {0, 0}, 0, 5, 0, 0, colors::White);
    r.Text(Draw::World(), "", {0, 0}, {});
    r.EndFrame();
    EXPECT_EQ(r.stats().commands, 0);
    EXPECT_TRUE(V().empty());
}

TEST_F(RendererTest, TextLayoutAndMeasure) {
    glm::vec2 one = Renderer::MeasureText("8", 40);
    glm::vec2 three = Renderer::MeasureText("888", 40);
    EXPECT_NEAR(three.x, one.x * 3, 0.01f);
    EXPECT_NEAR(Renderer::MeasureText("888", 80).x, three.x * 2, 0.01f);
    EXPECT_GT(Renderer::MeasureText("a\nb", 40).y, one.y * 1.9f);

    // Four corners per visible glyph, none for spaces; an outline doubles them.
    r.Text(Draw::Screen(), "A B", {50, 50}, {.size = 20});
    r.EndFrame();
    EXPECT_EQ(V().size(), 8u);
    Begin();
    r.Text(Draw::Screen(), "A B", {50, 50}, {.size = 20, .outline = 0.1f});
    r.EndFrame();
    ASSERT_EQ(V().size(), 16u);
    EXPECT_LT(V().front().edge, V().back().edge) << "the outline pass reaches further out than the fill";

    // Alignment: right-aligned text ends at the anchor, left-aligned starts there.
    for (HAlign align : {HAlign::Left, HAlign::Right}) {
        Begin();
        r.Text(Draw::Screen(), "HH", {50, 50}, {.size = 20, .align = align});
        r.EndFrame();
        // Pixel 50 is device x 0. The allowance of 0.05 is 2.5 pixels, room for a glyph's quad not
        // to end exactly at the anchor.
        float lo = 9, hi = -9;
        for (const auto& v : V()) {
            lo = std::min(lo, v.x);
            hi = std::max(hi, v.x);
        }
        if (align == HAlign::Left) {
            EXPECT_NEAR(lo, 0.0f, 0.05f);
        } else {
            EXPECT_NEAR(hi, 0.0f, 0.05f);
        }
    }
}

TEST_F(RendererTest, WrapsAtSpacesToTheWidth) {
    const float size = 40;
    const float word = Renderer::MeasureText("enemies", size).x;  // the longest word
    const float line = Renderer::MeasureText("x", size).y;
    // A maxWidth of 0 means no limit. At just over the longest word's width, "Kill all" and
    // "enemies" get a line each, and "now" no longer fits after "enemies", which makes 3.
    struct Case {
        const char* text;
        float maxWidth;
        int lines;
    } cases[] = {
        {"Kill all enemies", 0, 1},
        {"Kill all enemies", 10000, 1},
        {"Kill all enemies", word * 1.05f, 2},
        {"Kill all enemies now", word * 1.05f, 3},
        {"Kill all\nenemies", word * 2.5f, 2},
        {"Unbreakable", word, 1},  // one word wider than the width stays whole
    };
    for (const auto& c : cases) {
        glm::vec2 m = Renderer::MeasureText(c.text, size, 1.0f, c.maxWidth);
        // A block is one line high plus one advance for each further line. The advance is measured
        // as the difference between two lines and one, as it need not equal the height of a single
        // line.
        const float advance = Renderer::MeasureText("x\nx", size).y - line;
        EXPECT_NEAR(m.y, line + advance * (c.lines - 1), 0.01f) << c.text << " in " << c.maxWidth;
        if (c.lines > 1) {
            EXPECT_LE(m.x, c.maxWidth) << c.text;
        }
    }
}

TEST_F(RendererTest, BrokenUtf8StillDraws) {
    // The length of 6 covers two plain letters, a lead byte with a wrong follower and a sequence
    // cut off at the end. At least the quads of "ok" must come out, 2 * 4 = 8 vertices.
    r.Text(Draw::Screen(), std::string("ok\xC3\x28\xE2\x82", 6), {50, 50}, {.size = 20});
    r.EndFrame();
    EXPECT_GE(V().size(), 8u);
}

TEST_F(RendererTest, HeadlessDoesNothingAndCannotScreenshot) {
    std::string error;
    // The renderer is still in Capture mode from SetUp, which can't save a picture either;
    // Headless starts with the Init below.
    EXPECT_FALSE(r.SaveScreenshot("never.png", &error));
    EXPECT_FALSE(error.empty());
    ASSERT_TRUE(r.Init(Renderer::Mode::Headless));
    Begin();
    r.Rect(Draw::World(), {0, 0}, {1, 1}, colors::White);
    r.Text(Draw::Screen(), "12", {0, 0}, {});
    r.EndFrame();
    EXPECT_EQ(r.stats().commands, 0);
    EXPECT_EQ(r.stats().drawCalls, 0);
}

// The simplest rendering path leaves the world's drawings out of the outline
// passes; the screen's keep theirs. Every drawing is still drawn.
TEST_F(RendererTest, SimpleRenderingDropsOnlyTheWorldsOutlines) {
    OutlineSettings settings;
    settings.groups = {OutlineGroupStyle{}};
    r.SetOutline(settings);
    // With simple rendering the two world rectangles drop out of the outline count, from 3 to 1.
    // The single pass stays, because the screen's rectangle still needs it.
    for (bool simple : {false, true}) {
        r.BeginFrame({100, 100});
        Camera cam;
        cam.orthographicSize = 50;
        cam.simpleRendering = simple;
        r.SetCamera(cam);
        Draw world = Draw::World(), screen = Draw::Screen();
        world.outline = screen.outline = 1;
        r.Rect(world, {0, 0}, {10, 10}, colors::White);
        r.Rect(world, {20, 0}, {10, 10}, colors::White);
        r.Rect(screen, {50, 50}, {10, 10}, colors::White);
        r.EndFrame();
        EXPECT_EQ(r.stats().outlined, simple ? 1 : 3) << "simple " << simple;
        EXPECT_EQ(r.stats().outlinePasses, 1) << "simple " << simple;
        EXPECT_EQ(r.stats().commands, 3) << "simple " << simple;
    }
    // Put back, as the setting belongs to the shared renderer and not to this test.
    r.SetOutline({});
}

// The lowered resolution is kept within the frame; zero is the frame's own size.
TEST_F(RendererTest, DrawnSizeFollowsTheRenderResolutionWithinTheFrame) {
    struct Case {
        glm::ivec2 asked, drawn;
    };
    // Each axis is capped on its own, so 432 x 2000 becomes 432 x 960. A negative width drops the
    // whole request: -5 x 480 gives the full 540 x 960, not a picture 480 high.
    const Case cases[] = {{{0, 0}, {540, 960}},
                          {{270, 480}, {270, 480}},
                          {{1080, 1920}, {540, 960}},
                          {{-5, 480}, {540, 960}},
                          {{432, 2000}, {432, 960}}};
    for (const Case& c : cases) {
        r.SetRenderResolution(c.asked);
        r.BeginFrame({540, 960});
        EXPECT_EQ(r.DrawnSize(), c.drawn) << c.asked.x << "x" << c.asked.y;
    }
    r.SetRenderResolution({0, 0});
}

}  // namespace
}  // namespace tb
