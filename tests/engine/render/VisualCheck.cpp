// Opens a window, draws every kind of shape, sprites, world labels and
// screen text in one frame, saves a screenshot and checks pixel regions of
// it. Run under a virtual display:
//   xvfb-run -a -s "-screen 0 540x960x24" render_visual_check --screenshot out.png
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Ui.h"
#include "tests/support/PixelCheck.h"

using namespace tb;

namespace {

// Palette of the style guide (content/art/README.md).
const Color kSkyTop = Color::Hex("#6EC3EE");
const Color kSkyBottom = Color::Hex("#D8F1FF");
const Color kGround = Color::Hex("#6BAA4A");
const Color kInk = Color::Hex("#232838");
const Color kHero = Color::Hex("#0072B2");
const Color kEnemy = Color::Hex("#E07000");
const Color kItem = Color::Hex("#009E73");
const Color kTrap = Color::Hex("#CC79A7");
const Color kAmber = Color::Hex("#FFB000");
const Color kCream = Color::Hex("#FFF7E8");

// Draws a number in a rounded bubble, in world units. The width follows the measured text plus
// 0.26 of padding but never falls below 0.72, so a single digit doesn't get a narrow bubble. Fill,
// outline and text share one Draw, so their call order is what stacks them.
void PowerLabel(Renderer& r, glm::vec2 at, const char* text, Color bubble) {
    Draw d = Draw::World(SortingLayer::Effects);
    glm::vec2 size = Renderer::MeasureText(text, 0.44f);
    glm::vec2 box(std::max(size.x + 0.26f, 0.72f), 0.54f);
    r.RoundedRect(d, at, box, 0.18f, bubble);
    r.RoundedRectOutline(d, at, box, 0.18f, 0.05f, kInk);
    r.Text(d, text, at, {.size = 0.44f, .color = colors::White, .outline = 0.1f, .outlineColor = kInk});
}

// Draws a figure standing on the given point; all other positions are offsets from it. The head's
// centre is 0.95 + 0.24 = 1.19 above the feet, and the top of its ring at 1.42.
void StickFigure(Renderer& r, glm::vec2 feet, Color body, bool facingLeft) {
    Draw d = Draw::World(SortingLayer::Default, 5);
    // Mirrors the x offsets. The legs are symmetric, so only the arms show which way the figure
    // faces.
    float s = facingLeft ? -1.0f : 1.0f;
    const glm::vec2 hip = feet + glm::vec2(0, 0.5f), neck = feet + glm::vec2(0, 0.95f);
    const glm::vec2 legs[3] = {feet + glm::vec2(-0.25f * s, 0), hip, feet + glm::vec2(0.25f * s, 0)};
    r.Line(d, legs, 0.14f, kInk);
    r.Line(d, hip, neck, 0.16f, kInk);
    const glm::vec2 arms[3] = {neck + glm::vec2(-0.3f * s, -0.35f), neck + glm::vec2(0, -0.05f), neck + glm::vec2(0.35f * s, -0.2f)};
    r.Line(d, arms, 0.12f, kInk);
    r.Circle(d, neck + glm::vec2(0, 0.24f), 0.22f, body);
    r.Arc(d, neck + glm::vec2(0, 0.24f), 0.18f, 0.23f, 0, 360, kInk);
}

// A canvas at the 1080 x 1920 reference with the play button: a tinted
// sprite image and an outlined label, anchored to the bottom centre.
void BuildUi() {
    GameObject* root = GameObject::Create("Canvas");
    root->AddComponent<RectTransform>();
    root->AddComponent<Canvas>();
    GameObject* play = GameObject::Create("Play", &root->transform());
    auto* rt = play->AddComponent<RectTransform>();
    // Anchors and pivot all sit at the bottom centre, so the position below is the gap between the
    // canvas edge and the button's edge. In reference units the button spans 12 to 180 above the
    // bottom; at 540 x 960, half the reference, that is pixel rows 870 to 954.
    rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 0.0f};
    rt->anchoredPosition = {0, 12};
    rt->sizeDelta = {540, 168};
    auto* image = play->AddComponent<Image>();
    image->SetSprite("button");
    image->color = kAmber;
    play->AddComponent<Button>();
    GameObject* label = GameObject::Create("Label", &play->transform());
    auto* lrt = label->AddComponent<RectTransform>();
    lrt->Stretch();
    lrt->anchoredPosition = {0, 8};  // above the button's bottom edge
    auto* text = label->AddComponent<Text>();
    text->text = "PLAY";
    text->fontSize = 88;
    text->outline = 0.1f;
    text->outlineColor = kInk;
}

