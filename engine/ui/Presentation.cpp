/*
 * Ties window, input, UI and renderer into the engine's frame through two hooks that share one
 * static State. The BeginFrame hook takes in events and input, and the Render hook draws the scene
 * with the UI after it. Without a window the same hooks run against the headless size.
 */
#include "engine/ui/Presentation.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRender.h"
#include "engine/ui/Ui.h"

namespace tb {
namespace {

struct State {
    Window* window = nullptr;
    Color clear;
    glm::ivec2 headless{1080, 1920};
    int beginHook = -1, renderHook = -1;
    std::string screenshot;
};

State& S() {
    static State s;
    return s;
}

}  // namespace

glm::ivec2 Presentation::screen() {
    State& s = S();
    return s.window ? s.window->framebufferSize() : s.headless;
}

// Each side is raised to at least one pixel: 0x1920 becomes 1x1920.
void Presentation::SetHeadlessScreen(glm::ivec2 pixels) { S().headless = glm::max(pixels, glm::ivec2(1)); }

bool Presentation::installed() { return S().beginHook >= 0; }

void Presentation::Install(Window* window, Color clear) {
    State& s = S();
    s.window = window;
    s.clear = clear;
    // The window and colour are already replaced here, so a repeated call changes them without
    // adding a second pair of hooks.
    if (s.beginHook >= 0) return;
    s.beginHook = Engine::Get().AddHook(FramePhase::BeginFrame, [](float) {
        State& st = S();
        if (st.window) st.window->PollEvents();
        Input::BeginFrame();
        UiSystem::Get().ProcessInput(screen());
    });
    s.renderHook = Engine::Get().AddHook(FramePhase::Render, [](float) {
        State& st = S();
        Renderer& r = Renderer::Get();
        r.BeginFrame(screen(), st.clear);
        RenderScene(r);
        UiSystem::Get().Render(r);
        r.EndFrame();
        // Saved after EndFrame and before the swap, so the picture is of the frame just drawn. The
        // request is cleared first, so a failed save is logged once and not retried.
        if (!st.screenshot.empty()) {
            std::string path = std::move(st.screenshot);
            st.screenshot.clear();
            std::string error;
            if (r.SaveScreenshot(path, &error))
                log::Info("screenshot saved to " + path);
            else
                log::Error("screenshot " + path + ": " + error);
        }
        if (st.window) st.window->SwapBuffers();
    });
}

void Presentation::Uninstall() {
    State& s = S();
    if (s.beginHook >= 0) Engine::Get().RemoveHook(s.beginHook);
    if (s.renderHook >= 0) Engine::Get().RemoveHook(s.renderHook);
    s.beginHook = s.renderHook = -1;
    s.window = nullptr;
    s.screenshot.clear();
}

// Holds one request: a second call before the next Render replaces the first.
void Presentation::RequestScreenshot(std::string path) { S().screenshot = std::move(path); }

}  // namespace tb
