/*
 * Turns level JSON into checked LevelDataScriptable records and writes a level back as text. Level
 * text goes first to QuickLevel, which either fills a level or gives up without a message; after
 * that a json document is built and Parser reads it field by field, adding a located message for
 * each fault it meets. A level read without a fault passes through ValidateLevel, and only one
 * with no errors is named, numbered and kept. LinkLevelFile puts this reading off: it stores entry
 * names in a LevelSource, and LevelAssetList::Has reads them in order when a level is asked for.
 */
#include "game/data/LevelFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/FastJson.h"
#include "engine/core/JsonLimits.h"
#include "game/data/ObjectTemplateList.h"
#include "game/data/Power.h"

namespace tb {

namespace {

using nlohmann::json;

// Where a message points: "<where>: tower T, floor F, record K: <field>: <text>".
struct Loc {
    std::string where;
    // -1 leaves that part out of the message. All three count from 0, like the list positions in
    // the file.
    int tower = -1;
    int floor = -1;
    int record = -1;

    // Each step down returns a changed copy and clears the deeper numbers, so a Loc made for one
    // floor does not carry a record number from another, and the caller's own Loc stays usable for
    // the next sibling.
    Loc Tower(int t) const { Loc l = *this; l.tower = t; l.floor = -1; l.record = -1; return l; }
    Loc Floor(int f) const { Loc l = *this; l.floor = f; l.record = -1; return l; }
    Loc Record(int k) const { Loc l = *this; l.record = k; return l; }

    // Floor and record are printed only below a tower. With where "a.json: level 4", tower 1,
    // floor 0, record 2, field "posType" and text "missing" the result is "a.json: level 4: tower
    // 1, floor 0, record 2: posType: missing".
    std::string Text(std::string_view field, std::string_view what) const {
        std::string s = where;
        if (tower >= 0) {
            s += ": tower " + std::to_string(tower);
            if (floor >= 0) s += ", floor " + std::to_string(floor);
            if (record >= 0) s += ", record " + std::to_string(record);
        }
        s += ": ";
        s += field;
        s += ": ";
        s += what;
        return s;
    }
};

// Formats a fault and appends it to a list owned by the caller. Copies share that list through the
// reference, so the list must outlive each Sink and the Parser that holds one.
struct Sink {
    std::vector<std::string>& errors;
    void operator()(const Loc& loc, std::string_view field, std::string_view what) {
        errors.push_back(loc.Text(field, what));
    }
};

// ---- reading ---------------------------------------------------------------

class Parser {
public:
    Parser(Sink sink) : err_(sink) {}

    // Returns false only for a value of the wrong kind. An unknown member is reported but the
    // answer stays true, so the caller goes on to read the known members and one pass can gather
    // several faults.
    bool Object(const json& j, const Loc& loc, std::string_view field,
                std::initializer_list<std::string_view> known) {
        if (!j.is_object()) {
            err_(loc, field, "expected an object");
            return false;
        }
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool ok = false;
            for (auto k : known) ok = ok || it.key() == k;
            if (!ok) err_(loc, it.key(), "unknown field");
        }
        return true;
    }

    // A null result means absent, with a message only when the member is required. The pointer
    // leads into the json document and is good only while that document stands unchanged.
    const json* Field(const json& obj, const Loc& loc, const char* key, bool required) {
        auto it = obj.find(key);
        if (it == obj.end()) {
            if (required) err_(loc, key, "missing");
            return nullptr;
        }
        return &*it;
    }

    void Int(const json& obj, const Loc& loc, const char* key, int& out, bool required = false) {
        const json* j = Field(obj, loc, key, required);
        if (!j) return;
        // A number written as 5.0 is held as floating point by the json library and is refused
        // here. On a fault out keeps the value the caller gave it, as in the other readers below.
        if (!j->is_number_integer() ||
            j->get<std::int64_t>() < std::numeric_limits<int>::min() ||
            j->get<std::int64_t>() > std::numeric_limits<int>::max()) {
            err_(loc, key, "expected a whole number, got " + j->dump());
            return;
        }
        out = j->get<int>();
    }

    void Float(const json& obj, const Loc& loc, const char* key, float& out) {
        const json* j = Field(obj, loc, key, false);
        if (!j) return;
        if (!j->is_number()) {
            err_(loc, key, "expected a number, got " + j->dump());
            return;
        }
        out = j->get<float>();
    }

    void Bool(const json& obj, const Loc& loc, const char* key, bool& out) {
        const json* j = Field(obj, loc, key, false);
        if (!j) return;
        if (!j->is_boolean()) {
            err_(loc, key, "expected true or false, got " + j->dump());
            return;
        }
        out = j->get<bool>();
    }

    void String(const json& obj, const Loc& loc, const char* key, std::string& out) {
        const json* j = Field(obj, loc, key, false);
        if (!j) return;
        if (!j->is_string()) {
            err_(loc, key, "expected a text, got " + j->dump());
            return;
        }
        out = j->get<std::string>();
    }

    // `label` names the field in messages when its member name alone would not.
    template <typename E>
    void Enum(const json& obj, const Loc& loc, const char* key, E& out, bool required = false,
              const char* label = nullptr) {
        // A missing member is reported under key; label comes into play only for the messages
        // below.
        const json* j = Field(obj, loc, key, required);
        if (!j) return;
        if (!label) label = key;
        if (!j->is_string()) {
            err_(loc, label,
                 "expected a " + std::string(EnumTypeName<E>()) + " member text, got " + j->dump());
            return;
        }
        const auto& text = j->get_ref<const std::string&>();
        if (auto m = FromText<E>(text)) out = *m;
        else
            err_(loc, label, "unknown " + std::string(EnumTypeName<E>()) + " member \"" + text + "\"");
    }

    const json* Array(const json& obj, const Loc& loc, const char* key, bool required) {
        const json* j = Field(obj, loc, key, required);
        if (!j) return nullptr;
        if (!j->is_array()) {
            err_(loc, key, "expected a list");
            return nullptr;
        }
        return j;
    }

