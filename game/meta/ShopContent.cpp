/*
 * Makes the shop usable from scene data: it registers how the shop's components load their fields
 * and which named operations its buttons can call. Most operations look up
 * ShopController::instance at the moment of the press, so they can be registered before a shop
 * exists and do nothing while there is none. The paging operations are given their ShopPager
 * instead.
 */
#include "game/meta/ShopContent.h"

#include "engine/content/Content.h"
#include "engine/content/Fields.h"
#include "engine/content/Operations.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Ui.h"
#include "game/board/Characters.h"
#include "game/meta/ShopController.h"
#include "game/meta/ShopPager.h"
#include "game/meta/UIController.h"

namespace tb {

namespace {

// Registers a button that needs no argument. The member pointer is captured and the shop is looked
// up at each press, so the operation keeps working when one shop is replaced by another.
void op(const std::string& name, void (ShopController::*fn)()) {
    Operations::Register("ShopController", name, [fn] {
        if (ShopController* s = ShopController::instance.get()) (s->*fn)();
    });
}

// Like op, but the operation hands the pressed cell to the shop, which works out the item from the
// cell's place.
void cellOp(const std::string& name, void (ShopController::*fn)(GameObject*)) {
    Operations::Register("ShopController", name, std::function<void(GameObject*)>([fn](GameObject* cell) {
        if (ShopController* s = ShopController::instance.get()) (s->*fn)(cell);
    }));
}

}  // namespace

void RegisterShopContent() {
    // A second call returns here, so the operations and types are registered once.
    static bool done = false;
    if (done) return;
    done = true;
    ComponentRegistry::Register<ShopController>("ShopController", [](ShopController& s, Fields& f) {
        f.ref("shopPanel", s.shopPanel);
        f.ref("t_SkinShop", s.t_SkinShop);
        f.ref("t_HeadShop", s.t_HeadShop);
        f.ref("t_CostumeShop", s.t_CostumeShop);
        f.ref("t_WeaponShop", s.t_WeaponShop);
        f.get("listHeadIcons", s.listHeadIcons);
        f.get("listCostumeIcons", s.listCostumeIcons);
        f.get("listWeaponsIcon", s.listWeaponsIcon);
        f.get("skinIconSprite", s.skinIconSprite);
        f.ref("playerCharacterUIShop", s.playerCharacterUIShop);
        f.refs("tabButtons", s.tabButtons);
    });

    // Masks are what keep the pages beside the shown one out of sight.
    if (!ComponentRegistry::Has("RectMask"))
        ComponentRegistry::Register<RectMask>("RectMask", [](RectMask& m, Fields& f) { f.get("enabled", m.enabled); });
    ComponentRegistry::Register<ShopPager>("ShopPager", [](ShopPager& p, Fields& f) {
        f.ref("dots", p.dots);
    });
    // The paging operations carry the "ShopController" name although they act on a ShopPager, so
    // scene data has to use that name for them.
    Operations::Register<ShopPager>("ShopController", "pageNext", std::function<void(ShopPager*)>([](ShopPager* p) {
        if (p) p->next();
    }));
    Operations::Register<ShopPager>("ShopController", "pagePrev", std::function<void(ShopPager*)>([](ShopPager* p) {
        if (p) p->prev();
    }));

    op("openShop", &ShopController::openShop);
    op("closeShop", &ShopController::closeShop);
    op("loadShop", &ShopController::loadShop);
    op("openSpin", &ShopController::openSpin);
    op("openDailyPanel", &ShopController::openDailyPanel);
    // Builds one operation for each row of the tab table, such as "showSkinTab" and
    // "showWeaponTab". A new row gets its button operation without a change here, but renaming a
    // tab also renames the operation that scenes refer to.
    for (const ShopController::Tab& tab : ShopController::Tabs()) {
        const std::string n = tab.name;
        // Copied so that the lambda holds its own kind and no reference to the loop variable.
        const ItemKind kind = tab.kind;
        Operations::Register("ShopController", "show" + n + "Tab", [kind] {
            if (ShopController* s = ShopController::instance.get()) s->showTab(kind);
        });
    }
    // Each cell action has one operation per item kind. The kind comes from the operation's name
    // and not from the cell, so a button must use the one for its own tab: a cell from another tab
    // is not found among that kind's pages and the press does nothing.
    cellOp("chooseSkin", &ShopController::chooseSkin);
    cellOp("chooseHead", &ShopController::chooseHead);
    cellOp("chooseCostume", &ShopController::chooseCostume);
    cellOp("chooseWeapon", &ShopController::chooseWeapon);
    cellOp("buySkinByCoin", &ShopController::buySkinByCoin);
    cellOp("buyHeadByCoin", &ShopController::buyHeadByCoin);
    cellOp("buyCostumeByCoin", &ShopController::buyCostumeByCoin);
    cellOp("buyWeaponByCoin", &ShopController::buyWeaponByCoin);
    cellOp("buySkinByDiamond", &ShopController::buySkinByDiamond);
    cellOp("buyHeadByDiamond", &ShopController::buyHeadByDiamond);
    cellOp("buyCostumeByDiamond", &ShopController::buyCostumeByDiamond);
    cellOp("buyWeaponByDiamond", &ShopController::buyWeaponByDiamond);
    cellOp("buySkinByReward", &ShopController::buySkinByReward);
    cellOp("buyHeadByReward", &ShopController::buyHeadByReward);
    cellOp("buyCostumeByReward", &ShopController::buyCostumeByReward);
    cellOp("buyWeaponByReward", &ShopController::buyWeaponByReward);

    // The home menu's SHOP button.
    Operations::Register("MetaScreens", "openShop", [] {
        // The menu button can be pressed in a scene without a shop, so here the player gets a
        // message where the other operations stay silent.
        if (ShopController* s = ShopController::instance.get()) s->openShop();
        else if (UIController* ui = UIController::instance.get()) ui->setNoticationText("The shop is closed.");
    });
}

}  // namespace tb
