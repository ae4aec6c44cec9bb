/*
 * Checks UIController's movements and popup animations by stepping the engine a known number of
 * frames or seconds and reading transforms in between. A bare controller is created for each
 * fixture test, which then makes its own objects to animate. Besides the final pose, the tests
 * look at midpoints, at callbacks and messages sent on completion, and at whether the target is
 * destroyed, hidden or kept. The icon split is plain arithmetic and needs no engine.
 */
#include <cmath>

#include "engine/ui/Ui.h"
#include "tests/game/meta/MetaFixture.h"

namespace tb::test {
namespace {

// Records the completion requests sent to an animated object.
class Requests : public Behaviour {
public:
    // Kept in order and with duplicates, so comparing with a one-element list also proves the
    // message came once.
    std::vector<std::string> names;
    bool OnMessage(std::string_view name, const MessageArg&) override {
        names.emplace_back(name);
        return true;
    }
};

class MotionTest : public MetaFixture {
protected:
    void SetUp() override {
        MetaFixture::SetUp();
        GameObject* go = GameObject::Create("UIController");
        go->AddComponent<UIController>();
        // One frame runs before the test body, so frame counts in the tests start after the
        // controller's first frame.
        Engine::Get().Tick();
    }
    UIController& ui() { return *UIController::instance; }
};

TEST_F(MotionTest, CurveMoveArrivesOnTheSixteenthMovingFrame) {
    GameObject* coin = GameObject::Create("Coin");
    bool done = false;
    UIController::CurveMove(&coin->transform(), {4, 2, 0}, 1.0f, 0.4f, "X", [&done] { done = true; }, 0.0f, true);
    // The first step runs at once; fifteen more frames make sixteen moves.
    Engine::Get().TickFrames(15);
    EXPECT_FALSE(done);
    EXPECT_NE(coin->transform().position(), glm::vec3(4, 2, 0));
    Engine::Get().Tick();
    EXPECT_TRUE(done);
    EXPECT_EQ(coin->transform().position(), glm::vec3(4, 2, 0));
    EXPECT_FALSE(coin->destroyPending());  // isDontDestroy
}

TEST_F(MotionTest, CurveMoveArchesAndFinishes) {
    struct Case {
        const char* type;
        float maxOffset;
        bool dontDestroy, disable;
    };
    float baseX = 0;  // where the Y flight is along x after five frames: the straight-line point
    // The order matters: the Y case stores baseX, which the X case then compares against.
    for (const Case& c : {Case{"Y", 0.7f, true, true}, Case{"X", -2.0f, false, false}, Case{"Z", 1.0f, true, false}}) {
        GameObject* g = GameObject::Create(c.type);
        g->transform().SetPosition({0, 0, 0});
        UIController::CurveMove(&g->transform(), {10, 0, 0}, c.maxOffset, 0.4f, c.type, {}, 0.0f, c.dontDestroy,
                                false, c.disable);
        Engine::Get().TickFrames(5);
        glm::vec3 mid = g->transform().position();
        if (std::string(c.type) == "Y") {
            EXPECT_GT(mid.y, 0.2f);
            baseX = mid.x;
        } else if (std::string(c.type) == "X") {
            // Start left of the destination: the offset is subtracted; a negative one bends to +x.
            EXPECT_GT(mid.x, baseX + 1.0f);
            EXPECT_EQ(mid.y, 0.0f);
        } else {
            EXPECT_EQ(mid, glm::vec3(0, 0, 0));  // unknown type: no motion until the end
        }
        // Twenty-five frames outlast the sixteen moves. The X case destroys its object on arrival,
        // so from here the Ref is tested and the raw pointer is left alone.
        Ref<GameObject> ref = g;
        Engine::Get().TickFrames(20);
        ASSERT_EQ(bool(ref), c.dontDestroy) << c.type;
        if (ref) {
            EXPECT_EQ(ref->transform().position(), glm::vec3(10, 0, 0));
            EXPECT_EQ(ref->activeSelf(), !c.disable);
        }
    }
}

TEST_F(MotionTest, CurveMoveRotatesAlongItsPath) {
    GameObject* g = GameObject::Create("Arrow");
    UIController::CurveMove(&g->transform(), {10, 0, 0}, 0.0f, 0.4f, "Y", {}, 0.0f, true, true);
    Engine::Get().TickFrames(3);
    // Moving right: previous - new points left (180), plus 90.
    float z = std::fmod(g->transform().eulerAngles().z + 720.0f, 360.0f);
    EXPECT_NEAR(z, 270.0f, 1e-2);
}

// Each icon after the first takes the share rounded up until the value runs out, and the first
// takes the remainder. For 100 over 3 the share is 34, so 100 - 68 = 32 comes first.
TEST(EffectCount, SplitsTheValueOverTheIcons) {
    using V = std::vector<int>;
    V fourteenSevens(14, 7);
    // The share of 100 over 15 is 7; fourteen of them make 98, leaving 2 for the first icon.
    V hundred{2};
    hundred.insert(hundred.end(), fourteenSevens.begin(), fourteenSevens.end());
    // With a share of 1, ten icons use up the value and the last four get nothing.
    V ten{0};
    ten.insert(ten.end(), 10, 1);
    ten.insert(ten.end(), 4, 0);
    struct Case {
        int count, value;
        V want;
    };
    // A count of 0 still returns entries, six for a value of 5, so callers cannot take the length
    // from the count.
    for (const Case& c : {Case{3, 100, {32, 34, 34}}, Case{15, 0, V(15, 0)}, Case{15, 100, hundred},
                          Case{15, 10, ten}, Case{0, 5, {0, 1, 1, 1, 1, 1}}, Case{1, -1, {-1}}}) {
        V got = UIController::caculatorEffectCount(c.count, c.value);
        EXPECT_EQ(got, c.want) << c.count << ", " << c.value;
        // Whatever the split, the parts must add up to the value, or the animated total would
        // differ from the real one.
        int sum = 0;
        for (int v : got) sum += v;
        EXPECT_EQ(sum, c.value);
    }
}

TEST_F(MotionTest, DelayedActivation) {
    GameObject* g = GameObject::Create("Later");
    g->SetActive(false);
    // The default delay lies between 0.2 and 0.3 s, and it must run although the target itself is
    // inactive.
    UIController::delaySetActive(g);
    Engine::Get().TickSeconds(0.2);
    EXPECT_FALSE(g->activeSelf());
    Engine::Get().TickSeconds(0.1);
    EXPECT_TRUE(g->activeSelf());

    GameObject* gone = GameObject::Create("Gone");
    UIController::delaySetActive(gone, 0.5f, false);
    // Destroyed before the 0.5 s delay ends, so the pending action has to notice that its target
    // is gone.
    Destroy(gone);
    Engine::Get().TickSeconds(0.7);  // nothing to touch any more
    EXPECT_EQ(Engine::Get().FindPath("Gone"), nullptr);
}

TEST_F(MotionTest, ClosedPopupStaysActiveAndReopensWithoutReactivation) {
    GameObject* popup = GameObject::Create("Popup");
    auto* requests = popup->AddComponent<Requests>();
    Engine::Get().Tick();
    ui().popupScaleOff(popup);
    Engine::Get().TickSeconds(0.45);
    // Closing shrinks the popup and sends it a message; the controller does not deactivate it.
    EXPECT_TRUE(popup->activeSelf());
    EXPECT_EQ(popup->transform().localScale(), glm::vec3(0, 0, 1));
    EXPECT_EQ(requests->names, std::vector<std::string>{"setActiveFalsePopupOff"});

    ui().popupScale(popup);
    // Checked without a tick: opening sets the start scale at once, so no frame shows the old one.
    EXPECT_EQ(popup->transform().localScale(), glm::vec3(0, 0, 0));
    Engine::Get().TickSeconds(0.25);
    EXPECT_GT(popup->transform().localScale().x, 0.9f);  // the back ease overshoots on its way
    Engine::Get().TickSeconds(0.3);
    EXPECT_EQ(popup->transform().localScale(), glm::vec3(1, 1, 1));

    struct Case {
        void (UIController::*open)(GameObject*);
        glm::vec3 start;
        void (UIController::*close)(GameObject*);
        glm::vec3 end;
    };
    // Each pair leaves one axis at 1 and animates the other. Opening starts with z at 0, while
    // closing ends with z at 1.
    for (const Case& c : {Case{&UIController::popupScaleHorizontal, {1, 0, 0}, &UIController::popupScaleHorizontalOff, {1, 0, 1}},
                          Case{&UIController::popupScaleVertical, {0, 1, 0}, &UIController::popupScaleVerticalOff, {0, 1, 1}}}) {
        (ui().*c.open)(popup);
        EXPECT_EQ(popup->transform().localScale(), c.start);
        Engine::Get().TickSeconds(0.55);
        (ui().*c.close)(popup);
        Engine::Get().TickSeconds(0.45);
        EXPECT_EQ(popup->transform().localScale(), c.end);
    }
    // Drops the messages of the earlier closes, so that the pause request can be compared alone.
    requests->names.clear();
    ui().popupScalePause(popup);
    Engine::Get().TickSeconds(0.55);
    EXPECT_EQ(requests->names, std::vector<std::string>{"pause"});
}

TEST_F(MotionTest, PanelReopenedWhileClosingStaysOpen) {
    GameObject* panel = GameObject::Create("Panel");
    GameObject* body = GameObject::Create("Body");
    // The scale animation is read from this child, while the active state and CanvasGroup belong
    // to the panel.
    body->transform().SetParent(&panel->transform(), false);
    ui().openPanel(panel);
    Engine::Get().TickSeconds(0.6);
    ui().closePanel(panel);
    Engine::Get().TickSeconds(0.2);  // halfway through the shrink
    ui().openPanel(panel);
    Engine::Get().TickSeconds(0.8);  // past where the old close would have hidden it
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(body->transform().localScale(), glm::vec3(1, 1, 1));
    CanvasGroup* group = panel->GetComponent<CanvasGroup>();
    // The test adds no CanvasGroup, so finding one means the panel calls supplied it.
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->blocksRaycasts);  // takes taps again