    void Index(const json& obj, const Loc& loc, const char* key, int expected) {
        // Starting from the expected position lets an absent or mistyped number pass the
        // comparison, so a fault is reported once and not twice. A floorId of 3 on the first floor
        // gives "is 3 but the list position is 0".
        int v = expected;
        Int(obj, loc, key, v);
        if (v != expected)
            err_(loc, key, "is " + std::to_string(v) + " but the list position is " +
                               std::to_string(expected));
    }

    // Reads as much as it can and returns a level with defaults where a member was absent or
    // refused. The result is fit for use only when the Sink's list is still empty, which
    // ParseOneLevel tests.
    LevelDataScriptable Level(const json& j, const Loc& loc) {
        LevelDataScriptable level;
        if (!Object(j, loc, "(level)",
                    {"levelId", "typeLevelTargetWin", "towerDatas", "weaponsIdAds",
                     "isShowPopupAds", "towerType", "challengeData", "winningMoves"}))
            return level;
        Int(j, loc, "levelId", level.levelId);
        Enum(j, loc, "typeLevelTargetWin", level.typeLevelTargetWin, true);
        if (const json* towers = Array(j, loc, "towerDatas", true))
            for (std::size_t t = 0; t < towers->size(); ++t)
                level.towerDatas.push_back(Tower((*towers)[t], loc.Tower(static_cast<int>(t))));
        if (const json* ads = Array(j, loc, "weaponsIdAds", false))
            for (const auto& a : *ads) {
                WeaponsAds w;
                if (Object(a, loc, "weaponsIdAds", {"weaponsId", "value"})) {
                    Enum(a, loc, "weaponsId", w.weaponsId, false, "weaponsIdAds.weaponsId");
                    // Tested by hand so that the message carries the longer label; asking Enum for
                    // a required member would report plain "weaponsId".
                    if (!a.contains("weaponsId")) err_(loc, "weaponsIdAds.weaponsId", "missing");
                    Int(a, loc, "value", w.value);
                }
                level.weaponsIdAds.push_back(w);
            }
        Bool(j, loc, "isShowPopupAds", level.isShowPopupAds);
        Enum(j, loc, "towerType", level.towerType);
        if (const json* c = Field(j, loc, "challengeData", false)) {
            if (Object(*c, loc, "challengeData", {"enemyChallengeId", "gemReward", "coinReward"})) {
                Enum(*c, loc, "enemyChallengeId", level.challengeData.enemyChallengeId);
                Int(*c, loc, "gemReward", level.challengeData.gemReward);
                Int(*c, loc, "coinReward", level.challengeData.coinReward);
            }
        }
        if (const json* moves = Array(j, loc, "winningMoves", false))
            for (std::size_t i = 0; i < moves->size(); ++i) {
                const json& m = (*moves)[i];
                // The size is tested before the elements are read, so [1] or [1, 2, 3] stops here.
                // The move is skipped, but its message still gets the level refused.
                if (!m.is_array() || m.size() != 2 || !m[0].is_number_integer() ||
                    !m[1].is_number_integer()) {
                    err_(loc, "winningMoves",
                         "move " + std::to_string(i) + " is not a [tower, floor] pair: " + m.dump());
                    continue;
                }
                level.winningMoves.push_back({m[0].get<int>(), m[1].get<int>()});
            }
        return level;
    }

private:
    TowerData Tower(const json& j, const Loc& loc) {
        TowerData tower;
        tower.towerId = loc.tower;
        if (!Object(j, loc, "(tower)", {"towerId", "floorDatas"})) return tower;
        Index(j, loc, "towerId", loc.tower);
        if (const json* floors = Array(j, loc, "floorDatas", true))
            for (std::size_t f = 0; f < floors->size(); ++f)
                tower.floorDatas.push_back(Floor((*floors)[f], loc.Floor(static_cast<int>(f))));
        return tower;
    }

    FloorData Floor(const json& j, const Loc& loc) {
        FloorData floor;
        floor.floorId = loc.floor;
        if (!Object(j, loc, "(floor)", {"floorId", "isShowStart", "floorPosDatas"})) return floor;
        Index(j, loc, "floorId", loc.floor);
        Bool(j, loc, "isShowStart", floor.isShowStart);
        // A floor may leave this list out and is then read as an empty floor, while a tower must
        // write its floorDatas.
        if (const json* recs = Array(j, loc, "floorPosDatas", false))
            for (std::size_t k = 0; k < recs->size(); ++k)
                floor.floorPosDatas.push_back(Record((*recs)[k], loc.Record(static_cast<int>(k))));
        return floor;
    }

    FloorPosData Record(const json& j, const Loc& loc) {
        FloorPosData rec;
        if (!Object(j, loc, "(record)", {"posType", "posDataObject"})) return rec;
        Enum(j, loc, "posType", rec.posType, true);
        const json* o = Field(j, loc, "posDataObject", true);
        if (!o) return rec;
        auto& d = rec.posDataObject;
        if (!Object(*o, loc, "posDataObject",
                    {"objectType", "value", "prefixChar", "sizeObject", "weaponsId",
                     "enemyCharacterId", "buffItemId", "obstacleObjectId"}))
            return rec;
        // Only objectType is required here. Which of the ids must be set depends on it and is left
        // to CheckRecordIds, since an id that does not belong to the kind may stay Null.
        Enum(*o, loc, "objectType", d.objectType, true);
        Int(*o, loc, "value", d.value);
        String(*o, loc, "prefixChar", d.prefixChar);
        Float(*o, loc, "sizeObject", d.sizeObject);
        Enum(*o, loc, "weaponsId", d.weaponsId);
        Enum(*o, loc, "enemyCharacterId", d.enemyCharacterId);
        Enum(*o, loc, "buffItemId", d.buffItemId);
        Enum(*o, loc, "obstacleObjectId", d.obstacleObjectId);
        return rec;
    }

