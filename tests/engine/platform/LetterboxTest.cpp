#include <gtest/gtest.h>

#include "engine/platform/Letterbox.h"

using tb::GameRect;
using tb::Letterbox;

TEST(Letterbox, PortraitAndTallerSurfacesAreUsedWholeWiderOnesGetSideBars) {
    struct Case {
        glm::ivec2 surface;
        glm::ivec2 origin, size;
    } cases[] = {
        {{540, 960}, {0, 0}, {540, 960}},      // the default window
        {{1080, 2340}, {0, 0}, {1080, 2340}},  // 19.5:9 phone
        {{1200, 800}, {375, 0}, {450, 800}},   // landscape window
        {{1920, 1080}, {656, 0}, {608, 1080}},
        {{768, 1024}, {96, 0}, {576, 1024}},  // 4:3 tablet, wider than the phone shape
        {{0, 0}, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        const GameRect r = Letterbox(c.surface);
        EXPECT_EQ(r.origin, c.origin) << c.surface.x << "x" << c.surface.y;
        EXPECT_EQ(r.size, c.size) << c.surface.x << "x" << c.surface.y;
        // Centred: the bars on both sides are equal to a pixel.
        EXPECT_LE(std::abs(c.surface.x - r.size.x - 2 * r.origin.x), 1);
    }
}
