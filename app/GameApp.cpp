#include "app/GameApp.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "ads/AdsSetup.h"
#include "analytics/AnalyticsSink.h"
#include "analytics/OutsideServices.h"
#include "app/AppDriverSteps.h"
#include "app/AppFrame.h"
#include "app/AppLifecycle.h"
#include "app/Boot.h"
#include "app/FrameProfile.h"
#include "app/GameClock.h"
#include "app/GameWiring.h"
#include "app/PageHooks.h"
#include "app/Showcase.h"
#include "engine/audio/Audio.h"
#include "app/StaticVar.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/driver/Driver.h"
#include "engine/platform/Device.h"
#include "engine/platform/FrameHooks.h"
#include "engine/platform/Letterbox.h"
#include "engine/platform/Input.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/UserData.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/ui/LayoutDriverSteps.h"
#include "game/board/BoardContent.h"
#include "game/board/BoardDriver.h"
#include "game/meta/MetaContent.h"
#include "game/session/PlayDriverSteps.h"
#include "game/session/SessionContent.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <unistd.h>
#endif

// Builds whose leak checker reads the heap at exit.
#if defined(__SANITIZE_ADDRESS__)
#define TB_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define TB_LEAK_CHECKED 1
#endif
#endif
#ifndef TB_LEAK_CHECKED
#define TB_LEAK_CHECKED 0
#endif

namespace tb {

namespace {
// A window settles the user data folder before the game boots (its GL
// programs are kept there) and boots with the folder chosen.
bool chooseUserDataDir(const GameOptions& options) {
    if (options.fresh) {
#ifndef __EMSCRIPTEN__
        // A new folder each time: nothing already saved is deleted.
        std::string pattern = (std::filesystem::temp_directory_path() / "towerbrawl-fresh-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            log::Error("--fresh: cannot make a new user data folder under " +
                       std::filesystem::temp_directory_path().string());
            return false;
        }
        SetUserDataDir(pattern);
        log::Info("fresh user data folder " + pattern);
#endif
    } else if (!options.dataDir.empty()) {
        SetUserDataDir(options.dataDir);
    }
    return true;
}

bool installStorage(const GameOptions& options) {
    if (!chooseUserDataDir(options)) return false;
    auto store = MakePersistentPreferenceStore();
    if (!store) return false;  // the factory logged why
    PreferenceStore::Install(std::move(store));
    return true;
}

void registerContent() {
    RegisterGameContent();
    RegisterShowcaseContent();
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
    RegisterAppDriverSteps();
    RegisterAdsDriverSteps();
    RegisterBoardDriverSteps();
    RegisterSessionDriverSteps();
    RegisterPlayDriverSteps();
    RegisterLayoutDriverSteps();
}

bool BootGame(const GameOptions& options) {
    if (!options.contentDir.empty()) SetContentRoot(options.contentDir);
    // One content folder for every reader of packed texts.
    StaticVar::SetTextLoader([](std::string_view path) { return LoadText(path); });
    if (!installStorage(options)) return false;
    frameprofile::Mark("storage");
    InstallPlatformFrameHooks();
    AppFrame::Install();
    AppLifecycle::Install();
    WireGame();
    if (!options.clock.empty()) {
        auto start = GameClock::ParseUtc(options.clock);
        if (!start) {
            log::Error("--clock " + options.clock + ": not a UTC time such as 2026-12-25T00:00:05Z");
            return false;
        }
        GameClock::SetNow(*start);
    }
    InstallBoardLooks();
    InstallContentSceneBuilder();
    Audio::Init(options.headless ? Audio::Mode::Headless : Audio::Mode::Auto);
    frameprofile::Mark("audio");
    // A headless run (tests, CI) never starts a browser: the address is logged.
    if (options.headless)
        SetProcessSpawner([](const std::vector<std::string>& argv) {
            log::Info("OpenURL (headless): " + (argv.size() > 1 ? argv[1] : std::string()));
            return true;
        });
    Audio::HookIntoEngine();
    if (SpriteLibrary::Get().size() == 0) SpriteLibrary::Get().SetDirectory((ContentRoot() / "sprites").string());
    registerContent();
    frameprofile::Mark("content");
#ifdef __EMSCRIPTEN__
    // The page hooks read the report members the driver steps add.
    ConnectDriverInput();
#endif
    InstallPageHooks();
    static bool servicesStarted = false;
    if (!servicesStarted) {
        servicesStarted = true;
        StartOutsideServices();
    }
    frameprofile::Mark("services");
    LoadingScene::skipFakeCount = options.fastBoot;
    if (!options.platform.empty())
        StaticVar::PlayAsPlatform(options.platform == "IOS" ? PlatformType::IOS : PlatformType::Android);
    // Headless runs take the screen shape asked for, letterboxed as a window
    // of that shape shows the game; a window reports its own.
    if (options.headless && options.screenWidth > 0)
        AppFrame::SetScreen(Letterbox({options.screenWidth, options.screenHeight}).size);
    if (!options.levelPack.empty()) {
        std::string error;
        if (!UseLevelPack(options.levelPack, &error)) {
            log::Error("--level-pack " + options.levelPack + ": " + error);
            return false;
        }
    }

    std::string first = options.scene.empty() ? kFirstScene : options.scene;
    if (!SceneContentExists(first)) {
        log::Error("no scene '" + first + "' in " + (ContentRoot() / "scenes").generic_string());
        return false;
    }
    if (!SceneManager::LoadSceneImmediate(first)) return false;
    frameprofile::Mark("scene");
    // The ads stack outlives every scene; the test scene has no use for it.
    if (first != "Showcase") CreateAdsServices();
    return true;
}

namespace {

struct WindowLoop {
    std::unique_ptr<Window> window;
    std::string screenshot;
    double screenshotAfter = 0.0;
    int exitCode = 0;
    std::chrono::steady_clock::time_point last;
    int renderHook = 0;

