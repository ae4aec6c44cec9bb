/*
 * Runs whole engine frames without a window and checks that fed input reaches buttons and the
 * camera, and that a screenshot which cannot be taken ends as one log line. The fixture starts the
 * renderer headless, fixes the screen size and then installs Presentation, after which
 * Engine::Tick alone drives input, layout and rendering. Teardown uninstalls it before the engine
 * and the UI are reset.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Input.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRender.h"
#include "engine/ui/Presentation.h"
#include "engine/ui/Ui.h"

namespace tb {
namespace {

class PresentationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Get().Reset();
        Input::Reset();
        UiSystem::Get().Reset();
        Renderer::Get().Init(Renderer::Mode::Headless);
        Presentation::SetHeadlessScreen({540, 960});
        Presentation::Install(nullptr);
    }
    void TearDown() override {
        Presentation::Uninstall();
        Engine::Get().Reset();
        Input::Reset();
        UiSystem::Get().Reset();
    }
};

// The driver's path: fed input reaches UI buttons and the board camera
// through the frame loop, with no window and no GL.
TEST_F(PresentationTest, HeadlessFramesDeliverInputToUiAndCamera) {
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    GameObject* go = GameObject::Create("Button", &canvas->transform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->sizeDelta = {200, 200};  // centred on the canvas
    go->AddComponent<Image>();
    int clicks = 0;
    go->AddComponent<Button>()->AddListener([&] { ++clicks; });
    GameObject* cam = GameObject::Create("Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<CameraComponent>()->orthographicSize = 6.4f;

    // Press and release are both fed before the one Tick, so a click that begins and ends within a
    // frame must still count.
    Input::FeedPointer(true, {270, 480});
    Input::FeedPointer(false, {270, 480});
    Engine::Get().Tick();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Renderer::Get().framebuffer(), glm::ivec2(540, 960));
    // Pixel row 0 is the top edge, which lies orthographicSize above a camera at the origin.
    glm::vec3 top = cam->GetComponent<CameraComponent>()->ScreenToWorld({270, 0});
    EXPECT_NEAR(top.y, 6.4f, 1e-4f);

    // The button covers 100 by 100 pixels about the middle, so this press misses it.
    Input::FeedPointer(true, {10, 10});
    Input::FeedPointer(false, {10, 10});
    Engine::Get().Tick();
    EXPECT_EQ(clicks, 1);
}

TEST_F(PresentationTest, ScreenshotWithoutDrawingIsAnErrorNotACrash) {
    // Lines from earlier tests would otherwise satisfy the check.
    log::Clear();
    Presentation::RequestScreenshot("unused.png");
    Engine::Get().Tick();
    EXPECT_TRUE(log::Contains("screenshot unused.png"));
    Engine::Get().Tick();  // asked once, reported once
    int reports = 0;
    // The comparison adds 1 for a line that names the file and 0 for others.
    for (const auto& line : log::Lines()) reports += line.text.find("unused.png") != std::string::npos;
    EXPECT_EQ(reports, 1);
}

}  // namespace
}  // namespace tb
