/*
 * Tests board characters on a small engine: clip playback and chaining, clip table lookups, number
 * labels, worn equipment, skin colours, deaths and thrown objects. The fixture resets the engine,
 * physics, hooks and materials before a test and supplies equipment through a reader, so a test
 * writes the equipment member and then calls resetSkinCharacter. Sounds come back through a hook
 * into the sounds list, in the order they were made. A clip is requested by a call but starts on a
 * tick, so tests tick the engine before they look at what was played.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/SaveGame.h"
#include "engine/anim/Animation.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "game/board/Characters.h"
#include "game/board/LoadMapController.h"
#include "game/board/Looks.h"

using namespace tb;

namespace {

std::shared_ptr<AnimatorController> Controller(const std::string& json) {
    std::string error;
    auto c = AnimatorController::FromJson("test", json, &error);
    EXPECT_TRUE(c) << error;
    return std::make_shared<AnimatorController>(*c);
}

// Sword_Attack_1 stands here twice, 0.5 s and 0.7 s long with different events. Length lookups
// must give the first, event queries must gather from both, and name lists must show it once.
// Sword_Idle and Hit_Top carry no events, which covers the empty answers.
const char* kClips = R"({"clips": [
  {"name": "Sword_Idle", "length": 1.0, "loop": true},
  {"name": "Sword_Attack_1", "length": 0.5, "events": [
      {"function": "eventDamageCall", "time": 0.2, "parameter": "Top"},
      {"function": "eventDamageCall", "time": 0.3, "parameter": "Middle"},
      {"function": "eventEndDamage", "time": 0.4, "parameter": "Middle"}]},
  {"name": "Sword_Attack_2", "length": 0.8, "events": [
      {"function": "eventEndDamage", "time": 0.6}]},
  {"name": "Sword_Attack_1", "length": 0.7, "events": [
      {"function": "eventDamageCall", "time": 0.1}]},
  {"name": "Hit_Top", "length": 0.4}
]})";

// Remembers every clip that reached the animator.
class RecordingAnim : public AnimScript {
public:
    std::vector<std::string> played;

protected:
    void playClip(const std::string& name, bool loop, float crossFade) override {
        played.push_back(name);
        AnimScript::playClip(name, loop, crossFade);
    }
};

class Characters : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Get().Reset();
        Physics::Reset();
        CharacterHooks::Reset();
        CharacterHooks::onSound = [this](const std::string& k) { sounds.push_back(k); };
        PlayerCharacterController::SetEquipmentReader([this] { return equipment; });
        MaterialLibrary::Clear();
        for (const char* n : {"Blue", "Pink", "Purple"}) MaterialLibrary::Add({n, {0.1f, 0.2f, 0.3f, 1.0f}});
        // Pink is added again with a red of 1.0 in place of 0.1; the skin test looks for that 1.0
        // in the label's text colour.
        MaterialLibrary::Add({"Pink", {1.0f, 0.5f, 0.7f, 1.0f}});
        ObjectTemplateList::instance = nullptr;
    }
    void TearDown() override {
        Engine::Get().Reset();
        Physics::Reset();
        CharacterHooks::Reset();
        PlayerCharacterController::SetEquipmentReader(nullptr);
        LoadMapController::instance = nullptr;
    }

    // Builds an object with an animator and a script of type T. The controller has to be set
    // before the tick, because Start reads it to fill the clip table that lookups and chain waits
    // depend on.
    template <class T>
    T* Animated(const char* name = "Fighter") {
        GameObject* g = GameObject::Create(name);
        auto* animator = g->AddComponent<Animator>();
        animator->controller = Controller(kClips);
        auto* s = g->AddComponent<T>();
        Engine::Get().TickFrames(1);  // Start builds the clip table
        return s;
    }

    static GameObject* Node(const std::string& name, Transform* parent) { return GameObject::Create(name, parent); }

    std::vector<std::string> sounds;
    Equipment equipment;
};

TEST_F(Characters, SecondPlayInTheSameFrameWinsAndChainsWaitTheFirstClip) {
    auto* a = Animated<RecordingAnim>();
    a->setAnim("Sword_Attack_2", false, 0, 0);
    a->setAnim("Hit_Top", false, 0, 0);
    Engine::Get().TickFrames(3);
    EXPECT_EQ(a->played, std::vector<std::string>{"Hit_Top"});
    EXPECT_EQ(a->anim->currentState(), "Hit_Top");

    // A chain: the follow-up waits the first clip's length (0.5 s).
    a->played.clear();
    a->setAnim("Sword_Attack_1", false, 0, 0.05f, true, "Sword_Idle", true, 0.05f);
    Engine::Get().TickFrames(1);
    EXPECT_EQ(a->animCurrentStatus, "Sword_Attack_1");
    Engine::Get().TickSeconds(0.4);
    EXPECT_EQ(a->animCurrentStatus, "Sword_Attack_1");
    // Together with the 0.4 s above this makes about 0.55 s. That is past the first table entry's
    // 0.5 s but short of the duplicate's 0.7 s, so the chain must be using the first entry.
    Engine::Get().TickSeconds(0.15);
    EXPECT_EQ(a->played, (std::vector<std::string>{"Sword_Attack_1", "Sword_Idle"}));

    // An unknown clip still reaches the animator, and its chain does not wait.
    a->played.clear();
    a->setAnim("Nope", false, 0, 0, true, "Sword_Idle", true, 0);
    Engine::Get().TickFrames(1);
    EXPECT_EQ(a->played, (std::vector<std::string>{"Nope", "Sword_Idle"}));

    // A new play cancels a pending chain.
    a->played.clear();
    a->setAnim("Sword_Attack_1", false, 0, 0, true, "Sword_Idle", true, 0);
    Engine::Get().TickFrames(2);
    a->setAnim("Hit_Top", false, 0.1f, 0);
    // A full second is longer than the 0.5 s wait, so a chain that survived would have added
    // Sword_Idle to the list.
    Engine::Get().TickSeconds(1.0);
    EXPECT_EQ(a->played, (std::vector<std::string>{"Sword_Attack_1", "Hit_Top"}));
}

// The wrap mode is stored on the clip in the controller and not on the figure, so with a shared
// controller the last play decides it for both. Here a turns Hit_Top to Loop, and b then turns it
// back to Once.
TEST_F(Characters, WrapModeChangeHoldsForEveryUserOfTheClip) {
    auto* a = Animated<AnimScript>("A");
    auto* b = Animated<AnimScript>("B");
    b->anim->controller = a->anim->controller;  // one shared controller
    a->setAnim("Hit_Top", true, 0, 0);
    Engine::Get().TickFrames(1);
    EXPECT_EQ(b->anim->controller->Find("Hit_Top")->wrapMode, WrapMode::Loop);
    b->setAnim("Hit_Top", false, 0, 0);
    Engine::Get().TickFrames(1);
    EXPECT_EQ(a->anim->controller->Find("Hit_Top")->wrapMode, WrapMode::Once);
}

TEST_F(Characters, ClipTableLookups) {
    auto* a = Animated<AnimScript>();
    ASSERT_EQ(a->animationClipDurationList.size(), 5u);
    EXPECT_FLOAT_EQ(a->getDurationClipByName("Sword_Attack_1"), 0.5f);  // the first of that name
    EXPECT_FLOAT_EQ(a->getDurationClipByName("Missing"), -1.0f);
    // A lookup that finds nothing returns a marker record with an empty name, a length of -1 and
    // no clip, so callers have to test for it before they use the length as a time.
    EXPECT_EQ(a->getClipByName("Missing").name, "");
    EXPECT_FLOAT_EQ(a->getClipByName("Missing").length, -1.0f);
    EXPECT_FALSE(a->getClipByName("Missing").clip);
    EXPECT_FLOAT_EQ(a->getDurationFirstEventClipByName("Sword_Attack_2"), 0.6f);
    EXPECT_FLOAT_EQ(a->getDurationFirstEventClipByName("Sword_Idle"), -1.0f);

    EXPECT_EQ(a->getListSameAnim("Sword_Attack"), (std::vector<std::string>{"Sword_Attack_1", "Sword_Attack_2"}));
    EXPECT_TRUE(a->getListSameAnim("Axe_").empty());

    // Events over every clip of the name, in table order.
    EXPECT_EQ(a->getDurationEventClipByName("Sword_Attack_1", eventAnimationKey::eventDamageCall),
              (std::vector<float>{0.2f, 0.3f, 0.1f}));
    const auto finals = a->getEventClipByName("Sword_Attack_1", eventAnimationKey::eventEndDamage);
    // The assert stops the test before finals[0] could read an empty list.
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].stringParameter, "Middle");
    EXPECT_TRUE(a->getDurationEventClipByName("Sword_Idle", eventAnimationKey::eventDamageCall).empty());
    EXPECT_TRUE(a->getDurationEventClipByName("Missing", eventAnimationKey::eventDamageCall).empty());
}

TEST_F(Characters, LabelText) {
    struct Case {
        bool hero;
        const char* prefix;
        int value;
        const char* shown;
    };
    // The sign of the value is dropped and the prefix, trimmed of spaces, takes its place: "+"
    // with -5 gives +5, and " -  " with 3 gives -3. A hero's label leaves the prefix out, so "+"
    // with 4 gives plain 4.
    for (const Case& c : {Case{false, "+", -5, "+5"}, Case{true, "", -5, "5"}, Case{false, "x", 2, "x2"},
                          Case{false, " -  ", 3, "-3"}, Case{false, "", 7, "7"}, Case{true, "+", 4, "4"}}) {
        GameObject* g = GameObject::Create("Owner");
        if (c.hero) g->AddComponent<PlayerCharacterController>();
        auto* label = g->AddComponent<NumberValue>();
        label->prefixChar = c.prefix;
        label->valueNumber = c.value;
        label->renderValueNumber();
        EXPECT_EQ(label->valueText, c.shown) << c.prefix << c.value;
    }
}

// A hero with two weapon sockets, head items and three costume holders.
struct HeroRig {
    PlayerCharacterController* hero;
    // headgear and body are the two entries of costumePos in order, Costume0 and Costume1. A head
    // item hides the costume piece in the first and leaves the second alone.
    Transform *head, *headgear, *body;
};

// Child names under the sockets, the head and the holders have to match the item names in
// Equipment, because the item to show is found by name. Nothing is chosen here: a test sets the
// equipment and calls resetSkinCharacter for that.
HeroRig MakeHero(const std::string& name = "Hero") {
    GameObject* g = GameObject::Create(name);
    auto* hero = g->AddComponent<PlayerCharacterController>();
    Transform* root = &g->transform();
    for (const char* socketName : {"SocketR", "SocketL"}) {
        Transform* socket = &GameObject::Create(socketName, root)->transform();
        for (const char* w : {"Null", "Sword", "Dual"}) GameObject::Create(w, socket);
        hero->weaponsPos.emplace_back(socket);
    }
    Transform* head = &GameObject::Create("HeadPos", root)->transform();
    for (const char* h : {"Default", "WitchHat", "Pumpkin"}) GameObject::Create(h, head);
    hero->headPos = head;
    Transform* holders[2];
    for (int i = 0; i < 2; ++i) {
        holders[i] = &GameObject::Create("Costume" + std::to_string(i), root)->transform();
        for (const char* c : {"Default", "Armor_1", "Demon_Wing"}) GameObject::Create(c, holders[i]);
        hero->costumePos.emplace_back(holders[i]);
    }
    return {hero, head, holders[0], holders[1]};
}

// Reads the child's own active flag and not that of its parents. A child that does not exist
// counts as hidden.
bool Shown(Transform* parent, const char* child) {
    Transform* t = parent->Find(child);
    return t && t->gameObject()->activeSelf();
}

TEST_F(Characters, EquipmentShowsTheSavedItemsAndHeadItemsReplaceCostumeHeadgear) {
    HeroRig rig = MakeHero();
    struct Case {
        const char* head;
        bool headgear;
    };
    for (const Case& c : {Case{"Default", true}, Case{"WitchHat", false}, Case{"Pumpkin", false}}) {
        // The same hero is dressed again in each round, so the reset must also hide what the round
        // before had shown, and must rebuild the active lists instead of adding to them.
        equipment = {"Dual", c.head, "Armor_1", "Blue"};
        rig.hero->resetSkinCharacter();
        EXPECT_EQ(rig.hero->weaponsId, static_cast<int>(WeaponsId::Dual));
        EXPECT_EQ(rig.hero->weaponsActive.size(), 2u);  // both hands
        for (auto& s : rig.hero->weaponsPos) {
            EXPECT_TRUE(Shown(s.get(), "Dual"));
            EXPECT_FALSE(Shown(s.get(), "Sword"));
            EXPECT_FALSE(Shown(s.get(), "Null"));
        }
        EXPECT_TRUE(Shown(rig.head, c.head));
        EXPECT_EQ(rig.hero->headActive.size(), 1u);
        EXPECT_EQ(Shown(rig.headgear, "Armor_1"), c.headgear) << c.head;
        EXPECT_TRUE(Shown(rig.body, "Armor_1"));
        EXPECT_FALSE(Shown(rig.body, "Default"));
        EXPECT_EQ(rig.hero->costumeActive.size(), c.headgear ? 2u : 1u);
    }
    Engine::Get().TickFrames(1);
    EXPECT_EQ(rig.hero->animCurrentStatus, "Dual_Idle");
}

TEST_F(Characters, SavedChoicesComeFromTheSaveDocument) {
    // An empty store in memory keeps real saved choices out of the test. With the reader set to
    // null on the next line, ReadEquipment takes its items from the save document.
    PreferenceStore::Install(MakeMemoryPreferenceStore());
    PlayerCharacterController::SetEquipmentReader(nullptr);
    const Equipment fresh = PlayerCharacterController::ReadEquipment();  // nothing saved: the starting items
    EXPECT_EQ(fresh.weapon, "Null");
    EXPECT_EQ(fresh.skin, "Blue");
    SaveGame::setValueNode(keyDataSave::WeaponChoose, "Katana", true);
    SaveGame::setValueNode(keyDataSave::HeadChoose, "Pumpkin", true);
    SaveGame::setValueNode(keyDataSave::CostumeChoose, "Armor_3", true);
    SaveGame::setValueNode(keyDataSave::SkinChoose, "Pink", true);
    const Equipment e = PlayerCharacterController::ReadEquipment();
    EXPECT_EQ(e.weapon, "Katana");
    EXPECT_EQ(e.head, "Pumpkin");
    EXPECT_EQ(e.costume, "Armor_3");
    EXPECT_EQ(e.skin, "Pink");

    // The menu figure waits for the save store to exist.
    HeroRig rig = MakeHero("Menu");
    auto* menu = GameObject::Create("MenuFigure")->AddComponent<PlayerUICharacter>();
    menu->weaponsPos = rig.hero->weaponsPos;
    menu->resetSkinCharacter();
    EXPECT_TRUE(menu->defaultAnimOnEnable.empty());
    SaveGame::instance = GameObject::Create("Save")->AddComponent<SaveGame>();
    menu->resetSkinCharacter();
    EXPECT_EQ(menu->defaultAnimOnEnable, "Katana_Idle");
    EXPECT_EQ(menu->weaponsId, static_cast<int>(WeaponsId::Katana));
    // TearDown does not clear this static, and the engine reset there would leave it pointing at a
    // dead object.
    SaveGame::instance = nullptr;
}

TEST_F(Characters, SkinRepaintsOnlySkinSlotsAndKeepsTheNumberTextsLook) {
    HeroRig rig = MakeHero();
    auto* label = rig.hero->gameObject()->AddComponent<NumberValue>();
    rig.hero->numberValueScript = label;
    Transform* root = &rig.hero->transform();
    auto* limb = GameObject::Create("Arm", root)->AddComponent<SkinnedMeshRenderer>();
    // Slots are judged by material name: "Blue (limbs)" and, below, " Purple" with a leading space
    // count as skin colours, while "Ink" does not and stays.
    limb->sharedMaterials = {{"Blue (limbs)", {0, 0, 1, 1}}, {"Ink", {0, 0, 0, 1}}};
    GameObject* hidden = GameObject::Create("Cape", root);
    auto* cape = hidden->AddComponent<MeshRenderer>();
    cape->sharedMaterials = {{" Purple", {1, 0, 1, 1}}};
    hidden->SetActive(false);
    auto* text = GameObject::Create("ValueText", root)->AddComponent<MeshRenderer>();
    text->sharedMaterials = {{"Blue", {0, 0, 1, 1}}};

    rig.hero->setSkin("Pink");
    EXPECT_EQ(limb->sharedMaterials[0].name, "Pink");
    EXPECT_EQ(limb->sharedMaterials[1].name, "Ink");
    EXPECT_EQ(cape->sharedMaterials[0].name, "Pink");  // hidden renderers too
    EXPECT_EQ(text->sharedMaterials[0].name, "Blue");
    EXPECT_FLOAT_EQ(label->textColor.x, 1.0f);

    rig.hero->setSkin("NotAColour");
    EXPECT_EQ(limb->sharedMaterials[0].name, "Pink");

    // The menu figure has no number-text exception.
    auto* menu = rig.hero->gameObject()->AddComponent<PlayerUICharacter>();
    menu->setSkin("Purple");
    EXPECT_EQ(text->sharedMaterials[0].name, "Purple");
}

TEST_F(Characters, HeroDiesOnceDropsItsWeaponsAndMakesTheCaptiveCry) {
    auto* board = GameObject::Create("Board")->AddComponent<LoadMapController>();
    LoadMapController::instance = board;
    board->draftPos = &GameObject::Create("Draft")->transform();
    board->towerInteractive_1 = 0;
    board->towerInteractive_2 = 1;

    HeroRig rig = MakeHero();
    PlayerCharacterController* hero = rig.hero;
    auto* label = hero->gameObject()->AddComponent<NumberValue>();
    label->numberPos = &GameObject::Create("Label", &hero->transform())->transform();
    hero->numberValueScript = label;
    GameObject* model = GameObject::Create("Model", &hero->transform());
    hero->model = model;
    auto* rootBody = model->AddComponent<Rigidbody>();
    // Gravity would change the velocity on a tick, and the test still compares it after one.
    rootBody->gravityScale = 0;
    hero->rootRigidbody = rootBody;
    hero->ragdollHelper = model->AddComponent<RagdollHelper>();
    equipment = {"Sword", "Default", "Default", "Blue"};
    hero->resetSkinCharacter();

    auto* girl = Animated<RecordingAnim>("Girl");
    // The hooks below hand out pointers to these two, so they have to be alive whenever dead()
    // runs. The goal is set in start, while current carries the captive's record with its
    // transform.
    LevelDataScriptable start, current;
    start.typeLevelTargetWin = TypeLevelTargetWin::SaveGirl;
    current.towerDatas.resize(2);
    current.towerDatas[1].towerId = 1;
    current.towerDatas[1].floorDatas.resize(1);
    FloorPosData rec;
    rec.posDataObject.objectType = ObjectType::SaveGirl;
    rec.posDataObject.objectTransform = &girl->transform();
    current.towerDatas[1].floorDatas[0].floorPosDatas.push_back(rec);
    CharacterHooks::levelDataStart = [&] { return &start; };
    CharacterHooks::levelDataCurrent = [&] { return &current; };

    // The ragdoll's root body stops being kinematic and takes over the velocity of the blow, while
    // the figure moves to z -5, in front of the board.
    hero->dead({5, 0, 0});
    EXPECT_TRUE(hero->isDead);
    EXPECT_FLOAT_EQ(hero->transform().position().z, -5.0f);
    EXPECT_FALSE(label->numberPos->gameObject()->activeSelf());
    EXPECT_FALSE(rootBody->isKinematic);
    EXPECT_FLOAT_EQ(rootBody->velocity.x, 5.0f);
    ASSERT_EQ(hero->weaponsActive.size(), 2u);  // the sword in each socket
    GameObject* sword = hero->weaponsActive[0].get();
    EXPECT_EQ(sword->transform().parent(), board->draftPos.get());
    ASSERT_TRUE(sword->GetComponent<Rigidbody>());
    // The sword must not fly along with the blow: a hit towards +x leaves its x velocity at zero
    // or below.
    EXPECT_LE(sword->GetComponent<Rigidbody>()->velocity.x, 0.0f);
    EXPECT_EQ(sounds, (std::vector<std::string>{"StickDie", "GirlLose"}));
    Engine::Get().TickFrames(1);
    EXPECT_EQ(girl->played.back(), "Crying");

    // A second death changes nothing.
    hero->dead({50, 0, 0});
    EXPECT_FLOAT_EQ(hero->transform().position().z, -5.0f);
    EXPECT_FLOAT_EQ(rootBody->velocity.x, 5.0f);
    EXPECT_EQ(sounds.size(), 2u);
}

TEST_F(Characters, BossEnemyDiesOnItsOwnLayerLifted) {
    struct Case {
        bool boss;
        glm::vec3 moved;
        int layer;
    };
    // A normal enemy rises by 0.05 and stays on layer 0; a boss rises by 1.5 and its limbs go to
    // layer 14. Both move to z -5.
    for (const Case& c : {Case{false, {0, 0.05f, -5}, 0}, Case{true, {0, 1.5f, -5}, 14}}) {
        sounds.clear();
        auto* enemy = GameObject::Create("Enemy")->AddComponent<EnemyCharacterScript>();
        enemy->isBoss = c.boss;
        GameObject* limb = GameObject::Create("Limb", &enemy->transform());
        auto* body = limb->AddComponent<Rigidbody>();
        body->gravityScale = 0;
        enemy->rootRigidbody = body;
        enemy->ragdollHelper = limb->AddComponent<RagdollHelper>();
        EXPECT_TRUE(body->isKinematic);  // until the ragdoll takes over
        enemy->dead({20, 20, 0});
        // A repeated lift would show as 0.1 or 3.0 in y, and a repeated sound as a second entry in
        // the list.
        enemy->dead({20, 20, 0});
        EXPECT_NEAR(enemy->transform().position().y, c.moved.y, 1e-5f);
        EXPECT_FLOAT_EQ(enemy->transform().position().z, c.moved.z);
        EXPECT_EQ(limb->layer(), c.layer);
        EXPECT_FALSE(body->isKinematic);
        EXPECT_FLOAT_EQ(body->velocity.y, 20.0f);
        EXPECT_EQ(sounds, std::vector<std::string>{"EnemiesDie"});
    }
}

TEST_F(Characters, JumpArrivesCallsBackAndSurvivesAFailingCallback) {
    auto* gun = GameObject::Create("Gun")->AddComponent<SkillsGun>();
    GameObject* shot = GameObject::Create("Shot");
    // The raw pointer cannot tell whether the object still exists; this reference turns false once
    // it is destroyed.
    Ref<GameObject> shotRef = shot;
    int called = 0;
    float highest = 0;
    gun->Jump(&shot->transform(), {4, 0, 0}, 2.0f, 0.5f, 0, [&] { ++called; }, 0, true);
    // The height is back at 0 on arrival, so the peak has to be sampled frame by frame. The limit
    // of 60 ticks ends the loop if the callback does not come.
    for (int i = 0; i < 60 && called == 0; ++i) {
        Engine::Get().TickFrames(1);
        highest = std::max(highest, shot->transform().position().y);
    }
    EXPECT_EQ(called, 1);
    EXPECT_GT(highest, 1.0f);  // an arc, not a line
    EXPECT_FLOAT_EQ(shot->transform().position().x, 4.0f);
    EXPECT_TRUE(shotRef);

    log::Clear();
    gun->Throw(&shot->transform(), {0, 0, 0}, 0.5f, 0.3f, [] { throw std::runtime_error("boom"); });
    Engine::Get().TickSeconds(1.0);
    EXPECT_TRUE(log::Contains("boom"));
    EXPECT_FALSE(shotRef);  // a throw destroys its target
}

}  // namespace