    Sink err_;
};

// ---- quick reading ---------------------------------------------------------

// A level file read straight into the level, without a document in between.
// It reads only what the general reader takes without a word: an unknown,
// repeated or missing member, a value of another kind, an unknown enumeration
// text or a position out of place gives up, and the caller reads the text
// the general way, which says what is wrong.
class QuickLevel : fast_json::detail::Scanner {
public:
    explicit QuickLevel(std::string_view text) : Scanner(text.data(), text.data() + text.size()) {}

    // hasLevelId tells an authored number from the default 0. After a false result the level may
    // be partly filled, so callers drop it and start the general reader with a fresh one.
    bool Read(LevelDataScriptable& level, bool& hasLevelId) {
        return whole([&] { return Level(level, hasLevelId); });
    }
    // {"levelDataScriptables": [level, ...]}: every entry a level object.
    bool ReadList(std::vector<std::pair<LevelDataScriptable, bool>>& levels) {
        return whole([&] {
            // Each key has its own bit in seen: once refuses a key whose bit is already set, and
            // the masks tested at the end tell whether the required members came. Here the single
            // key has bit 1, so seen == 1 refuses an object without it.
            unsigned seen = 0;
            return members(0, kDepth, [&](std::string_view key) {
                if (key != "levelDataScriptables" || !once(seen, 1)) return false;
                // An entry that is a string, as in a list of file names, fails in Level, so such a
                // list goes to the general reader.
                return items([&] {
                    levels.emplace_back();
                    return Level(levels.back().first, levels.back().second);
                });
            }) && seen == 1;
        });
    }

private:
    static constexpr int kDepth = 8;
    using Number = fast_json::detail::Number;

    bool Int(int& out) {
        Number n;
        if (!number(n)) return false;
        // The comparison is made in 64 bits before the cast, so 2147483648 is refused instead of
        // wrapping. The second branch takes numbers down to -2147483648, and a number of another
        // kind matches neither branch and fails.
        if (n.kind == Number::Kind::Unsigned && n.u <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
            out = static_cast<int>(n.u);
            return true;
        }
        if (n.kind == Number::Kind::Signed && n.i >= std::numeric_limits<int>::min()) {
            out = static_cast<int>(n.i);
            return true;
        }
        return false;
    }
    bool Float(float& out) {
        Number n;
        if (!number(n)) return false;
        out = n.as<float>();
        return true;
    }
    bool Bool(bool& out) {
        if (literal("true", 4)) return out = true;
        if (!literal("false", 5)) return false;
        out = false;
        return true;
    }
    bool Text(std::string& out) { return peek() == '"' && string(out); }
    template <typename E>
    bool Enum(E& out) {
        std::string_view view;
        std::string scratch;
        if (peek() != '"' || !stringText(view, scratch)) return false;
        const auto m = FromText<E>(view);
        if (!m) return false;
        out = *m;
        return true;
    }
    // A list position that may be written: it must be the one it has.
    bool Index(int expected) {
        int v = 0;
        return Int(v) && v == expected;
    }

    bool Level(LevelDataScriptable& level, bool& hasLevelId) {
        unsigned seen = 0;
        hasLevelId = false;
        const bool ok = members(1, kDepth, [&](std::string_view key) {
            // The closing assignment runs only after Int has succeeded, so a message quotes a
            // level number only when the text gave one. It also yields true as the answer for this
            // key.
            if (key == "levelId") return once(seen, 1) && Int(level.levelId) && (hasLevelId = true);
            if (key == "typeLevelTargetWin") return once(seen, 2) && Enum(level.typeLevelTargetWin);
            if (key == "towerDatas")
                return once(seen, 4) && items([&] {
                           // The entry is added first and filled in place. The reference from
                           // back() stays good because Tower only grows lists inside that entry,
                           // and size() - 1 is the position just added: 2 for the third tower.
                           level.towerDatas.emplace_back();
                           return Tower(level.towerDatas.back(), static_cast<int>(level.towerDatas.size()) - 1);
                       });
            if (key == "weaponsIdAds")
                return once(seen, 8) && items([&] {
                           WeaponsAds w;
                           unsigned got = 0;
                           const bool read = members(2, kDepth, [&](std::string_view k) {
                               if (k == "weaponsId") return once(got, 1) && Enum(w.weaponsId);
                               if (k == "value") return once(got, 2) && Int(w.value);
                               return false;
                           });
                           // The offer is added even when its read failed, but the false answer
                           // then makes the caller drop the whole level. Bit 1 makes weaponsId
                           // required, while value may be left out.
                           level.weaponsIdAds.push_back(w);
                           return read && (got & 1);
                       });
            if (key == "isShowPopupAds") return once(seen, 16) && Bool(level.isShowPopupAds);
            if (key == "towerType") return once(seen, 32) && Enum(level.towerType);
            if (key == "challengeData") {
                auto& c = level.challengeData;
                unsigned got = 0;
                return once(seen, 64) && members(2, kDepth, [&](std::string_view k) {
                           if (k == "enemyChallengeId") return once(got, 1) && Enum(c.enemyChallengeId);
                           if (k == "gemReward") return once(got, 2) && Int(c.gemReward);
                           if (k == "coinReward") return once(got, 4) && Int(c.coinReward);
                           return false;
                       });
            }
            if (key == "winningMoves")
                return once(seen, 128) && items([&] {
                           FloorAddress m;
                           // Reads exactly two numbers between brackets: [1, 0] passes, while [1]
                           // fails at the comma and [1, 0, 2] at the closing bracket. Spaces
                           // before each number are skipped by hand through the comma operator,
                           // whose result is that of Int.
                           if (!take('[') || !(skipSpace(), Int(m.tower)) || !take(',') || !(skipSpace(), Int(m.floor)) ||
                               !take(']'))
                               return false;
                           level.winningMoves.push_back(m);
                           return true;
                       });
            return false;
        });
        // Bits 2 and 4 are typeLevelTargetWin and towerDatas, the two members Parser::Level also
        // requires. The readers must agree on this: if the quick one asked for fewer, a level that
        // the general one refuses would get through.
        return ok && (seen & 2) && (seen & 4);
    }

