/*
 * Checks the orthographic camera's conversion between screen pixels and world units. Screen y
 * grows downward from the top-left and world y grows upward, so the sign flips; the viewport's
 * height sets the scale and its shape sets the visible width.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Camera.h"

namespace tb {
namespace {

TEST(Camera, ScreenAndWorldConvertBothWays) {
    Camera cam;
    cam.orthographicSize = 6.4f;  // the fitted size on a 1080 x 1920 screen
    cam.position = {2.0f, 1.0f, -10.0f};
    cam.SetViewport({1080, 1920});
    // The height shows 2 * 6.4 = 12.8 units on 1920 pixels, so 150 pixels make a unit. (810, 480)
    // lies 270 pixels right of the centre and 480 above it: x = 2 + 1.8, y = 1 + 3.2.
    struct Case {
        glm::vec2 screen;
        glm::vec3 world;
    } cases[] = {
        {{540, 960}, {2.0f, 1.0f, 0}},          // centre
        {{0, 0}, {2.0f - 3.6f, 7.4f, 0}},       // top-left
        {{1080, 1920}, {5.6f, -5.4f, 0}},       // bottom-right
        {{810, 480}, {3.8f, 4.2f, 0}},
    };
    for (const auto& c : cases) {
        glm::vec3 w = cam.ScreenToWorld(c.screen);
        EXPECT_NEAR(w.x, c.world.x, 1e-4f) << c.screen.x << "," << c.screen.y;
        EXPECT_NEAR(w.y, c.world.y, 1e-4f);
        glm::vec2 s = cam.WorldToScreen(c.world);
        EXPECT_NEAR(s.x, c.screen.x, 1e-3f);
        EXPECT_NEAR(s.y, c.screen.y, 1e-3f);
    }
    EXPECT_FLOAT_EQ(cam.pixelsPerUnit(), 150.0f);
    // The second argument is the z that the result gets.
    EXPECT_FLOAT_EQ(cam.ScreenToWorld({0, 0}, -5.0f).z, -5.0f);
}

TEST(Camera, AspectFollowsTheViewport) {
    Camera cam;
    cam.orthographicSize = 5.0f;
    cam.position = {0, 0, -10};
    cam.SetViewport({2000, 1000});
    // Half the height is 5 units and the viewport is twice as wide as high, so half the width is
    // 10.
    EXPECT_FLOAT_EQ(cam.halfExtents().x, 10.0f);
    EXPECT_NEAR(cam.ScreenToWorld({2000, 500}).x, 10.0f, 1e-4f);
    // A zero-sized viewport (minimised window) must not produce NaNs.
    cam.SetViewport({0, 0});
    glm::vec3 w = cam.ScreenToWorld({10, 10});
    glm::vec2 s = cam.WorldToScreen({1, 1, 0});
    EXPECT_FALSE(std::isnan(w.x) || std::isnan(w.y) || std::isnan(s.x) || std::isnan(s.y));
}

}  // namespace
}  // namespace tb
