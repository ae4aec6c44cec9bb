/*
 * Turns the registry JSON into prefab templates held by name, and loads or links the level lists
 * that the same JSON points to. Parsing comes first: it fills the template fields and only notes
 * the level list file names. LoadLevelLists or LinkLevelLists then opens those files, passing the
 * templates along so that level records can be checked against them. MissingTemplate answers that
 * check for a single record. Problems are gathered as lines of text next to whatever could be
 * read, so one bad entry does not hide the rest. Separately, a component keeps one registered
 * instance while it lives.
 */
#include "game/data/ObjectTemplateList.h"

#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"

#include "engine/core/JsonLimits.h"
#include "game/data/LevelFile.h"

namespace tb {

Ref<ObjectTemplateList> ObjectTemplateList::instance;

// The first component to wake registers itself. A later one destroys its own game object and
// returns before the assignment, so the registered instance is never replaced while it is set.
void ObjectTemplateList::Awake() {
    if (instance && instance.get() != this) {
        Destroy(gameObject());
        return;
    }
    instance = this;
}

// The comparison matters for duplicates: one rejected in Awake is destroyed too, and must not
// clear the reference to the instance still in use.
void ObjectTemplateList::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

// Linear search with exact, case-sensitive comparison; the first match wins. The pointer aims into
// `list`, so it dangles once that vector reallocates or is destroyed.
const ObjectTemplate* ObjectTemplateListData::getTemplateByName(const std::vector<ObjectTemplate>& list,
                                                            std::string_view idTemplate) {
    for (const auto& t : list)
        if (t.name == idTemplate) return &t;
    return nullptr;
}

namespace {

// The result is the problem, not the find: nullopt means the template exists, a string says what
// is missing. NeedSingle and MissingTemplate follow the same convention.
std::optional<std::string> NeedInList(const std::vector<ObjectTemplate>& list,
                                      const std::string& name, const char* listName) {
    if (ObjectTemplateListData::getTemplateByName(list, name)) return std::nullopt;
    return "no template \"" + name + "\" in " + listName;
}

std::optional<std::string> NeedSingle(const std::optional<ObjectTemplate>& t, const char* field) {
    if (t) return std::nullopt;
    return std::string("no ") + field + " template";
}

}  // namespace

// Finds the template a record needs from its object type and, for some types, the matching id. A
// Null id is reported before any name is built from it, so the message names the field at fault
// instead of a failed lookup.
std::optional<std::string> MissingTemplate(const ObjectTemplateListData& list, const PosDataObject& r) {
    switch (r.objectType) {
        case ObjectType::PlayerCharacter:
            return NeedSingle(list.playerChracterTemplate, "playerChracterTemplate");
        case ObjectType::EnemyCharacter:
        case ObjectType::GIANT_BOSS:
            if (r.enemyCharacterId == EnemyCharacterId::Null) return "enemyCharacterId is Null";
            return NeedInList(list.enemyChracterTemplate, EnemyTemplateName(r.enemyCharacterId),
                              "enemyChracterTemplate");
        case ObjectType::WeaponsItem:
        case ObjectType::WeaponsItemReward:
            if (r.weaponsId == WeaponsId::Null) return "weaponsId is Null";
            return NeedInList(list.weaponsItemTemplate, WeaponTemplateName(r.weaponsId),
                              "weaponsItemTemplate");
        case ObjectType::BuffItem:
            if (r.buffItemId == BuffItemId::Null) return "buffItemId is Null";
            return NeedInList(list.buffItemTemplate, BuffTemplateName(r.buffItemId),
                              "buffItemTemplate");
        case ObjectType::ObstacleObject:
            if (r.obstacleObjectId == ObstacleObjectId::Null) return "obstacleObjectId is Null";
            return NeedInList(list.obstacleObjectTemplate, ObstacleTemplateName(r.obstacleObjectId),
                              "obstacleObjectTemplate");
        // No name is compared for this type or for SeduceGirls: one entry in the list is enough.
        case ObjectType::SaveGirl:
            if (list.girlSaveTargetTemplate.empty()) return "girlSaveTargetTemplate is empty";
            return std::nullopt;
        case ObjectType::SeduceGirls:
            if (list.girlBonusTargetTemplate.empty()) return "girlBonusTargetTemplate is empty";
            return std::nullopt;
        case ObjectType::Treasure:
            return NeedSingle(list.treasureTargetTemplate, "treasureTargetTemplate");
        case ObjectType::TreasureBonus:
            return NeedSingle(list.treasureBonusTargetTemplate, "treasureBonusTargetTemplate");
        case ObjectType::GadsmeVideoObject:
            return NeedSingle(list.gadsmeVideoIngameTemplate, "gadsmeVideoIngameTemplate");
        case ObjectType::GadsmeBannerObject:
            return NeedSingle(list.gadsmeBannerIngameTemplate, "gadsmeBannerIngameTemplate");
    }
    // Reached only by a value that matches no case above, such as a number cast to the
    // enumeration.
    return "unknown objectType";
}

// Drops the folders, then the last extension: "Enemies/Orc.v2.prefab" becomes "Orc.v2". This is
// the name lookups compare with, so renaming a prefab file also renames its template.
std::string TemplateNameFromPrefab(std::string_view prefab) {
    auto slash = prefab.find_last_of('/');
    if (slash != std::string_view::npos) prefab.remove_prefix(slash + 1);
    auto dot = prefab.find_last_of('.');
    // A dot in first place is not taken as the start of an extension; otherwise ".prefab" would
    // give an empty name.
    if (dot != std::string_view::npos && dot > 0) prefab = prefab.substr(0, dot);
    return std::string(prefab);
}

namespace {

using nlohmann::json;

// Converts JSON values and logs problems as "file: field: problem". `errors` refers to the
// caller's vector, which must outlive the reader.
struct Reader {
    std::string file;
    std::vector<std::string>& errors;

