#include "game/board/BoardContent.h"

#include <string>

#include "engine/content/Content.h"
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