    // A close that runs its course still hides the panel.
    ui().closePanel(panel);
    Engine::Get().TickSeconds(0.5);
    EXPECT_FALSE(panel->activeSelf());
    // Raycasts are unblocked again even on the hidden panel, ready for its next opening.
    EXPECT_TRUE(group->blocksRaycasts);
}

TEST_F(MotionTest, FlyLeavesToTheRightAndShakesComeBack) {
    GameObject* g = GameObject::Create("Icon");
    auto* requests = g->AddComponent<Requests>();
    ui().transform().SetPosition({5, 1, 0});
    ui().fly(g);
    Engine::Get().TickSeconds(1.05);
    // The end point is measured from the controller, not from the icon: 5 + 300 = 305, with y
    // taken from the controller as well.
    EXPECT_EQ(g->transform().position(), glm::vec3(305, 1, 0));
    EXPECT_EQ(requests->names, std::vector<std::string>{"setActive"});

    g->transform().SetPosition({1, 1, 0});
    ui().ShakePosition(g);
    Engine::Get().Tick();
    EXPECT_NE(g->transform().position().x, 1.0f);
    EXPECT_EQ(g->transform().position().y, 1.0f);
    Engine::Get().TickSeconds(0.25);
    // The shake moves x alone and must end exactly where it began, or repeated shakes would make
    // the object drift.
    EXPECT_EQ(g->transform().position(), glm::vec3(1, 1, 0));
}

}  // namespace
}  // namespace tb::test
