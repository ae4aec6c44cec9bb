#pragma once
// Level files: JSON with the record fields by name and enumeration members
// as their texts (format in content/levels/README.md). Loading checks every
// rule the board relies on and rejects a broken level with messages naming
// the file, level, tower, floor, record and field.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/data/LevelData.h"

namespace tb {

class ObjectTemplateListData;

struct LevelCheck {
    // Templates every record must find; without a registry the template
    // rule is not checked (tools that only read the numbers).
    const ObjectTemplateListData* templates = nullptr;
    // Shipped campaign and challenge content: also requires the winning move
    // list and forbids tower shapes the floor moves cannot handle.
    bool campaign = false;
    // Room on the board's tower sets; 0 leaves it unchecked.
    int maxTowers = 0;
    int maxFloorsPerTower = 0;
};

struct LevelFileResult {
    // Levels that passed every check, in file order.
    std::vector<LevelDataScriptable> levels;
    // One line per problem; a level with any problem is left out of `levels`.
    std::vector<std::string> errors;
    bool ok() const { return errors.empty(); }
};

// `text` is one level object, or a list object
//   { "levelDataScriptables": [ <level object> | "<file relative to this one>", ... ] }
// `fileName` names the source in messages and resolves list entries.
LevelFileResult ParseLevelText(std::string_view text, std::string_view fileName,
                               const LevelCheck& check);
LevelFileResult LoadLevelFile(const std::string& path, const LevelCheck& check);

// The same file as a list that reads each level file only when it is asked
// for. Only a list of file names is read that way; anything else is read
// whole here. Problems found now are returned; those of a level read later
// go to `report` then (with the same messages LoadLevelFile gives).
// `templates` is what the check looks templates up in; it is kept.
LevelAssetList LinkLevelFile(const std::string& path, const LevelCheck& check,
                             std::shared_ptr<const ObjectTemplateListData> templates,
                             std::function<void(const std::string&)> report, std::vector<std::string>& errors);

// The rule checks alone, for levels built in code. `where` starts every
// message (normally "file: level N").
std::vector<std::string> ValidateLevel(const LevelDataScriptable& level, std::string_view where,
                                       const LevelCheck& check);

// A level as file text (authored fields and the winning moves; run-time
// references are never written). Reading it back gives the same level.
std::string WriteLevelText(const LevelDataScriptable& level);

}  // namespace tb
