/*
 * Checks that RenderScene turns live game objects into the right quads, by reading the vertices
 * that a capture-mode renderer records. The fixture resets the engine and starts the renderer
 * before a test, then shuts the renderer down and resets again. Tests place objects, run one Frame
 * and compare packed colours and positions, which run from -1 to 1 across the view.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/SceneRender.h"
#include "engine/render/Sprite.h"

namespace tb {
namespace {

class SceneRenderTest : public ::testing::Test {
protected:
    Renderer& r = Renderer::Get();
    Sprite square;
    void SetUp() override {
        Engine::Get().Reset();
        ASSERT_TRUE(r.Init(Renderer::Mode::Capture));
        ASSERT_TRUE(Sprite::Parse(R"({"shapes": [{"type": "rect", "size": [2, 2], "fill": "#FFFFFF"}]})", "square",
                                  &square, nullptr));
    }
    void TearDown() override {
        r.Shutdown();
        Engine::Get().Reset();
    }
    SpriteRenderer* Place(const char* name, glm::vec3 at, Color color, Transform* parent = nullptr) {
        GameObject* go = GameObject::Create(name, parent);
        go->transform().SetLocalPosition(at);
        auto* s = go->AddComponent<SpriteRenderer>();
        // The component refers to the fixture's own square, which lives until after TearDown.
        s->sprite = &square;
        s->color = color;
        return s;
    }
    int Frame() {
        // A square frame has aspect 1, so x and y scale alike in the expected positions.
        r.BeginFrame({100, 100});
        int n = RenderScene(r);
        r.EndFrame();
        return n;
    }
};

TEST_F(SceneRenderTest, DrawsThroughTheMainCameraInDepthOrder) {
    GameObject* follow = GameObject::Create("CameraFollow");
    GameObject* camObj = GameObject::Create("Camera", &follow->transform());
    camObj->SetTag("MainCamera");
    camObj->AddComponent<CameraComponent>()->orthographicSize = 10;
    // An untagged second camera: if it were picked, its half height of 1 would put the corners at
    // 1 instead of 0.1.
    GameObject::Create("Other")->AddComponent<CameraComponent>()->orthographicSize = 1;
    EXPECT_EQ(CameraComponent::Main(), camObj->GetComponent<CameraComponent>());

    const Color farC = Color::Hex("#FF0000"), nearC = Color::Hex("#0000FF");
    Place("Near", {20, 0, -5}, nearC);  // submitted first, nearer
    Place("Far", {20, 0, 0}, farC);
    SpriteRenderer* hidden = Place("Hidden", {0, 0, 0}, colors::White);
    hidden->gameObject()->SetActive(false);

    // Moving the object the camera hangs on moves the view.
    follow->transform().SetPosition({20, 0, 0});
    EXPECT_EQ(Frame(), 2);
    const auto& v = r.capturedVertices();
    // Two visible squares of four vertices each; the inactive one adds none.
    ASSERT_EQ(v.size(), 8u);
    // The far square comes first although it was submitted second, so the nearer one paints over
    // it.
    EXPECT_EQ(v.front().color, farC.Pack());
    EXPECT_EQ(v.back().color, nearC.Pack());
    for (const auto& p : v) {
        EXPECT_NEAR(std::abs(p.x), 0.1f, 1e-5f) << "a 2-unit square at the view's centre, 10 units half height";
        EXPECT_NEAR(std::abs(p.y), 0.1f, 1e-5f);
    }
    // Screen y runs down from the top, so pixel (50, 0) is the middle of the top edge: x 20 from
    // the parent, y 10 from the half height.
    glm::vec3 w = camObj->GetComponent<CameraComponent>()->ScreenToWorld({50, 0});
    EXPECT_NEAR(w.x, 20.0f, 1e-4f);
    EXPECT_NEAR(w.y, 10.0f, 1e-4f);
}

TEST_F(SceneRenderTest, ChildrenFollowParentScaleAndLabelsDraw) {
    GameObject::Create("Camera")->AddComponent<CameraComponent>()->orthographicSize = 50;
    GameObject* parent = GameObject::Create("Parent");
    parent->transform().SetLocalScale({3, 3, 1});
    Place("Child", {0, 0, 0}, colors::White, &parent->transform());
    auto* label = GameObject::Create("Label", &parent->transform())->AddComponent<TextRenderer>();
    label->text = "12";
    EXPECT_EQ(Frame(), 2);
    float maxX = 0;
    // Only the first four vertices belong to the sprite; the label's follow.
    for (size_t i = 0; i < 4; ++i) maxX = std::max(maxX, r.capturedVertices()[i].x);
    // Half width 1 times parent scale 3, over a half view of 50, gives 0.06.
    EXPECT_NEAR(maxX, 3.0f / 50, 1e-5f);
    EXPECT_EQ(r.capturedVertices().size(), 4u + 8u) << "two glyph quads after the sprite";
}

}  // namespace
}  // namespace tb
