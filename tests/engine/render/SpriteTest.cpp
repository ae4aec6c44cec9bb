/*
 * Tests the path of a sprite from JSON text to drawn vertices. Parsing is checked for values and
 * for error texts that point at the fault; SpriteLibrary is checked loading a whole folder at once
 * and reading single files on demand, directly or through a SpriteRef; the last test draws a
 * sprite into a rectangle and reads back the captured vertices. Library tests work in temporary
 * folders holding copies of shipped sprites and broken files, and clear the log before looking for
 * a message in it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "tests/engine/platform/TempDir.h"

namespace tb {
namespace {

TEST(Sprite, ParsesShapesFillsAndBox) {
    Sprite s;
    std::string error;
    ASSERT_TRUE(Sprite::Parse(R"({
        "shapes": [
          {"type": "rect", "center": [0, 1], "size": [2, 2], "radius": 0.2, "fill": "#102030",
           "outline": {"width": 0.1, "color": "#000000"}},
          {"type": "circle", "center": [3, 0], "radius": 0.5, "fill": {"from": "#000000", "to": "#FFFFFF80"}, "tint": false},
          {"type": "line", "points": [[0, 0], [1, -2]], "width": 0.2, "fill": "#FFFFFF"}
        ]})",
                              "demo", &s, &error))
        << error;
    ASSERT_EQ(s.shapes.size(), 3u);
    EXPECT_EQ(s.name, "demo");
    EXPECT_EQ(s.shapes[0].fill.from, Color::Hex("#102030"));
    EXPECT_FLOAT_EQ(s.shapes[0].outlineWidth, 0.1f);
    EXPECT_TRUE(s.shapes[1].fill.gradient);
    // The last two hex digits are alpha: 80 is 128 of 255.
    EXPECT_NEAR(s.shapes[1].fill.to.a, 128 / 255.0f, 1e-6);
    EXPECT_FALSE(s.shapes[1].tint);
    // Box from the shapes when none is given.
    EXPECT_EQ(s.boxMin, glm::vec2(-1, -2));
    // The circle reaches farthest right: 3 + 0.5 = 3.5.
    EXPECT_EQ(s.boxMax, glm::vec2(3.5f, 2));
}

TEST(Sprite, BadDocumentsNameTheirFault) {
    // Each row pairs a text with a piece its error must contain. Some pieces are paths with an
    // index, such as shapes[0].fill or points[1], so an author can find the faulty entry in a long
    // file.
    struct Case {
        const char* json;
        const char* mentions;
    } cases[] = {
        {"{", "bad"},
        {"[]", "object"},
        {R"({"shapes": []})", "shapes"},
        {R"({"shapes": [{"type": "hexagon", "fill": "#FFFFFF"}]})", "hexagon"},
        {R"({"shapes": [{"type": "rect", "fill": "#FFFFFF"}]})", "size"},
        {R"({"shapes": [{"type": "circle", "radius": 1, "fill": "red"}]})", "shapes[0].fill"},
        {R"({"shapes": [{"type": "circle", "radius": -1, "fill": "#FFFFFF"}]})", "negative"},
        {R"({"shapes": [{"type": "polygon", "points": [[0, 0], [1, 1]], "fill": "#FFFFFF"}]})", "3 points"},
        {R"({"shapes": [{"type": "line", "points": [[0, 0], [1]], "fill": "#FFFFFF"}]})", "points[1]"},
        {R"({"shapes": [{"type": "circle", "radius": 1}]})", "fill"},
        {R"({"box": [1, 1, 0, 2], "shapes": [{"type": "circle", "radius": 1, "fill": "#FFFFFF"}]})", "box"},
    };
    for (const auto& c : cases) {
        std::string error;
        // Parse takes a null sprite here, so a text can be checked without keeping a result.
        EXPECT_FALSE(Sprite::Parse(c.json, "bad", nullptr, &error)) << c.json;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.json << " gave: " << error;
    }
}

TEST(Sprite, LibraryLoadsTheGameSpritesAndSkipsBadFiles) {
    namespace fs = std::filesystem;
    // A folder of its own: runs of other builds may be in this test at once.
    test::TempDir tmp;
    const fs::path dir = tmp.path();
    ASSERT_FALSE(dir.empty());
    for (const auto& e : fs::directory_iterator(fs::path(TB_SOURCE_ROOT) / "content/sprites"))
        fs::copy_file(e.path(), dir / e.path().filename());
    // Counted before the two extra files are written, so it is the number of copied files, and
    // LoadDirectory must return exactly that: all of the copies load, and neither extra file
    // counts.
    const size_t shipped = size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    { std::ofstream(dir / "broken.json") << R"({"shapes": [{"type": "blob"}]})"; }
    { std::ofstream(dir / "notes.txt") << "not a sprite"; }

    SpriteLibrary lib;
    log::Clear();
    EXPECT_EQ(lib.LoadDirectory(dir.string()), int(shipped));
    // A bad file is skipped but not silently: the log must name it.
    EXPECT_TRUE(log::Contains("broken.json"));
    for (const char* name : {"floor_block", "tower_top", "tower_top_castle", "floor_highlight", "power_bubble", "coin", "gem",
                             "button", "panel"})
        EXPECT_NE(lib.Find(name), nullptr) << name;
    // A file that failed to parse leaves no entry under its name.
    EXPECT_EQ(lib.Find("broken"), nullptr);
    EXPECT_EQ(lib.Find("missing"), nullptr);
    EXPECT_TRUE(log::Contains("missing"));
}

// A folder set with SetDirectory is read one sprite at a time, as names are asked for.
TEST(Sprite, DirectorySpritesAreReadWhenFirstAskedFor) {
    namespace fs = std::filesystem;
    test::TempDir tmp;
    const fs::path dir = tmp.path() / "sprites";
    fs::create_directories(dir);
    fs::copy_file(fs::path(TB_SOURCE_ROOT) / "content/sprites/coin.json", dir / "coin.json");
    { std::ofstream(dir / "broken.json") << R"({"shapes": [{"type": "blob"}]})"; }
    { std::ofstream(tmp.path() / "outside.json") << R"({"shapes": [{"type": "circle", "radius": 1}]})"; }

    SpriteLibrary lib;
    lib.SetDirectory(dir.string());
    EXPECT_EQ(lib.size(), 0u) << "nothing read before a lookup";
    const Sprite* coin = lib.Find("coin");
    ASSERT_NE(coin, nullptr);
    EXPECT_FALSE(coin->shapes.empty());
    // The same address is expected, so a pointer from an earlier lookup still matches after a
    // later one.
    EXPECT_EQ(lib.Find("coin"), coin) << "read once, the same sprite after";
    EXPECT_EQ(lib.size(), 1u);

    // Cleared so that the message found below must come from the lookup of the broken sprite.
    log::Clear();
    EXPECT_EQ(lib.Find("broken"), nullptr);
    EXPECT_TRUE(log::Contains("broken.json"));
    EXPECT_EQ(lib.Find("../outside"), nullptr) << "a name never leaves the folder";
    EXPECT_EQ(lib.Find("missing"), nullptr);
    // Failed lookups add nothing to the count; only coin was read.
    EXPECT_EQ(lib.size(), 1u);
}

// A reference only looks for the file; it is read when first drawn or
// measured. An unknown name is told at once, a broken file when it is read.
TEST(Sprite, ReferencesReadTheirFileWhenFirstUsed) {
    namespace fs = std::filesystem;
    test::TempDir tmp;
    const fs::path dir = tmp.path() / "sprites";
    fs::create_directories(dir);
    for (const char* name : {"coin", "gem"})
        fs::copy_file(fs::path(TB_SOURCE_ROOT) / "content/sprites" / (std::string(name) + ".json"),
                      dir / (std::string(name) + ".json"));
    { std::ofstream(dir / "broken.json") << R"({"shapes": [{"type": "blob"}]})"; }

    SpriteLibrary lib;
    lib.SetDirectory(dir.string());
    log::Clear();
    // The broken file still gives a true reference at this point, because the file exists and its
    // content hasn't been parsed.
    const SpriteRef coin = lib.Refer("coin"), coinAgain = lib.Refer("coin"), broken = lib.Refer("broken");
    EXPECT_TRUE(coin && coinAgain && broken);
    EXPECT_EQ(lib.size(), 0u) << "nothing read yet";
    EXPECT_FALSE(log::Contains("broken.json"));

    // The first get() does the reading. After it the library itself holds the sprite, which is why
    // Find and the second reference give the same address.
    const Sprite* read = coin.get();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read, lib.Find("coin"));
    EXPECT_EQ(coinAgain.get(), read) << "read once";
    EXPECT_EQ(lib.Refer("coin").get(), read) << "a sprite already read is handed out as it is";
    EXPECT_EQ(lib.size(), 1u);

    EXPECT_EQ(broken.get(), nullptr);
    EXPECT_TRUE(log::Contains("broken.json"));
    // The same reference was true above; its answer changes once get() has tried the file and
    // failed. Code that tested a reference earlier must still check get() for null.
    EXPECT_FALSE(broken) << "known broken once read";
    // The failure is remembered by the library too, so a new reference to that name is false from
    // the start.
    EXPECT_FALSE(lib.Refer("broken"));

    // The second name would lead back to the real coin.json if it were used as a path, yet it is
    // refused: a name can't carry folders.
    for (const char* unknown : {"not_there_ref", "../sprites/coin", ""}) {
        log::Clear();
        EXPECT_FALSE(lib.Refer(unknown)) << unknown;
        if (*unknown) {
            EXPECT_TRUE(log::Contains("no sprite named")) << unknown;
        }
    }
    // A reference can also be empty, or wrap a sprite that is already at hand without asking the
    // library by name.
    const SpriteRef none, given(read);
    EXPECT_FALSE(none);
    EXPECT_EQ(none.get(), nullptr);
    EXPECT_EQ(given.get(), read);
    EXPECT_EQ(lib.size(), 1u) << "gem was never asked for";
}

// The outline stays inside the shape, so the box is all the sprite covers.
TEST(Sprite, DrawnInARectFitsItsBox) {
    // There is no fixture here, so the test starts and shuts down the shared renderer itself.
    Renderer& r = Renderer::Get();
    ASSERT_TRUE(r.Init(Renderer::Mode::Capture));
    Sprite s;
    ASSERT_TRUE(Sprite::Parse(R"({"box": [-1, 0, 1, 2], "shapes": [{"type": "rect", "center": [0, 1], "size": [2, 2], "fill": "#FFFFFF",
                                              "outline": {"width": 0.3, "color": "#FFFFFF"}}]})",
                              "box", &s, nullptr));
    for (Space space : {Space::Screen, Space::World}) {
        r.BeginFrame({100, 100});
        Camera cam;
        // Half height 50 in a square frame makes the view 100 units wide and high, so one unit is
        // as large as one pixel. With the camera at y 50 it shows x -50 to 50 and y 0 to 100.
        cam.orthographicSize = 50;
        cam.position = {0, 50, -10};  // world units 0..100 up are in view: what is off the frame is not drawn
        r.SetCamera(cam);
        Draw d;
        d.space = space;
        // Screen: pixels 20..40 across, 60..80 down; world: the same numbers in units.
        r.DrawSpriteInRect(d, s, {30, 70}, {20, 20}, Color::Hex("#808080"));
        r.EndFrame();
        // Both start beyond the -1 to 1 range on the wrong side, so the first vertex replaces
        // them.
        glm::vec2 lo(9), hi(-9);
        for (const auto& v : r.capturedVertices()) {
            lo = glm::min(lo, glm::vec2(v.x, v.y));
            hi = glm::max(hi, glm::vec2(v.x, v.y));
            // Fill and outline are both white, so multiplying by the tint must leave exactly the
            // tint on all vertices.
            EXPECT_EQ(v.color, Color::Hex("#808080").Pack()) << "tinted";
        }
        if (space == Space::Screen) {
            // Pixel 20 of 100 maps to 20 / 50 - 1 = -0.6 and pixel 40 to -0.2. Screen y is
            // flipped: 80 down gives 1 - 80 / 50 = -0.6. An outline reaching past the shape would
            // widen these bounds.
            EXPECT_NEAR(lo.x, -0.6f, 1e-5f);
            EXPECT_NEAR(hi.x, -0.2f, 1e-5f);
            EXPECT_NEAR(lo.y, -0.6f, 1e-5f);
            EXPECT_NEAR(hi.y, -0.2f, 1e-5f);
        } else {
            // World x is measured from the camera: 20 / 50 = 0.4 and 40 / 50 = 0.8. World y runs
            // up from the camera's 50: (60 - 50) / 50 = 0.2 and (80 - 50) / 50 = 0.6.
            EXPECT_NEAR(lo.x, 0.4f, 1e-5f);
            EXPECT_NEAR(hi.x, 0.8f, 1e-5f);
            EXPECT_NEAR(lo.y, 0.2f, 1e-5f);
            EXPECT_NEAR(hi.y, 0.6f, 1e-5f);
        }
    }
    r.Shutdown();
}

}  // namespace
}  // namespace tb