    bool Tower(TowerData& tower, int index) {
        tower.towerId = index;
        unsigned seen = 0;
        const bool ok = members(3, kDepth, [&](std::string_view key) {
            if (key == "towerId") return once(seen, 1) && Index(index);
            if (key == "floorDatas")
                return once(seen, 2) && items([&] {
                           tower.floorDatas.emplace_back();
                           return Floor(tower.floorDatas.back(), static_cast<int>(tower.floorDatas.size()) - 1);
                       });
            return false;
        });
        return ok && (seen & 2);
    }

    bool Floor(FloorData& floor, int index) {
        floor.floorId = index;
        unsigned seen = 0;
        // No member is required, so {} is a shown floor with nothing on it, as with the general
        // reader.
        return members(4, kDepth, [&](std::string_view key) {
            if (key == "floorId") return once(seen, 1) && Index(index);
            if (key == "isShowStart") return once(seen, 2) && Bool(floor.isShowStart);
            if (key == "floorPosDatas")
                return once(seen, 4) && items([&] {
                           floor.floorPosDatas.emplace_back();
                           return Record(floor.floorPosDatas.back());
                       });
            return false;
        });
    }

    bool Record(FloorPosData& rec) {
        unsigned seen = 0;
        const bool ok = members(5, kDepth, [&](std::string_view key) {
            if (key == "posType") return once(seen, 1) && Enum(rec.posType);
            if (key == "posDataObject") return once(seen, 2) && Object(rec.posDataObject);
            return false;
        });
        return ok && seen == 3;
    }

    bool Object(PosDataObject& d) {
        unsigned seen = 0;
        const bool ok = members(6, kDepth, [&](std::string_view key) {
            if (key == "objectType") return once(seen, 1) && Enum(d.objectType);
            if (key == "value") return once(seen, 2) && Int(d.value);
            if (key == "prefixChar") return once(seen, 4) && Text(d.prefixChar);
            if (key == "sizeObject") return once(seen, 8) && Float(d.sizeObject);
            if (key == "weaponsId") return once(seen, 16) && Enum(d.weaponsId);
            if (key == "enemyCharacterId") return once(seen, 32) && Enum(d.enemyCharacterId);
            if (key == "buffItemId") return once(seen, 64) && Enum(d.buffItemId);
            if (key == "obstacleObjectId") return once(seen, 128) && Enum(d.obstacleObjectId);
            return false;
        });
        return ok && (seen & 1);
    }
};

// ---- rules -----------------------------------------------------------------

bool IsHero(const FloorPosData& r) { return r.posDataObject.objectType == ObjectType::PlayerCharacter; }

int CountKind(const LevelDataScriptable& level, ObjectType kind) {
    int n = 0;
    for (const auto& t : level.towerDatas)
        for (const auto& f : t.floorDatas)
            for (const auto& r : f.floorPosDatas) n += r.posDataObject.objectType == kind;
    return n;
}

void CheckRecordIds(const FloorPosData& r, const Loc& loc, Sink& err) {
    const auto& d = r.posDataObject;
    // Only the id that belongs to the object's kind is tested. Other ids on the same record are
    // ignored, and kinds without a case, such as the hero, pass.
    switch (d.objectType) {
        case ObjectType::EnemyCharacter:
        case ObjectType::GIANT_BOSS:
            if (d.enemyCharacterId == EnemyCharacterId::Null)
                err(loc, "posDataObject.enemyCharacterId", "an enemy names its character, not Null");
            break;
        case ObjectType::WeaponsItem:
        case ObjectType::WeaponsItemReward:
            if (d.weaponsId == WeaponsId::Null)
                err(loc, "posDataObject.weaponsId", "a weapon pickup names a weapon, not Null");
            break;
        case ObjectType::BuffItem:
            if (d.buffItemId == BuffItemId::Null)
                err(loc, "posDataObject.buffItemId", "a power-up names its look, not Null");
            break;
        case ObjectType::ObstacleObject:
            if (d.obstacleObjectId == ObstacleObjectId::Null)
                err(loc, "posDataObject.obstacleObjectId", "a trap names its look, not Null");
            break;
        default: break;
    }
}

// Labels show a power without its sign, and an item's sign is its operator:
// a negative number would show as its opposite. Numbers above the largest
// power could never be reached in play either.
void CheckPower(const FloorPosData& r, const Loc& loc, Sink& err) {
    // Lists the kinds whose value is treated as a power; the others return before the range test.
    // 0 and kPowerMax themselves both pass.
    switch (r.posDataObject.objectType) {
        case ObjectType::PlayerCharacter:
        case ObjectType::EnemyCharacter:
        case ObjectType::GIANT_BOSS:
        case ObjectType::BuffItem:
        case ObjectType::WeaponsItem:
        case ObjectType::WeaponsItemReward:
        case ObjectType::ObstacleObject: break;
        default: return;
    }
    const int v = r.posDataObject.value;
    if (v < 0)
        err(loc, "posDataObject.value",
            std::to_string(v) + " is below 0 (a " + std::string(ToText(r.posDataObject.objectType)) +
                " power is 0 or more)");
    else if (v > kPowerMax)
        err(loc, "posDataObject.value", std::to_string(v) + " is above the largest power " + std::to_string(kPowerMax));
}

}  // namespace