// Submits the whole picture for one frame. It must run between BeginFrame and EndFrame with the
// camera already set, because the ordering probes convert pixels to world positions through
// r.camera(). Sprites the library can't find are left out without an error here. Pixel positions
// of the probed shapes are repeated in main, so the two must change together.
void DrawScene(Renderer& r, const SpriteLibrary& lib, glm::ivec2 fb) {
    const float W = float(fb.x), H = float(fb.y);
    // Sky behind everything, in screen space.
    r.Rect(Draw::Screen(SortingLayer::Background), {W / 2, H / 2}, {W, H}, Fill::Linear(kSkyBottom, kSkyTop, -90));

    // The board.
    Draw world = Draw::World();
    r.Rect(world, {0, -1.5f}, {12, 3}, Fill::Linear(Color::Hex("#4E8A35"), kGround, 90));
    // A dark strip along the ground's upper edge, covering y -0.12 to 0.
    r.Rect(world, {0, -0.06f}, {12, 0.12f}, Color::Hex("#3D6E2A"));
    const Sprite* floor = lib.Find("floor_block");
    const Sprite* top = lib.Find("tower_top");
    // Stacks floors 2 units apart and puts the top piece above the last: three floors stand at y
    // 0, 2 and 4, the top at 6. A z of 1 is farther from the camera, which sits at z -10, than
    // shapes drawn at z 0.
    auto tower = [&](float x, int floors) {
        for (int f = 0; f < floors; ++f)
            if (floor) r.DrawSprite(Draw::World(SortingLayer::Default, 0).With(glm::translate(glm::mat4(1), {x, 2.0f * f, 1})), *floor);
        if (top) r.DrawSprite(Draw::World().With(glm::translate(glm::mat4(1), {x, 2.0f * floors, 1})), *top);
    };
    tower(-1.9f, 1);
    tower(1.7f, 3);
    StickFigure(r, {-2.4f, 0.32f}, kHero, false);
    PowerLabel(r, {-2.4f, 2.1f}, "12", kHero);
    StickFigure(r, {1.1f, 0.32f}, kEnemy, true);
    PowerLabel(r, {1.1f, 2.1f}, "8", kEnemy);
    // One floor up: feet and label are both 2 units higher than those of the figure on the ground
    // floor.
    StickFigure(r, {2.3f, 2.32f}, kEnemy, true);
    PowerLabel(r, {2.3f, 4.1f}, "25", kEnemy);
    // A trap and an item on the floors.
    r.Polygon(world, std::vector<glm::vec2>{{0.85f, 2.34f}, {1.45f, 2.34f}, {1.15f, 2.95f}}, kTrap);
    PowerLabel(r, {1.15f, 3.45f}, "-3", kTrap);
    r.Circle(Draw::World(SortingLayer::Default, 4), {1.7f, 4.75f}, 0.3f, Fill::Linear(Color::Hex("#00C08A"), kItem, -90));
    PowerLabel(r, {1.7f, 5.5f}, "x2", kItem);
    // World label without a bubble, and the drag hint.
    r.Text(Draw::World(SortingLayer::Effects), "Drag the hero!", {-1.9f, 4.6f},
           {.size = 0.36f, .color = kInk, .valign = VAlign::Bottom});
    const glm::vec2 hint[3] = {{-2.0f, 2.7f}, {-0.5f, 3.6f}, {0.75f, 1.2f}};
    r.Line(Draw::World(SortingLayer::Effects), hint, 0.08f, colors::White.WithAlpha(0.8f));
    // Marks the end of the hint line, so it repeats the last point of the array above.
    r.Circle(Draw::World(SortingLayer::Effects), {0.75f, 1.2f}, 0.14f, colors::White.WithAlpha(0.8f));

    // Head-up display.
    Draw ui = Draw::Screen();
    r.RoundedRect(ui, {W / 2, 44}, {W - 24, 64}, 20, kInk.WithAlpha(0.85f));
    r.Text(ui, "LEVEL 7", {W / 2, 44}, {.size = 30, .color = colors::White});
    if (const Sprite* coin = lib.Find("coin")) r.DrawSpriteInRect(ui, *coin, {40, 44}, {40, 40});
    r.Text(ui, "1250", {66, 44}, {.size = 24, .color = Color::Hex("#FFD84D"), .align = HAlign::Left});
    if (const Sprite* gem = lib.Find("gem")) r.DrawSpriteInRect(ui, *gem, {W - 110, 44}, {38, 38});
    r.Text(ui, "48", {W - 86, 44}, {.size = 24, .color = Color::Hex("#8FE3FF"), .align = HAlign::Left});
    // Progress bar with six steps.
    r.RoundedRect(ui, {W / 2, 104}, {300, 22}, 11, kInk.WithAlpha(0.6f));
    // The filled part runs from 148 left of the centre to 48 right of it. The dots are at -125,
    // -75, -25, 25, 75 and 125, so it ends between the fourth and the fifth, matching the four
    // white dots.
    r.RoundedRect(ui, {W / 2 - 50, 104}, {196, 14}, 7, Fill::Linear(kAmber, Color::Hex("#FFD84D"), 0));
    for (int i = 0; i < 6; ++i) r.Circle(ui, {W / 2 - 125 + 50.0f * i, 104}, 6, i < 4 ? colors::White : kInk);

    // Primitive strip (checked below): rect, rounded rect, circle, pie, ring, polygon, line.
    const float y = 810;
    r.RoundedRect(ui, {W / 2, y}, {W - 24, 100}, 24, kCream.WithAlpha(0.92f));
    r.RoundedRectOutline(ui, {W / 2, y}, {W - 24, 100}, 24, 4, kInk);
    r.Rect(ui, {50, y}, {50, 50}, kHero);
    r.RoundedRect(ui, {120, y}, {54, 54}, 14, kEnemy);
    r.Circle(ui, {190, y}, 27, kItem);
    // An inner radius of 0 makes the arc a full pie; the next call uses 17 and leaves a hole.
    r.Arc(ui, {260, y}, 0, 28, -90, 270, kAmber);  // clockwise on screen from the top: the gap is top-left
    r.Arc(ui, {330, y}, 17, 28, 0, 360, kTrap);
    // Ten points 36 degrees apart, beginning at the top, with radii 29 and 12 in turn, give a
    // five-pointed star. Its inner corners make it concave, so it tests more of Polygon than the
    // trap's triangle does.
    const std::vector<glm::vec2> star = [y] {
        std::vector<glm::vec2> p;
        for (int i = 0; i < 10; ++i) {
            float a = -1.5707963f + i * 0.6283185f, rad = (i % 2) ? 12.0f : 29.0f;
            p.push_back({400 + std::cos(a) * rad, y + std::sin(a) * rad});
        }
        return p;
    }();
    r.Polygon(ui, star, kAmber);
    r.Line(ui, std::vector<glm::vec2>{{450, y + 20}, {470, y - 20}, {490, y + 20}, {510, y - 20}}, 8, kHero);

    // The play button comes from the UI toolkit (BuildUi); the panel is a sprite with screen text.
    UiSystem::Get().Render(r);
    if (const Sprite* panel = lib.Find("panel")) {
        const float px = 118, py = 225;
        // Order 1 for the panel and 2 for its content keep the text and the gem on top of it.
        r.DrawSpriteInRect(Draw::Screen(SortingLayer::UI, 1), *panel, {px, py}, {168, 150}, kCream);
        Draw top = Draw::Screen(SortingLayer::UI, 2);
        r.Text(top, "Reward", {px, py - 57}, {.size = 20, .color = kInk});
        if (const Sprite* gem = lib.Find("gem")) r.DrawSpriteInRect(top, *gem, {px - 32, py + 14}, {56, 56});
        r.Text(top, "+25", {px + 30, py + 14}, {.size = 30, .color = kHero, .outline = 0.08f, .outlineColor = colors::White});
    }

    // Ordering probes (checked below): a UI square submitted before a world
    // square it covers; a near world square submitted before a far one; a
    // half-transparent square over white.
    r.Rect(Draw::Screen(SortingLayer::UI, 3), {24, 736}, {14, 14}, Color::Hex("#FF00FF"));
    // Finds the world point under the magenta square, so that the green one is centred behind it.
    // At 75 pixels per unit the green side of 0.4 is 30 pixels against 14, which leaves a green
    // border to probe.
    glm::vec3 probe = r.camera().ScreenToWorld({24, 736});
    r.Rect(Draw::World(SortingLayer::Effects, 50), {probe.x, probe.y}, {0.4f, 0.4f}, Color::Hex("#00FF00"));
    glm::vec3 depthProbe = r.camera().ScreenToWorld({516, 736});
    // The blue square at z -1 is nearer the camera and smaller, 15 pixels against 30, but is
    // submitted first. If call order decided instead of z, the red one would cover it.
    r.Rect(Draw::World(SortingLayer::Effects, 60).With(glm::translate(glm::mat4(1), {0, 0, -1})),
           {depthProbe.x, depthProbe.y}, {0.2f, 0.2f}, Color::Hex("#0000FF"));
    r.Rect(Draw::World(SortingLayer::Effects, 60).With(glm::translate(glm::mat4(1), {0, 0, 1})),
           {depthProbe.x, depthProbe.y}, {0.4f, 0.4f}, Color::Hex("#FF0000"));
    // The clip area ends at x 400 + 40 = 440, which is the circle's centre.
    r.Circle(Draw::Screen(SortingLayer::Overlay).Clip({400, 700, 40, 80}), {440, 736}, 12, kHero);  // left half only
    r.Rect(Draw::Screen(SortingLayer::Overlay), {470, 736}, {24, 24}, colors::White);
    // Order 1 puts the black over the white square; at half alpha the result is mid grey.
    r.Rect(Draw::Screen(SortingLayer::Overlay, 1), {470, 736}, {24, 24}, colors::Black.WithAlpha(0.5f));
}