    bool frame() {
        if (window->shouldClose()) return false;
        frameprofile::BeginFrame();
        pollEvents();
        const auto now = std::chrono::steady_clock::now();
        if (window->paused()) {
            // No frames while away; the first frame back takes in the time
            // spent away as real time (game time is capped per frame).
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return true;
        }
        double delta = std::chrono::duration<double>(now - last).count();
        last = now;
        Engine::Get().Tick(delta);
        frameprofile::BeginSwap();
        window->SwapBuffers();
        frameprofile::EndFrame();
#ifdef __EMSCRIPTEN__
        // For the page: when the first frame was handed to the browser.
        // The start-up marks count from the top of main; the page's clock from navigation.
        static bool shown = false;
        if (!shown) {
            shown = true;
            const std::string marks = frameprofile::MarksJson();
            EM_ASM(
                {
                    window.towerBrawl = window.towerBrawl || {};
                    window.towerBrawl.startMarks = JSON.parse(UTF8ToString($0));
                    window.towerBrawl.firstFrameMs = performance.now();
                },
                marks.c_str());
        }
#else
        if (int fps = AppFrame::targetFrameRate(); fps > 0) {
            const auto due = now + std::chrono::duration<double>(1.0 / fps);
            std::this_thread::sleep_until(std::chrono::time_point_cast<std::chrono::steady_clock::duration>(due));
        }
#endif
        return true;
    }

    bool scripted = false;

    void pollEvents() {
        frameprofile::BeginEvents();
        window->PollEvents();
        AppFrame::SetScreen(window->gameRect().size);
        frameprofile::EndEvents();
    }

