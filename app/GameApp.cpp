#include "app/GameApp.h"

#include <cstdio>
#include <cstdlib>

#include "engine/content/Content.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/PreferenceStore.h"
#if __has_include("engine/platform/UserData.h")
#include "engine/platform/UserData.h"
#define TB_HAS_USER_DATA 1
#endif

namespace tb {

namespace {
bool installStorage(const GameOptions& options) {
#ifdef TB_HAS_USER_DATA
    if (!options.dataDir.empty()) SetUserDataDir(options.dataDir);
    auto store = MakePersistentPreferenceStore();
    if (!store) return false;  // the factory logged why
    PreferenceStore::Install(std::move(store));
    return true;
#else
    // Until the persistent backend is in, runs keep their data in memory.
    if (!options.dataDir.empty())
        log::Warning("--data-dir " + options.dataDir + " ignored: no persistent preference store in this build");
    return true;
#endif
}
}  // namespace

bool BootGame(const GameOptions& options) {
    if (!options.contentDir.empty()) SetContentRoot(options.contentDir);
    if (!installStorage(options)) return false;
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
