#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include "engine/core/Log.h"
#include "engine/platform/PreferenceStore.h"

namespace tb {
namespace {

// One row per key: either int_value or text_value is set, never both.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " int_value INTEGER,"
    " text_value TEXT,"
    " CHECK ((int_value IS NULL) <> (text_value IS NULL)))";

class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt_); }
    bool Prepare(sqlite3* db, const char* sql) { return sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK; }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Resets and clears bindings when a use of a cached statement ends.
class Use {
public:
    explicit Use(const Statement& s) : stmt_(s.get()) {}
    ~Use() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    sqlite3_stmt* operator*() const { return stmt_; }

private:
    sqlite3_stmt* stmt_;
};

void BindText(sqlite3_stmt* s, int index, std::string_view text) {
    // SQLITE_TRANSIENT: the view may not outlive the call.
    sqlite3_bind_text(s, index, text.empty() ? "" : text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string ColumnText(sqlite3_stmt* s, int column) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s, column))) : std::string();
}

using Clock = std::chrono::steady_clock;

// How the log is folded into the database file. The game's connection never
// syncs: a commit is in the write-ahead log (the operating system holds it)
// when the call returns, which is what survives a killed process. A second
// connection on a thread of its own folds the log in once the game has made
// no write for a moment (or the log has grown long): a passive checkpoint,
// which waits for nobody and syncs the log before and the file after it
// copies, then, with the game's writes held for a few microseconds, empties
// the log so the next write starts it afresh.
//
// A new log is started by overwriting the old one from the top. Should a
// power loss keep some of the new pages and some of the old, the old log
// could be replayed in part over a newer file; SQLite's answer is to sync the
// new log header before the first page goes after it. Here an emptied
// (truncated) log holds no old pages to mix with, so the header goes unsynced.
// Only while the log may be wholly folded but not yet emptied would a write
// restart it in place: writes made then keep SQLite's header sync.
constexpr auto kQuietBeforeFold = std::chrono::milliseconds(250);
constexpr int kFoldAnywayAtFrames = 1000;  // SQLite's own checkpoint interval
constexpr auto kRetryFold = std::chrono::seconds(1);

class SqlitePreferenceStore final : public PreferenceStore {
public:
    SqlitePreferenceStore(sqlite3* db, std::string path) : conn_{db}, db_(db), path_(std::move(path)) {
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // A log left by an earlier run may be wholly folded (by a process
        // still running): until the first fold, writes keep the header sync,
        // which costs nothing unless the log really restarts. A missing or
        // empty log has no old pages to mix with.
        std::error_code ec;
        const auto logSize = std::filesystem::file_size(path_ + "-wal", ec);
        mayRestartInPlace_ = !ec && logSize > 0;
    }

