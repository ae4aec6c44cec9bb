#pragma once
// The shop screen: four tabs of hero looks (skins, heads, costumes, weapons),
// each a row of pages of six cells. Every cell shows its item's state from the
// save document (owned, equipped, or locked with its way of unlocking); the
// buttons buy for coins, gems or a rewarded video and equip owned items; the
// preview hero celebrates each change. Other screens unlock prizes through
// unlockSkin / unlockHead / unlockCostume / unlockWeapon.
//
// Scene contract: the pages of a tab are the children of the tab's first
// child's first child, the cells the children of a page. A cell's children:
// 0 icon, 1 locked group, 2 owned mark (the equip button), 3 equipped mark;
// the locked group's: 0 coin price (text at child 0), 1 video button, 2 gem
// price (text at child 0), 3 lucky-spin badge, 4 not-in-shop badge,
// 5 daily-reward badge.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "analytics/Parameter.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/meta/ItemUnlocks.h"

namespace tb {

class GameObject;
class PlayerUICharacter;
class Transform;

class ShopController : public Behaviour {
public:
    static inline Ref<ShopController> instance;

    // What tells the four tabs apart.
    struct Tab {
        ItemKind kind;
        const char* name;          // Skin, Head, Costume, Weapon
        int firstIndex;            // item index of cell 0 of page 0 (weapons skip bare hands)
        const char* coinSource;    // spending source of a coin purchase
        const char* gemItem;       // item_name of a gem purchase
        const char* idParameter;   // skin_id, head_id, ...
        const char* unlockEvent;
        const char* equipEvent;
    };
    static const std::array<Tab, 4>& Tabs();
    static const Tab& TabOf(ItemKind kind);
    static int Price(ItemKind kind, int index);

    // Scene references.
    Ref<GameObject> shopPanel;
    Ref<Transform> t_SkinShop, t_HeadShop, t_CostumeShop, t_WeaponShop;
    std::vector<std::string> listHeadIcons, listCostumeIcons, listWeaponsIcon;  // sprite names by item index
    std::string skinIconSprite = "icon_skin";  // tinted with the skin's colour
    Ref<PlayerUICharacter> playerCharacterUIShop;
    // The four tab buttons, their selected looks at child 0 (optional).
    std::vector<Ref<GameObject>> tabButtons;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Screen.
    void openShop();
    void closeShop();
    void showTab(ItemKind kind);
    ItemKind shownTab() const { return shownTab_; }
    Transform* tabRoot(ItemKind kind) const;
    // Pages of a tab, in order (children of the tab's first child's first child).
    std::vector<Transform*> pages(ItemKind kind) const;

    // Redraws.
    void loadShop();
    void loadSkin() { load(ItemKind::Skin); }
    void loadHead() { load(ItemKind::Head); }
    void loadCostume() { load(ItemKind::Costume); }
    void loadWeapon() { load(ItemKind::Weapon); }
    void load(ItemKind kind);

    // Cell buttons (t is the cell).
    void choose(ItemKind kind, GameObject* t);
    void buyByCoin(ItemKind kind, GameObject* t);
    void buyByDiamond(ItemKind kind, GameObject* t);
    void buyByReward(ItemKind kind, GameObject* t);
    void chooseSkin(GameObject* t) { choose(ItemKind::Skin, t); }
    void chooseHead(GameObject* t) { choose(ItemKind::Head, t); }
    void chooseCostume(GameObject* t) { choose(ItemKind::Costume, t); }
    void chooseWeapon(GameObject* t) { choose(ItemKind::Weapon, t); }
    void buySkinByCoin(GameObject* t) { buyByCoin(ItemKind::Skin, t); }
    void buyHeadByCoin(GameObject* t) { buyByCoin(ItemKind::Head, t); }
    void buyCostumeByCoin(GameObject* t) { buyByCoin(ItemKind::Costume, t); }
    void buyWeaponByCoin(GameObject* t) { buyByCoin(ItemKind::Weapon, t); }
    void buySkinByDiamond(GameObject* t) { buyByDiamond(ItemKind::Skin, t); }
    void buyHeadByDiamond(GameObject* t) { buyByDiamond(ItemKind::Head, t); }
    void buyCostumeByDiamond(GameObject* t) { buyByDiamond(ItemKind::Costume, t); }
    void buyWeaponByDiamond(GameObject* t) { buyByDiamond(ItemKind::Weapon, t); }
    void buySkinByReward(GameObject* t) { buyByReward(ItemKind::Skin, t); }
    void buyHeadByReward(GameObject* t) { buyByReward(ItemKind::Head, t); }
    void buyCostumeByReward(GameObject* t) { buyByReward(ItemKind::Costume, t); }
    void buyWeaponByReward(GameObject* t) { buyByReward(ItemKind::Weapon, t); }

