/*
 * Holds preferences in a map that lasts as long as the process, and also keeps the process-wide
 * store that game code reaches through Get. That slot starts with the in-memory store, and Install
 * swaps in another. The last repair report sits in a separate static, which the SQLite factory
 * fills in. None of this is locked.
 */
#include <map>

#include "engine/platform/PreferenceStore.h"

namespace tb {
namespace {

class MemoryPreferenceStore final : public PreferenceStore {
public:
    bool HasKey(std::string_view key) const override { return values_.count(std::string(key)) != 0; }
    int32_t GetInt(std::string_view key, int32_t def) const override {
        auto it = values_.find(std::string(key));
        if (it == values_.end()) return def;
        // get_if gives null when the key holds the other type, so a text is never converted to an
        // integer.
        if (auto* v = std::get_if<int32_t>(&it->second)) return *v;
        return def;
    }
    std::string GetString(std::string_view key, std::string_view def) const override {
        auto it = values_.find(std::string(key));
        if (it == values_.end()) return std::string(def);
        if (auto* v = std::get_if<std::string>(&it->second)) return *v;
        return std::string(def);
    }
    bool SetInt(std::string_view key, int32_t value) override {
        values_[std::string(key)] = value;
        return true;
    }
    bool SetString(std::string_view key, std::string_view value) override {
        values_[std::string(key)] = std::string(value);
        return true;
    }
    bool DeleteKey(std::string_view key) override {
        values_.erase(std::string(key));
        return true;
    }
    bool DeleteAll() override {
        values_.clear();
        return true;
    }
    // The map iterates in key order, which gives the ordering All promises without a sort.
    std::vector<std::pair<std::string, Value>> All() const override { return {values_.begin(), values_.end()}; }

private:
    std::map<std::string, Value, std::less<>> values_;
};

// Built on the first call, so Get has a store to return even before anything is installed.
std::unique_ptr<PreferenceStore>& current() {
    static std::unique_ptr<PreferenceStore> store = MakeMemoryPreferenceStore();
    return store;
}

}  // namespace

std::unique_ptr<PreferenceStore> MakeMemoryPreferenceStore() { return std::make_unique<MemoryPreferenceStore>(); }

// Base form for stores without transactions: entries are written in order, and a failure neither
// stops nor undoes the others. The result is true only if every write succeeded, so an empty list
// gives true.
bool PreferenceStore::SetMany(const std::vector<std::pair<std::string, Value>>& entries) {
    bool ok = true;
    for (const auto& [key, value] : entries) {
        // The write stands left of && so that it runs even when ok is already false; the other way
        // round, one failure would skip all later entries.
        if (const auto* i = std::get_if<int32_t>(&value)) ok = SetInt(key, *i) && ok;
        else ok = SetString(key, std::get<std::string>(value)) && ok;
    }
    return ok;
}

PreferenceStore& PreferenceStore::Get() { return *current(); }
// A null store is ignored, so the result of a failed factory can be passed in and the current
// store stays. Otherwise the old store is destroyed here, and references obtained earlier from Get
// become invalid.
void PreferenceStore::Install(std::unique_ptr<PreferenceStore> store) {
    if (store) current() = std::move(store);
}

namespace {
// Until a repair is recorded this holds the defaults: happened false, nothing carried.
PreferenceStore::Repair& lastRepair() {
    static PreferenceStore::Repair r;
    return r;
}
}  // namespace

const PreferenceStore::Repair& PreferenceStore::LastRepair() { return lastRepair(); }
void PreferenceStore::SetLastRepair(Repair repair) { lastRepair() = std::move(repair); }

}  // namespace tb
