#pragma once
// The registry through which the board finds its object templates and the
// level lists. A template is a named content node: its name is what levels
// ask for ("EnemyCharacter_Huggy"), its prefab is the content file the
// content loader instantiates.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "game/data/LevelData.h"

namespace tb {

struct ObjectTemplate {
    std::string name;
    std::string prefab;  // content path, relative to the content folder

    bool operator==(const ObjectTemplate&) const = default;
};

// An unset single template.
inline bool IsSet(const std::optional<ObjectTemplate>& t) { return t.has_value(); }

struct TemplateListAsset {
    std::vector<ObjectTemplate> templateList;
};

// The registry's contents: templates by use and the level lists.
class ObjectTemplateListData {
public:
    std::optional<ObjectTemplate> floorTemplate;
    std::optional<ObjectTemplate> tower_1_FloorTemplate;
    std::optional<ObjectTemplate> towerBossDestroyTemplate;
    std::optional<ObjectTemplate> playerChracterTemplate;
    std::vector<ObjectTemplate> enemyChracterTemplate;
    std::vector<ObjectTemplate> weaponsItemTemplate;
    std::vector<ObjectTemplate> buffItemTemplate;
    std::vector<ObjectTemplate> obstacleObjectTemplate;
    std::optional<ObjectTemplate> treasureTargetTemplate;
    std::vector<ObjectTemplate> girlSaveTargetTemplate;
    std::optional<ObjectTemplate> treasureBonusTargetTemplate;
    std::vector<ObjectTemplate> girlBonusTargetTemplate;
    ListLevelDataScriptable listLevelDataScriptable;
    ListLevelDataScriptable listLevelDataTestScriptable;
    ListLevelDataScriptable listLevelChallengeScriptable;
    std::vector<std::string> colorCharacterMaterial;
    std::optional<ObjectTemplate> gadsmeVideoIngameTemplate;
    std::optional<ObjectTemplate> gadsmeBannerIngameTemplate;

    // Level list files behind the three lists (content paths; empty: none).
    struct LevelListFiles {
        std::string campaign, test, challenge;
    } levelListFiles;

    // First template of `list` whose name equals `idTemplate` exactly.
    static const ObjectTemplate* getTemplateByName(const std::vector<ObjectTemplate>& list,
                                                   std::string_view idTemplate);
};

// The registry component of the play scene. The first one to wake is the
// instance; a second one removes its own scene object.
class ObjectTemplateList : public Behaviour, public ObjectTemplateListData {
public:
    static Ref<ObjectTemplateList> instance;

    void Awake() override;
    void OnDestroy() override;
};

// Template names by kind.
inline std::string EnemyTemplateName(EnemyCharacterId id) {
    return "EnemyCharacter_" + ToString(id);
}
inline std::string WeaponTemplateName(WeaponsId id) { return "WeaponItem_" + ToString(id); }
inline std::string BuffTemplateName(BuffItemId id) { return "BuffItem_" + ToString(id); }
inline std::string ObstacleTemplateName(ObstacleObjectId id) {
    return "ObstacleObject_" + ToString(id);
}

// Why `record` would get no object from `templates`, or nothing when it
// would get one. Ad placements are judged as if in-game ads were enabled:
// switching them off is configuration, not broken content.
std::optional<std::string> MissingTemplate(const ObjectTemplateListData& templates,
                                           const PosDataObject& record);

// Reads the template part of the registry from its JSON text:
//   { "floorTemplate": "prefabs/board/Floor",
//     "enemyChracterTemplate": ["prefabs/board/EnemyCharacter_Huggy", ...], ... }
// A template's name is its prefab's file name without folder and extension.
// "listLevelDataScriptable", "listLevelDataTestScriptable" and
// "listLevelChallengeScriptable" name level list files (LoadLevelLists reads
// them). Errors name the file and field.
struct TemplateListResult {
    ObjectTemplateListData templates;
    std::vector<std::string> errors;
    bool ok() const { return errors.empty(); }
};
TemplateListResult ParseObjectTemplateList(std::string_view text, std::string_view fileName);
TemplateListResult LoadObjectTemplateList(const std::string& path);

// Reads the three level lists named in `templates.levelListFiles`, relative
// to `contentDir`, checking every level against `templates` (the test list
// without the shipped-content rules). Returns the problems; broken levels
// are left out of their list.
struct LevelCheck;
std::vector<std::string> LoadLevelLists(ObjectTemplateListData& templates, const std::string& contentDir,
                                        const LevelCheck& check);

// The same lists linked to their level files, each file read when its
// level is first asked for (with the same checks). Returns the problems of
// the list files; those of a level go to `report` when it is read.
std::vector<std::string> LinkLevelLists(ObjectTemplateListData& templates, const std::string& contentDir,
                                        const LevelCheck& check, std::function<void(const std::string&)> report);

// Name of the template a prefab path stands for.
std::string TemplateNameFromPrefab(std::string_view prefab);

}  // namespace tb