    // Adds an item to the owned list and equips it; false when owned already
    // or not an item of that kind. Used by the buy buttons, the lucky spin
    // and the daily reward.
    bool unlock(ItemKind kind, const std::string& id);
    bool unlockSkin(const std::string& id) { return unlock(ItemKind::Skin, id); }
    bool unlockHead(const std::string& id) { return unlock(ItemKind::Head, id); }
    bool unlockCostume(const std::string& id) { return unlock(ItemKind::Costume, id); }
    bool unlockWeapon(const std::string& id) { return unlock(ItemKind::Weapon, id); }

    std::vector<std::string> getSkinUnlock() const { return ItemUnlocks::Owned(ItemKind::Skin); }
    std::vector<std::string> getHeadUnlock() const { return ItemUnlocks::Owned(ItemKind::Head); }
    std::vector<std::string> getCostumeUnlock() const { return ItemUnlocks::Owned(ItemKind::Costume); }
    std::vector<std::string> getWeaponUnlock() const { return ItemUnlocks::Owned(ItemKind::Weapon); }
    std::vector<std::string> getSkinNotUnlock() const { return ItemUnlocks::NotOwned(ItemKind::Skin); }
    std::vector<std::string> getHeadNotUnlock() const { return ItemUnlocks::NotOwned(ItemKind::Head); }
    std::vector<std::string> getCostumeNotUnlock() const { return ItemUnlocks::NotOwned(ItemKind::Costume); }
    std::vector<std::string> getWeaponNotUnlock() const { return ItemUnlocks::NotOwned(ItemKind::Weapon); }

    // The preview hero's celebration: the rage clip, back to its idle, and a chime.
    Routine setAnimChangeSkinIEnumerator();
    void openSpin();
    void openDailyPanel();

    // The item a cell stands for: its kind's member text, or "" for a cell
    // past the last item.
    std::string cellItem(ItemKind kind, GameObject* cell) const;
    int cellIndex(ItemKind kind, GameObject* cell) const;
    // Rewarded purchases waiting for their video (one per item).
    bool rewardPending(ItemKind kind, const std::string& id) const;

private:
    struct PendingReward {
        ItemKind kind;
        std::string id;
    };
    void afterChange();
    void logUnlock(ItemKind kind, const std::string& id, const char* how);
    void drawCell(ItemKind kind, int index, Transform* cell, const std::vector<std::string>& owned,
                  const std::string& equipped);
    void setIcon(ItemKind kind, int index, Transform* icon);
    void showTabButtons();
    ItemKind shownTab_ = ItemKind::Skin;
    std::vector<PendingReward> pendingRewards_;
};

// The calls the shop makes outward. Rewarded videos and events reach the ads
// policy and the event entry point unless a hook replaces them (tests); the
// menu figures are re-dressed through the session's registered operation.
struct ShopCalls {
    static inline std::function<bool()> checkRewardedAdHook;
    static inline std::function<void(std::function<void()> onRewarded, std::function<void()> onFailed)>
        showRewardedAdHook;
    static inline std::function<void(const std::string&, const std::vector<Parameter>&)> logEventHook;

    static bool CheckRewardedAd();
    static void ShowRewardedAd(std::function<void()> onRewarded, std::function<void()> onFailed);
    static void logEvent(const std::string& name, const std::vector<Parameter>& parameters);
    // Re-dresses every shown menu hero figure from the save document.
    static void resetCharacterUI();
    static void Reset();
};

}  // namespace tb
