/*
 * Finds the user data folder and reads, replaces and cleans up files on disk. UserDataDir works
 * the folder out anew at each call, from one shared override or else the platform default. Writes
 * fill a hidden temporary beside the target and take its name by rename. In the browser
 * MountUserData has to load the files first, and WriteFileAtomic asks for a save to IndexedDB
 * after a successful rename.
 */
#include "engine/platform/UserData.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "engine/core/Log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace fs = std::filesystem;

namespace tb {
namespace {

fs::path& overrideDir() {
    static fs::path dir;
    return dir;
}

#ifdef __EMSCRIPTEN__
constexpr const char* kWebDataDir = "/userdata";

// clang-format off
EM_JS(void, tb_mount_idbfs, (const char* dir), {
    var path = UTF8ToString(dir);
    Module.tbUserDataReady = false;
    try { FS.mkdir(path); } catch (e) {}
    try {
        FS.mount(IDBFS, {}, path);
    } catch (e) {
        console.error('user data folder cannot be mounted: ' + e);
        // A failed mount counts as ready too, or code waiting on UserDataReady would wait forever.
        Module.tbUserDataReady = true;
        return;
    }
    FS.syncfs(true, function(err) {
        if (err) console.error('user data folder cannot be loaded: ' + err);
        Module.tbUserDataReady = true;
    });
});
// An unset flag, as before any mount, also reads as ready; only an explicit false means loading is
// under way.
EM_JS(int, tb_user_data_ready, (void), { return Module.tbUserDataReady === false ? 0 : 1; });
EM_JS(void, tb_flush_idbfs, (void), {
    if (Module.tbUserDataReady === false) return;  // never overwrite what has not been loaded yet
    // Saves still running (read by tests before a reload).
    Module.tbUserDataPending = (Module.tbUserDataPending || 0) + 1;
    FS.syncfs(false, function(err) {
        Module.tbUserDataPending--;
        if (err) console.error('user data folder cannot be saved: ' + err);
    });
});
// clang-format on
#endif

fs::path defaultDir() {
#ifdef __EMSCRIPTEN__
    return fs::path(kWebDataDir);
#else
    // A relative value is skipped and HOME tried next, since it would make the folder depend on
    // the working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) {
        return fs::path(xdg) / "towerbrawl";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return fs::path(home) / ".local" / "share" / "towerbrawl";
    }
    // No home at all (a bare service account): stay usable.
    return fs::temp_directory_path() / "towerbrawl";
#endif
}

}  // namespace

fs::path UserDataDir() {
    fs::path dir = overrideDir().empty() ? defaultDir() : overrideDir();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) log::Error("User data folder " + dir.string() + " cannot be created: " + ec.message());
    return dir;
}

void SetUserDataDir(fs::path dir) { overrideDir() = std::move(dir); }

std::optional<std::string> ReadFile(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    // Streaming an empty file sets the fail bit on out, not on in, so testing only in.bad() gives
    // an empty string for it rather than nullopt.
    if (in.bad()) return std::nullopt;
    return std::move(out).str();
}

int RemoveStaleTemporaries(const fs::path& path) {
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    // Must match the name built in WriteFileAtomic: for saves/a.db the prefix is .a.db.tmp, which
    // the random digits follow.
    const std::string prefix = "." + path.filename().string() + ".tmp";
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        std::error_code rm;
        if (fs::remove(it->path(), rm)) ++removed;
    }
    return removed;
}

bool WriteFileAtomic(const fs::path& path, std::string_view content, WriteSync sync) {
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    // A unique temporary name in the same folder, so the rename stays on one
    // file system and two writers never share a temporary.
    std::random_device rd;
    const fs::path tmp = dir / ("." + path.filename().string() + ".tmp" + std::to_string(rd()));
    // O_EXCL refuses a name that already exists, so a clash of random numbers fails the write
    // instead of truncating another writer's file.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        log::Error("Cannot write " + path.string() + ": " + std::strerror(errno));
        return false;
    }
    const char* p = content.data();
    std::size_t left = content.size();
    bool ok = true;
    // One call may take only part of the data: if 4 of 10 bytes go, p moves on by 4 and left falls
    // to 6. Empty content skips the loop and yields an empty file.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    const int savedErrno = errno;
    // Has to come before the rename, or after a power loss the target name could point at content
    // that never reached the disk.
    if (ok && sync == WriteSync::Durable && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        log::Error("Cannot write " + path.string() + ": " + std::strerror(errno ? errno : savedErrno));
        ::unlink(tmp.c_str());
        return false;
    }
#ifdef __EMSCRIPTEN__
    FlushUserData();
#else
    // The rename itself is on disk only once the folder is synced.
    if (sync == WriteSync::Cache) return true;
    if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
#endif
    return true;
}

void MountUserData() {
#ifdef __EMSCRIPTEN__
    static bool mounted = false;
    // A second mount would set the ready flag back to false and hold up flushes.
    if (mounted) return;
    mounted = true;
    tb_mount_idbfs(kWebDataDir);
#endif
}

bool UserDataReady() {
#ifdef __EMSCRIPTEN__
    return tb_user_data_ready() != 0;
#else
    return true;
#endif
}

void FlushUserData() {
#ifdef __EMSCRIPTEN__
    tb_flush_idbfs();
#endif
}

}  // namespace tb
