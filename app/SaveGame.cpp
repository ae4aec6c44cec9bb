#include "app/SaveGame.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/JsonLimits.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/PreferenceStore.h"

namespace tb {
namespace {

using Document = SaveGame::Document;

constexpr std::string_view kDataSave = "DataSave";

PreferenceStore& Store() { return PreferenceStore::Get(); }

using Value = PreferenceStore::Value;

constexpr const char* kNotSavedNotice = "Progress cannot be saved right now. Free some storage space.";
constexpr const char* kSavedAgainNotice = "Progress is being saved again.";
constexpr const char* kRepairedNotice = "Your saved data was damaged. What could be read has been kept.";

// Writes the store refused (full disk, I/O error). They are kept in memory,
// read back from here, and retried before every later write and now and
// then while the game runs; the player is told once per failing spell.
struct Pending {
    const PreferenceStore* store = nullptr;
    std::map<std::string, std::optional<Value>, std::less<>> writes;  // nullopt: delete
    bool failing = false;
    double lastTry = 0.0;
    std::vector<std::string> notices;  // waiting for the UI to show them
};

Pending& pending() {
    static Pending p;
    if (p.store != &Store()) {
        // Another store was installed (tests, the app's start): nothing of
        // the old one applies.
        p.writes.clear();
        p.failing = false;
        p.store = &Store();
    }
    return p;
}

void Notice(std::string text) {
    if (SaveGame::hooks.notice) {
        try {
            SaveGame::hooks.notice(text);
            return;
        } catch (...) {
        }
    }
    pending().notices.push_back(std::move(text));
}

bool WriteNow(std::string_view key, const std::optional<Value>& v) {
    auto& s = Store();
    if (!v) return s.DeleteKey(key);
    if (const auto* i = std::get_if<int32_t>(&*v)) return s.SetInt(key, *i);
    return s.SetString(key, std::get<std::string>(*v));
}

bool Flush() {
    auto& p = pending();
    p.lastTry = Time::unscaledTime();
    for (auto it = p.writes.begin(); it != p.writes.end();) {
        if (!WriteNow(it->first, it->second)) return false;
        it = p.writes.erase(it);
    }
    if (p.failing) {
        p.failing = false;
        log::Info("SaveGame: the store takes writes again; progress kept in memory is saved");
        Notice(kSavedAgainNotice);
    }
    return true;
}

void Failed(std::string_view key) {
    auto& p = pending();
    if (p.failing) return;
    p.failing = true;
    log::Error("SaveGame: the store refused a write of " + std::string(key) +
               "; progress is kept in memory and saving is retried");
    Notice(kNotSavedNotice);
}

// One write through the pending queue; false when it is only in memory.
bool Put(std::string_view key, std::optional<Value> v) {
    auto& p = pending();
    const bool ok = Flush() && WriteNow(key, v);
    if (!ok) {
        p.writes[std::string(key)] = std::move(v);
        Failed(key);
    }
    return ok;
}

const std::optional<Value>* PendingValue(std::string_view key) {
    auto& p = pending();
    auto it = p.writes.find(key);
    return it == p.writes.end() ? nullptr : &it->second;
}

bool HasNow(std::string_view key) {
    if (const auto* v = PendingValue(key)) return v->has_value();
    return Store().HasKey(key);
}

int32_t GetIntNow(std::string_view key, int32_t def) {
    if (const auto* v = PendingValue(key)) {
        const int32_t* i = *v ? std::get_if<int32_t>(&**v) : nullptr;
        return i ? *i : def;
    }
    return Store().GetInt(key, def);
}

std::string GetStringNow(std::string_view key, std::string_view def = {}) {
    if (const auto* v = PendingValue(key)) {
        const std::string* t = *v ? std::get_if<std::string>(&**v) : nullptr;
        return t ? *t : std::string(def);
    }
    return Store().GetString(key, def);
}

bool DeleteEverything() {
    auto& p = pending();
    if (!Store().DeleteAll()) {
        Failed("every key");
        return false;
    }
    p.writes.clear();
    return true;
}

int ClampInt(std::int64_t v) {
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

int ClampInt(double d) {
    if (std::isnan(d)) return 0;
    if (d >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (d <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(d);  // toward zero
}

bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsBlankText(std::string_view s) {
    for (char c : s)
        if (!IsBlankChar(c)) return false;
    return true;
}

// A number written as text by hand ("12", " 3.5") reads as that number.
std::optional<double> NumberInText(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    if (s.empty()) return std::nullopt;
    const Document n = Document::parse(s, nullptr, false);
    if (!n.is_number()) return std::nullopt;
    return n.get<double>();
}

// The integer rule for any member: numbers toward zero, saturating at the
// 32-bit limits; true/false as 1/0; a numeric text as its number; else 0.
int ReadInt(const Document& v) {
    if (v.is_number_integer() && !v.is_number_unsigned()) return ClampInt(v.get<std::int64_t>());
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                             : static_cast<int>(u);
    }
    if (v.is_number_float()) return ClampInt(v.get<double>());
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_string())
        if (auto d = NumberInText(v.get_ref<const std::string&>())) return ClampInt(*d);
    return 0;
}

double ReadDouble(const Document& v) {
    if (v.is_number()) return v.get<double>();
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    if (v.is_string())
        if (auto d = NumberInText(v.get_ref<const std::string&>())) return *d;
    return 0.0;
}

std::string ReadText(const Document& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return {};
    return SaveGame::documentText(v);
}

// Numbers the game writes are whole; a whole floating result is stored as an
// integer so the text keeps its plain-integer form.
Document NumberNode(double d) {
    if (std::trunc(d) == d && std::fabs(d) < 9.0e15) return Document(static_cast<std::int64_t>(d));
    return Document(d);
}

// The longest prefix of a damaged document that still reads as an object:
// cut after the last complete top-level member and close the object.
Document Salvage(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size() && IsBlankChar(text[start])) ++start;
    if (start >= text.size() || text[start] != '{') return Document::object();
    struct Cut {
        std::size_t at;
        bool whole;  // the object closed here: nothing to append
    };
    std::vector<Cut> cuts;
    int depth = 0;
    bool inString = false, escape = false;
    for (std::size_t k = start; k < text.size(); ++k) {
        const char c = text[k];
        if (inString) {
            if (escape)
                escape = false;
            else if (c == '\\')
                escape = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth == 0) {
                cuts.push_back({k + 1, true});
                break;
            }
        } else if (c == ',' && depth == 1) {
            cuts.push_back({k, false});
        }
    }
    // Cut off before the end: the last member may be complete.
    if (depth == 1 && !inString) cuts.push_back({text.size(), false});
    // Each try parses the prefix, so a long document with many members is
    // tried at its last cuts, then at fewer and fewer further back.
    std::vector<Cut> tries;
    for (std::size_t k = 0, step = 1; k < cuts.size(); k += step) {
        tries.push_back(cuts[cuts.size() - 1 - k]);
        if (tries.size() >= 32) step *= 2;
    }
    for (auto it = tries.begin(); it != tries.end(); ++it) {
        std::string piece = text.substr(0, it->at);
        if (!it->whole) piece += '}';
        if (!json_limits::Check(piece, json_limits::kMaxSaveBytes).empty()) continue;
        Document d = Document::parse(piece, nullptr, false);
        if (d.is_object()) return d;
    }
    return Document::object();
}

// Keeps an unreadable document text; an earlier, different backup is kept too.
std::string BackUp(const std::string& text) {
    std::string key;
    for (int n = 0; n < 100; ++n) {
        key = std::string(SaveGame::corruptBackupKey) + (n ? "_" + std::to_string(n) : "");
        if (!HasNow(key)) break;
        if (GetStringNow(key) == text) return key;
    }
    Put(key, text);
    return key;
}

// The parsed document, kept while its text in the store is unchanged: a big
// save would otherwise be parsed again on every read.
struct DocumentCache {
    const PreferenceStore* store = nullptr;
    std::string text;
    Document doc = Document::object();
    bool valid = false;
};

DocumentCache& cache() {
    static DocumentCache c;
    return c;
}

void Remember(std::string text, Document doc) {
    auto& c = cache();
    c.store = &Store();
    c.text = std::move(text);
    c.doc = std::move(doc);
    c.valid = true;
}

const Document& CurrentDocument() {
    std::string text = GetStringNow(kDataSave);
    auto& c = cache();
    if (c.valid && c.store == &Store() && c.text == text) return c.doc;
    if (IsBlankText(text)) {
        Remember(std::move(text), Document::object());
        return c.doc;
    }
    const std::string tooBig = json_limits::Check(text, json_limits::kMaxSaveBytes);
    if (tooBig.empty()) {
        Document doc = Document::parse(text, nullptr, false);
        if (doc.is_object()) {
            Remember(std::move(text), std::move(doc));
            return c.doc;
        }
    }
    // Damaged disk, a hand edit or a hostile file. Never throw the progress
    // away: keep the text, carry on with what can be read, and store the
    // repaired document so the damage is handled once.
    const std::string backupKey = BackUp(text);
    Document recovered = Salvage(text);
    log::Error("SaveGame: the save document is not readable JSON" + (tooBig.empty() ? "" : " (" + tooBig + ")") +
               "; kept it under \"" + backupKey + "\" and recovered " + std::to_string(recovered.size()) +
               " member(s)");
    std::string repaired = SaveGame::documentText(recovered);
    Put(kDataSave, repaired);
    Remember(std::move(repaired), std::move(recovered));
    return c.doc;
}

Document ReadDocument() { return CurrentDocument(); }

// Sets one member of the save document CurrentDocument() has just given and
// stores the document.
void SetCurrentMember(const std::string& key, Document node) {
    auto& c = cache();
    // The cached document is the one being changed: every path below keeps
    // the new one in memory, whether or not the store takes it.
    c.doc[key] = std::move(node);
    std::string text = SaveGame::documentText(c.doc);
    Put(kDataSave, text);
    c.text = std::move(text);
}

const Document* Member(const Document& doc, std::string_view key) {
    auto it = doc.find(std::string(key));
    return it == doc.end() ? nullptr : &*it;
}

// Runs a hook of another module; its failure never undoes or stops the save.
template <class F>
void CallHook(const char* name, const F& hook, auto&&... args) {
    if (!hook) {
        log::Warning(std::string("SaveGame: hook ") + name + " is not installed; call skipped");
        return;
    }
    try {
        hook(args...);
    } catch (const std::exception& e) {
        log::Error(std::string("SaveGame: hook ") + name + " failed: " + e.what());
    } catch (...) {
        log::Error(std::string("SaveGame: hook ") + name + " failed");
    }
}

struct DefaultField {
    keyDataSave key;
    Document value;
};

// Field defaults in the order of a fresh document. The item defaults are the
// first members of the skin, weapon, head and costume enumerations.
const std::vector<DefaultField>& DefaultFields() {
    static const std::vector<DefaultField> fields = [] {
        using K = keyDataSave;
        std::vector<DefaultField> f;
        f.push_back({K::Level, 0});
        f.push_back({K::SessionOpen, 0});
        f.push_back({K::Score, 0});
        f.push_back({K::TotalAds_TotalCount, 0});
        f.push_back({K::Inter_TotalCount, 0});
        f.push_back({K::Reward_TotalCount, 0});
        f.push_back({K::Diamond, 0});
        f.push_back({K::LuckySpinDate, ""});
        f.push_back({K::SkinUnlock, Document::array({"Blue"})});
        f.push_back({K::SkinChoose, "Blue"});
        f.push_back({K::WeaponUnlock, Document::array({"Null"})});
        f.push_back({K::WeaponChoose, "Null"});
        f.push_back({K::HeadUnlock, Document::array({"Default"})});
        f.push_back({K::HeadChoose, "Default"});
        f.push_back({K::CostumeUnlock, Document::array({"Default"})});
        f.push_back({K::CostumeChoose, "Default"});
        f.push_back({K::DailyRewardDate, ""});
        f.push_back({K::DailyRewardDayCount, 0});
        return f;
    }();
    return fields;
}

}  // namespace

