/*
 * Draws the shop's tabs from the ownership data and turns presses on their cells into equips and
 * purchases by coins, gems or a rewarded video. A cell stores no item: its page, its place on the
 * page and the tab's firstIndex give an index into ItemUnlocks::AllIds, and load and cellIndex
 * must count it alike. A purchase checks ownership and the kind of price, settles the payment or
 * the video, unlocks, redraws and logs. Unlocks made elsewhere arrive through the listener added
 * in Awake. Ads, event logging and the character refresh go through ShopCalls.
 */
#include "game/meta/ShopController.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "ads/AdsController.h"
#include "app/SaveGame.h"
#include "engine/content/Operations.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Ui.h"
#include "game/board/Characters.h"
#include "game/board/Looks.h"
#include "game/data/ObjectTemplateList.h"
#include "game/data/StaticKeyEnum.h"
#include "game/meta/UIController.h"

namespace tb {

namespace {

// Holds the names already reported by unset. A function-local static is built at its first use, so
// it does not depend on the start-up order of other files.
std::set<std::string>& noted() {
    static std::set<std::string> names;
    return names;
}
// A seam nobody connected is a fault of the build: said once, loudly.
void unset(const std::string& call) {
    if (noted().insert(call).second) log::Error(call + ": not connected; skipped");
}

// Accepts null, as child and setText do, so a cell that lacks one of the optional views is drawn
// without it.
void setActive(Transform* t, bool on) {
    if (t) t->gameObject()->SetActive(on);
}

// Gives null for a null parent or an index past the end, which lets calls be nested, as in
// child(child(t, 0), 0), without a test at each level.
Transform* child(Transform* t, int i) { return t && i < t->childCount() ? t->GetChild(i) : nullptr; }

void setText(Transform* t, const std::string& s) {
    if (Text* text = t ? t->gameObject()->GetComponent<Text>() : nullptr) text->text = s;
}

}  // namespace

// --- outward calls -----------------------------------------------------------------

bool ShopCalls::CheckRewardedAd() {
    // A hook, when set, takes the place of the ads controller. With neither, the answer is false
    // and buyByReward stops before it records anything.
    if (checkRewardedAdHook) return checkRewardedAdHook();
    if (auto* ads = AdsController::instance.get()) return ads->CheckRewardedAd();
    unset("ShopController CheckRewardedAd (no ads policy)");
    return false;
}

void ShopCalls::ShowRewardedAd(std::function<void()> onRewarded, std::function<void()> onFailed) {
    if (showRewardedAdHook) return showRewardedAdHook(std::move(onRewarded), std::move(onFailed));
    // The failure callback is wrapped so that the player sees the notice before the caller's own
    // handling runs. A hook gets the caller's callback unwrapped, so this notice is not shown on
    // that path.
    if (auto* ads = AdsController::instance.get())
        return ads->ShowRewardedAd(std::move(onRewarded), [onFailed = std::move(onFailed)] {
            UIController::setRewardNotEarnedNoti();
            if (onFailed) onFailed();
        });
    unset("ShopController ShowRewardedAd (no ads policy)");
    // The caller still needs an answer when no ads exist, since buyByReward drops its pending
    // entry only in a callback.
    if (onFailed) onFailed();
}

void ShopCalls::logEvent(const std::string& name, const std::vector<Parameter>& parameters) {
    if (logEventHook) return logEventHook(name, parameters);
    AdsController::logEvent(std::string_view(name), parameters);
}

void ShopCalls::resetCharacterUI() {
    // The refresh is found by its operation name, so the shop can run in a scene without a
    // gameplay session; that case is logged once and skipped.
    if (Operations::Find("GameplayController", "resetCharacterUI")) {
        Operations::Call("GameplayController", "resetCharacterUI");
        return;
    }
    unset("ShopController resetCharacterUI (no session)");
}

void ShopCalls::Reset() {
    checkRewardedAdHook = nullptr;
    showRewardedAdHook = nullptr;
    logEventHook = nullptr;
    // Forgetting the reported names lets a missing connection be logged again after a reset.
    noted().clear();
}

// --- tabs --------------------------------------------------------------------------

const std::array<ShopController::Tab, 4>& ShopController::Tabs() {
    // The row order is also the order of tabButtons, which showTabButtons pairs with it by
    // position. Weapon is the one row with a firstIndex of 1, so its first cell shows item 1 and
    // item 0 has no cell.
    static const std::array<Tab, 4> tabs{{
        {ItemKind::Skin, "Skin", 0, "skin", "buy_skin", "skin_id", "skin_unlock", "skin_used"},
        {ItemKind::Head, "Head", 0, "Head", "buy_head", "head_id", "head_unlock", "head_used"},
        {ItemKind::Costume, "Costume", 0, "Costume", "buy_costume", "costume_id", "costume_unlock", "costume_used"},
        {ItemKind::Weapon, "Weapon", 1, "weapon", "buy_weapon", "weapon_id", "weapon_unlock", "weapon_used"},
    }};
    return tabs;
}

const ShopController::Tab& ShopController::TabOf(ItemKind kind) {
    for (const Tab& t : Tabs())
        if (t.kind == kind) return t;
    // A kind without a row gets the first one, so the returned reference is always valid. It
    // points into a static table and may be kept.
    return Tabs()[0];
}

// index is a position in ItemUnlocks::AllIds(kind) and is cast straight to the enum, so the ids
// must be listed in the order of the enum values. A shift in either would give items the wrong
// price.
int ShopController::Price(ItemKind kind, int index) {
    switch (kind) {
        case ItemKind::Skin: return StaticKeyEnum::Price(static_cast<SkinId>(index));
        case ItemKind::Head: return StaticKeyEnum::Price(static_cast<HeadSkinId>(index));
        case ItemKind::Costume: return StaticKeyEnum::Price(static_cast<CostumeSkinId>(index));
        case ItemKind::Weapon: return StaticKeyEnum::Price(static_cast<WeaponsId>(index));
    }
    return StaticKeyEnum::PriceLocked;
}

// --- lifecycle ---------------------------------------------------------------------

void ShopController::Awake() {
    // A second shop removes itself and returns before adding a listener; otherwise each unlock
    // would be handled by both.
    if (instance && instance.get() != this) {
        Destroy(gameObject());
        return;
    }
    instance = Ref<ShopController>(this);
    // Prizes of the wheel and the daily reward unlock through the same data
    // operation; the shop redraws and the preview celebrates for them too.
    Ref<ShopController> self(this);
    // The listener redraws before it starts the celebration, so the cells already show the new
    // state when the animation plays.
    ItemUnlocks::onUnlocked.push_back([self](ItemKind, const std::string&) {
        if (ShopController* s = self.get()) {
            ShopCalls::resetCharacterUI();
            s->loadShop();
            s->StartCoroutine(s->setAnimChangeSkinIEnumerator());
        }
    });
}

void ShopController::Start() { loadShop(); }

void ShopController::OnDestroy() {
    // The unlock listener holds a checked reference, so a gone shop's stays
    // harmless; it is left in place because other screens' slots share the list.
    if (instance.get() == this) instance = {};
}

// --- screen ------------------------------------------------------------------------

void ShopController::openShop() {
    if (GameObject* panel = shopPanel.get()) panel->SetActive(true);
    // The shop opens on the skins whichever tab was shown last.
    showTab(ItemKind::Skin);
    loadShop();
    ShopCalls::resetCharacterUI();
}

void ShopController::closeShop() {
    if (GameObject* panel = shopPanel.get()) panel->SetActive(false);
    ShopCalls::resetCharacterUI();
}

// A root that is not set in the scene gives null, which pages turns into an empty list.
Transform* ShopController::tabRoot(ItemKind kind) const {
    switch (kind) {
        case ItemKind::Skin: return t_SkinShop.get();
        case ItemKind::Head: return t_HeadShop.get();
        case ItemKind::Costume: return t_CostumeShop.get();
        case ItemKind::Weapon: return t_WeaponShop.get();
    }
    return nullptr;
}

std::vector<Transform*> ShopController::pages(ItemKind kind) const {
    std::vector<Transform*> out;
    // The pages are the children of the tab root's first grandchild. If a level is missing the
    // list is empty: load then draws nothing and cellIndex finds no cell.
    if (Transform* content = child(child(tabRoot(kind), 0), 0))
        for (Transform* p : content->children()) out.push_back(p);
    return out;
}

void ShopController::showTab(ItemKind kind) {
    // Set before showTabButtons, which reads it to choose the highlighted button.
    shownTab_ = kind;
    for (const Tab& t : Tabs()) setActive(tabRoot(t.kind), t.kind == kind);
    showTabButtons();
}

void ShopController::showTabButtons() {
    // Stops at the shorter of the two lists, so a scene may have fewer buttons than tabs. The
    // first child of a button is its highlight, on for the shown tab only.
    for (std::size_t i = 0; i < tabButtons.size() && i < Tabs().size(); ++i)
        if (GameObject* b = tabButtons[i].get()) setActive(child(&b->transform(), 0), Tabs()[i].kind == shownTab_);
}

// --- redraw ------------------------------------------------------------------------

void ShopController::loadShop() {
    load(ItemKind::Skin);
    load(ItemKind::Weapon);
    load(ItemKind::Head);
    load(ItemKind::Costume);
}

// Redraws every cell of one kind. Ownership is read once and handed to the cells, so all of them
// are drawn from the same state.
void ShopController::load(ItemKind kind) {
    const std::vector<std::string> owned = ItemUnlocks::Owned(kind);
    const std::string equipped = ItemUnlocks::Equipped(kind);
    const int count = static_cast<int>(ItemUnlocks::AllIds(kind).size());
    const std::vector<Transform*> ps = pages(kind);
    for (std::size_t p = 0; p < ps.size(); ++p) {
        int c = 0;
        for (Transform* cell : ps[p]->children()) {
            // The third cell of the second weapon page gives 1 * 6 + 2 + 1 = 9. cellIndex does the
            // same sum from the pressed cell, so a change here has to be made there too.
            const int index = static_cast<int>(p) * 6 + c + TabOf(kind).firstIndex;
            ++c;
            // Pages are full rows of six; the last one may run past the items.
            cell->gameObject()->SetActive(index < count);
            // drawCell reads the id at this index without a check of its own, so the test protects
            // it from running past the list.
            if (index < count) drawCell(kind, index, cell, owned, equipped);
        }
    }
}

// Expects a fixed order of children in the cell: 0 the icon, 1 the locked view, 2 owned, 3
// equipped. At most one of the last three is on.
void ShopController::drawCell(ItemKind kind, int index, Transform* cell, const std::vector<std::string>& owned,
                              const std::string& equipped) {
    const std::string id = ItemUnlocks::AllIds(kind)[static_cast<std::size_t>(index)];
    setIcon(kind, index, child(cell, 0));
    // Cells are redrawn in place, so the earlier state is cleared first; a cell just bought would
    // otherwise keep its price on top of the owned view.
    for (int i = 1; i <= 3; ++i) setActive(child(cell, i), false);
    if (std::find(owned.begin(), owned.end(), id) != owned.end()) {
        setActive(child(cell, id == equipped ? 3 : 2), true);
        return;
    }
    Transform* locked = child(cell, 1);
    setActive(locked, true);
    // The locked view has one child for each way to get the item: 0 coins, 1 video, 2 gems, 3
    // lucky spin, 4 locked, 5 daily reward.
    for (int i = 0; i <= 5; ++i) setActive(child(locked, i), false);
    const int price = Price(kind, index);
    // One int carries both the way to get an item and its amount. For gems the label must use the
    // decoded amount, while a coin price is shown as it is.
    const PriceReading reading = StaticKeyEnum::ReadPrice(price);
    switch (reading.kind) {
        case PriceKind::Locked: setActive(child(locked, 4), true); break;
        case PriceKind::LuckySpin: setActive(child(locked, 3), true); break;
        case PriceKind::DailyReward: setActive(child(locked, 5), true); break;
        case PriceKind::Gems:
            setActive(child(locked, 2), true);
            setText(child(child(locked, 2), 0), std::to_string(reading.amount));
            break;
        case PriceKind::Video: setActive(child(locked, 1), true); break;
        case PriceKind::Starting:
        case PriceKind::Coins:
            setActive(child(locked, 0), true);
            setText(child(child(locked, 0), 0), std::to_string(price));
            break;
    }
}

void ShopController::setIcon(ItemKind kind, int index, Transform* icon) {
    Image* image = icon ? icon->gameObject()->GetComponent<Image>() : nullptr;
    if (!image) return;
    // An index past the list or an empty name leaves the current sprite alone, so a short icon
    // list does no harm.
    const auto pick = [&](const std::vector<std::string>& list) {
        if (index >= 0 && index < static_cast<int>(list.size()) && !list[static_cast<std::size_t>(index)].empty())
            image->SetSprite(list[static_cast<std::size_t>(index)]);
    };
    switch (kind) {
        case ItemKind::Skin: {
            // The colour of the material at that index of the registry.
            image->SetSprite(skinIconSprite);
            const ObjectTemplateList* reg = ObjectTemplateList::instance.get();
            // Without a registry, or with one that is too short, the item's own id serves as the
            // material name. The index is within AllIds here because load has checked it.
            const std::string name = reg && index < static_cast<int>(reg->colorCharacterMaterial.size())
                                         ? reg->colorCharacterMaterial[static_cast<std::size_t>(index)]
                                         : ItemUnlocks::AllIds(kind)[static_cast<std::size_t>(index)];
            // All skins share one sprite and differ by tint. If no material has that name, the
            // image keeps its colour.
            if (const Material* m = MaterialLibrary::Find(name))
                image->color = Color{m->color.x, m->color.y, m->color.z, m->color.w};
            break;
        }
        case ItemKind::Head: pick(listHeadIcons); break;
        case ItemKind::Costume: pick(listCostumeIcons); break;
        case ItemKind::Weapon: {
            pick(listWeaponsIcon);
            // Weapons keep their own proportions: a spear is long, a mace is not.
            auto* rt = icon->gameObject()->GetComponent<RectTransform>();
            if (const Sprite* s = rt ? image->sprite.get() : nullptr) {
                const glm::vec2 box = s->boxMax - s->boxMin;
                // The longer side is kept as the frame and the other is scaled to fit. In a 100 x
                // 100 icon a 200 x 50 sprite gives 100 x 25, and the next redraw again finds 100
                // as the longer side, so repeated redraws do not shrink it.
                const float side = std::max(rt->sizeDelta.x, rt->sizeDelta.y);
                // A sprite with an empty box would cause a division by zero, so its icon keeps its
                // size.
                if (box.x > 0 && box.y > 0)
                    rt->sizeDelta = box.x >= box.y ? glm::vec2(side, side * box.y / box.x)
                                                   : glm::vec2(side * box.x / box.y, side);
            }
            break;
        }
    }
}

// --- cells -------------------------------------------------------------------------

int ShopController::cellIndex(ItemKind kind, GameObject* cell) const {
    // Finds the item number from the cell's place in the hierarchy, the reverse of the count in
    // load. It gives -1 for a null cell, one without a parent, or one whose parent is not a page
    // of this kind.
    if (!cell) return -1;
    Transform* page = cell->transform().parent();
    if (!page) return -1;
    const std::vector<Transform*> ps = pages(kind);
    const auto at = std::find(ps.begin(), ps.end(), page);
    if (at == ps.end()) return -1;
    // The fifth cell of the third head page gives 2 * 6 + 4 + 0 = 16. The sibling index counts
    // every child of the page, so a page may hold nothing but cells.
    return static_cast<int>(at - ps.begin()) * 6 + cell->transform().GetSiblingIndex() + TabOf(kind).firstIndex;
}

// An empty string means that the cell stands for no item. The callers test for it first, and after
// that cellIndex is known to be in range for Price.
std::string ShopController::cellItem(ItemKind kind, GameObject* cell) const {
    const int index = cellIndex(kind, cell);
    const std::vector<std::string> all = ItemUnlocks::AllIds(kind);
    if (index < 0 || index >= static_cast<int>(all.size())) return {};
    return all[static_cast<std::size_t>(index)];
}

// Used after an equip or a purchase, so that the character and the cells both follow the new data.
void ShopController::afterChange() {
    ShopCalls::resetCharacterUI();
    loadShop();
}

// how is the payment as the event reports it: "by_coin", "by_gem" or "by_reward".
void ShopController::logUnlock(ItemKind kind, const std::string& id, const char* how) {
    const Tab& tab = TabOf(kind);
    ShopCalls::logEvent(tab.unlockEvent, {Parameter("unlock_type", how), Parameter(tab.idParameter, id)});
}

void ShopController::choose(ItemKind kind, GameObject* t) {
    const std::string id = cellItem(kind, t);
    // Equip makes the change itself and its answer decides the rest, so a press that changes
    // nothing causes no redraw, animation or event.
    if (id.empty() || !ItemUnlocks::Equip(kind, id)) return;  // unknown cell, not owned, or worn already
    afterChange();
    StartCoroutine(setAnimChangeSkinIEnumerator());
    ShopCalls::logEvent(TabOf(kind).equipEvent, {Parameter(TabOf(kind).idParameter, id)});
}

void ShopController::buyByCoin(ItemKind kind, GameObject* t) {
    const std::string id = cellItem(kind, t);
    // A second tap on a cell that the first tap already bought takes nothing.
    if (id.empty() || ItemUnlocks::IsOwned(kind, id)) return;
    const int price = Price(kind, cellIndex(kind, t));
    // The price decides how an item may be bought. An item sold for gems or a video is refused
    // here even if its cell calls the coin operation.
    if (StaticKeyEnum::ReadPrice(price).kind != PriceKind::Coins) return;
    // Checked ahead of the payment so that the player can be told the price that is missing.
    if (!SaveGame::checkCoin(price)) {
        if (UIController* ui = UIController::instance.get())
            ui->setNoticationText("You enough " + std::to_string(price) + " coins.");
        return;
    }
    // The payment comes before the unlock. If it is refused, the item stays locked and no sound or
    // event follows.
    if (!SaveGame::changeCoin(-price, TabOf(kind).coinSource)) return;
    UIController::onSound(keySound::BuyClaim);
    unlock(kind, id);
    afterChange();
    logUnlock(kind, id, "by_coin");
}

void ShopController::buyByDiamond(ItemKind kind, GameObject* t) {
    const std::string id = cellItem(kind, t);
    if (id.empty() || ItemUnlocks::IsOwned(kind, id)) return;
    const PriceReading reading = StaticKeyEnum::ReadPrice(Price(kind, cellIndex(kind, t)));
    if (reading.kind != PriceKind::Gems) return;
    // The decoded amount is what is compared and paid; the raw price also encodes that this is a
    // gem price.
    const int price = reading.amount;
    const int gems = SaveGame::getValueNode(keyDataSave::Diamond, 0);
    if (gems < price) return;
    // The balance was checked just above, so it can't fall below 0 here: 30 gems and a price of 30
    // leave 0.
    SaveGame::setValueNode(keyDataSave::Diamond, gems - price, true);
    UIController::setDiamond();
    UIController::onSound(keySound::BuyClaim);
    unlock(kind, id);
    afterChange();
    // A gem purchase logs two events: this one for the currency spent, then the unlock event that
    // the other ways of buying log as well.
    ShopCalls::logEvent("spend_virtual_currency",
                        {Parameter("virtual_currency_name", "gem"), Parameter("item_name", TabOf(kind).gemItem),
                         Parameter("value", price),
                         Parameter("session", SaveGame::getValueNode(keyDataSave::SessionOpen, 0))});
    logUnlock(kind, id, "by_gem");
}

bool ShopController::rewardPending(ItemKind kind, const std::string& id) const {
    // Kind and id must both match, so a video running for one item does not block another.
    return std::any_of(pendingRewards_.begin(), pendingRewards_.end(),
                       [&](const PendingReward& p) { return p.kind == kind && p.id == id; });
}

void ShopController::buyByReward(ItemKind kind, GameObject* t) {
    // The item is taken at the press; the video's answer comes later.
    const std::string id = cellItem(kind, t);
    // The pending test stops a second press from starting another video for the same item while
    // the first is still unanswered.
    if (id.empty() || ItemUnlocks::IsOwned(kind, id) || rewardPending(kind, id)) return;
    if (StaticKeyEnum::ReadPrice(Price(kind, cellIndex(kind, t))).kind != PriceKind::Video) return;
    if (!ShopCalls::CheckRewardedAd()) {
        UIController::setNotiAds();
        return;
    }
    // Recorded before the ad call because the answer can come during that call, as it does when no
    // ads are connected. Recorded afterwards, the entry would outlive its answer and block the
    // item.
    pendingRewards_.push_back({kind, id});
    // The video can outlast the shop, so the callbacks hold a checked reference and not a bare
    // this.
    Ref<ShopController> self(this);
    // Ends the wait for this item. It returns false when the shop is gone, and the success
    // callback then stops without touching it.
    auto settle = [self, kind, id] {
        ShopController* s = self.get();
        if (!s) return false;
        auto& p = s->pendingRewards_;
        p.erase(std::remove_if(p.begin(), p.end(),
                               [&](const PendingReward& r) { return r.kind == kind && r.id == id; }),
                p.end());
        return true;
    };
    ShopCalls::ShowRewardedAd(
        [self, kind, id, settle] {
            // Settling comes before the ownership test, so the entry is removed even if there is
            // nothing left to give. A true result also means that self still points to a shop on
            // the next line.
            if (!settle()) return;
            ShopController* s = self.get();
            // Owned meanwhile (a prize): nothing more to give.
            if (ItemUnlocks::IsOwned(kind, id)) return;
            UIController::onSound(keySound::BuyClaim);
            s->unlock(kind, id);
            s->afterChange();
            s->logUnlock(kind, id, "by_reward");
        },
        // A video that failed or was closed early unlocks nothing; the cell
        // can be tried again.
        [settle] { settle(); });
}

bool ShopController::unlock(ItemKind kind, const std::string& id) {
    // The data operation tells every listener (this shop included), which
    // redraws and starts the celebration.
    return ItemUnlocks::Unlock(kind, id);
}

// --- celebration and links ---------------------------------------------------------------

Routine ShopController::setAnimChangeSkinIEnumerator() {
    // The weapon is read after this wait, so the idle name below fits what the hero holds at the
    // end of the frame.
    co_await EndOfFrame{};
    PlayerUICharacter* hero = playerCharacterUIShop.get();
    // With the preview missing or hidden there is nothing to animate, and the sound is left out
    // too.
    if (!hero || !hero->gameObject()->activeInHierarchy()) co_return;
    // The idle animation's name is the weapon's name with "_Idle" added, so each weapon needs an
    // animation named that way.
    const std::string idle = ToString(static_cast<WeaponsId>(hero->weaponsId)) + "_Idle";
    hero->setAnim("RagePower", false, 0.0f, 0.05f, true, idle, true, 0.05f);
    UIController::onSound(keySound::GetItem);
}

void ShopController::openSpin() {
    // The wheel's screen is reached by operation name, so the shop has no direct tie to it. If
    // nothing has registered that name, the player gets a message.
    if (Operations::Find("MetaScreens", "openLuckySpin")) {
        Operations::Call("MetaScreens", "openLuckySpin");
        return;
    }
    if (UIController* ui = UIController::instance.get()) ui->setNoticationText("The lucky spin opens soon!");
}

void ShopController::openDailyPanel() {
    // Works as openSpin does, with the daily reward's operation.
    if (Operations::Find("MetaScreens", "openDailyReward")) {
        Operations::Call("MetaScreens", "openDailyReward");
        return;
    }
    if (UIController* ui = UIController::instance.get()) ui->setNoticationText("The daily reward opens soon!");
}

}  // namespace tb