    ~SqlitePreferenceStore() override {
        if (!folder_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        folder_.join();
    }

    // Hands checkpoints to the folding thread (the commit hook replaces
    // SQLite's automatic checkpoint). Without a thread the game's connection
    // checkpoints and syncs as SQLite does by default.
    void StartFolding() {
        sqlite3_wal_hook(db_, &SqlitePreferenceStore::OnCommit, this);
        try {
            folder_ = std::thread([this] { Fold(); });
        } catch (const std::system_error& e) {
            folderTrouble_ = std::string("cannot start the log folding thread: ") + e.what();
            folderGone_ = true;
        }
    }

    bool PrepareAll() {
        return get_.Prepare(db_, "SELECT int_value, text_value FROM prefs WHERE key = ?1") &&
               setInt_.Prepare(db_,
                               "INSERT INTO prefs (key, int_value, text_value) VALUES (?1, ?2, NULL)"
                               " ON CONFLICT(key) DO UPDATE SET int_value = excluded.int_value, text_value = NULL") &&
               setText_.Prepare(db_,
                                "INSERT INTO prefs (key, int_value, text_value) VALUES (?1, NULL, ?2)"
                                " ON CONFLICT(key) DO UPDATE SET int_value = NULL, text_value = excluded.text_value") &&
               delete_.Prepare(db_, "DELETE FROM prefs WHERE key = ?1") &&
               deleteAll_.Prepare(db_, "DELETE FROM prefs") &&
               all_.Prepare(db_, "SELECT key, int_value, text_value FROM prefs ORDER BY key") &&
               version_.Prepare(db_, "PRAGMA data_version");
    }

    bool HasKey(std::string_view key) const override {
        Row scratch;
        return Lookup(key, "HasKey", scratch).present;
    }

    int32_t GetInt(std::string_view key, int32_t def) const override {
        Row scratch;
        const Row& r = Lookup(key, "GetInt", scratch);
        if (!r.present || !r.isInt) return def;
        if (r.i < std::numeric_limits<int32_t>::min() || r.i > std::numeric_limits<int32_t>::max()) return def;
        return static_cast<int32_t>(r.i);
    }

    std::string GetString(std::string_view key, std::string_view def) const override {
        Row scratch;
        const Row& r = Lookup(key, "GetString", scratch);
        if (!r.present || !r.hasText) return std::string(def);
        return r.text;
    }

    bool SetInt(std::string_view key, int32_t value) override {
        Writing w(*this);
        Use s(setInt_);
        BindText(*s, 1, key);
        sqlite3_bind_int64(*s, 2, value);
        Row r;
        r.present = r.isInt = true;
        r.i = value;
        return Kept(key, std::move(r), Written(Step(*s, "SetInt", true)));
    }

    bool SetString(std::string_view key, std::string_view value) override {
        Writing w(*this);
        Use s(setText_);
        BindText(*s, 1, key);
        BindText(*s, 2, value);
        Row r;
        r.present = r.hasText = true;
        r.text.assign(value);
        return Kept(key, std::move(r), Written(Step(*s, "SetString", true)));
    }

    bool SetMany(const std::vector<std::pair<std::string, Value>>& entries) override {
        // One transaction: a crash leaves every entry or none.
        Writing w(*this);
        if (!Run("BEGIN IMMEDIATE", "SetMany")) return Written(SQLITE_FULL);
        for (const auto& [key, value] : entries) {
            Statement& st = std::holds_alternative<int32_t>(value) ? setInt_ : setText_;
            Use s(st);
            BindText(*s, 1, key);
            if (const auto* i = std::get_if<int32_t>(&value)) sqlite3_bind_int64(*s, 2, *i);
            else BindText(*s, 2, std::get<std::string>(value));
            const int rc = Step(*s, "SetMany", true);
            if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
                Run("ROLLBACK", "SetMany");
                rows_.clear();
                return Written(rc);
            }
        }
        // Read again after the transaction, whichever way it went.
        rows_.clear();
        if (!Run("COMMIT", "SetMany")) {
            Run("ROLLBACK", "SetMany");
            return Written(SQLITE_FULL);
        }
        return Written(SQLITE_DONE);
    }

    bool DeleteKey(std::string_view key) override {
        Writing w(*this);
        Use s(delete_);
        BindText(*s, 1, key);
        return Kept(key, Row{}, Written(Step(*s, "DeleteKey", true)));
    }

    bool DeleteAll() override {
        Writing w(*this);
        Use s(deleteAll_);
        rows_.clear();
        return Written(Step(*s, "DeleteAll", true));
    }

    std::vector<std::pair<std::string, Value>> All() const override {
        std::vector<std::pair<std::string, Value>> out;
        Use s(all_);
        int rc;
        while ((rc = sqlite3_step(*s)) == SQLITE_ROW) {
            std::string key = ColumnText(*s, 0);
            if (sqlite3_column_type(*s, 1) == SQLITE_INTEGER) {
                out.emplace_back(std::move(key), static_cast<int32_t>(sqlite3_column_int64(*s, 1)));
            } else {
                out.emplace_back(std::move(key), ColumnText(*s, 2));
            }
        }
        if (rc != SQLITE_DONE) LogFailure("All", rc);
        return out;
    }

private:
    // A key's row as the game's connection last read or wrote it.
    struct Row {
        bool present = false;
        bool isInt = false;  // int_value is an integer
        sqlite3_int64 i = 0;
        bool hasText = false;  // text_value is not null
        std::string text;
    };

    // The game reads the same few keys (the save document above all) many
    // times a second. Rows are kept in memory for as long as no other
    // connection commits, which PRAGMA data_version tells at the cost of a
    // look at the log's header rather than a walk of the table.
    bool Fresh() const {
        Use s(version_);
        if (sqlite3_step(*s) != SQLITE_ROW) {
            rows_.clear();
            dataVersion_ = -1;
            return false;
        }
        const sqlite3_int64 v = sqlite3_column_int64(*s, 0);
        if (v != dataVersion_) {
            rows_.clear();
            dataVersion_ = v;
        }
        return true;
    }