std::vector<std::string> ValidateLevel(const LevelDataScriptable& level, std::string_view where,
                                       const LevelCheck& check) {
    // Faults are collected and the checks go on, so they can be shown together. An empty list
    // means the level keeps the rules.
    std::vector<std::string> errors;
    Sink err{errors};
    const Loc loc{std::string(where)};
    const int towerCount = static_cast<int>(level.towerDatas.size());
    const auto target = level.typeLevelTargetWin;

    if (towerCount < 2)
        err(loc, "towerDatas", "a level needs at least two towers, this one has " +
                                   std::to_string(towerCount));
    // A limit of 0 switches this test off; the floor limit below works the same way.
    if (check.maxTowers > 0 && towerCount > check.maxTowers)
        err(loc, "towerDatas", "the board has room for " + std::to_string(check.maxTowers) +
                                   " towers, this level has " + std::to_string(towerCount));

    // Counted over the whole level: a second hero is reported at its own record, and a level
    // without one after the loop.
    int heroes = 0;
    for (int t = 0; t < towerCount; ++t) {
        const auto& tower = level.towerDatas[static_cast<std::size_t>(t)];
        const Loc tl = loc.Tower(t);
        const int floorCount = static_cast<int>(tower.floorDatas.size());
        if (floorCount == 0) err(tl, "floorDatas", "a tower needs at least one floor");
        if (check.maxFloorsPerTower > 0 && floorCount > check.maxFloorsPerTower)
            err(tl, "floorDatas", "the board's towers have " +
                                      std::to_string(check.maxFloorsPerTower) +
                                      " floor slots, this tower has " + std::to_string(floorCount) +
                                      " floors");
        // Floors run from the ground up, so shown, shown, hidden is fine, while shown, hidden,
        // shown is reported at floor 2. The flag is not reset within a tower, so each shown floor
        // above the first hidden one is reported.
        bool hiddenBelow = false;
        for (int f = 0; f < floorCount; ++f) {
            const auto& floor = tower.floorDatas[static_cast<std::size_t>(f)];
            const Loc fl = tl.Floor(f);
            if (!floor.isShowStart) hiddenBelow = true;
            else if (hiddenBelow)
                err(fl, "isShowStart", "a shown floor stands above a hidden reserve floor");

            // One slot for each position value below 4, started afresh on each floor. The test on
            // pos keeps a larger value from indexing past the array.
            bool used[4] = {false, false, false, false};
            for (int k = 0; k < static_cast<int>(floor.floorPosDatas.size()); ++k) {
                const auto& r = floor.floorPosDatas[static_cast<std::size_t>(k)];
                const Loc rl = fl.Record(k);
                const auto kind = r.posDataObject.objectType;
                const auto pos = static_cast<std::size_t>(r.posType);
                if (pos < 4) {
                    if (used[pos])
                        err(rl, "posType",
                            std::string(ToText(r.posType)) + " is already taken on this floor");
                    used[pos] = true;
                }
                if (IsHero(r)) {
                    ++heroes;
                    if (heroes > 1) err(rl, "posDataObject.objectType", "a second PlayerCharacter");
                    if (t != 0) err(rl, "posDataObject.objectType", "the hero starts on tower 0");
                    if (!floor.isShowStart)
                        err(rl, "posDataObject.objectType", "the hero starts on a shown floor");
                    if (r.posType != FloorPosType::PosLeft)
                        err(rl, "posType", "the hero stands at PosLeft");
                } else if (r.posType == FloorPosType::PosLeft) {
                    err(rl, "posType", "PosLeft is the hero's place; " +
                                           std::string(ToText(kind)) +
                                           " stands at PosCenter, PosRight or PosLastRight");
                }
                CheckRecordIds(r, rl, err);
                CheckPower(r, rl, err);
                if (check.templates)
                    if (auto missing = MissingTemplate(*check.templates, r.posDataObject))
                        err(rl, "posDataObject", *missing);

                // Covers a boss that is present; the rule for a boss level whose last tower holds
                // something else comes after the loop. The else keeps a boss in the wrong kind of
                // level from being reported for its tower as well.
                if (kind == ObjectType::GIANT_BOSS) {
                    if (target != TypeLevelTargetWin::KillGiantBoss)
                        err(rl, "posDataObject.objectType",
                            "a GIANT_BOSS only stands in a KillGiantBoss level");
                    else if (t != towerCount - 1)
                        err(rl, "posDataObject.objectType", "the GIANT_BOSS stands on the last tower");
                    // The negated comparison refuses NaN as well as 0 and negative sizes.
                    if (!(r.posDataObject.sizeObject > 0.0f))
                        err(rl, "posDataObject.sizeObject", "the giant boss needs a size above 0");
                }
            }
        }
    }
    if (heroes == 0) err(loc, "towerDatas", "no PlayerCharacter record");

    // The tower count is tested first because back() needs a tower, and a level with too few has
    // already been reported. In the condition below the sizes are tested before index 0 is used.
    if (target == TypeLevelTargetWin::KillGiantBoss && towerCount >= 2) {
        const auto& last = level.towerDatas.back();
        const Loc tl = loc.Tower(towerCount - 1);
        if (last.floorDatas.size() != 1 || last.floorDatas[0].floorPosDatas.size() != 1 ||
            last.floorDatas[0].floorPosDatas[0].posDataObject.objectType != ObjectType::GIANT_BOSS)
            err(tl, "floorDatas",
                "a KillGiantBoss level ends with a tower of one floor holding only the GIANT_BOSS");
    }
    // Each target in the table needs at least one object of its kind somewhere in the level,
    // hidden floors included. KillGiantBoss is handled above, and a target without a row, such as
    // KillAllEnemies, asks for nothing here.
    struct TargetNeed { TypeLevelTargetWin target; ObjectType kind; };
    const TargetNeed needs[] = {
        {TypeLevelTargetWin::SaveGirl, ObjectType::SaveGirl},
        {TypeLevelTargetWin::FindTreasure, ObjectType::Treasure},
        {TypeLevelTargetWin::SeduceGirl, ObjectType::SeduceGirls},
        {TypeLevelTargetWin::BonusLevel, ObjectType::TreasureBonus},
    };
    for (const auto& n : needs)
        if (target == n.target && CountKind(level, n.kind) == 0)
            err(loc, "typeLevelTargetWin",
                std::string(ToText(target)) + " level without a " + std::string(ToText(n.kind)) +
                    " record");

    if (!level.weaponsIdAds.empty() && level.weaponsIdAds.size() != 2)
        err(loc, "weaponsIdAds", "a weapon offer has exactly two entries, this one has " +
                                     std::to_string(level.weaponsIdAds.size()));
    for (const auto& w : level.weaponsIdAds)
        if (w.weaponsId == WeaponsId::Null) err(loc, "weaponsIdAds", "an offer names a weapon, not Null");
    if (level.challengeData.gemReward < 0) err(loc, "challengeData.gemReward", "is below 0");
    if (level.challengeData.coinReward < 0) err(loc, "challengeData.coinReward", "is below 0");

    for (std::size_t i = 0; i < level.winningMoves.size(); ++i) {
        const auto& m = level.winningMoves[i];
        if (m.tower < 0 || m.tower >= towerCount || m.floor < 0)
            err(loc, "winningMoves",
                "move " + std::to_string(i) + " [" + std::to_string(m.tower) + ", " +
                    std::to_string(m.floor) + "] is not a floor of this level");
    }

    // These rules apply only when the check asks for them, so other levels may load without
    // winning moves.
    if (check.campaign) {
        if (level.winningMoves.empty()) err(loc, "winningMoves", "a shipped level carries its winning moves");
        // Tower 0 needs only a shown ground floor. From tower 1 on, shown, hidden, hidden is
        // refused, while shown, shown, hidden or a single shown floor passes.
        for (int t = 0; t < towerCount; ++t) {
            const auto& floors = level.towerDatas[static_cast<std::size_t>(t)].floorDatas;
            const Loc tl = loc.Tower(t);
            if (!floors.empty() && !floors[0].isShowStart)
                err(tl.Floor(0), "isShowStart", "a tower shows at least its ground floor");
            // Taking away a ground floor that is also the highest shown one
            // has no floor below to fall onto.
            if (t >= 1 && floors.size() >= 2 && floors[0].isShowStart && !floors[1].isShowStart)
                err(tl.Floor(0), "isShowStart",
                    "a tower to conquer must not show only its ground floor with reserve floors "
                    "above it");
        }
    }
    return errors;
}

