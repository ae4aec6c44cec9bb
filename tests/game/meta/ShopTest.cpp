// The shop in the shipped play scene: a returning player opens it from the
// home menu and taps its tabs, arrows and cell buttons through the real
// pointer path. Events of the save store and the shop land in one list, so
// their order is checked as sent.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "app/AppFrame.h"
#include "app/SaveGame.h"
#include "engine/audio/Audio.h"
#include "engine/content/Content.h"
#include "engine/content/Operations.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/driver/Driver.h"
#include "engine/platform/Input.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/ui/Ui.h"
#include "game/board/BoardCalls.h"
#include "game/board/Characters.h"
#include "game/board/Looks.h"
#include "game/board/Props.h"
#include "game/meta/ItemUnlocks.h"
#include "game/meta/ShopController.h"
#include "game/meta/UIController.h"
#include "game/session/GameplayController.h"
#include "game/session/SessionCalls.h"
#include "game/session/SessionContent.h"
#include "game/session/SessionWiring.h"

namespace tb {
namespace {

// One logged event. Whole numbers are turned into text, so events from both hooks compare the same
// way, and the parameters stay in a list because their order is checked too.
struct Sent {
    std::string name;
    std::vector<std::pair<std::string, std::string>> params;  // values as text, in order
};

constexpr const char* kTabs = "Canvas/ShopPanel/Tabs/";

// A test writes the save values it needs, calls OpenShop, taps or calls operations, then checks
// the save, the cells and the events in sent. Hooks set in SetUp replace the ad and event
// services, so a test decides whether a video is ready and how it ends.
class ShopTest : public ::testing::Test {
protected:
    std::vector<Sent> sent;
    // Read anew at each availability check, so a test can change it between taps.
    bool videoReady = true;
    int videosShown = 0;
    std::function<void()> earn, fail;  // the open video's two answers

    // Clears the shared engine, scene, input and log state before building anything. Two tests
    // also call this by hand for each of their cases, so it has to work when run again.
    void SetUp() override {
        Engine::Get().Reset();
        SceneManager::Reset();
        Input::Reset();
        log::Clear();
        Time::SetTimeScale(1.0f);
        // A fixed seed makes random choices repeat from run to run.
        Random::Seed(7);
        Audio::Init(Audio::Mode::Silent);
        // A new store in memory gives each setup an empty save, so coins or unlocks from an
        // earlier case cannot leak in. It is installed before the SaveGame component is created.
        PreferenceStore::Install(MakeMemoryPreferenceStore());
        SaveGame::instance = GameObject::Create("Save")->AddComponent<SaveGame>();
        AppFrame::Install();
        AppFrame::SetScreen({540, 960});
        RegisterGameContent();
        SessionCalls::Reset();
        // Comes before the hooks assigned below, so that the test's own versions are the ones left
        // in place.
        ConnectSessionCalls();  // as the game's boot wires them
        ShopCalls::Reset();
        SessionCalls::checkRewardedAdHook = [] { return false; };
        // Session events are dropped, which keeps them out of the list that the shop tests compare
        // exactly.
        SessionCalls::logEventHook = [](const std::string&, const std::vector<Parameter>&) {};
        // The save store passes each value as a variant, an int or else a string; the hook below
        // gets Parameter objects with a flag instead. Both append to sent, which gives one common
        // order.
        SaveGame::hooks.logEvent = [this](eventKey k, const std::vector<SaveGame::EventParameter>& p) {
            Sent s{ToText(k), {}};
            for (const auto& [key, v] : p)
                s.params.emplace_back(key, std::holds_alternative<int>(v) ? std::to_string(std::get<int>(v))
                                                                           : std::get<std::string>(v));
            sent.push_back(s);
        };
        ShopCalls::logEventHook = [this](const std::string& name, const std::vector<Parameter>& p) {
            Sent s{name, {}};
            for (const Parameter& q : p)
                s.params.emplace_back(q.key, q.is_int_value ? std::to_string(q.int_value) : q.string_value);
            sent.push_back(s);
        };
        ShopCalls::checkRewardedAdHook = [this] { return videoReady; };
        // Keeps the two callbacks without calling either, so the video stays open until the test
        // calls earn or fail.
        ShopCalls::showRewardedAdHook = [this](std::function<void()> onRewarded, std::function<void()> onFailed) {
            ++videosShown;
            earn = std::move(onRewarded);
            fail = std::move(onFailed);
        };
        // With this key present the player counts as a returning one, which OpenShop needs to find
        // the home menu.
        SaveGame::setKey(0, keySaveGame::IsDoneTutorial);
    }

