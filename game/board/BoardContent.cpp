#include "game/board/BoardContent.h"

#include <string>

#include "engine/content/Content.h"
#include "engine/core/Log.h"
#include "game/board/Characters.h"
#include "game/board/JoystickNumberController.h"
#include "game/board/LoadMapController.h"

namespace tb {

namespace {

template <class T>
void RegisterOnce(const char* type, std::function<void(T&, Fields&)> loader = {}) {
    if (!ComponentRegistry::Has(type)) ComponentRegistry::Register<T>(type, std::move(loader));
}

}  // namespace

void RegisterBoardComponents() {
    RegisterCharacterComponents();
    std::string error;
    if (!ApplyPhysicsLayers(&error)) log::Error(error);
    RegisterOnce<JoystickNumberController>("JoystickNumberController");
    RegisterOnce<LoadMapController>("LoadMapController", [](LoadMapController& c, Fields& f) {
        f.ref("mapPos", c.mapPos);
        f.ref("mapTowerClassic", c.mapTowerClassic);
        f.ref("mapTowerCastle", c.mapTowerCastle);
    });
}

LevelCheck BoardLevelCheck(const ObjectTemplateList* templates, bool campaign) {
    LevelCheck check;
    check.templates = templates;
    check.campaign = campaign;
    check.maxTowers = kBoardTowers;
    check.maxFloorsPerTower = kBoardFloorSlots;
    return check;
}

}  // namespace tb