// ---- component -------------------------------------------------------------

void SaveGame::Awake() {
    if (instance && instance.get() != this) {
        Destroy(gameObject());
        return;
    }
    instance = this;
    defaultKey();
    static bool repairTold = false;
    if (PreferenceStore::LastRepair().happened && !repairTold) {
        repairTold = true;
        Notice(kRepairedNotice);
    }
}

void SaveGame::Update() {
    auto& p = pending();
    if (!p.writes.empty() && Time::unscaledTime() - p.lastTry >= retrySeconds) Flush();
}

bool SaveGame::isSaving() { return pending().writes.empty(); }

void SaveGame::deliverNotices() {
    if (!hooks.notice) return;
    auto waiting = std::move(pending().notices);
    pending().notices.clear();
    for (auto& n : waiting) Notice(std::move(n));
}

void SaveGame::OnDestroy() {
    if (instance.get() != this) return;
    // The game is going: a last try for progress only in memory.
    if (!pending().writes.empty()) Flush();
    instance.reset();
}

// ---- document --------------------------------------------------------------

Document SaveGame::getDataSave() { return ReadDocument(); }

bool SaveGame::setDataSave(const Document& dataSave) {
    std::string text = documentText(dataSave);
    const bool ok = Put(kDataSave, text);
    Remember(std::move(text), dataSave);
    return ok;
}