    // The shop and save hooks capture this fixture, so they are removed before it is destroyed;
    // otherwise a later call would reach a dead object.
    void TearDown() override {
        Engine::Get().Reset();
        SceneManager::Reset();
        SessionCalls::Reset();
        ShopCalls::Reset();
        BoardCalls::Reset();
        CharacterHooks::Reset();
        PropHooks::Reset();
        SaveGame::hooks = {};
        Input::Reset();
    }

    static std::string ToText(eventKey k) { return std::string(StaticVar::ToText(k)); }

    // The play scene on the home menu, then the shop opened by its button.
    void OpenShop() {
        LoadResult r = LoadSceneFile("scenes/Gameplay");
        ASSERT_TRUE(r.ok()) << r.error;
        Engine::Get().TickSeconds(2.0);
        ASSERT_TRUE(GameplayController::instance->menuPanel->activeInHierarchy());
        // A day's reward waiting greets the player first.
        Engine::Get().TickSeconds(1.5);
        // The panel is closed only if it is showing, and it would otherwise be in front of the
        // menu when the shop button is tapped.
        if (Shown("Canvas/DailyRewardPanel")) Tap("Canvas/DailyRewardPanel/Box/Card/Close");
        Engine::Get().TickSeconds(1.0);
        Tap("Canvas/MenuPanel/SideButtons/ShopButton");
        ASSERT_TRUE(Node("Canvas/ShopPanel")->activeInHierarchy());
        // Whatever was logged while loading, greeting and opening is dropped, so tests see only
        // events that follow from their own actions.
        sent.clear();
    }

    static GameObject* Node(const std::string& path) { return Engine::Get().FindPath(path); }

    // Finds the node's place on the screen, then presses and releases there in two separate ticks,
    // so that the input sees both edges of the tap. The ASSERT leaves this helper only; the
    // calling test goes on.
    void Tap(const std::string& path) {
        std::optional<glm::vec2> p = Driver::ScreenPointOf(path);
        ASSERT_TRUE(p) << path;
        Input::FeedPointer(true, *p);
        Engine::Get().Tick();
        Input::FeedPointer(false, *p);
        Engine::Get().Tick();
        // Every button raises the 0.2 s blocker against a second tap.
        Engine::Get().TickSeconds(0.3);
    }

    // Turns an item's index into its cell's path, with six cells to a page. Weapons count from 1
    // because bare hands have no cell: Weapon 9 gives 9 - 1 = 8, so page 8 / 6 = 1 and cell 8 % 6
    // = 2. Skin 4 is simply page 0, cell 4.
    static std::string Cell(const char* tab, int index) {
        const int first = std::string(tab) == "Weapon" ? 1 : 0;
        const int page = (index - first) / 6, cell = (index - first) % 6;
        return std::string(kTabs) + tab + "Shop/Viewport/Content/Page_" + std::to_string(page) + "/Cell_" +
               std::to_string(cell);
    }
    // Brings a cell's page to the middle with the arrows, as a player would.
    void ShowCell(const char* tab, int index) {
        Tap(std::string("Canvas/ShopPanel/TabBar/") + tab + "Tab");
        const int first = std::string(tab) == "Weapon" ? 1 : 0;
        // The number of Next taps equals the page number counted from page 0: Weapon 14 gives 13 /
        // 6 = 2 taps. The second of waiting afterwards lets the page finish moving.
        for (int p = 0; p < (index - first) / 6; ++p) Tap(std::string(kTabs) + tab + "Shop/Next");
        Engine::Get().TickSeconds(1.0);
    }

