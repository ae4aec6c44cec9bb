#include "app/GameApp.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "app/Showcase.h"
#include "app/StaticVar.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/driver/Driver.h"
#include "engine/platform/FrameHooks.h"
#include "engine/platform/Input.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/UserData.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRender.h"
#include "engine/ui/Ui.h"
#include "engine/ui/Presentation.h"
#include "engine/ui/RenderContent.h"
#include "engine/ui/UiContent.h"

namespace tb {

namespace {
bool installStorage(const GameOptions& options) {
    if (!options.dataDir.empty()) SetUserDataDir(options.dataDir);
    auto store = MakePersistentPreferenceStore();
    if (!store) return false;  // the factory logged why
    PreferenceStore::Install(std::move(store));
    return true;
}

// Frame phase 1: queued pointer and key events take effect and reach the
// UI; the render phase draws. Without a window (headless runs) nothing is
// drawn but UI presses still land.
void installPresentation() {
    if (!Presentation::installed()) Presentation::Install(nullptr);
}

void registerContentTypes() {
    RegisterRenderContent();
    RegisterUiContent();
    RegisterShowcaseContent();
}

// A window run: the frame loop's state (kept off the stack because the
// browser's main loop outlives RunWindowed's frame).
struct WindowRun {
    std::unique_ptr<Window> window;
    std::string screenshot;
    std::vector<ScreenClick> clicks;
    std::chrono::steady_clock::time_point last;
    int frame = 0;
    int shotFrame = -1;
    int exitCode = 0;
};

// Scripted clicks start once the first frames have settled (window shown,
// first layout done); each press and release gets a frame of its own, and
// the screenshot is the frame after the last release.
constexpr int kSettleFrames = 5;
// Longest frame step: a stall (breakpoint, dragged window) is not a jump.
constexpr double kMaxFrameSeconds = 0.1;
#ifndef __EMSCRIPTEN__
constexpr double kTargetFrameSeconds = 1.0 / 60.0;
#endif

void feedScriptedClicks(WindowRun& run) {
    const int f = run.frame - kSettleFrames;
    if (f < 0) return;
    const std::size_t i = std::size_t(f / 2);
    if (i >= run.clicks.size()) return;
    const glm::vec2 at(run.clicks[i].x, run.clicks[i].y);
    if (f % 2 == 0) Input::FeedPointerMove(at);
    Input::FeedPointer(f % 2 == 0, at);
}

// One frame; false when the run is over.
bool stepFrame(WindowRun& run) {
    const auto now = std::chrono::steady_clock::now();
    const double delta = std::clamp(std::chrono::duration<double>(now - run.last).count(), 0.0, kMaxFrameSeconds);
    run.last = now;
    const bool shoot = run.frame == run.shotFrame;
    if (run.shotFrame >= 0) {
        feedScriptedClicks(run);
        if (shoot) {
            std::error_code ec;
            std::filesystem::remove(run.screenshot, ec);  // a stale file must not pass for this frame
            Presentation::RequestScreenshot(run.screenshot);
        }
    }
    Engine::Get().Tick(delta);
    if (shoot) {
        run.exitCode = std::filesystem::exists(run.screenshot) ? 0 : 1;
        return false;
    }
    ++run.frame;
    return !run.window->shouldClose();
}

WindowRun& theRun() {
    static WindowRun run;
    return run;
}
}  // namespace

void ConnectDriverInput() {
    Driver::SetPointerSink([](PointerPhase phase, glm::vec2 at) {
        if (phase == PointerPhase::Move)
            Input::FeedPointerMove(at);
        else
            Input::FeedPointer(phase == PointerPhase::Press, at);
    });
    Driver::SetKeySink([](const std::string& key) { Input::FeedKeyUp(key); });
    Driver::SetWorldToScreen([](const glm::vec3& world) -> std::optional<glm::vec2> {
        const CameraComponent* cam = CameraComponent::Main();
        if (!cam) return std::nullopt;
        return cam->camera(Presentation::screen()).WorldToScreen(world);
    });
    // UI nodes by the centre of their rectangle, laid out now so a tap in
    // the first frame, or after a move, lands where the node is.
    Driver::SetNodeScreenPoint([](GameObject& node) -> std::optional<glm::vec2> {
        const RectTransform* rt = node.GetComponent<RectTransform>();
        if (!rt) return std::nullopt;
        UiSystem::Get().Layout(Presentation::screen());
        if (!rt->canvas()) return std::nullopt;
        return rt->canvas()->CanvasToScreen(rt->CanvasPoint(rt->rectMin() + rt->size() * 0.5f));
    });
}

bool BootGame(const GameOptions& options) {
    if (!options.contentDir.empty()) SetContentRoot(options.contentDir);
    // One content folder for every reader of packed texts.
    StaticVar::SetTextLoader([](std::string_view path) { return LoadText(path); });
    if (!installStorage(options)) return false;
    InstallPlatformFrameHooks();
    installPresentation();
    registerContentTypes();
    InstallContentSceneBuilder();

    std::string first = options.scene.empty() ? kFirstScene : options.scene;
    if (!SceneContentExists(first)) {
        if (!options.scene.empty()) {
            log::Error("no scene '" + first + "' in " + (ContentRoot() / "scenes").generic_string());
            return false;
        }
        log::Warning("no first scene '" + first + "' in the content yet; starting empty");
        return true;
    }
    return SceneManager::LoadSceneImmediate(first);
}

int RunWindowed(const GameOptions& options) {
    log::SetEcho(true);
    WindowRun& run = theRun();
    std::string error;
    run.window = Window::Create(WindowConfig{}, &error);
    if (!run.window) {
        std::fprintf(stderr, "towerbrawl: %s\n", error.c_str());
        return 1;
    }
    if (!Renderer::Get().Init(Renderer::Mode::GL, &error)) {
        std::fprintf(stderr, "towerbrawl: cannot start the renderer: %s\n", error.c_str());
        return 1;
    }
    Presentation::Install(run.window.get());
    if (!BootGame(options)) return 1;

    run.screenshot = options.screenshot;
    run.clicks = options.clicks;
    if (!run.screenshot.empty()) run.shotFrame = kSettleFrames + 2 * int(run.clicks.size());
    run.last = std::chrono::steady_clock::now();
#ifdef __EMSCRIPTEN__
    // The browser calls us once per animation frame; this never returns.
    emscripten_set_main_loop([] {
        if (!stepFrame(theRun())) emscripten_cancel_main_loop();
    }, 0, 1);
    return 0;
#else
    while (stepFrame(run)) {
        // Vsync paces most displays; this keeps a virtual one near 60 frames a second.
        const auto spent = std::chrono::steady_clock::now() - run.last;
        const auto target = std::chrono::duration<double>(kTargetFrameSeconds);
        if (spent < target) std::this_thread::sleep_for(target - spent);
    }
    const int code = run.exitCode;
    Presentation::Uninstall();
    Engine::Get().Reset();
    Renderer::Get().Shutdown();
    run.window.reset();
    return code;
#endif
}

bool HasDisplay() {
#ifdef __EMSCRIPTEN__
    return true;
#else
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(var);
        if (v && *v) return true;
    }
    return false;
#endif
}

}  // namespace tb
