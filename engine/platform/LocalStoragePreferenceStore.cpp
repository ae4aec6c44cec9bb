// Browser preference store on localStorage. Each entry is one item under a
// key prefix; the value carries its type ("i" integer, "s" text) in front.
// localStorage writes are persisted by the browser when the call returns.
#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/PreferenceStore.h"

namespace {

// clang-format off
// Returns a malloc'ed UTF-8 copy of the stored item, or 0 when absent.
EM_JS(char*, tb_ls_get, (const char* key), {
    var v = null;
    try { v = window.localStorage.getItem('tb:' + UTF8ToString(key)); } catch (e) {}
    if (v === null) return 0;
    var n = lengthBytesUTF8(v) + 1;
    var p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
});
// setItem throws when the quota is full or storage is blocked; the catch turns that into 0, which
// Write reports as a failed write.
EM_JS(int, tb_ls_set, (const char* key, const char* value), {
    try { window.localStorage.setItem('tb:' + UTF8ToString(key), UTF8ToString(value)); return 1; }
    catch (e) { console.error('localStorage write failed: ' + e); return 0; }
});
EM_JS(void, tb_ls_remove, (const char* key), {
    try { window.localStorage.removeItem('tb:' + UTF8ToString(key)); } catch (e) {}
});
// Removes only items under our prefix, since localStorage is shared by every page of the same
// origin.
EM_JS(void, tb_ls_clear, (void), {
    try {
        // Keys are collected first and removed afterwards: removing an item during the walk would
        // shift the indices and skip some.
        var s = window.localStorage, doomed = [];
        for (var i = 0; i < s.length; i++) { var k = s.key(i); if (k !== null && k.startsWith('tb:')) doomed.push(k); }
        doomed.forEach(function(k) { s.removeItem(k); });
    } catch (e) {}
});
// Whether items can be written at all (blocked storage, private modes).
EM_JS(int, tb_ls_available, (void), {
    try {
        var s = window.localStorage;
        // Only a real write shows that storage accepts one; the probe item is removed at once so
        // that it doesn't turn up among the keys.
        s.setItem('tb:?probe', '1');
        s.removeItem('tb:?probe');
        return 1;
    } catch (e) { return 0; }
});
// Our keys without the prefix, joined by NUL and ended by an extra NUL.
EM_JS(char*, tb_ls_keys, (void), {
    var keys = [];
    try {
        var s = window.localStorage;
        // substring(3) drops the three characters of "tb:". The buffer is sized below from the
        // UTF-8 lengths: keys "a" and "bc" need 2 + 3 bytes plus 1 for the final NUL, 6 in all.
        for (var i = 0; i < s.length; i++) { var k = s.key(i); if (k !== null && k.startsWith('tb:')) keys.push(k.substring(3)); }
    } catch (e) {}
    var n = 1;
    keys.forEach(function(k) { n += lengthBytesUTF8(k) + 1; });
    var p = _malloc(n), at = p;
    keys.forEach(function(k) { var len = lengthBytesUTF8(k); stringToUTF8(k, at, len + 1); at += len + 1; });
    HEAPU8[at] = 0;
    return p;
});
// clang-format on

}  // namespace

namespace tb {
namespace {

// Copies the item into a std::string and frees the buffer that tb_ls_get allocated. Empty optional
// means no such item, or that reading it threw.
std::optional<std::string> Read(std::string_view key) {
    char* p = tb_ls_get(std::string(key).c_str());
    if (!p) return std::nullopt;
    std::string v(p);
    std::free(p);
    return v;
}

// Parses "i:" followed by a whole decimal number: "i:42" gives 42, while "i:", "i:4x" and "s:42"
// give nothing. Parsing in 64 bits lets the range check reject "i:3000000000" instead of wrapping
// it; strtoll clamps still larger numbers, which fails the same check.
std::optional<int32_t> AsInt(const std::string& stored) {
    if (stored.size() < 2 || stored[0] != 'i' || stored[1] != ':') return std::nullopt;
    char* end = nullptr;
    const long long v = std::strtoll(stored.c_str() + 2, &end, 10);
    // The end pointer must have moved past the prefix and reached the terminator, which rules out
    // no digits and trailing characters.
    if (*end != '\0' || end == stored.c_str() + 2) return std::nullopt;
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(v);
}

// A bare "s:" is a stored empty text, distinct from an absent key.
std::optional<std::string> AsText(const std::string& stored) {
    if (stored.size() < 2 || stored[0] != 's' || stored[1] != ':') return std::nullopt;
    return stored.substr(2);
}

// Keeps no copy in memory: each read fetches the item from localStorage and decodes it again.
class LocalStoragePreferenceStore final : public PreferenceStore {
public:
    // Looks only for the item, so a value that neither AsInt nor AsText accepts still counts as
    // present.
    bool HasKey(std::string_view key) const override { return Read(key).has_value(); }
    int32_t GetInt(std::string_view key, int32_t def) const override {
        auto v = Read(key);
        auto i = v ? AsInt(*v) : std::nullopt;
        return i ? *i : def;
    }
    std::string GetString(std::string_view key, std::string_view def) const override {
        auto v = Read(key);
        auto s = v ? AsText(*v) : std::nullopt;
        return s ? *s : std::string(def);
    }
    bool SetInt(std::string_view key, int32_t value) override { return Write(key, "i:" + std::to_string(value)); }
    bool SetString(std::string_view key, std::string_view value) override {
        return Write(key, "s:" + std::string(value));
    }
    bool DeleteKey(std::string_view key) override {
        tb_ls_remove(std::string(key).c_str());
        return true;
    }
    bool DeleteAll() override {
        tb_ls_clear();
        return true;
    }
    // Lists the keys first, then reads each item through the same decoding as the getters. Items
    // with no valid type prefix are left out.
    std::vector<std::pair<std::string, Value>> All() const override {
        std::vector<std::string> keys;
        char* p = tb_ls_keys();
        // Each key ends in a NUL and an empty one ends the list. The step uses the key just added:
        // after "a" it moves 2 bytes, after "bc" 3.
        for (const char* at = p; *at; at += keys.back().size() + 1) keys.emplace_back(at);
        std::free(p);
        // localStorage promises no key order, so sorting here provides the order by key that the
        // interface states.
        std::sort(keys.begin(), keys.end());
        std::vector<std::pair<std::string, Value>> out;
        for (auto& k : keys) {
            auto v = Read(k);
            if (!v) continue;
            if (auto i = AsInt(*v)) {
                out.emplace_back(std::move(k), *i);
            } else if (auto s = AsText(*v)) {
                out.emplace_back(std::move(k), std::move(*s));
            }
        }
        return out;
    }

private:
    // Logs and returns false on failure; setItem leaves the earlier item unchanged when it throws.
    static bool Write(std::string_view key, const std::string& stored) {
        if (!tb_ls_set(std::string(key).c_str(), stored.c_str())) {
            log::Error("PreferenceStore write of " + std::string(key) + " failed (storage full or blocked)");
            return false;
        }
        return true;
    }
};

}  // namespace

// Probes before building the store, so blocked storage shows up as null at start rather than at
// the first write.
std::unique_ptr<PreferenceStore> MakeLocalStoragePreferenceStore() {
    if (!tb_ls_available()) {
        log::Error("Preference store: the browser's localStorage cannot be written");
        return nullptr;
    }
    return std::make_unique<LocalStoragePreferenceStore>();
}

}  // namespace tb