    // Which of a cell's looks show: "equipped", "owned", or the one shown
    // child of its locked group by name, with its price text when it has one.
    static std::string State(const std::string& cell) {
        GameObject* c = Node(cell);
        if (!c || !c->activeInHierarchy()) return "hidden";
        Transform& t = c->transform();
        // The looks are found by child position: 1 is the locked group, 2 owned, 3 equipped. A
        // change in the order of a cell's children must be made here too. Equipped is tested first
        // and so wins over owned.
        if (t.GetChild(3)->gameObject()->activeSelf()) return "equipped";
        if (t.GetChild(2)->gameObject()->activeSelf()) return "owned";
        std::string out;
        Transform* locked = t.GetChild(1);
        for (Transform* k : locked->children()) {
            if (!k->gameObject()->activeSelf()) continue;
            // Several shown children are joined with a plus sign, so a cell that offers two things
            // at once fails a comparison with a single name.
            if (!out.empty()) out += "+";
            out += k->gameObject()->name();
            // A price node holds its text in its first child, which gives results such as
            // "CoinPrice 1000".
            if (k->gameObject()->name().ends_with("Price"))
                if (auto* text = k->GetChild(0)->gameObject()->GetComponent<Text>()) out += " " + text->text;
        }
        return out;
    }

    // Coins have a key of their own, while gems are a value inside the saved data node, hence the
    // two different getters. Both read as 0 when unset.
    static int Coins() { return SaveGame::getKey(keySaveGame::Coin, 0); }
    static int Gems() { return SaveGame::getValueNode(keyDataSave::Diamond, 0); }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const Sent& s : sent) out.push_back(s.name);
        return out;
    }

    // The body-colour material worn by a menu figure's chest.
    static std::string Worn(const std::string& figure) {
        GameObject* f = Node(figure + "/Model/Hips/Chest");
        auto* look = f ? f->GetComponent<MeshRenderer>() : nullptr;
        return look && !look->sharedMaterials.empty() ? look->sharedMaterials[0].name : "<none>";
    }
    // A node that does not exist counts as not shown.
    static bool Shown(const std::string& path) {
        GameObject* g = Node(path);
        return g && g->activeInHierarchy();
    }
};

TEST_F(ShopTest, AFreshSaveShowsEachCellByItsPrice) {
    OpenShop();
    struct Case {
        const char* tab;
        int index;
        const char* state;
    };
    const Case cases[] = {
        {"Skin", 0, "equipped"},                   // Blue, the starting colour
        {"Skin", 1, "SpinBadge"},                  // Grape: won on the wheel, no buy button
        {"Skin", 2, "CoinPrice 1000"},             // Gray
        {"Skin", 4, "VideoButton"},                // Melon
        {"Skin", 6, "GemPrice 200"},               // LightGreen, page 2
        {"Head", 0, "equipped"},                   // Default
        {"Head", 2, "NotInShopBadge"},             // Pumpkin
        {"Head", 4, "CoinPrice 1000"},             // Green
        {"Costume", 0, "equipped"},                // Default
        {"Costume", 1, "DailyBadge"},              // Armor_1
        {"Costume", 3, "GemPrice 500"},            // Armor_3
        {"Weapon", 1, "GemPrice 100"},             // Melee: the first weapon cell
        {"Weapon", 9, "NotInShopBadge"},           // Pistol, page 2
        {"Weapon", 14, "GemPrice 400"},            // Twinblade, the last cell
    };
    // One open shop serves every row, so the cells are also checked after moving between tabs and
    // pages.
    for (const Case& c : cases) {
        ShowCell(c.tab, c.index);
        EXPECT_EQ(State(Cell(c.tab, c.index)), c.state) << c.tab << " " << c.index;
    }
    // Bare hands have no cell: page 0 cell 0 is the Melee, and the third
    // weapon page holds the last two weapons only.
    EXPECT_EQ(ShopController::instance->cellItem(ItemKind::Weapon, Node(std::string(kTabs) + "WeaponShop/Viewport/Content/Page_0/Cell_0")),
              "Melee");
    EXPECT_TRUE(Shown(Cell("Weapon", 14)));
    // Weapons 1 to 14 fill 6 + 6 + 2 cells, which makes Cell_2 the first spare one on the last
    // page. Spare cells exist but are switched off.
    EXPECT_FALSE(Node(std::string(kTabs) + "WeaponShop/Viewport/Content/Page_2/Cell_2")->activeSelf());
    // This place would be skin 6 + 3 = 9, which has no item behind it.
    EXPECT_FALSE(Node(std::string(kTabs) + "SkinShop/Viewport/Content/Page_1/Cell_3")->activeSelf());
    EXPECT_TRUE(sent.empty()) << "looking around logs nothing";
}

