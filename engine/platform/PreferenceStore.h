#pragma once
// Persistent key-value preference store. A value is a 32-bit integer or a
// text. The store is the only copy: a write that has returned survives the
// game being killed or crashing.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tb {

class PreferenceStore {
public:
    using Value = std::variant<int32_t, std::string>;

    virtual ~PreferenceStore() = default;
    virtual bool HasKey(std::string_view key) const = 0;
    // The integer under key; def when absent or when the key holds a text.
    virtual int32_t GetInt(std::string_view key, int32_t def = 0) const = 0;
    // The text under key; def when absent or when the key holds an integer.
    virtual std::string GetString(std::string_view key, std::string_view def = {}) const = 0;
    // Writes report whether they took effect (false: full disk, I/O error);
    // a failed write leaves the earlier value in place.
    virtual bool SetInt(std::string_view key, int32_t value) = 0;
    virtual bool SetString(std::string_view key, std::string_view value) = 0;
    // Several values in one write: after a crash either all of them or none
    // are stored. The base form writes them one after the other (a store
    // whose single thread cannot stop midway, like the browser's).
    virtual bool SetMany(const std::vector<std::pair<std::string, Value>>& entries);
    virtual bool DeleteKey(std::string_view key) = 0;
    virtual bool DeleteAll() = 0;
    // Writes are already durable; kept for callers that flush explicitly.
    virtual void Save() {}
    // Every entry, ordered by key (driver report, tests).
    virtual std::vector<std::pair<std::string, Value>> All() const = 0;

    // The process-wide store the game uses. Defaults to an in-memory store
    // until the app installs the persistent one.
    static PreferenceStore& Get();
    static void Install(std::unique_ptr<PreferenceStore> store);

    // What the persistent store's factory did about a damaged file at start,
    // so the game can tell the player.
    struct Repair {
        bool happened = false;
        std::string keptAs;  // where the damaged file was moved
        int carried = 0;     // entries read back from it
    };
    static const Repair& LastRepair();
    static void SetLastRepair(Repair repair);
};

std::unique_ptr<PreferenceStore> MakeMemoryPreferenceStore();

// Native: a SQLite database at path, created when missing, one row per key;
// every write is its own transaction, in the database's write-ahead log when
// it returns (it survives the game being killed), never waiting for a disk
// sync: a thread of the store's own folds the log into the file.
// A file that is damaged or not a database is moved aside (kept for support)
// next to it, whatever can still be read from it is carried into a new
// database, and LastRepair() says so. Returns null and logs an error when no
// database can be made there. (Web: always null.)
std::unique_ptr<PreferenceStore> MakeSqlitePreferenceStore(const std::string& path);
// Web: the browser's localStorage under a key prefix. (Native: always null.)
std::unique_ptr<PreferenceStore> MakeLocalStoragePreferenceStore();
// The platform's persistent store: "preferences.sqlite" in the user data
// folder natively, localStorage on the web. Null, with an error logged, on
// failure.
std::unique_ptr<PreferenceStore> MakePersistentPreferenceStore();

}  // namespace tb