    void render() {
        Renderer& r = Renderer::Get();
        if (scripted) pollEvents();
        frameprofile::BeginRender();
        // A landscape window shows the portrait game between bars.
        const GameRect rect = window->gameRect();
        r.SetSurface(window->framebufferSize(), rect.origin);
        AppFrame::Render(r, rect.size);
        if (frameprofile::enabled()) {
            frameprofile::BeginGLWait();
            r.Finish();
        }
        frameprofile::EndRender();
        // Frames a layout check asked to see (driver runs in the window).
        if (auto shot = LayoutShotDue(Time::frameCount())) {
            std::string error;
            if (!r.SaveScreenshot(*shot, &error))
                std::fprintf(stderr, "towerbrawl: screenshot %s failed: %s\n", shot->c_str(), error.c_str());
        }
        if (!screenshot.empty() && Time::unscaledTime() >= screenshotAfter) {
            std::string error;
            if (r.SaveScreenshot(screenshot, &error)) {
                std::fprintf(stderr, "towerbrawl: screenshot written to %s\n", screenshot.c_str());
            } else {
                std::fprintf(stderr, "towerbrawl: screenshot failed: %s\n", error.c_str());
                exitCode = 1;
            }
            screenshot.clear();
            if (!scripted) window->RequestClose();
        }
        if (scripted) {
            frameprofile::BeginSwap();
            window->SwapBuffers();
            frameprofile::EndFrame();
        }
    }
};

#ifdef __EMSCRIPTEN__
void webFrame(void* loop) { static_cast<WindowLoop*>(loop)->frame(); }
#endif

}  // namespace

int RunHeadless(const GameOptions& options) {
    const int code = Driver::RunFiles(options.script, options.report, options.seed,
                                      [&options] { return BootGame(options); });
#if !defined(__EMSCRIPTEN__) && !TB_LEAK_CHECKED
    // The report is written and every save went through as it was made:
    // freeing the world object by object would only delay the exit. The
    // store is closed first (its log stays for the next start).
    PreferenceStore::Install(MakeMemoryPreferenceStore());
    std::fflush(nullptr);
    _exit(code);
#else
    // Leak checks look at what is left at exit: leave nothing.
    Engine::Get().Reset();
    Audio::Shutdown();
    return code;
#endif
}

int RunWindowed(const GameOptions& given) {
    log::SetEcho(true);
    // A player's run can last for hours: keep only the recent log lines and
    // analytics records in memory (the files keep the rest). Driver runs
    // keep more, for their reports.
    log::SetCapacity(kPlayLogLines);
    AnalyticsSink::SetMemoryCapacity(kPlayAnalyticsRecords);
    static WindowLoop loop;
    Window::PrepareEnvironment();
    // The sound device opens while the window does.
    Audio::OpenAhead();
    std::string error;
    WindowConfig config;
    if (given.screenWidth > 0 && given.screenHeight > 0) {
        config.width = given.screenWidth;
        config.height = given.screenHeight;
        config.fitScreen = false;  // a size asked for is kept
    }
    loop.window = Window::Create(config, &error);
    if (!loop.window) {
        std::fprintf(stderr, "towerbrawl: cannot open the game window: %s\n", error.c_str());
        return 1;
    }
    frameprofile::Mark("window");
    GameOptions options = given;
    std::filesystem::path programDir;
#ifndef __EMSCRIPTEN__
    // The browser links its programs every time and mounts its folder later.
    if (!chooseUserDataDir(given)) return 1;
    options.fresh = false;
    options.dataDir = UserDataDir().string();
    programDir = UserDataDir() / "programs";
#endif
    if (!Renderer::Get().Init(Renderer::Mode::GL, &error, programDir)) {
        std::fprintf(stderr, "towerbrawl: cannot draw in the window: %s\n", error.c_str());
        return 1;
    }
    frameprofile::Mark("renderer");
    AppFrame::SetScreen(loop.window->gameRect().size);
    loop.window->onPause = [](bool paused) { AppLifecycle::Pause(paused); };
    loop.window->onFocus = [](bool focused) { AppLifecycle::Focus(focused); };
    loop.screenshot = options.screenshot;
    loop.screenshotAfter = options.screenshotAfter;
#ifndef __EMSCRIPTEN__
    if (!options.script.empty()) {
        // The driver ticks the fixed clock; every frame is drawn and shown.
        loop.scripted = true;
        loop.renderHook = Engine::Get().AddHook(FramePhase::Render, [](float) { loop.render(); });
        const int frameHook = Engine::Get().AddHook(FramePhase::BeginFrame, [](float) { frameprofile::BeginFrame(); });
        const int code = Driver::RunFiles(options.script, options.report, options.seed, [&options] {
            const bool ok = BootGame(options);
            frameprofile::Mark("boot");
            return ok;
        });
        Engine::Get().RemoveHook(frameHook);
        Engine::Get().RemoveHook(loop.renderHook);
        const bool profiled = frameprofile::Write();
        Engine::Get().Reset();
        Audio::Shutdown();
        Renderer::Get().Shutdown();
        loop.window.reset();
        return code != 0 ? code : (profiled ? loop.exitCode : 1);
    }
#endif
    if (!BootGame(options)) return 1;
    frameprofile::Mark("boot");
    loop.renderHook = Engine::Get().AddHook(FramePhase::Render, [](float) { loop.render(); });
    loop.last = std::chrono::steady_clock::now();
#ifdef __EMSCRIPTEN__
    emscripten_set_main_loop_arg(webFrame, &loop, 0, true);
    return 0;
#else
    while (loop.frame()) {
    }
    Engine::Get().RemoveHook(loop.renderHook);
    if (!frameprofile::Write() && loop.exitCode == 0) loop.exitCode = 1;
    Engine::Get().Reset();
    Audio::Shutdown();
    Renderer::Get().Shutdown();  // GL objects go before the context
    loop.window.reset();
    return loop.exitCode;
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
