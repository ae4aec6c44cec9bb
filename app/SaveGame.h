#pragma once
// The save store: plain keys in the preference store plus one JSON save
// document kept as a single text under "DataSave". Every write goes straight
// through, so the store holds the only copy; the parsed document is kept
// only while its stored text is unchanged. A write the store refuses (full
// disk) is kept in memory, read back from there and retried, and the player
// is told that progress cannot be saved.
//
// The operations keep no state of their own and are static; the component
// exists so that exactly one instance creates the default data when it wakes.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/StaticVar.h"
#include "engine/core/Behaviour.h"

namespace tb {

// A store key or document field: a text, or a member whose text is the key.
struct SaveKey {
    SaveKey(std::string_view t) : text(t) {}
    SaveKey(const char* t) : text(t) {}
    SaveKey(const std::string& t) : text(t) {}
    SaveKey(keySaveGame k) : text(StaticVar::ToText(k)) {}
    SaveKey(keyDataSave k) : text(StaticVar::ToText(k)) {}
    std::string_view text;
};

class SaveGame : public Behaviour {
public:
    using Document = nlohmann::ordered_json;

    static inline Ref<SaveGame> instance;

    // Calls into other modules made by the coin change. The UI controller and
    // the analytics module install them; a missing one is logged.
    using EventParameter = std::pair<std::string, std::variant<int, std::string>>;
    struct Hooks {
        // Refresh the coin counters on screen.
        std::function<void()> setCoin;
        // Log an analytics event with its parameters in order.
        std::function<void(eventKey, const std::vector<EventParameter>&)> logEvent;
        // Start the resource user-property routine (amount, delay in seconds).
        // Not installed means there is no analytics component.
        std::function<void(int coin, float timeDelay)> userProperty_Resource;
        // Show a short notice to the player (saving failed, data repaired).
        // Notices wait until it is installed.
        std::function<void(const std::string&)> notice;
    };
    static inline Hooks hooks;

    void Awake() override;
    void OnDestroy() override;
    // Retries refused writes now and then.
    void Update() override;
    static constexpr float retrySeconds = 2.0f;
    // False while some progress is only in memory.
    static bool isSaving();
    // Shows the notices that waited for the notice hook.
    static void deliverNotices();

    // Save document.
    // The parsed document; an absent or empty text reads as an empty object.
    // A text that is not a JSON object is kept under a backup key and the
    // readable members are carried on (see the .cpp).
    static Document getDataSave();
    // False when the store refused it (kept in memory and retried).
    static bool setDataSave(const Document& dataSave);
    // The document and the coin balance in one store write (prizes that pay
    // coins beside document changes: all of it lands or none). Coin hooks are
    // not called; see coinEarned. False when the store refused it (nothing of
    // it is granted then).
    static bool setDataSaveAndCoin(const Document& dataSave, int coin);
    // The compact text the document is stored as.
    static std::string documentText(const Document& dataSave);

    // Reads; the second argument only picks the overload and is never
    // returned. Absent members read as 0, 0.0 or "".
    static int getValueNode(SaveKey keyWord, int value);
    static float getValueNode(SaveKey keyWord, float value);
    static double getValueNode(SaveKey keyWord, double value);
    static std::string getValueNode(SaveKey keyWord, std::string_view value);
    static std::string getValueNode(SaveKey keyWord, const char* value) {
        return getValueNode(keyWord, std::string_view(value));
    }
    // A list of texts (the owned-item lists); nothing when absent or not an array.
    static std::optional<std::vector<std::string>> getValueNode(SaveKey keyWord,
                                                                const std::vector<std::string>& value);
    // The member itself; a null document when absent.
    static Document getValueNodeJson(SaveKey keyWord);

    // Writes. Numbers: an absent member starts at 0, then becomes value
    // (isOverride) or has value added. Texts: an absent member starts as "",
    // then becomes value or has it appended. Lists and JSON nodes replace the
    // member whatever isOverride says.
    static void setValueNode(SaveKey keyWord, int value, bool isOverride);
    static void setValueNode(SaveKey keyWord, float value, bool isOverride);
    static void setValueNode(SaveKey keyWord, double value, bool isOverride);
    static void setValueNode(SaveKey keyWord, std::string_view value, bool isOverride);
    static void setValueNode(SaveKey keyWord, const char* value, bool isOverride) {
        setValueNode(keyWord, std::string_view(value), isOverride);
    }
    static void setValueNode(SaveKey keyWord, const std::vector<std::string>& value, bool isOverride);
    static void setValueNodeJson(SaveKey keyWord, const Document& value, bool isOverride = true);
    static bool hasValueNode(SaveKey keyWord);

    // Plain keys.
    // The text under key; nothing when the key is absent.
    static std::optional<std::string> getKey(SaveKey key);
    // The integer under key; 0 when absent (i only picks the overload).
    static int getKey(SaveKey key, int i);
    static bool setKey(std::string_view str, SaveKey key);
    static bool setKey(const char* str, SaveKey key) { return setKey(std::string_view(str), key); }
    static bool setKey(const std::string& str, SaveKey key) { return setKey(std::string_view(str), key); }
    static bool setKey(int i, SaveKey key);
    static bool checkKey(SaveKey key);
    static void deleteKey(SaveKey key);
    static void save();
    // Back to a first launch: every key deleted, then the defaults.
    static void reset();
    // Creates what is missing; always rewrites the document (see the .cpp).
    static void defaultKey();
    // The current document with every missing default field added, as text.
    static std::string setDefaultSaveGame();

    // Coins.
    static bool checkCoin(int i);
    static bool changeCoin(int i, std::string_view source);
    // What an earning changeCoin reports after its write: counters, the
    // resource user property and the earn event (i > 0). For coins stored
    // earlier and shown as they arrive.
    static void coinEarned(int i, std::string_view source);

    // Campaign level: a zero-based index kept within 0..kMaxLevel.
    static constexpr int kMaxLevel = 999;
    // Moves the saved Level by delta, staying in range; returns the new level.
    static int stepLevel(int delta);

    // Tutorial.
    static bool checkTutorial();
    static bool checkDoneTutorial();

    // Key under which an unreadable document text is kept.
    static constexpr std::string_view corruptBackupKey = "DataSave_corrupt";
};

}  // namespace tb
