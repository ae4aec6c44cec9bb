/*
 * Gathers the object templates, both level lists and all load errors into one read-only instance
 * that the tests share through Get.
 */
#pragma once
// The shipped level lists, loaded once with the checks the game applies.
#include <string>
#include <vector>

#include "game/board/BoardContent.h"
#include "game/data/ObjectTemplateList.h"

namespace tb {

struct ShippedLevels {
    ObjectTemplateListData templates;
    std::vector<std::string> errors;

    const std::vector<LevelDataScriptable>& campaign() const {
        return templates.listLevelDataScriptable.levelDataScriptables.all();
    }
    const std::vector<LevelDataScriptable>& challenges() const {
        return templates.listLevelChallengeScriptable.levelDataScriptables.all();
    }

    static const ShippedLevels& Get() {
        // The lambda runs on the first call to Get only; later calls return the same object.
        static const ShippedLevels s = [] {
            ShippedLevels l;
            auto reg = LoadObjectTemplateList("content/board/ObjectTemplateList.json");
            l.errors = reg.errors;
            // The templates must be in place before the next call, because the level lists are
            // loaded into them and the level check reads them too.
            l.templates = std::move(reg.templates);
            for (auto& e : LoadLevelLists(l.templates, "content", BoardLevelCheck(&l.templates, true)))
                l.errors.push_back(std::move(e));
            return l;
        }();
        return s;
    }
};

}  // namespace tb
