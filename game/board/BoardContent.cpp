#include "game/board/BoardContent.h"

#include <string>

#include "engine/content/Content.h"
#include "engine/core/Log.h"
#include "game/data/ObjectTemplateList.h"
#include "game/board/Characters.h"
#include "game/board/JoystickNumberController.h"
#include "game/board/LoadMapController.h"

namespace tb {

namespace {

template <typename E>
void ReadEnumAsInt(Fields& f, const char* name, int& out) {
    std::string text;
    if (!f.get(name, text)) return;
    const auto member = FromText<E>(text);
    if (!member)
        f.fail(name, "unknown " + std::string(EnumTypeName<E>()) + " member '" + text + "'");
    out = static_cast<int>(*member);
}

template <class T>
void RegisterOnce(const char* type, std::function<void(T&, Fields&)> loader = {}) {
    if (!ComponentRegistry::Has(type)) ComponentRegistry::Register<T>(type, std::move(loader));
}

}  // namespace

void RegisterBoardComponents() {
    RegisterOnce<NumberValue>("NumberValue", [](NumberValue& c, Fields& f) {
        f.get("valueNumber", c.valueNumber);
        f.ref("numberPos", c.numberPos);
        f.get("prefixChar", c.prefixChar);
    });
    RegisterOnce<AnimScript>("AnimScript");
    RegisterOnce<PlayerCharacterController>(
        "PlayerCharacterController", [](PlayerCharacterController& c, Fields& f) {
            f.ref("numberValueScript", c.numberValueScript);
            ReadEnumAsInt<WeaponsId>(f, "weaponsId", c.weaponsId);
        });
    RegisterOnce<EnemyCharacterScript>("EnemyCharacterScript", [](EnemyCharacterScript& c, Fields& f) {
        f.ref("numberValueScript", c.numberValueScript);
        ReadEnumAsInt<EnemyCharacterId>(f, "enemyCharacterId", c.enemyCharacterId);
        f.ref("borderPos", c.borderPos);
        f.get("isBoss", c.isBoss);
    });
    RegisterOnce<JoystickNumberController>("JoystickNumberController");
    // {"type": "ObjectTemplateList", "registry": "board/ObjectTemplateList.json"}
    RegisterOnce<ObjectTemplateList>("ObjectTemplateList", [](ObjectTemplateList& c, Fields& f) {
        std::string file;
        if (!f.get("registry", file)) return;
        const std::string root = ContentRoot().generic_string();
        auto r = LoadObjectTemplateList(root + "/" + file);
        if (!r.ok()) f.fail("registry", r.errors.front());
        static_cast<ObjectTemplateListData&>(c) = std::move(r.templates);
        // A broken level is left out of its list and reported; the scene still loads.
        for (const auto& e : LoadLevelLists(c, root, BoardLevelCheck(&c, true))) log::Error(e);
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
