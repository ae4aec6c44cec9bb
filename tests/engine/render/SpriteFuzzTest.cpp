/*
 * Feeds damaged and hand-picked sprite texts to the parser and checks how it answers. The shipped
 * sprite files serve as seeds, and a random generator with a fixed seed picks one and breaks it in
 * each round. One test demands a clean refusal or a usable sprite; the other runs Sprite::Parse
 * and Sprite::ParseDocument on the same text and compares results bit for bit, error texts
 * included. Both tests need the content folder under TB_SOURCE_ROOT.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/render/Sprite.h"
#include "tests/support/FuzzInput.h"

namespace tb {
namespace {

// The shipped sprite files' texts.
std::vector<std::string> ShippedSprites() {
    namespace fs = std::filesystem;
    std::vector<std::string> texts;
    for (const auto& e : fs::directory_iterator(fs::path(TB_SOURCE_ROOT) / "content/sprites")) {
        // Binary mode keeps the bytes as they are on disk, line ends included.
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        texts.push_back(s.str());
    }
    return texts;
}

// Broken sprite documents never crash or throw; a refused one always says
// why, and an accepted one has shapes to draw.
TEST(SpriteFuzz, MalformedDocumentsAreRefusedWithAReason) {
    const std::vector<std::string> seeds = ShippedSprites();
    ASSERT_FALSE(seeds.empty());

    // The fixed seed gives the same number sequence on every run, so a failing iteration can be
    // reached again.
    std::mt19937 rng(31337);
    int refused = 0;
    for (int i = 0; i < fuzz::Rounds(800); ++i) {
        const std::string text = fuzz::MalformedJson(rng, seeds[fuzz::Pick(rng, seeds.size())]);
        // A failure inside the round then shows its number and the first 300 characters of the
        // text that caused it.
        SCOPED_TRACE("iteration " + std::to_string(i) + ": " + text.substr(0, 300));
        // Sprite and error are new in each round, so leftovers from an earlier text can't satisfy
        // the checks below.
        Sprite sprite;
        std::string error;
        bool ok = false;
        ASSERT_NO_THROW(ok = Sprite::Parse(text, "fuzz", &sprite, &error));
        if (ok) {
            EXPECT_FALSE(sprite.shapes.empty());
        } else {
            EXPECT_FALSE(error.empty());
            ++refused;
        }
    }
    // Guards the test itself: if the breaking step left most texts valid, the refusal branch would
    // hardly run. With 800 rounds this asks for more than a quarter to be refused.
    EXPECT_GT(refused, 200);
}

// Compares bits, not values: 0.0 and -0.0 count as different, and a NaN equals one with the same
// bits. No rounding difference between the readers is let through.
bool Same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool Same(glm::vec2 a, glm::vec2 b) { return Same(a.x, b.x) && Same(a.y, b.y); }
bool Same(const Color& a, const Color& b) { return Same(a.r, b.r) && Same(a.g, b.g) && Same(a.b, b.b) && Same(a.a, b.a); }

bool SameShape(const SpriteShape& a, const SpriteShape& b) {
    // The sizes must match before the loop, which uses one index for both lists.
    if (a.points.size() != b.points.size()) return false;
    for (std::size_t i = 0; i < a.points.size(); ++i)
        if (!Same(a.points[i], b.points[i])) return false;
    return a.kind == b.kind && Same(a.center, b.center) && Same(a.size, b.size) && Same(a.radius, b.radius) &&
           Same(a.inner, b.inner) && Same(a.start, b.start) && Same(a.sweep, b.sweep) && Same(a.width, b.width) &&
           a.closed == b.closed && Same(a.fill.from, b.fill.from) && Same(a.fill.to, b.fill.to) &&
           Same(a.fill.angle, b.fill.angle) && a.fill.gradient == b.fill.gradient && Same(a.outlineWidth, b.outlineWidth) &&
           Same(a.outlineColor, b.outlineColor) && a.tint == b.tint;
}

// Parse reads some texts straight into shapes: whatever it takes, the
// document reader takes the same way.
::testing::AssertionResult AgreesWithDocument(const std::string& text) {
    Sprite quick, slow;
    std::string quickError, slowError;
    const bool a = Sprite::Parse(text, "s", &quick, &quickError);
    const bool b = Sprite::ParseDocument(text, "s", &slow, &slowError);
    // Here exactly one reader refused; both error strings are printed so the message shows the
    // reason whichever one it was.
    if (a != b) return ::testing::AssertionFailure() << "one reader refused: " << quickError << slowError;
    // When both refuse, they must also give the same reason, word for word.
    if (!a) return quickError == slowError ? ::testing::AssertionSuccess()
                                           : ::testing::AssertionFailure() << quickError << " / " << slowError;
    // Checked first because the loop below indexes both lists by the length of the first.
    if (quick.shapes.size() != slow.shapes.size()) return ::testing::AssertionFailure() << "shape count differs";
    for (std::size_t i = 0; i < quick.shapes.size(); ++i)
        if (!SameShape(quick.shapes[i], slow.shapes[i])) return ::testing::AssertionFailure() << "shape " << i << " differs";
    // Box and reach belong to the whole sprite rather than to one shape, so the shape loop doesn't
    // cover them.
    if (!Same(quick.boxMin, slow.boxMin) || !Same(quick.boxMax, slow.boxMax) || !Same(quick.reachMin, slow.reachMin) ||
        !Same(quick.reachMax, slow.reachMax) || quick.name != slow.name)
        return ::testing::AssertionFailure() << "box or reach differs";
    return ::testing::AssertionSuccess();
}

TEST(SpriteFuzz, BothReadersReadTheSame) {
    // Texts at the edges of the format: unknown keys, exponent numbers, a wrongly typed "closed"
    // on a polygon, a leading UTF-8 byte order mark, a key given twice, a reversed box, a negative
    // radius, a zero width and no shapes. Only agreement is asserted, not which of them are
    // accepted.
    const char* cases[] = {
        R"({"shapes": [{"type": "rect", "size": [2, 1], "fill": "#ff0000", "radius": 0.2, "outline": {"width": 0.1, "color": "#000000", "x": 1}},
                       {"type": "line", "points": [[0, 0], [1, -1e3]], "closed": true, "width": 2, "fill": {"from": "#ffffff", "to": "#000000ff", "q": []}},
                       {"type": "arc", "radius": 1, "sweep": 90, "fill": {"from": "#00ff00", "to": "#0000ff", "angle": 0}, "tint": false},
                       {"type": "polygon", "points": [[0, 0], [1, 0], [0, 1]], "closed": "ignored", "fill": "#123456"}],
            "box": [-1, -1, 1, 1], "//": {"note": [1, 2]}})",
        "\xEF\xBB\xBF{\"shapes\": [{\"type\": \"circle\", \"radius\": 1, \"center\": [0.5, -0.5], \"fill\": \"#ffffff\"}]}",
        R"({"shapes": [{"type": "ellipse", "radii": [1, 2], "fill": "#ffffff", "fill": "#000000"}]})",
        R"({"shapes": [{"type": "rect", "size": [1, 1], "fill": "#ffffff"}], "box": [1, 1, 0, 0]})",
        R"({"shapes": [{"type": "circle", "radius": -1, "fill": "#ffffff"}]})",
        R"({"shapes": [{"type": "line", "points": [[0, 0], [1, 1]], "width": 0, "fill": "#ffffff"}]})",
        R"({"shapes": []})",
    };
    for (const char* c : cases) EXPECT_TRUE(AgreesWithDocument(c)) << c;

    const std::vector<std::string> seeds = ShippedSprites();
    // A floor on the seed count, so that a mostly empty folder can't make the loops below pass
    // with little tested.
    ASSERT_GT(seeds.size(), 50u);
    // The unbroken files go first, so a disagreement on a plain shipped sprite shows up before the
    // random ones.
    for (const std::string& text : seeds) ASSERT_TRUE(AgreesWithDocument(text)) << text.substr(0, 200);
    std::mt19937 rng(77);
    for (int i = 0; i < fuzz::Rounds(800); ++i) {
        const std::string text = fuzz::MalformedJson(rng, seeds[fuzz::Pick(rng, seeds.size())]);
        ASSERT_TRUE(AgreesWithDocument(text)) << "iteration " << i << ": " << text.substr(0, 300);
    }
}

}  // namespace
}  // namespace tb