TEST_F(ShopTest, BuyingGreenForCoins) {
    struct Case {
        int coins;
        bool bought;
    };
    // Each case gets its own setup and teardown inside the one test. The framework's SetUp has
    // already run before the first case and its TearDown still follows the last, so both are run
    // more often than once.
    for (const Case c : {Case{999, false}, Case{1000, true}}) {
        SetUp();
        // The balance is written before the shop opens, so the first drawing already reflects it.
        SaveGame::setKey(c.coins, keySaveGame::Coin);
        OpenShop();
        Tap(Cell("Skin", 3) + "/Locked/CoinPrice");
        if (!c.bought) {
            EXPECT_TRUE(Shown("OverlayCanvas/NoticePopup"));
            EXPECT_EQ(UIController::instance->noticationText->text, "You enough 1000 coins.");
            // One coin short of the price of 1000: the balance, the owned list, the worn colour
            // and the event list must all stay as they were.
            EXPECT_EQ(Coins(), 999);
            EXPECT_EQ(ItemUnlocks::Owned(ItemKind::Skin), std::vector<std::string>{"Blue"});
            EXPECT_EQ(ItemUnlocks::Equipped(ItemKind::Skin), "Blue");
            EXPECT_TRUE(sent.empty());
            EXPECT_EQ(State(Cell("Skin", 3)), "CoinPrice 1000");
        } else {
            // A balance equal to the price is enough and leaves exactly 0.
            EXPECT_EQ(Coins(), 0);
            EXPECT_EQ(ItemUnlocks::Owned(ItemKind::Skin), (std::vector<std::string>{"Blue", "Green"}));
            EXPECT_EQ(ItemUnlocks::Equipped(ItemKind::Skin), "Green");
            // Spending is logged before the unlock.
            ASSERT_EQ(Names(), (std::vector<std::string>{"spend_virtual_currency", "skin_unlock"}));
            EXPECT_EQ(sent[0].params, (std::vector<std::pair<std::string, std::string>>{
                                          {"virtual_currency_name", "coin"}, {"item_name", "skin"}, {"value", "1000"},
                                          {"session", "1"}}));
            EXPECT_EQ(sent[1].params, (std::vector<std::pair<std::string, std::string>>{{"unlock_type", "by_coin"},
                                                                                      {"skin_id", "Green"}}));
            EXPECT_EQ(State(Cell("Skin", 3)), "equipped");
            EXPECT_EQ(State(Cell("Skin", 0)), "owned");
            // Every shown figure wears it at once, and the preview celebrates.
            EXPECT_EQ(Worn("Canvas/ShopPanel/Preview/Hero/PlayerUICharacter"), "Green");
            EXPECT_EQ(Worn("Canvas/MenuPanel/Hero/PlayerUICharacter"), "Green");
            // The animation status is read after one more tick, unlike the materials above, which
            // are checked straight after the tap.
            Engine::Get().Tick();
            EXPECT_EQ(ShopController::instance->playerCharacterUIShop->animCurrentStatus, "RagePower");
        }
        TearDown();
    }
}

TEST_F(ShopTest, TwoQuickTapsOnABuyButtonTakeThePriceOnce) {
    // 2500 would pay for two purchases, so it is not a lack of coins that stops the second: 1500
    // must remain, not 500.
    SaveGame::setKey(2500, keySaveGame::Coin);
    OpenShop();
    // Both presses reach the button's operation before anything is redrawn.
    GameObject* cell = Node(Cell("Skin", 2));
    // Calls the operation directly, because Tap waits out the button blocker and would never
    // deliver two presses in the same frame.
    Operations::Call("ShopController", "buySkinByCoin", cell);
    Operations::Call("ShopController", "buySkinByCoin", cell);
    EXPECT_EQ(Coins(), 1500);
    EXPECT_EQ(ItemUnlocks::Owned(ItemKind::Skin), (std::vector<std::string>{"Blue", "Gray"}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"spend_virtual_currency", "skin_unlock"}));
}

