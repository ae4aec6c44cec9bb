#include "app/GameApp.h"

#include <cstdio>
#include <cstdlib>

#include "app/StaticVar.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/driver/Driver.h"
#include "engine/platform/FrameHooks.h"
#include "engine/platform/Input.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/UserData.h"

namespace tb {

namespace {
bool installStorage(const GameOptions& options) {
    if (!options.dataDir.empty()) SetUserDataDir(options.dataDir);
    auto store = MakePersistentPreferenceStore();
    if (!store) return false;  // the factory logged why
    PreferenceStore::Install(std::move(store));
    return true;
}

// Frame phase 1: queued pointer and key events take effect.
void installInputHook() {
    static bool done = false;
    if (done) return;
    done = true;
    Engine::Get().AddHook(FramePhase::BeginFrame, [](float) { Input::BeginFrame(); });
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
}

bool BootGame(const GameOptions& options) {
    if (!options.contentDir.empty()) SetContentRoot(options.contentDir);
    // One content folder for every reader of packed texts.
    StaticVar::SetTextLoader([](std::string_view path) { return LoadText(path); });
    if (!installStorage(options)) return false;
    InstallPlatformFrameHooks();
    installInputHook();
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
    if (!BootGame(options)) return 1;
    // The window and render loop come with the presentation layer.
    std::fprintf(stderr,
                 "towerbrawl: the windowed game is not assembled yet; run it headless "
                 "(towerbrawl --help)\n");
    return 1;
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