using test::Shot;

// Gathers the results of the probes in main; its failure count decides the exit code.
test::PixelChecks g_checks(0.06f);

}  // namespace

// Draws one frame, saves it, loads the file back and probes its pixels. The exit code is 0 only
// when the setup, the screenshot and all checks succeed.
int main(int argc, char** argv) {
    std::string shot = "render_visual_check.png";
    // Stopping one short of the end guarantees a value after the option. A final --screenshot
    // without a path is ignored, and if the option is repeated the last path wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--screenshot") == 0) shot = argv[i + 1];
    std::string error;
    // The window comes before the renderer, because GL calls need the context it brings.
    auto window = Window::Create({}, &error);
    if (!window) {
        std::fprintf(stderr, "visual check: %s\n", error.c_str());
        return 1;
    }
    Renderer& r = Renderer::Get();
    if (!r.Init(Renderer::Mode::GL, &error)) {
        std::fprintf(stderr, "visual check: %s\n", error.c_str());
        return 1;
    }
    SpriteLibrary& lib = SpriteLibrary::Get();
#ifdef TB_SOURCE_ROOT
    lib.LoadDirectory(std::string(TB_SOURCE_ROOT) + "/content/sprites");
#endif
    BuildUi();
    window->PollEvents();
    glm::ivec2 fb = window->framebufferSize();
    Camera cam;
    // Half height 6.4 around y 3.2 shows y -3.2 to 9.6. On a 960-pixel-high frame that is 75
    // pixels per unit, the scale behind the world probes.
    cam.orthographicSize = 6.4f;
    cam.position = {0, 3.2f, -10};
    r.BeginFrame(fb, kSkyBottom);
    // Set before DrawScene, which reads the camera back to place its probes.
    r.SetCamera(cam);
    DrawScene(r, lib, fb);
    r.EndFrame();
    RenderStats st = r.stats();
    std::printf("frame %dx%d: %d commands, %d vertices, %d draw calls\n", fb.x, fb.y, st.commands, st.vertices, st.drawCalls);
    // Saved before the swap, since the content of the back buffer is undefined after it.
    if (!r.SaveScreenshot(shot, &error)) {
        std::fprintf(stderr, "visual check: %s\n", error.c_str());
        return 1;
    }
    window->SwapBuffers();
    r.Shutdown();  // GL objects go while the context is still there

    // The checks read the saved file rather than the framebuffer, so the saving is tested along
    // with the drawing.
    Shot img;
    if (!Shot::Load(shot, &img)) {
        std::fprintf(stderr, "visual check: cannot read back %s\n", shot.c_str());
        return 1;
    }
    // With another size the probes would land on the wrong pixels, so the run stops here.
    if (img.w != fb.x || img.h != fb.y) {
        std::fprintf(stderr, "visual check: screenshot is %dx%d, framebuffer %dx%d\n", img.w, img.h, fb.x, fb.y);
        return 1;
    }
    const float W = float(fb.x);
    // Only a note: the checks still run, but most probe positions are fixed pixels that don't
    // follow the size.
    if (fb != glm::ivec2(540, 960)) std::printf("note: framebuffer is not 540x960; probes assume it\n");
    // The gradient runs from the bottom colour to the top one, so the share is 1 - y / height: row
    // 160 gives 0.83 and row 560 gives 0.42.
    g_checks.Expect(img, "sky gradient, top", {W / 2, 160}, Color::Lerp(kSkyBottom, kSkyTop, 1.0f - 160.0f / 960.0f), 0.05f);
    g_checks.Expect(img, "sky gradient, lower", {W / 2, 560}, Color::Lerp(kSkyBottom, kSkyTop, 1.0f - 560.0f / 960.0f), 0.05f);
    g_checks.Expect(img, "rect", {50, 810}, kHero);
    g_checks.Expect(img, "rounded rect", {120, 810}, kEnemy);
    // The square's corner is at (93, 783) and its rounding is centred at (107, 797) with radius
    // 14. This point is about 18 away from that centre, so the cream strip must show. That strip
    // is slightly transparent, hence the wider tolerance.
    g_checks.Expect(img, "rounded rect, cut corner", {94, 784}, kCream, 0.08f);
    g_checks.Expect(img, "circle", {190, 810}, kItem);
    // The three pie probes lie within its radius of 28, so the angle alone decides: upper right
    // and lower left are in the sweep, upper left is in the gap.
    g_checks.Expect(img, "pie, inside the sweep", {270, 798}, kAmber);
    g_checks.Expect(img, "pie, inside the sweep", {250, 820}, kAmber);
    g_checks.Expect(img, "pie, in the gap", {250, 798}, kCream, 0.08f);
    // 22 from the centre lies between the radii 17 and 28.
    g_checks.Expect(img, "ring", {330 + 22, 810}, kTrap);
    g_checks.Expect(img, "ring, hole", {330, 810}, kCream, 0.08f);
    g_checks.Expect(img, "polygon", {400, 812}, kAmber);
    // Halfway along the first stroke, from (450, 830) to (470, 790).
    g_checks.Expect(img, "line", {460, 810}, kHero, 0.1f);
    g_checks.Expect(img, "UI image: tinted sprite button", {W / 2 - 100, 920}, kAmber);
    g_checks.Expect(img, "UI above the world", {24, 736}, Color::Hex("#FF00FF"));
    // 14 pixels above the centre is past the magenta edge at 7 but still within the green one at
    // 15. The red probe below sits 12 above its centre, between the blue edge at 7.5 and the red
    // at 15.
    g_checks.Expect(img, "world square around UI", {24, 722}, Color::Hex("#00FF00"));
    g_checks.Expect(img, "nearer z above farther", {516, 736}, Color::Hex("#0000FF"));
    g_checks.Expect(img, "farther z around it", {516, 724}, Color::Hex("#FF0000"));
    g_checks.Expect(img, "half alpha over white", {470, 736}, Color(0.5f, 0.5f, 0.5f), 0.03f);
    g_checks.Expect(img, "clipped circle, kept half", {434, 736}, kHero);
    // Compared with a pixel of the same row outside the clip area and the circle; the background
    // changes only from row to row there.
    g_checks.Expect(img, "clipped circle, cut half", {446, 736}, img.At(395, 736), 0.03f);
    // Uses the camera set for the frame, so the renderer has to keep it after Shutdown. At 540 x
    // 960 the label's centre comes out at about (90, 562).
    glm::vec2 label = r.camera().WorldToScreen({-2.4f, 2.1f, 0});
    // 22 pixels left of the centre is inside the bubble, whose half width is at least 0.36 * 75 =
    // 27, and short of its dark outline.
    g_checks.Expect(img, "power bubble (world space)", label + glm::vec2(-22, 0), kHero, 0.08f);
    g_checks.ExpectText(img, "world label text", label - glm::vec2(20, 14), label + glm::vec2(20, 14), colors::White, kInk);
    // The button's centre is at row 912 and its label sits 4 pixels higher, so rows 885 to 930
    // enclose the text.
    g_checks.ExpectText(img, "UI text with outline", {W / 2 - 60, 885}, {W / 2 + 60, 930}, colors::White, kInk);
    std::printf("%s: %d check(s) failed; screenshot %s\n", g_checks.failures() ? "FAILED" : "passed", g_checks.failures(), shot.c_str());
    return g_checks.failures() ? 1 : 0;
}
