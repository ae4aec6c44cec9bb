#include <sqlite3.h>

#include <limits>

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

class SqlitePreferenceStore final : public PreferenceStore {
public:
    explicit SqlitePreferenceStore(sqlite3* db) : conn_{db}, db_(db) {}

    bool PrepareAll() {
        return has_.Prepare(db_, "SELECT 1 FROM prefs WHERE key = ?1") &&
               get_.Prepare(db_, "SELECT int_value, text_value FROM prefs WHERE key = ?1") &&
               setInt_.Prepare(db_,
                               "INSERT INTO prefs (key, int_value, text_value) VALUES (?1, ?2, NULL)"
                               " ON CONFLICT(key) DO UPDATE SET int_value = excluded.int_value, text_value = NULL") &&
               setText_.Prepare(db_,
                                "INSERT INTO prefs (key, int_value, text_value) VALUES (?1, NULL, ?2)"
                                " ON CONFLICT(key) DO UPDATE SET int_value = NULL, text_value = excluded.text_value") &&
               delete_.Prepare(db_, "DELETE FROM prefs WHERE key = ?1") &&
               deleteAll_.Prepare(db_, "DELETE FROM prefs") &&
               all_.Prepare(db_, "SELECT key, int_value, text_value FROM prefs ORDER BY key");
    }

    bool HasKey(std::string_view key) const override {
        Use s(has_);
        BindText(*s, 1, key);
        return Step(*s, "HasKey") == SQLITE_ROW;
    }

    int32_t GetInt(std::string_view key, int32_t def) const override {
        Use s(get_);
        BindText(*s, 1, key);
        if (Step(*s, "GetInt") != SQLITE_ROW || sqlite3_column_type(*s, 0) != SQLITE_INTEGER) return def;
        const sqlite3_int64 v = sqlite3_column_int64(*s, 0);
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return def;
        return static_cast<int32_t>(v);
    }

    std::string GetString(std::string_view key, std::string_view def) const override {
        Use s(get_);
        BindText(*s, 1, key);
        if (Step(*s, "GetString") != SQLITE_ROW || sqlite3_column_type(*s, 1) == SQLITE_NULL) return std::string(def);
        return ColumnText(*s, 1);
    }

    void SetInt(std::string_view key, int32_t value) override {
        Use s(setInt_);
        BindText(*s, 1, key);
        sqlite3_bind_int64(*s, 2, value);
        Step(*s, "SetInt");
    }

    void SetString(std::string_view key, std::string_view value) override {
        Use s(setText_);
        BindText(*s, 1, key);
        BindText(*s, 2, value);
        Step(*s, "SetString");
    }

    void SetMany(const std::vector<std::pair<std::string, Value>>& entries) override {
        // One transaction: a crash leaves every entry or none.
        if (!Run("BEGIN IMMEDIATE", "SetMany")) return;
        for (const auto& [key, value] : entries) {
            Statement& st = std::holds_alternative<int32_t>(value) ? setInt_ : setText_;
            Use s(st);
            BindText(*s, 1, key);
            if (const auto* i = std::get_if<int32_t>(&value)) sqlite3_bind_int64(*s, 2, *i);
            else BindText(*s, 2, std::get<std::string>(value));
            const int rc = Step(*s, "SetMany");
            if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
                Run("ROLLBACK", "SetMany");
                return;
            }
        }
        if (!Run("COMMIT", "SetMany")) Run("ROLLBACK", "SetMany");
    }

    void DeleteKey(std::string_view key) override {
        Use s(delete_);
        BindText(*s, 1, key);
        Step(*s, "DeleteKey");
    }

    void DeleteAll() override {
        Use s(deleteAll_);
        Step(*s, "DeleteAll");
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
    // Every statement runs on its own in autocommit mode, which makes each
    // write one transaction, in the write-ahead log when the step returns.
    int Step(sqlite3_stmt* s, const char* op) const {
        const int rc = sqlite3_step(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) LogFailure(op, rc);
        return rc;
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
    Statement has_, get_, setInt_, setText_, delete_, deleteAll_, all_;
};

bool Exec(sqlite3* db, const char* sql, const std::string& path) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) == SQLITE_OK) return true;
    log::Error("Preference store " + path + ": " + (err ? err : sqlite3_errmsg(db)));
    sqlite3_free(err);
    return false;
}

}  // namespace

std::unique_ptr<PreferenceStore> MakeSqlitePreferenceStore(const std::string& path) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        log::Error("Preference store " + path + " cannot be opened: " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
        sqlite3_close(db);
        return nullptr;
    }
    // A file we may not write would lose every change; refuse it up front.
    if (sqlite3_db_readonly(db, "main") == 1) {
        log::Error("Preference store " + path + " is read-only");
        sqlite3_close(db);
        return nullptr;
    }
    // Another copy of the game may hold the file for a moment.
    sqlite3_busy_timeout(db, 2000);
    // WAL with synchronous=NORMAL: a commit is written to the log (the
    // operating system holds it) without waiting for the disk, so a returned
    // write survives the game being killed or crashing, and saving never
    // stalls a frame on a sync. The log is synced at checkpoints (about every
    // thousand page writes, and when the store closes): a power loss or an
    // operating-system crash can take back the writes since the last one, but
    // never leaves the file damaged. The schema statement also proves the
    // file is a database.
    if (!Exec(db, "PRAGMA journal_mode=WAL", path) || !Exec(db, "PRAGMA synchronous=NORMAL", path) ||
        !Exec(db, kSchema, path)) {
        sqlite3_close(db);
        return nullptr;
    }
    auto store = std::make_unique<SqlitePreferenceStore>(db);
    if (!store->PrepareAll()) {
        log::Error("Preference store " + path + " has an unexpected layout: " + sqlite3_errmsg(db));
        return nullptr;
    }
    return store;
}

}  // namespace tb
