/*
 * Chooses the persistent store at compile time: localStorage under Emscripten, SQLite elsewhere.
 * The other platform's factory becomes a stub that logs and returns null, so shared code links in
 * both builds.
 */
#include "engine/core/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/UserData.h"

namespace tb {

#ifdef __EMSCRIPTEN__
std::unique_ptr<PreferenceStore> MakeSqlitePreferenceStore(const std::string& path) {
    log::Error("Preference store " + path + ": no SQLite in the browser build");
    return nullptr;
}

std::unique_ptr<PreferenceStore> MakePersistentPreferenceStore() { return MakeLocalStoragePreferenceStore(); }
#else
std::unique_ptr<PreferenceStore> MakeLocalStoragePreferenceStore() {
    log::Error("Preference store: localStorage exists only in the browser build");
    return nullptr;
}

// Passes on a null from the SQLite factory, which has logged the reason by then.
std::unique_ptr<PreferenceStore> MakePersistentPreferenceStore() {
    return MakeSqlitePreferenceStore((UserDataDir() / "preferences.sqlite").string());
}
#endif

}  // namespace tb