// ---- files -----------------------------------------------------------------

namespace {

// Only a regular file under the size limit is read: a level list is outside
// input, and an entry naming a device would read for ever, a pipe would
// block the start. Opened without blocking and checked on the open file, so
// nothing can be swapped in between.
bool ReadFile(const std::string& path, std::string& out, std::string* why = nullptr) {
    // Sets the reason, when the caller wants one, and returns false, so that leaving takes one
    // statement. Callers put the path in front: "a.json: is not a regular file".
    const auto refuse = [&](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refuse("cannot be read");
    // From here to the end each way out closes fd before it returns, and a new one must do the
    // same.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse("is not a regular file");
    }
    if (static_cast<std::uint64_t>(st.st_size) > json_limits::kMaxBytes) {
        ::close(fd);
        return refuse("is larger than " + std::to_string(json_limits::kMaxBytes) + " bytes");
    }
    out.clear();
    char buffer[1 << 16];
    for (;;) {
        // A read may deliver fewer bytes than asked, so the loop goes on until 0 marks the end. A
        // signal that interrupts the call, EINTR, is no failure, and the read is tried again.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return refuse("cannot be read");
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
        // The file grew while it was read.
        if (out.size() > json_limits::kMaxBytes) {
            ::close(fd);
            return refuse("is larger than " + std::to_string(json_limits::kMaxBytes) + " bytes");
        }
    }
    ::close(fd);
    return true;
}

std::string Stem(std::string_view file) { return TemplateNameFromPrefab(file); }

// Messages name the authored level number when there is one.
std::string LevelWhere(const std::string& file, const int* levelId) {
    // File "a.json" with levelId 7 gives "a.json: level 7", and a null pointer gives "a.json".
    return levelId ? file + ": level " + std::to_string(*levelId) : file;
}

// A level read without a fault: checked against the rules and kept when it keeps them.
void KeepLevel(LevelDataScriptable level, const std::string& where, const std::string& assetName,
               const LevelCheck& check, LevelFileResult& result) {
    // The messages use where, the level itself takes assetName. Name and numbers are set only on a
    // level that is kept; otherwise the level is dropped and its messages join those already in
    // result.
    std::vector<std::string> errors = ValidateLevel(level, where, check);
    if (errors.empty()) {
        level.name = assetName;
        NumberTowersAndFloors(level);
        result.levels.push_back(std::move(level));
    }
    for (auto& e : errors) result.errors.push_back(std::move(e));
}

void ParseOneLevel(const json& j, const std::string& file, const std::string& assetName,
                   const LevelCheck& check, LevelFileResult& result) {
    // This level has a list of its own, so that faults of earlier levels already in result do not
    // count against it.
    std::vector<std::string> errors;
    Parser parser(Sink{errors});
    int levelId = 0;
    bool hasLevelId = false;
    // The number is looked up before the real read, since the messages of that read already carry
    // it.
    if (j.is_object())
        if (auto it = j.find("levelId"); it != j.end() && it->is_number_integer()) {
            levelId = it->get<int>();
            hasLevelId = true;
        }
    const std::string where = LevelWhere(file, hasLevelId ? &levelId : nullptr);
    LevelDataScriptable level = parser.Level(j, Loc{where});
    // ValidateLevel runs only on a level read without a fault. Defaults left by refused members
    // could otherwise draw further messages that merely follow from the first.
    if (errors.empty()) return KeepLevel(std::move(level), where, assetName, check, result);
    for (auto& e : errors) result.errors.push_back(std::move(e));
}

// A list entry naming a level file: that file holds one level.
void ReadEntryFile(const std::string& entryName, const std::string& path, const LevelCheck& check,
                   LevelFileResult& result) {
    std::string sub, why;
    if (!ReadFile(path, sub, &why)) {
        result.errors.push_back(entryName + ": " + path + ": " + why);
        return;
    }
    LevelDataScriptable quick;
    bool hasLevelId = false;
    if (QuickLevel(sub).Read(quick, hasLevelId)) {
        const std::string where = LevelWhere(path, hasLevelId ? &quick.levelId : nullptr);
        return KeepLevel(std::move(quick), where, Stem(path), check, result);
    }
    json j;
    if (!fast_json::ParseWithinLimits(sub, j, json_limits::kMaxBytes, json_limits::kMaxDepth)) {
        // Asked only after the bounded parse has failed. A non-empty text names the limit that was
        // passed; when it is empty the text is parsed again below without exceptions, so that
        // broken JSON comes back as a discarded value.
        if (std::string limit = json_limits::Check(sub); !limit.empty()) {
            result.errors.push_back(path + ": refused: " + limit);
            return;
        }
        j = json::parse(sub, nullptr, false);
    }
    // A file named by a list must hold one level: a list inside it is refused, so lists do not
    // nest.
    if (j.is_discarded() || !j.is_object() || j.contains("levelDataScriptables")) {
        result.errors.push_back(path + ": expected one level object");
        return;
    }
    ParseOneLevel(j, path, Stem(path), check, result);
}

std::string EntryName(const std::string& file, std::size_t i) { return file + " entry " + std::to_string(i); }

std::string EntryPath(const std::string& file, const std::string& entry) {
    // Entries are relative to the folder of the list file, not to the working directory:
    // "levels/a.json" with entry "b.json" gives "levels/b.json".
    return (std::filesystem::path(file).parent_path() / entry).generic_string();
}

}  // namespace