TEST_F(ShopTest, EquippingLogsOnlyAChange) {
    // The hat is owned but not worn, so its cell starts as "owned" and the tap only has to equip
    // it.
    SaveGame::setValueNode(keyDataSave::HeadUnlock, std::vector<std::string>{"Default", "WitchHat"}, true);
    OpenShop();
    ShowCell("Head", 3);
    EXPECT_EQ(State(Cell("Head", 3)), "owned");
    Tap(Cell("Head", 3) + "/Owned");
    EXPECT_EQ(ItemUnlocks::Equipped(ItemKind::Head), "WitchHat");
    ASSERT_EQ(Names(), std::vector<std::string>{"head_used"});
    EXPECT_EQ(sent[0].params, (std::vector<std::pair<std::string, std::string>>{{"head_id", "WitchHat"}}));
    EXPECT_TRUE(Shown("Canvas/ShopPanel/Preview/Hero/PlayerUICharacter/Model/Hips/Chest/Head/HeadPos/WitchHat"));
    EXPECT_TRUE(Shown("Canvas/MenuPanel/Hero/PlayerUICharacter/Model/Hips/Chest/Head/HeadPos/WitchHat"));
    // The equipped cell's own operation, as a stray press would call it.
    sent.clear();
    // The operation takes the cell's node and works out the item from it. WitchHat is already
    // worn, so there is no change to log.
    Operations::Call("ShopController", "chooseHead", Node(Cell("Head", 3)));
    EXPECT_TRUE(sent.empty());
}

TEST_F(ShopTest, GemPurchaseLogsThePositiveGemCount) {
    struct Case {
        int gems;
        bool bought;
    };
    // The first weapon costs 100 gems: 99 is one short and changes nothing, 150 leaves 50.
    for (const Case c : {Case{99, false}, Case{150, true}}) {
        SetUp();
        SaveGame::setValueNode(keyDataSave::Diamond, c.gems, true);
        OpenShop();
        ShowCell("Weapon", 1);
        Tap(Cell("Weapon", 1) + "/Locked/GemPrice");
        if (!c.bought) {
            EXPECT_EQ(Gems(), 99);
            EXPECT_FALSE(ItemUnlocks::IsOwned(ItemKind::Weapon, "Melee"));
            EXPECT_TRUE(sent.empty());
        } else {
            EXPECT_EQ(Gems(), 50);
            EXPECT_EQ(ItemUnlocks::Equipped(ItemKind::Weapon), "Melee");
            ASSERT_EQ(Names(), (std::vector<std::string>{"spend_virtual_currency", "weapon_unlock"}));
            // The value is logged as "100", the amount spent, and not as the change of -100 in the
            // balance.
            EXPECT_EQ(sent[0].params,
                      (std::vector<std::pair<std::string, std::string>>{{"virtual_currency_name", "gem"},
                                                                        {"item_name", "buy_weapon"},
                                                                        {"value", "100"},
                                                                        {"session", "1"}}));
            EXPECT_EQ(sent[1].params, (std::vector<std::pair<std::string, std::string>>{{"unlock_type", "by_gem"},
                                                                                      {"weapon_id", "Melee"}}));
            EXPECT_TRUE(Shown("Canvas/ShopPanel/Preview/Hero/PlayerUICharacter/Model/Hips/Chest/ArmR/HandR/WeaponR/Melee"));
            // The gem counter on screen must follow the purchase as well as the save.
            EXPECT_EQ(UIController::instance->diamondPos[0]->transform().GetChild(0)->gameObject()->GetComponent<Text>()->text,
                      "50");
        }
        TearDown();
    }
}