    const Row& Lookup(std::string_view key, const char* op, Row& scratch) const {
        const bool fresh = Fresh();
        if (fresh)
            if (auto it = rows_.find(key); it != rows_.end()) return it->second;
        Use s(get_);
        BindText(*s, 1, key);
        const int rc = Step(*s, op);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return scratch;  // read again next time
        if (rc == SQLITE_ROW) {
            scratch.present = true;
            scratch.isInt = sqlite3_column_type(*s, 0) == SQLITE_INTEGER;
            if (scratch.isInt) scratch.i = sqlite3_column_int64(*s, 0);
            scratch.hasText = sqlite3_column_type(*s, 1) != SQLITE_NULL;
            if (scratch.hasText) scratch.text = ColumnText(*s, 1);
        }
        if (!fresh) return scratch;
        return rows_.insert_or_assign(std::string(key), std::move(scratch)).first->second;
    }

    // After a write of one key: its row as written, or read again when the
    // write failed.
    bool Kept(std::string_view key, Row row, bool ok) {
        if (!ok) {
            rows_.clear();
            return ok;
        }
        if (dataVersion_ >= 0) rows_.insert_or_assign(std::string(key), std::move(row));
        return ok;
    }

    // Held around every write of the game's connection: the folding thread
    // takes it to empty the log and to change what a write must sync.
    class Writing {
    public:
        explicit Writing(SqlitePreferenceStore& s) : lock_(s.mutex_) {
            if (!s.folderTrouble_.empty()) s.TakeFolderTrouble();
            if (s.syncHeader_ != s.mayRestartInPlace_) {
                s.syncHeader_ = s.mayRestartInPlace_;
                // Applied when the statement is compiled: not a cached one.
                s.Run(s.syncHeader_ ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=OFF", "SetSync");
            }
        }

    private:
        std::lock_guard<std::mutex> lock_;
    };

    // After each commit of the game's connection, with mutex_ held.
    static int OnCommit(void* self, sqlite3*, const char*, int frames) {
        auto& s = *static_cast<SqlitePreferenceStore*>(self);
        s.framesInLog_ = frames;
        s.lastCommit_ = Clock::now();
        ++s.commits_;
        if (!s.foldDue_ || frames >= kFoldAnywayAtFrames) {
            s.foldDue_ = true;
            s.wake_.notify_one();
        }
        return SQLITE_OK;
    }

    // A trouble of the folding thread, logged on the game's thread (the
    // log is not shared between threads).
    void TakeFolderTrouble() {
        log::Error("PreferenceStore: " + folderTrouble_);
        folderTrouble_.clear();
        if (folderGone_) {
            // Without the thread the game's connection checkpoints itself.
            sqlite3_wal_autocheckpoint(db_, kFoldAnywayAtFrames);
            mayRestartInPlace_ = true;
            folderGone_ = false;
        }
    }