    void Error(std::string_view field, std::string_view what) {
        errors.push_back(file + ": " + std::string(field) + ": " + std::string(what));
    }

    std::optional<ObjectTemplate> One(const json& j, const char* field) {
        // The type test has to come first, because get_ref throws when the value is not a string.
        if (!j.is_string() || j.get_ref<const std::string&>().empty()) {
            Error(field, "expected a prefab path");
            return std::nullopt;
        }
        const auto& path = j.get_ref<const std::string&>();
        return ObjectTemplate{TemplateNameFromPrefab(path), path};
    }

    // A bad entry is reported and skipped while the others keep their order. An empty array gives
    // an empty list without an error.
    std::vector<ObjectTemplate> Many(const json& j, const char* field) {
        std::vector<ObjectTemplate> out;
        if (!j.is_array()) {
            Error(field, "expected a list of prefab paths");
            return out;
        }
        for (std::size_t i = 0; i < j.size(); ++i) {
            auto t = One(j[i], field);
            if (!t) continue;
            // Names are compared, not paths, so "a/Orc.prefab" and "b/Orc.prefab" clash. The
            // second is still added after the error, but getTemplateByName returns the first.
            for (const auto& e : out)
                if (e.name == t->name) Error(field, "template \"" + t->name + "\" listed twice");
            out.push_back(*t);
        }
        return out;
    }
};

}  // namespace

TemplateListResult ParseObjectTemplateList(std::string_view text, std::string_view fileName) {
    TemplateListResult result;
    Reader r{std::string(fileName), result.errors};
    // Parsing runs without exceptions. Text refused by the limits check becomes a null value and
    // malformed text a discarded one, so both end in the same error below as a root that is not an
    // object.
    json root = json_limits::Check(text).empty() ? json::parse(text.begin(), text.end(), nullptr, false) : json();
    if (root.is_discarded() || !root.is_object()) {
        r.Error("(file)", "not a JSON object");
        return result;
    }
    auto& t = result.templates;
    struct Single { const char* key; std::optional<ObjectTemplate>* field; };
    struct List { const char* key; std::vector<ObjectTemplate>* field; };
    // These tables tie each key to the field it fills. A new template field needs a row here, or
    // its key is reported as unknown.
    const Single singles[] = {
        {"floorTemplate", &t.floorTemplate},
        {"tower_1_FloorTemplate", &t.tower_1_FloorTemplate},
        {"towerBossDestroyTemplate", &t.towerBossDestroyTemplate},
        {"playerChracterTemplate", &t.playerChracterTemplate},
        {"treasureTargetTemplate", &t.treasureTargetTemplate},
        {"treasureBonusTargetTemplate", &t.treasureBonusTargetTemplate},
        {"gadsmeVideoIngameTemplate", &t.gadsmeVideoIngameTemplate},
        {"gadsmeBannerIngameTemplate", &t.gadsmeBannerIngameTemplate},
    };
    const List lists[] = {
        {"enemyChracterTemplate", &t.enemyChracterTemplate},
        {"weaponsItemTemplate", &t.weaponsItemTemplate},
        {"buffItemTemplate", &t.buffItemTemplate},
        {"obstacleObjectTemplate", &t.obstacleObjectTemplate},
        {"girlSaveTargetTemplate", &t.girlSaveTargetTemplate},
        {"girlBonusTargetTemplate", &t.girlBonusTargetTemplate},
    };
    // The walk goes over the keys of the file, not over the tables, which is how a misspelled key
    // gets noticed. A key that is absent leaves its field at the default.
    for (auto it = root.begin(); it != root.end(); ++it) {
        const std::string& key = it.key();
        bool known = false;
        // The field is assigned even when reading fails. With "floorTemplate": 5 it stays empty,
        // giving both "expected a prefab path" and, at the end, "missing".
        for (const auto& s : singles)
            if (key == s.key) { *s.field = r.One(it.value(), s.key); known = true; }
        for (const auto& l : lists)
            if (key == l.key) { *l.field = r.Many(it.value(), l.key); known = true; }
        struct ListKey { const char* key; std::string* field; };
        const ListKey listKeys[] = {{"listLevelDataScriptable", &t.levelListFiles.campaign},
                                    {"listLevelDataTestScriptable", &t.levelListFiles.test},
                                    {"listLevelChallengeScriptable", &t.levelListFiles.challenge}};
        // Only the file name is stored; nothing is opened during parsing.
        for (const auto& l : listKeys)
            if (key == l.key) {
                known = true;
                if (it.value().is_string()) *l.field = it.value().get<std::string>();
                else r.Error(key, "expected a level list file");
            }
        if (key == "colorCharacterMaterial") {
            known = true;
            if (!it.value().is_array()) r.Error(key, "expected a list of names");
            else
                for (const auto& m : it.value()) {
                    if (m.is_string()) t.colorCharacterMaterial.push_back(m.get<std::string>());
                    else r.Error(key, "expected a list of names");
                }
        }
        if (!known) r.Error(key, "unknown field");
    }
    // The one field required here. Others may be absent without an error; a missing player
    // template, for instance, shows up when MissingTemplate is asked about a player record.
    if (!t.floorTemplate) r.Error("floorTemplate", "missing");
    return result;
}

namespace {

// Each of the three lists with its file and the check its levels get.
template <class Read>
void ForEachLevelList(ObjectTemplateListData& templates, const ObjectTemplateListData* lookup,
                      const LevelCheck& check, Read&& read) {
    // Whatever `templates` the caller put into the check is replaced by `lookup`; the other
    // settings carry over.
    LevelCheck withTemplates = check;
    withTemplates.templates = lookup;
    LevelCheck tryOuts = withTemplates;
    tryOuts.campaign = false;  // never shipped to players
    // The rows point at the two local checks, so `read` must copy a check it wants to keep beyond
    // this call.
    struct Item { const std::string* file; ListLevelDataScriptable* list; const LevelCheck* check; };
    const Item items[] = {
        {&templates.levelListFiles.campaign, &templates.listLevelDataScriptable, &withTemplates},
        {&templates.levelListFiles.test, &templates.listLevelDataTestScriptable, &tryOuts},
        {&templates.levelListFiles.challenge, &templates.listLevelChallengeScriptable, &withTemplates}};
    // An empty file name means the registry names no such list; that list is left as it was.
    for (const auto& item : items)
        if (!item.file->empty()) read(*item.file, item.list->levelDataScriptables, *item.check);
}

}  // namespace

// Reads the level files at once. The registry serves as its own lookup while its level lists are
// being filled, and a list with errors still receives the levels that passed.
std::vector<std::string> LoadLevelLists(ObjectTemplateListData& templates, const std::string& contentDir,
                                        const LevelCheck& check) {
    std::vector<std::string> errors;
    ForEachLevelList(templates, &templates, check,
                     [&](const std::string& file, LevelAssetList& list, const LevelCheck& levelCheck) {
                         auto result = LoadLevelFile(contentDir + "/" + file, levelCheck);
                         list = std::move(result.levels);
                         for (auto& e : result.errors) errors.push_back(std::move(e));
                     });
    return errors;
}

// Here `errors` holds only what is found while linking; problems in levels read later go to
// `report`.
std::vector<std::string> LinkLevelLists(ObjectTemplateListData& templates, const std::string& contentDir,
                                        const LevelCheck& check, std::function<void(const std::string&)> report) {
    std::vector<std::string> errors;
    // Levels read later look templates up in a copy: the lists may outlive
    // or move with the registry they came from.
    auto lookup = std::make_shared<const ObjectTemplateListData>(templates);
    // The check carries only a raw pointer to the copy, so the shared pointer is handed to
    // LinkLevelFile as well to keep the copy alive. Changes made to `templates` afterwards are not
    // seen by later reads.
    ForEachLevelList(templates, lookup.get(), check,
                     [&](const std::string& file, LevelAssetList& list, const LevelCheck& levelCheck) {
                         list = LinkLevelFile(contentDir + "/" + file, levelCheck, lookup, report, errors);
                     });
    return errors;
}

// The file is read on each call and only the parsing is saved. An unreadable file returns before
// the cache is touched, so an earlier entry stays.
TemplateListResult LoadObjectTemplateList(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        TemplateListResult result;
        result.errors.push_back(path + ": cannot be read");
        return result;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // The session and the board both read the registry at start: the same
    // text is parsed once per process.
    struct Parsed {
        std::string text;
        TemplateListResult result;
    };
    static std::map<std::string, Parsed, std::less<>> parsed;
    std::string now = std::move(text).str();
    auto it = parsed.find(path);
    // Comparing the whole text means an edited file is parsed again under the same path. Errors
    // are cached with the result, so unchanged broken text reports them again.
    if (it == parsed.end() || it->second.text != now) {
        // Parsing must finish before `now` is moved into the cache entry, since the parser reads
        // from that string.
        TemplateListResult result = ParseObjectTemplateList(now, path);
        it = parsed.insert_or_assign(path, Parsed{std::move(now), std::move(result)}).first;
    }
    // Returned by value: callers fill the level lists in their own copy, and the cached entry
    // stays as parsed.
    return it->second.result;
}

}  // namespace tb