bool SaveGame::setDataSaveAndCoin(const Document& dataSave, int coin) {
    const std::string_view coinKey = StaticVar::ToText(keySaveGame::Coin);
    std::string text = documentText(dataSave);
    // A prize is granted whole or not at all: on a refused write nothing of
    // it is kept, not even in memory.
    if (!Flush() || !Store().SetMany({{std::string(kDataSave), text}, {std::string(coinKey), coin}})) {
        Failed(kDataSave);
        log::Warning("SaveGame: a prize of " + std::to_string(coin) + " coins and its document change not granted: "
                     "they cannot be saved");
        return false;
    }
    Remember(std::move(text), dataSave);
    return true;
}

std::string SaveGame::documentText(const Document& dataSave) {
    // Compact; bad UTF-8 in a text is replaced rather than failing the save.
    return dataSave.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

int SaveGame::getValueNode(SaveKey keyWord, int) {
    const Document* m = Member(CurrentDocument(), keyWord.text);
    const int v = m ? ReadInt(*m) : 0;
    // A level out of range (hand edit, old overflow) plays the nearest one.
    if (keyWord.text == StaticVar::ToText(keyDataSave::Level)) return std::clamp(v, 0, kMaxLevel);
    return v;
}

float SaveGame::getValueNode(SaveKey keyWord, float) {
    return static_cast<float>(getValueNode(keyWord, 0.0));
}

double SaveGame::getValueNode(SaveKey keyWord, double) {
    const Document* m = Member(CurrentDocument(), keyWord.text);
    return m ? ReadDouble(*m) : 0.0;
}

std::string SaveGame::getValueNode(SaveKey keyWord, std::string_view) {
    const Document* m = Member(CurrentDocument(), keyWord.text);
    return m ? ReadText(*m) : std::string();
}

std::optional<std::vector<std::string>> SaveGame::getValueNode(SaveKey keyWord, const std::vector<std::string>&) {
    const Document* m = Member(CurrentDocument(), keyWord.text);
    if (!m || !m->is_array()) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(m->size());
    for (const auto& e : *m) out.push_back(ReadText(e));
    return out;
}

Document SaveGame::getValueNodeJson(SaveKey keyWord) {
    const Document* m = Member(CurrentDocument(), keyWord.text);
    return m ? *m : Document();
}

void SaveGame::setValueNode(SaveKey keyWord, int value, bool isOverride) {
    const std::string key(keyWord.text);
    const Document* m = Member(CurrentDocument(), key);
    const int current = m ? ReadInt(*m) : 0;
    SetCurrentMember(key, isOverride ? value : ClampInt(std::int64_t{current} + value));
}

int SaveGame::stepLevel(int delta) {
    const long long wanted = static_cast<long long>(getValueNode(keyDataSave::Level, 0)) + delta;
    const int level = static_cast<int>(std::clamp<long long>(wanted, 0, kMaxLevel));
    setValueNode(keyDataSave::Level, level, true);
    return level;
}

void SaveGame::setValueNode(SaveKey keyWord, float value, bool isOverride) {
    setValueNode(keyWord, static_cast<double>(value), isOverride);
}

void SaveGame::setValueNode(SaveKey keyWord, double value, bool isOverride) {
    const std::string key(keyWord.text);
    const Document* m = Member(CurrentDocument(), key);
    const double current = m ? ReadDouble(*m) : 0.0;
    const double result = isOverride ? value : current + value;
    if (!std::isfinite(result)) {
        log::Error("SaveGame: refused to store a non-finite number under " + key);
        return;
    }
    SetCurrentMember(key, NumberNode(result));
}

void SaveGame::setValueNode(SaveKey keyWord, std::string_view value, bool isOverride) {
    const std::string key(keyWord.text);
    const Document* m = Member(CurrentDocument(), key);
    std::string current = m ? ReadText(*m) : std::string();
    if (isOverride)
        current.assign(value);
    else
        current.append(value);
    SetCurrentMember(key, Document(std::move(current)));
}

void SaveGame::setValueNode(SaveKey keyWord, const std::vector<std::string>& value, bool) {
    setValueNodeJson(keyWord, Document(value));
}

void SaveGame::setValueNodeJson(SaveKey keyWord, const Document& value, bool) {
    CurrentDocument();
    SetCurrentMember(std::string(keyWord.text), value);
}

bool SaveGame::hasValueNode(SaveKey keyWord) { return CurrentDocument().contains(std::string(keyWord.text)); }

// ---- plain keys --------------------------------------------------------------

std::optional<std::string> SaveGame::getKey(SaveKey key) {
    if (!HasNow(key.text)) return std::nullopt;
    return GetStringNow(key.text);
}

int SaveGame::getKey(SaveKey key, int) { return GetIntNow(key.text, 0); }

bool SaveGame::setKey(std::string_view str, SaveKey key) { return Put(key.text, std::string(str)); }

bool SaveGame::setKey(int i, SaveKey key) { return Put(key.text, int32_t{i}); }

bool SaveGame::checkKey(SaveKey key) { return HasNow(key.text); }

void SaveGame::deleteKey(SaveKey key) { Put(key.text, std::nullopt); }

void SaveGame::save() {
    Flush();
    Store().Save();
}

void SaveGame::reset() {
    DeleteEverything();
    defaultKey();
}

void SaveGame::defaultKey() {
    const auto key = [](keySaveGame k) { return StaticVar::ToText(k); };
    if (!HasNow(key(keySaveGame::VersionDate))) Put(key(keySaveGame::VersionDate), std::string(StaticVar::versionDate));
    if (!HasNow(key(keySaveGame::Coin))) Put(key(keySaveGame::Coin), int32_t{0});
    std::string text = setDefaultSaveGame();
    Put(key(keySaveGame::DataSave), text);
    for (keySaveGame k : {keySaveGame::Sound, keySaveGame::Music, keySaveGame::Vibration})
        if (!HasNow(key(k))) Put(key(k), int32_t{0});
    if (!HasNow(key(keySaveGame::Tutorial))) Put(key(keySaveGame::Tutorial), std::string(StaticVar::tutorialKey));
}

std::string SaveGame::setDefaultSaveGame() {
    Document doc = ReadDocument();
    for (const auto& f : DefaultFields()) {
        const std::string name(StaticVar::ToText(f.key));
        if (!doc.contains(name)) doc[name] = f.value;
    }
    return documentText(doc);
}

// ---- coins -------------------------------------------------------------------

bool SaveGame::checkCoin(int i) {
    const std::int64_t need = i < 0 ? -std::int64_t{i} : std::int64_t{i};
    return std::int64_t{getKey(keySaveGame::Coin, 0)} >= need;
}

bool SaveGame::changeCoin(int i, std::string_view source) {
    const std::string_view coinKey = StaticVar::ToText(keySaveGame::Coin);
    const std::int64_t balance = GetIntNow(coinKey, 0);
    const std::int64_t change = i;
    if (change < 0 && balance < -change) return false;

    // A purchase or claim that cannot be saved is not granted: the player
    // keeps the balance that is on disk.
    std::optional<std::optional<Value>> before;
    if (const auto* v = PendingValue(coinKey)) before = *v;
    if (!Put(coinKey, int32_t{ClampInt(balance + change)})) {
        auto& writes = pending().writes;
        if (before)
            writes[std::string(coinKey)] = *before;
        else
            writes.erase(std::string(coinKey));
        log::Warning("SaveGame: coin change of " + std::to_string(i) + " not granted: it cannot be saved");
        return false;
    }
    if (change >= 0) {
        coinEarned(i, source);
        return true;
    }
    CallHook("setCoin", hooks.setCoin);
    const std::vector<EventParameter> params = {{"virtual_currency_name", std::string("coin")},
                                                {"item_name", std::string(source)},
                                                {"value", ClampInt(-change)},
                                                {"session", getValueNode(keyDataSave::SessionOpen, 0)}};
    CallHook("logEvent", hooks.logEvent, eventKey::spend_virtual_currency, params);
    return true;
}

void SaveGame::coinEarned(int i, std::string_view source) {
    CallHook("setCoin", hooks.setCoin);
    if (i < 0) return;
    CallHook("userProperty_Resource", hooks.userProperty_Resource, i, 0.5f);
    if (i == 0) return;
    const std::vector<EventParameter> params = {{"virtual_currency_name", std::string("coin")},
                                                {"source", std::string(source)},
                                                {"value", i},
                                                {"session", getValueNode(keyDataSave::SessionOpen, 0)}};
    CallHook("logEvent", hooks.logEvent, eventKey::earn_virtual_currency, params);
}

// ---- tutorial ----------------------------------------------------------------

namespace {
std::string_view TrimFlag(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

std::vector<std::string> SplitFlags(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find(',', start);
        if (at == std::string::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}
}  // namespace

bool SaveGame::checkTutorial() {
    const auto flags = SplitFlags(GetStringNow(StaticVar::ToText(keySaveGame::Tutorial)));
    if (TrimFlag(flags[0]) == "0") return false;
    // A text shorter than the step count (hand edit, old save) simply has no
    // flag at the missing positions.
    int firstOpen = -1;
    for (int k = 1; k <= StaticVar::maxTutorialStep && k < static_cast<int>(flags.size()); ++k) {
        if (TrimFlag(flags[static_cast<std::size_t>(k)]) == "0") {
            firstOpen = k;
            break;
        }
    }
    if (firstOpen < 0) return true;
    if (firstOpen <= StaticVar::tutorialStepReset) {
        // Left the tutorial early: start over from a first launch.
        DeleteEverything();
        defaultKey();
        return false;
    }
    return true;
}

bool SaveGame::checkDoneTutorial() { return HasNow(StaticVar::ToText(keySaveGame::IsDoneTutorial)); }

}  // namespace tb