    void Fold() {
        sqlite3* folder = nullptr;
        if (sqlite3_open_v2(path_.c_str(), &folder, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            std::lock_guard lock(mutex_);
            folderTrouble_ = "cannot open the log folding connection: " +
                             std::string(folder ? sqlite3_errmsg(folder) : "out of memory");
            folderGone_ = true;
            sqlite3_close(folder);
            return;
        }
        sqlite3_db_config(folder, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // A connection learns that the file is in WAL mode on its first read.
        sqlite3_exec(folder, "SELECT 1 FROM prefs LIMIT 1", nullptr, nullptr, nullptr);
        // Emptying the log waits only for a read of the game's in flight.
        sqlite3_busy_handler(
            folder,
            [](void*, int tries) {
                if (tries >= 20) return 0;
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                return 1;
            },
            nullptr);
        std::unique_lock lock(mutex_);
        Clock::time_point notBefore = Clock::now();
        while (!stop_) {
            const Clock::time_point due = std::max(notBefore, lastCommit_ + kQuietBeforeFold);
            if (!foldDue_) {
                wake_.wait(lock);
                continue;
            }
            if (framesInLog_ < kFoldAnywayAtFrames && Clock::now() < due) {
                wake_.wait_until(lock, due);
                continue;
            }
            foldDue_ = false;
            const unsigned long long commitsBefore = commits_;
            mayRestartInPlace_ = true;
            lock.unlock();
            int logFrames = 0, folded = 0;
            const int rc = sqlite3_wal_checkpoint_v2(folder, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &folded);
            lock.lock();
            notBefore = Clock::now() + kRetryFold;
            if (rc != SQLITE_OK || logFrames < 0) {
                // Busy with another process's checkpoint, or an I/O error:
                // writes keep the header sync until a fold goes through.
                if (rc != SQLITE_OK && rc != SQLITE_BUSY) folderTrouble_ = std::string("folding the log failed: ") + sqlite3_errmsg(folder);
                foldDue_ = true;
                continue;
            }
            if (folded < logFrames || logFrames == 0 || commits_ != commitsBefore) {
                // Not wholly folded (a reader held some back, or the game
                // wrote meanwhile): no write can restart the log in place.
                mayRestartInPlace_ = false;
                foldDue_ = foldDue_ || folded < logFrames || commits_ != commitsBefore;
                continue;
            }
            // Wholly folded and the game's writes are held: empty the log.
            if (sqlite3_wal_checkpoint_v2(folder, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_OK) {
                mayRestartInPlace_ = false;
                framesInLog_ = 0;
                // The emptying itself reaches the disk soon, off the game's way.
                lock.unlock();
                sqlite3_file* log = nullptr;
                if (sqlite3_file_control(folder, nullptr, SQLITE_FCNTL_JOURNAL_POINTER, &log) == SQLITE_OK && log &&
                    log->pMethods)
                    log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
                lock.lock();
            } else {
                notBefore = Clock::now() + std::chrono::milliseconds(5);
                foldDue_ = true;
            }
        }
        lock.unlock();
        sqlite3_close(folder);
    }

    // Every statement runs on its own in autocommit mode, which makes each
    // write one transaction, in the write-ahead log when the step returns.
    // A failing disk fails every write: those are logged once per spell.
    int Step(sqlite3_stmt* s, const char* op, bool write = false) const {
        const int rc = sqlite3_step(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE && !(write && writesFailing_)) LogFailure(op, rc);
        return rc;
    }

    bool Written(int rc) {
        const bool ok = rc == SQLITE_DONE;
        if (ok && writesFailing_) log::Info("PreferenceStore: writes work again");
        writesFailing_ = !ok;
        return ok;
    }

    bool Run(const char* sql, const char* op) {
        const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) LogFailure(op, rc);
        return rc == SQLITE_OK;
    }

    void LogFailure(const char* op, int rc) const {
        log::Error(std::string("PreferenceStore ") + op + " failed: " + sqlite3_errstr(rc) + " (" +
                   sqlite3_errmsg(db_) + ")");
    }

    // Declared first so it closes the connection after the statements are gone.
    struct Connection {
        sqlite3* db;
        ~Connection() { sqlite3_close(db); }
    } conn_;
    sqlite3* db_;
    std::string path_;
    Statement get_, setInt_, setText_, delete_, deleteAll_, all_, version_;
    mutable std::map<std::string, Row, std::less<>> rows_;
    mutable sqlite3_int64 dataVersion_ = -1;  // of the rows kept; -1: none kept
    bool writesFailing_ = false;
    bool syncHeader_ = false;  // the game's connection is at synchronous=NORMAL (else OFF)

    // Shared with the folding thread, under mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool foldDue_ = true;  // a log left by an earlier run is folded too
    bool mayRestartInPlace_ = false;
    bool folderGone_ = false;
    std::string folderTrouble_;
    int framesInLog_ = 0;
    unsigned long long commits_ = 0;
    Clock::time_point lastCommit_ = Clock::now();
    std::thread folder_;
};

bool Exec(sqlite3* db, const char* sql, const std::string& path) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) == SQLITE_OK) return true;
    log::Error("Preference store " + path + ": " + (err ? err : sqlite3_errmsg(db)));
    sqlite3_free(err);
    return false;
}

}  // namespace

