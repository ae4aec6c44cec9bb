/*
 * Connects input, UI, cameras and drawing into one frame and holds the screen size they share.
 * Install hooks input and UI into the frame start and gives the driver its ways to find screen
 * points. Render draws the scene, then the added world drawers, then the UI on top.
 */
#include "app/AppFrame.h"

#include <map>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/driver/Driver.h"
#include "engine/platform/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRender.h"
#include "engine/ui/Ui.h"
#include "game/board/draw/FigureImage.h"
#include "game/meta/MainCamera.h"

namespace tb {

namespace {
glm::ivec2 gScreen{540, 960};
int gTargetFps = 60;
int gNextDrawer = 1;
std::map<int, std::function<void(Renderer&)>>& drawers() {
    static std::map<int, std::function<void(Renderer&)>> d;
    return d;
}
const Color kSky = Color::Hex("#6EC3EE");

// Centre of a UI node on the screen, after the last layout.
std::optional<glm::vec2> uiNodePoint(GameObject& go) {
    auto* rt = go.GetComponent<RectTransform>();
    if (!rt || !rt->canvas()) return std::nullopt;
    // Uses the rectangle's middle: a minimum of (10, 20) and a size of (100, 40) give the canvas
    // point (60, 40).
    return rt->canvas()->CanvasToScreen(rt->CanvasPoint(rt->rectMin() + rt->size() * 0.5f));
}
}  // namespace

void AppFrame::Install() {
    static bool done = false;
    if (done) return;
    done = true;
    Engine::Get().AddHook(FramePhase::BeginFrame, [](float) {
        // Input must be refreshed first, since the UI pass after it works on this frame's input.
        Input::BeginFrame();
        UiSystem::Get().ProcessInput(gScreen);
    });
    Driver::SetWorldToScreen([](const glm::vec3& world) -> std::optional<glm::vec2> {
        auto cam = WorldCamera(gScreen);
        if (!cam) return std::nullopt;
        return cam->WorldToScreen(world);
    });
    Driver::SetNodeScreenPoint([](GameObject& go) -> std::optional<glm::vec2> {
        // Laid out again here so that nodes moved since the frame start give their current place;
        // objects without a canvas go through the world camera.
        UiSystem::Get().Layout(gScreen);
        if (auto p = uiNodePoint(go)) return p;
        auto cam = WorldCamera(gScreen);
        if (!cam) return std::nullopt;
        return cam->WorldToScreen(go.transform().position());
    });
}

void AppFrame::SetScreen(glm::ivec2 pixels) {
    // An empty size is ignored and the last good one kept, so code dividing by the screen area
    // never meets zero.
    if (pixels.x <= 0 || pixels.y <= 0) return;
    gScreen = pixels;
    Screen::SetSize(pixels);
    Renderer::Get().SetFramebufferSize(pixels);
}

glm::ivec2 AppFrame::screen() { return gScreen; }

void AppFrame::SetTargetFrameRate(int fps) { gTargetFps = fps < 0 ? 0 : fps; }
int AppFrame::targetFrameRate() { return gTargetFps; }

int AppFrame::AddWorldDrawer(std::function<void(Renderer&)> draw) {
    // Ids only grow, and the map is ordered by id, so drawers run in the order they were added.
    int id = gNextDrawer++;
    drawers()[id] = std::move(draw);
    return id;
}

// An unknown id does nothing. A drawer must not remove itself while it runs, as Render is then
// iterating over this map.
void AppFrame::RemoveWorldDrawer(int id) { drawers().erase(id); }

std::optional<Camera> AppFrame::WorldCamera(glm::ivec2 viewport) {
    // A main CameraComponent wins; MainCamera serves only while its object is active.
    if (CameraComponent* c = CameraComponent::Main()) return c->camera(viewport);
    if (MainCamera* m = MainCamera::main.get(); m && m->gameObject()->activeInHierarchy()) {
        // Works on a copy, so the position and viewport set here do not change the stored camera.
        Camera cam = m->camera;
        cam.position = m->transform().position();
        cam.SetViewport(viewport);
        return cam;
    }
    return std::nullopt;
}

void AppFrame::Render(Renderer& r, glm::ivec2 framebuffer) {
    r.BeginFrame(framebuffer, kSky);
    // Without a camera the scene is still drawn, with whatever camera the renderer holds.
    if (auto cam = WorldCamera(framebuffer)) r.SetCamera(*cam);
    RenderScene(r);
    for (auto& [id, draw] : drawers()) {
        (void)id;
        draw(r);
    }
    UiSystem::Get().Render(r);
    r.EndFrame();
}

}  // namespace tb

#include "engine/ui/RenderContent.h"

namespace tb {

void RegisterSceneDrawContent() {
    RegisterRenderContent();
    RegisterFigureImageContent();
}

}  // namespace tb