TEST_F(ShopTest, AVideoUnlocksOnlyOnceItsRewardIsEarned) {
    OpenShop();
    const std::string video = Cell("Skin", 4) + "/Locked/VideoButton";
    // No video ready: the notice, nothing shown.
    videoReady = false;
    Tap(video);
    EXPECT_EQ(videosShown, 0);
    // Either notice passes, as the test does not fix which of the two reasons the game gives.
    EXPECT_TRUE(Shown("OverlayCanvas/AdsNotReadyNotice") || Shown("OverlayCanvas/NoInternetNotice"));
    // Gives the notice time to go away before the next tap.
    Engine::Get().TickSeconds(3.0);
    // Closed early: nothing unlocked, and the cell can be tried again.
    videoReady = true;
    Tap(video);
    // Tap has already waited 0.3 s, longer than the 0.2 s blocker, so this press does reach the
    // button. It is the unanswered video that must hold back a second request.
    Tap(video);
    ASSERT_EQ(videosShown, 1) << "a second tap while the video is up asks for no second one";
    // Answers the open video with its failure callback. The cell must then accept a new try, which
    // the count of 2 below confirms.
    fail();
    EXPECT_FALSE(ItemUnlocks::IsOwned(ItemKind::Skin, "Melon"));
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(State(Cell("Skin", 4)), "VideoButton");
    // Watched to the end: unlocked and worn.
    Tap(video);
    ASSERT_EQ(videosShown, 2);
    // The unlock happens inside this callback, so the checks follow without a tick.
    earn();
    EXPECT_EQ(ItemUnlocks::Equipped(ItemKind::Skin), "Melon");
    ASSERT_EQ(Names(), std::vector<std::string>{"skin_unlock"});
    EXPECT_EQ(sent[0].params, (std::vector<std::pair<std::string, std::string>>{{"unlock_type", "by_reward"},
                                                                              {"skin_id", "Melon"}}));
    EXPECT_EQ(Worn("Canvas/MenuPanel/Hero/PlayerUICharacter"), "Melon");
}

TEST_F(ShopTest, APrizeFromAnotherScreenShowsAsEquipped) {
    // An owned list naming something the game does not know is kept and ignored.
    SaveGame::setValueNode(keyDataSave::SkinUnlock, std::vector<std::string>{"Blue", "Crown"}, true);
    OpenShop();
    EXPECT_EQ(State(Cell("Skin", 1)), "SpinBadge");
    ASSERT_TRUE(ItemUnlocks::Unlock(ItemKind::Skin, "Grape"));  // as the wheel grants it
    // The unlock did not come through the shop, yet the open shop's cell shows it at once, with no
    // tick or reopening. Unlocking also equips, so Blue drops back to owned.
    EXPECT_EQ(State(Cell("Skin", 1)), "equipped");
    EXPECT_EQ(State(Cell("Skin", 0)), "owned");
    // The unknown name keeps its place in the saved list, and the new item is added at the end.
    EXPECT_EQ(ItemUnlocks::Owned(ItemKind::Skin), (std::vector<std::string>{"Blue", "Crown", "Grape"}));
    // Unlocking an owned item changes nothing and does not celebrate again.
    EXPECT_FALSE(ShopController::instance->unlockSkin("Grape"));
    // Having "Crown" in the save must not log an error either.
    for (const auto& line : log::Lines()) EXPECT_NE(line.level, log::Level::Error) << line.text;
}

TEST_F(ShopTest, TheWheelAndTheDailyRewardOpenFromTheShop) {
    // The badges' screens are a tap away: the shop's SPIN and DAILY buttons.
    OpenShop();
    Tap("Canvas/ShopPanel/Preview/SpinButton");
    EXPECT_TRUE(Shown("Canvas/LuckySpinPanel"));
    // The wheel's panel is hidden directly, without going through its own controls, to uncover the
    // shop for the next tap.
    Node("Canvas/LuckySpinPanel")->SetActive(false);
    Engine::Get().TickSeconds(0.5);
    Tap("Canvas/ShopPanel/Preview/DailyButton");
    EXPECT_TRUE(Shown("Canvas/DailyRewardPanel"));
}

}  // namespace
}  // namespace tb