namespace {

enum class OpenResult { Ok, Damaged, Failed };

// Opens or creates the database at path; Damaged when the file is there but
// is not a sound preference database.
OpenResult OpenStore(const std::string& path, std::unique_ptr<PreferenceStore>* out) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        log::Error("Preference store " + path + " cannot be opened: " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
        sqlite3_close(db);
        return OpenResult::Failed;
    }
    // A file we may not write would lose every change; refuse it up front.
    if (sqlite3_db_readonly(db, "main") == 1) {
        log::Error("Preference store " + path + " is read-only");
        sqlite3_close(db);
        return OpenResult::Failed;
    }
    // Another copy of the game may hold the file for a moment.
    sqlite3_busy_timeout(db, 2000);
    // Busy, out of memory or a full disk are not the file's fault: those
    // fail the start as before rather than moving a sound file away.
    const auto damaged = [&](const char* what, bool surely = false) {
        const int code = sqlite3_extended_errcode(db) & 0xff;
        log::Error("Preference store " + path + ": " + what + ": " + sqlite3_errmsg(db));
        sqlite3_close(db);
        return surely || code == SQLITE_NOTADB || code == SQLITE_CORRUPT || code == SQLITE_FORMAT ||
                       code == SQLITE_ERROR
                   ? OpenResult::Damaged
                   : OpenResult::Failed;
    };
    // WAL, and no sync on this connection (the store's class says how the
    // log reaches the disk). Set before the journal mode, so that a new file
    // is not synced either: a new file lost to a power loss is a new player.
    // The schema statement also proves the file is a database.
    if (!Exec(db, "PRAGMA synchronous=OFF", path)) return damaged("cannot be set up");
    if (!Exec(db, "PRAGMA journal_mode=WAL", path)) return damaged("not a database");
    // A scribbled page would otherwise fail reads one by one later on.
    {
        sqlite3_stmt* check = nullptr;
        int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &check, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(check);
        const auto* answer = rc == SQLITE_ROW ? sqlite3_column_text(check, 0) : nullptr;
        const bool sound = answer && std::string_view(reinterpret_cast<const char*>(answer)) == "ok";
        sqlite3_finalize(check);
        if (!sound) return damaged("failed its integrity check", rc == SQLITE_ROW);
    }
    if (!Exec(db, kSchema, path)) return damaged("has no preference table");
    auto store = std::make_unique<SqlitePreferenceStore>(db, path);
    if (!store->PrepareAll()) {
        log::Error("Preference store " + path + " has an unexpected layout: " + sqlite3_errmsg(db));
        return OpenResult::Damaged;
    }
    store->StartFolding();
    *out = std::move(store);
    return OpenResult::Ok;
}

// Whatever rows of a damaged file can still be read, in file order; stops
// at the first damaged page.
std::vector<std::pair<std::string, PreferenceStore::Value>> Salvage(const std::string& path) {
    std::vector<std::pair<std::string, PreferenceStore::Value>> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, int_value, text_value FROM prefs", -1, &s, nullptr) == SQLITE_OK) {
            while (sqlite3_step(s) == SQLITE_ROW) {
                if (sqlite3_column_type(s, 0) == SQLITE_NULL) continue;
                std::string key = ColumnText(s, 0);
                if (sqlite3_column_type(s, 1) == SQLITE_INTEGER) {
                    const sqlite3_int64 v = sqlite3_column_int64(s, 1);
                    if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
                        rows.emplace_back(std::move(key), static_cast<int32_t>(v));
                } else if (sqlite3_column_type(s, 2) != SQLITE_NULL) {
                    rows.emplace_back(std::move(key), ColumnText(s, 2));
                }
            }
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return rows;
}

// A name next to path that is not taken yet.
std::string AsideName(const std::string& path) {
    const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    for (int n = 0;; ++n) {
        std::string name = path + ".damaged-" + std::to_string(stamp) + (n ? "-" + std::to_string(n) : "");
        std::error_code ec;
        if (!std::filesystem::exists(name, ec)) return name;
    }
}

}  // namespace

std::unique_ptr<PreferenceStore> MakeSqlitePreferenceStore(const std::string& path) {
    std::unique_ptr<PreferenceStore> store;
    const OpenResult first = OpenStore(path, &store);
    if (first == OpenResult::Ok) return store;
    if (first == OpenResult::Failed) return nullptr;

    // Damaged: keep the file (and its journal) for support, start a new one
    // with what can still be read, and let the game tell the player.
    const std::string aside = AsideName(path);
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        log::Error("Preference store " + path + " is damaged and cannot be moved aside: " + ec.message());
        return nullptr;
    }
    for (const char* side : {"-wal", "-shm"}) {
        std::error_code sideEc;
        if (std::filesystem::exists(path + side, sideEc)) std::filesystem::rename(path + side, aside + side, sideEc);
    }
    const auto rows = Salvage(aside);
    if (OpenStore(path, &store) != OpenResult::Ok) return nullptr;
    int carried = 0;
    for (const auto& [key, value] : rows) {
        const bool ok = std::holds_alternative<int32_t>(value) ? store->SetInt(key, std::get<int32_t>(value))
                                                               : store->SetString(key, std::get<std::string>(value));
        carried += ok;
    }
    log::Warning("Preference store " + path + " was damaged; kept it as " + aside + " and carried over " +
                 std::to_string(carried) + " entr" + (carried == 1 ? "y" : "ies"));
    PreferenceStore::SetLastRepair({true, aside, carried});
    return store;
}

}  // namespace tb
