#include "game/board/BoardContent.h"

#include <string>

#include "ads/ingame/IngameAdsContent.h"
#include "engine/content/Content.h"
#include "engine/core/Log.h"
#include "game/data/ObjectTemplateList.h"
#include "game/board/Characters.h"
#include "game/board/JoystickNumberController.h"
#include "game/board/LoadMapController.h"
#include "game/meta/TweenComponents.h"

namespace tb {

namespace {

template <class T>
void RegisterOnce(const char* type, std::function<void(T&, Fields&)> loader = {}) {
    if (!ComponentRegistry::Has(type)) ComponentRegistry::Register<T>(type, std::move(loader));
}

}  // namespace

void RegisterBoardComponents() {
    RegisterCharacterComponents();
    RegisterTweenContent();  // the floor's hover highlight outlines what stands on it
    // Board placements of the in-game ad service.
    RegisterIngameAdsContent();
    std::string error;
    if (!ApplyPhysicsLayers(&error)) log::Error(error);
    RegisterOnce<JoystickNumberController>("JoystickNumberController");
    // {"type": "ObjectTemplateList", "registry": "board/ObjectTemplateList.json"}
    RegisterOnce<ObjectTemplateList>("ObjectTemplateList", [](ObjectTemplateList& c, Fields& f) {
        std::string file;
        if (!f.get("registry", file)) return;
        const std::string root = ContentRoot().generic_string();
        auto r = LoadObjectTemplateList(root + "/" + file);
        if (!r.ok()) f.fail("registry", r.errors.front());
        static_cast<ObjectTemplateListData&>(c) = std::move(r.templates);
        // A level file is read when its level is first played; a broken one is
        // then left out of its list and reported. The scene still loads.
        const auto report = [](const std::string& e) { log::Error(e); };
        for (const auto& e : LinkLevelLists(c, root, BoardLevelCheck(&c, true), report)) log::Error(e);
    });
    RegisterOnce<LoadMapController>("LoadMapController", [](LoadMapController& c, Fields& f) {
        f.ref("mapPos", c.mapPos);
        f.ref("mapTowerClassic", c.mapTowerClassic);
        f.ref("mapTowerCastle", c.mapTowerCastle);
    });
}

LevelCheck BoardLevelCheck(const ObjectTemplateListData* templates, bool campaign) {
    LevelCheck check;
    check.templates = templates;
    check.campaign = campaign;
    check.maxTowers = kBoardTowers;
    check.maxFloorsPerTower = kBoardFloorSlots;
    return check;
}

}  // namespace tb
