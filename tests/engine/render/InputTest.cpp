/*
 * Checks the per-frame view of pointer and key events. Feed calls queue events, and BeginFrame
 * turns them into what the getters report: edges for one frame, the held state until the release.
 * That state is shared by the whole process, so the fixture resets it before and after each test.
 */
#include <gtest/gtest.h>

#include "engine/platform/Input.h"

namespace tb {
namespace {

class InputTest : public ::testing::Test {
protected:
    void SetUp() override { Input::Reset(); }
    void TearDown() override { Input::Reset(); }
};

TEST_F(InputTest, PressHoldRelease) {
    Input::FeedPointer(true, {10, 20});
    EXPECT_FALSE(Input::GetPointerDown()) << "events wait for the frame start";
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetPointerDown());
    EXPECT_TRUE(Input::GetPointer());
    EXPECT_FALSE(Input::GetPointerUp());
    EXPECT_EQ(Input::pointerPosition(), glm::vec2(10, 20));

    Input::FeedPointerMove({30, 40});
    Input::BeginFrame();
    EXPECT_FALSE(Input::GetPointerDown());
    EXPECT_TRUE(Input::GetPointer());
    EXPECT_EQ(Input::pointerPosition(), glm::vec2(30, 40));

    Input::FeedPointer(false, {35, 45});
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetPointerUp());
    EXPECT_FALSE(Input::GetPointer());
    EXPECT_EQ(Input::pointerPosition(), glm::vec2(35, 45));

    // A frame without new events ends the edge.
    Input::BeginFrame();
    EXPECT_FALSE(Input::GetPointerUp());
}

// Both events fall between two frame starts. The held state ends where it began, so the edges have
// to be recorded separately or the tap would be lost.
TEST_F(InputTest, TapWithinOneFrameShowsBothEdges) {
    Input::FeedPointer(true, {5, 5});
    Input::FeedPointer(false, {6, 6});
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetPointerDown());
    EXPECT_TRUE(Input::GetPointerUp());
    EXPECT_FALSE(Input::GetPointer());
}

TEST_F(InputTest, RepeatedEdgesAreIgnored) {
    Input::FeedPointer(false, {1, 1});  // release without a press
    Input::BeginFrame();
    EXPECT_FALSE(Input::GetPointerUp());
    Input::FeedPointer(true, {1, 1});
    Input::BeginFrame();
    Input::FeedPointer(true, {2, 2});  // a second press while held
    Input::BeginFrame();
    // An edge needs a change of state, and the pointer was already held.
    EXPECT_FALSE(Input::GetPointerDown());
    EXPECT_TRUE(Input::GetPointer());
}

TEST_F(InputTest, KeysReleasedThisFrame) {
    // D is fed twice but listed once, so the count below is 2 and not 3.
    Input::FeedKeyUp("D");
    Input::FeedKeyUp("D");
    Input::FeedKeyUp("R");
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetKeyUp("D"));
    EXPECT_TRUE(Input::GetKeyUp("R"));
    EXPECT_FALSE(Input::GetKeyUp("W"));
    EXPECT_EQ(Input::keysUp().size(), 2u);
    Input::BeginFrame();
    EXPECT_FALSE(Input::GetKeyUp("D"));
}

}  // namespace
}  // namespace tb