// What a linked list needs to read its files later. LinkLevelFile fills it once and hands it on as
// const, so copies of a LevelAssetList can share it while each keeps its own count of entries
// read.
struct LevelSource {
    std::string file;                  // the list file, as messages name it
    std::vector<std::string> entries;  // its level files, relative to it
    // Keeps the templates alive for as long as a list may still read, because check holds only a
    // plain pointer to them.
    std::shared_ptr<const ObjectTemplateListData> templates;
    LevelCheck check;                  // looks templates up in `templates`
    std::function<void(const std::string&)> report;
};

LevelAssetList::LevelAssetList(std::shared_ptr<const LevelSource> source) : source_(std::move(source)) {
    // An entry file yields at most one level, so this room is enough for the whole source.
    if (source_) levels_.reserve(source_->entries.size());
}

// The size of levels_ counts kept levels and next_ counts entries tried, so the two part when an
// entry is refused. With entry 0 faulty and entry 1 sound, Has(0) reports the first, keeps the
// second as level 0 and leaves next_ at 2. A list without a source goes straight to the final
// comparison.
bool LevelAssetList::Has(std::size_t index) const {
    while (levels_.size() <= index && source_ && next_ < source_->entries.size()) {
        // Moved on before the file is read, so a faulty entry is tried and reported once.
        const std::size_t i = next_++;
        LevelFileResult result;
        ReadEntryFile(EntryName(source_->file, i), EntryPath(source_->file, source_->entries[i]), source_->check,
                      result);
        for (auto& level : result.levels) levels_.push_back(std::move(level));
        if (source_->report)
            for (const auto& e : result.errors) source_->report(e);
    }
    return index < levels_.size();
}

const std::vector<LevelDataScriptable>& LevelAssetList::all() const {
    // The cast gives the largest size_t, which no list length passes, so the loop in Has ends only
    // when the entries run out.
    Has(static_cast<std::size_t>(-1));
    return levels_;
}

std::vector<LevelDataScriptable>& LevelAssetList::all() {
    // Reading the rest first also means that a level added by push_back lands behind the linked
    // ones.
    Has(static_cast<std::size_t>(-1));
    return levels_;
}

// Counts entries, not levels: some of them may turn out faulty and add nothing.
std::size_t LevelAssetList::unread() const { return source_ ? source_->entries.size() - next_ : 0; }

LevelFileResult ParseLevelText(std::string_view text, std::string_view fileName,
                               const LevelCheck& check) {
    LevelFileResult result;
    const std::string file(fileName);
    if (text.size() <= json_limits::kMaxBytes) {
        std::vector<std::pair<LevelDataScriptable, bool>> quick;
        // All or nothing: if one entry does not suit the quick reader, quick is left unused and
        // the general way below reads the text from the start, so no level is added twice.
        if (QuickLevel(text).ReadList(quick)) {
            for (std::size_t i = 0; i < quick.size(); ++i) {
                auto& [level, hasLevelId] = quick[i];
                const std::string where = LevelWhere(EntryName(file, i), hasLevelId ? &level.levelId : nullptr);
                // The number in the name is the entry position, so when entry 1 is refused the
                // next level still ends in "#2".
                KeepLevel(std::move(level), where, Stem(file) + "#" + std::to_string(i), check, result);
            }
            return result;
        }
    }
    json root;
    if (!fast_json::ParseWithinLimits(text, root, json_limits::kMaxBytes, json_limits::kMaxDepth)) {
        if (std::string limit = json_limits::Check(text); !limit.empty()) {
            result.errors.push_back(file + ": refused: " + limit);
            return result;
        }
        root = json::parse(text.begin(), text.end(), nullptr, false);
    }
    if (root.is_discarded()) {
        result.errors.push_back(file + ": not valid JSON");
        return result;
    }
    if (!root.is_object()) {
        result.errors.push_back(file + ": expected a level or a level list object");
        return result;
    }
    auto list = root.find("levelDataScriptables");
    // Without the list member the object itself is taken as the level, so a misspelt list name
    // shows up as an unknown field.
    if (list == root.end()) {
        ParseOneLevel(root, file, Stem(file), check, result);
        return result;
    }
    if (root.size() != 1 || !list->is_array()) {
        result.errors.push_back(file + ": a level list holds only a levelDataScriptables list");
        return result;
    }
    // A faulty entry adds its messages and the loop goes on, so the sound levels of the list are
    // still returned.
    for (std::size_t i = 0; i < list->size(); ++i) {
        const json& entry = (*list)[i];
        if (entry.is_string())
            ReadEntryFile(EntryName(file, i), EntryPath(file, entry.get<std::string>()), check, result);
        else
            ParseOneLevel(entry, EntryName(file, i), Stem(file) + "#" + std::to_string(i), check, result);
    }
    return result;
}

