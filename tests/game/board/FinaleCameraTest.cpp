/*
 * Tests the view arithmetic for framing the final scene, with plain numbers and no engine.
 * FrameBox widens the board's view until a box plus its margin fits between the bars, up to a
 * limit, and FinaleInsets gives the share of the screen height that the bars take.
 */
#include <gtest/gtest.h>

#include "game/board/FinaleCamera.h"

using namespace tb;

namespace {

WorldBox Box(glm::vec2 a, glm::vec2 b) {
    WorldBox box;
    box.Add(a);
    box.Add(b);
    return box;
}

// The free band of a view: between the banner and the top bar.
struct Band {
    float left, right, bottom, top;
};
Band BandOf(const FinaleView& v, float aspect, ScreenInsets in) {
    // size is half the view's height: 6.4 gives a height of 12.8 and, at aspect 0.5625, 3.6 to
    // either side. Insets of 0.2 and 0.1 then take 2.56 at the bottom and 1.28 at the top.
    const float h = 2.0f * v.size;
    return {v.center.x - v.size * aspect, v.center.x + v.size * aspect, v.center.y - v.size + h * in.bottom,
            v.center.y + v.size - h * in.top};
}

}  // namespace

TEST(FinaleCamera, FramesTheBoxInTheFreeBandKeepingTheGroundWhereItIs) {
    const float aspect = 0.5625f;
    const ScreenInsets in{0.2f, 0.1f};
    const FinaleView board{{0.0f, 0.0f}, 6.4f};
    struct Case {
        const char* what;
        WorldBox box;
        bool zoomsOut;
    } cases[] = {
        {"a small fight near the ground", Box({-1, -3.5f}, {1, 0}), false},
        {"a grown hero with its badge high up", Box({-1.5f, -3.5f}, {1.5f, 6.5f}), true},
        {"hero and boss far apart", Box({-5, -3.5f}, {5, 0}), true},
    };
    for (const Case& c : cases) {
        const FinaleView v = FrameBox(c.box, 0.5f, board, aspect, in);
        EXPECT_EQ(v.size > board.size + 1e-4f, c.zoomsOut) << c.what;
        EXPECT_GE(v.size, board.size) << c.what;
        // When the view grows, the centre has to rise by the same amount, or the ground would
        // shift on screen.
        EXPECT_NEAR(v.center.y - v.size, board.center.y - board.size, 1e-4f) << c.what << ": the bottom edge moved";
        const Band b = BandOf(v, aspect, in);
        EXPECT_LE(b.left, c.box.min.x - 0.5f + 1e-3f) << c.what;
        EXPECT_GE(b.right, c.box.max.x + 0.5f - 1e-3f) << c.what;
        EXPECT_GE(b.top, c.box.max.y + 0.5f - 1e-3f) << c.what;
    }
}

TEST(FinaleCamera, ZoomsOutNoFurtherThanItsLimitAndLeavesAnEmptyBoxAlone) {
    const FinaleView board{{2.0f, 1.0f}, 6.4f};
    // The last argument limits the zoom as a factor: 6.4 times 2 is 12.8, though a half width of
    // 100.5 would need a size of about 179.
    const FinaleView far = FrameBox(Box({-100, 0}, {100, 1}), 0.5f, board, 0.5625f, {0.2f, 0.1f}, 2.0f);
    EXPECT_FLOAT_EQ(far.size, 12.8f);
    const FinaleView same = FrameBox(WorldBox{}, 0.5f, board, 0.5625f, {0.2f, 0.1f});
    EXPECT_EQ(same.center, board.center);
    EXPECT_EQ(same.size, board.size);
}

TEST(FinaleCamera, TallerScreensGiveTheBarsASmallerShare) {
    const ScreenInsets portrait = FinaleInsets({540, 960}), tall = FinaleInsets({540, 1170}),
                       wide = FinaleInsets({1200, 800});
    EXPECT_LT(tall.top, portrait.top);
    EXPECT_LT(tall.bottom, portrait.bottom);
    EXPECT_FLOAT_EQ(wide.top, portrait.top);  // letterboxed to the portrait shape
}
