/*
 * Reads and edits integer members of a JSON document held as text in the preference store. Every
 * call parses the text afresh and SetInt writes the whole document back, so no copy is kept
 * between calls. One replaceable instance serves all callers and is created on demand.
 */
#include "analytics/SaveDocumentAccess.h"

#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/PreferenceStore.h"

namespace tb {
namespace {

constexpr const char* kDataSave = "DataSave";

class PreferenceDocument final : public SaveDocumentAccess {
public:
    bool Has(std::string_view key) override {
        const auto doc = Read();
        return doc && doc->contains(key);
    }
    int GetInt(std::string_view key) override {
        const auto doc = Read();
        if (!doc) return 0;
        const auto it = doc->find(key);
        // A member that is not a number reads as 0, although Has reports it as present.
        if (it == doc->end() || !it->is_number()) return 0;
        // Read as double, so a fraction is cut toward zero (3.7 gives 3) and a huge number is
        // clamped rather than wrapped.
        return Clamp(it->get<double>());
    }
    void SetInt(std::string_view key, int value, bool isOverride) override {
        auto doc = Read();
        if (!doc) {
            // Never overwrite a document that cannot be read.
            log::Error("Save document is not readable; " + std::string(key) + " not written");
            return;
        }
        const std::string k(key);
        // An absent or non-numeric member counts as 0. With 10 stored and value 5, adding writes
        // 15 and an override writes 5.
        double current = 0;
        if (auto it = doc->find(k); it != doc->end() && it->is_number()) current = it->get<double>();
        (*doc)[k] = Clamp(isOverride ? double(value) : current + value);
        PreferenceStore::Get().SetString(kDataSave, doc->dump());
        PreferenceStore::Get().Save();
    }

private:
    // The sum is made in double, where 2147483647 + 1 is exact, and comes back as 2147483647;
    // casting an out-of-range double to int would be undefined.
    static int Clamp(double v) {
        if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
        if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
        return int(v);
    }
    static std::optional<nlohmann::ordered_json> Read() {
        const std::string text = PreferenceStore::Get().GetString(kDataSave);
        // No text yet means an empty document, which may be written; nullopt is kept for text that
        // is not a JSON object and blocks SetInt.
        if (text.empty()) return nlohmann::ordered_json::object();
        auto doc = nlohmann::ordered_json::parse(text, nullptr, false);
        if (!doc.is_object()) return std::nullopt;
        return doc;
    }
};

std::unique_ptr<SaveDocumentAccess>& Slot() {
    static std::unique_ptr<SaveDocumentAccess> access;
    return access;
}

}  // namespace

SaveDocumentAccess& SaveDocumentAccess::Get() {
    if (!Slot()) Slot() = MakePreferenceSaveDocumentAccess();
    return *Slot();
}

// Destroys the previous instance, so references obtained from Get must not be kept across this
// call.
void SaveDocumentAccess::Install(std::unique_ptr<SaveDocumentAccess> access) { Slot() = std::move(access); }

std::unique_ptr<SaveDocumentAccess> MakePreferenceSaveDocumentAccess() { return std::make_unique<PreferenceDocument>(); }

}  // namespace tb