LevelFileResult LoadLevelFile(const std::string& path, const LevelCheck& check) {
    std::string text, why;
    if (!ReadFile(path, text, &why)) {
        LevelFileResult result;
        result.errors.push_back(path + ": " + why);
        return result;
    }
    return ParseLevelText(text, path, check);
}

// Reads the list file now and leaves the level files it names for later. Faults found now go to
// errors, while those found when an entry is read go to report, so report may be called long after
// this function has returned.
LevelAssetList LinkLevelFile(const std::string& path, const LevelCheck& check,
                             std::shared_ptr<const ObjectTemplateListData> templates,
                             std::function<void(const std::string&)> report, std::vector<std::string>& errors) {
    std::string text, why;
    if (!ReadFile(path, text, &why)) {
        errors.push_back(path + ": " + why);
        return {};
    }
    json root;
    if (!fast_json::ParseWithinLimits(text, root, json_limits::kMaxBytes, json_limits::kMaxDepth))
        root = json();  // read whole below, which says what is wrong
    auto source = std::make_shared<LevelSource>();
    const auto list = root.is_object() && root.size() == 1 ? root.find("levelDataScriptables") : root.end();
    bool names = list != root.end() && list->is_array();
    // One entry that is not a string makes the whole list be read at once, and the names gathered
    // so far go unused. An empty list counts as a list of names and gives a linked list without
    // levels.
    if (names)
        for (const json& entry : *list) {
            if (!entry.is_string()) {
                names = false;
                break;
            }
            source->entries.push_back(entry.get<std::string>());
        }
    if (!names) {
        LevelFileResult whole = ParseLevelText(text, path, check);
        for (auto& e : whole.errors) errors.push_back(std::move(e));
        return LevelAssetList(std::move(whole.levels));
    }
    source->file = path;
    source->templates = std::move(templates);
    source->check = check;
    // Must follow the two assignments above: the copied check still has the caller's pointer, and
    // this replaces it with a pointer to the templates that source keeps alive, so later reads do
    // not depend on the caller's copy.
    source->check.templates = source->templates.get();
    source->report = std::move(report);
    return LevelAssetList(std::shared_ptr<const LevelSource>(std::move(source)));
}

std::string WriteLevelText(const LevelDataScriptable& level) {
    using oj = nlohmann::ordered_json;
    // ordered_json writes members in the order they are added here, where plain json would sort
    // them by name.
    oj root;
    root["levelId"] = level.levelId;
    root["typeLevelTargetWin"] = ToString(level.typeLevelTargetWin);
    root["towerType"] = ToString(level.towerType);
    // Several members are left out at their default, and the readers put the same default back.
    // The level's name, towerId and floorId are not written at all, since they come from the file
    // and the list positions.
    if (level.isShowPopupAds) root["isShowPopupAds"] = true;
    if (!level.weaponsIdAds.empty()) {
        oj ads = oj::array();
        for (const auto& w : level.weaponsIdAds)
            ads.push_back({{"weaponsId", ToString(w.weaponsId)}, {"value", w.value}});
        root["weaponsIdAds"] = ads;
    }
    const auto& c = level.challengeData;
    // One value that differs from its default brings in the whole object, so a coinReward of 50 is
    // written together with gemReward 0 and a Null enemy.
    if (c.enemyChallengeId != EnemyCharacterId::Null || c.gemReward || c.coinReward)
        root["challengeData"] = {{"enemyChallengeId", ToString(c.enemyChallengeId)},
                                 {"gemReward", c.gemReward},
                                 {"coinReward", c.coinReward}};
    oj towers = oj::array();
    for (const auto& t : level.towerDatas) {
        oj floors = oj::array();
        for (const auto& f : t.floorDatas) {
            oj recs = oj::array();
            for (const auto& r : f.floorPosDatas) {
                const auto& d = r.posDataObject;
                oj o;
                o["objectType"] = ToString(d.objectType);
                o["value"] = d.value;
                if (!d.prefixChar.empty()) o["prefixChar"] = d.prefixChar;
                if (d.sizeObject != 1.0f) o["sizeObject"] = d.sizeObject;
                if (d.weaponsId != WeaponsId::Null) o["weaponsId"] = ToString(d.weaponsId);
                if (d.enemyCharacterId != EnemyCharacterId::Null)
                    o["enemyCharacterId"] = ToString(d.enemyCharacterId);
                if (d.buffItemId != BuffItemId::Null) o["buffItemId"] = ToString(d.buffItemId);
                if (d.obstacleObjectId != ObstacleObjectId::Null)
                    o["obstacleObjectId"] = ToString(d.obstacleObjectId);
                recs.push_back({{"posType", ToString(r.posType)}, {"posDataObject", o}});
            }
            oj floor;
            floor["isShowStart"] = f.isShowStart;
            floor["floorPosDatas"] = recs;
            floors.push_back(floor);
        }
        towers.push_back({{"floorDatas", floors}});
    }
    root["towerDatas"] = towers;
    if (!level.winningMoves.empty()) {
        oj moves = oj::array();
        // Two plain numbers in braces become a JSON list, so tower 1, floor 0 gives the [1, 0]
        // that the readers expect.
        for (const auto& m : level.winningMoves) moves.push_back({m.tower, m.floor});
        root["winningMoves"] = moves;
    }
    return root.dump(2) + "\n";
}

}  // namespace tb
