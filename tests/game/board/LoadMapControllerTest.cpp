/*
 * Builds boards in a scene made in code and checks what the builder leaves behind. The fixture
 * makes two tower sets, a drag input and a factory that turns a template name into nodes. A level
 * file is then cloned into a start and a current copy, the build routine is ticked to its end, and
 * the tests read the scene references recorded in the current copy. The engine and the two
 * instance pointers are global, so the scene is reset before and after each test. Many checks
 * address nodes by child index, so the order in which the helpers create children is part of the
 * setup.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "app/SaveGame.h"
#include "config/LiveConfiguration.h"
#include "engine/platform/PreferenceStore.h"
#include "game/board/JoystickNumberController.h"
#include "game/board/LoadMapController.h"
#include "game/data/LevelFile.h"

using namespace tb;

namespace {

// Relative to the working directory, and joined to the file name as it is, so the closing slash is
// needed.
const std::string kFixtures = "tests/game/data/fixtures/";

// The position is set once the parent is known, so it is local: a node at {0, 2, 0} under a tower
// at x = 4 stands at (4, 2). With a null parent it is the world position.
GameObject* Node(const std::string& name, Transform* parent, glm::vec3 pos = {0, 0, 0}) {
    GameObject* g = GameObject::Create(name, parent);
    g->transform().SetLocalPosition(pos);
    return g;
}

// A tower set as the scene holds it: decoration, towers (slots 2 units
// apart), off-board holder, ground edge.
Transform* TowerSet(const std::string& name, glm::vec3 at) {
    // The four children are found by index later: 0 decoration, 1 towers, 2 the off-board holder,
    // 3 the ground edge. Adding or reordering one shifts every lookup of the form
    // set->GetChild(n).
    GameObject* set = Node(name, nullptr, at);
    Transform* s = &set->transform();
    Node("Decor", s);
    Transform* towers = &Node("Towers", s)->transform();
    for (int t = 0; t < 6; ++t) {
        // Towers stand 4 units apart, so slot 3 of tower 2 is at (8, 6) within the set.
        Transform* tower = &Node("Tower_" + std::to_string(t), towers, {4.0f * t, 0, 0})->transform();
        for (int f = 0; f < 8; ++f) Node("Slot_" + std::to_string(f), tower, {0, 2.0f * f, 0});
    }
    // The holder lies 50 units below the towers, well away from any slot.
    Node("Draft", s, {0, -50, 0});
    Node("Far", &Node("GroundBorder", s)->transform());
    return s;
}

// The label node is appended as the last child. Templates whose other children are read by index
// therefore call this after creating them, so that those indices do not move.
NumberValue* Label(GameObject* g) {
    auto* label = g->AddComponent<NumberValue>();
    label->numberPos = &Node("Label", &g->transform(), {0, 1.5f, 0})->transform();
    return label;
}

// Builds the node structure of each template kind in code, by name.
GameObject* MakeTemplate(const ObjectTemplate& t, Transform* parent) {
    // The name alone selects the structure; the prefab path of the template is not used. A name
    // that matches no branch yields a bare node, which is enough where a test only asks whether an
    // object exists.
    const std::string& n = t.name;
    GameObject* g = Node(n, parent);
    Transform* root = &g->transform();
    // rfind with start position 0 can match only at the beginning, so this is a prefix test that
    // does not search the rest of the name.
    auto starts = [&](const char* p) { return n.rfind(p, 0) == 0; };
    if (n == "Floor") {
        // Child order of a floor: 0 highlight, 1 sprite, 2 positions. Within the sprite, child 0
        // is the middle look and child 1 the top look, which is how the look checks read them.
        Transform* hl = &Node("Highlight", root)->transform();
        Node("Available", hl);
        Node("Hovered", hl);
        Transform* sprite = &Node("Sprite", root)->transform();
        Node("Middle", sprite);
        Node("Top", sprite);
        Transform* pos = &Node("Positions", root, {0, 0.1f, 0})->transform();
        // One x offset for each position type, in enum order. The loop casts the index to
        // FloorPosType, so child i of the positions node is the slot of enum value i.
        const float xs[] = {-0.6f, 0.0f, 0.5f, 1.0f};
        for (int i = 0; i < 4; ++i) Node(ToString(static_cast<FloorPosType>(i)), pos, {xs[i], 0, 0});
    } else if (n == "PlayerCharacter") {
        g->AddComponent<PlayerCharacterController>()->numberValueScript = Label(g);
    } else if (starts("EnemyCharacter_")) {
        // Child order of an enemy: 0 model, 1 shadow holder, 2 border, 3 label. The giant boss
        // test reaches the head as model child 1, child 0, and the ring as shadow child 0.
        auto* enemy = g->AddComponent<EnemyCharacterScript>();
        // model, ring holder, outline anchors, label
        Transform* model = &Node("Model", root)->transform();
        Node("Body", model);
        Node("Head", &Node("Hips", model, {0.2f, 1.0f, 0})->transform(), {0, 0.5f, 0});
        Node("Ring", &Node("Shadow", root)->transform());
        Transform* border = &Node("Border", root)->transform();
        Node("Right", border, {0.5f, 0, 0});
        Node("Top", border, {0, 1, 0});
        // The left anchor starts 0.4 from the root. The boss test expects it 1.5 from the floor,
        // so it can pass only if the build moves it.
        Node("Left", border, {-0.4f, 0, 0});
        enemy->borderPos = border;
        enemy->numberValueScript = Label(g);
    } else if (starts("WeaponItem_")) {
        Node("Model", root);
        Node("Shadow", root);
        // The badge must stay child 2, where the weapon test looks for it.
        Node("RewardBadge", root);
        Label(g);
    } else if (starts("BuffItem_") || starts("ObstacleObject_")) {
        Label(g);
    } else if (starts("GirlBonus_")) {
        // Three figures, the last one switched off, so a test can tell whether animations are
        // started on hidden members too.
        for (int i = 0; i < 3; ++i) Node("Girl_" + std::to_string(i), root)->AddComponent<AnimScript>();
        root->GetChild(2)->gameObject()->SetActive(false);
    }
    return g;
}

// Holds one board and the level copies it was built from. Tests change the ad switches or the
// equipment reader first, then call Build, then look things up by tower, floor and record index.
class Board : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears what an earlier test may have left in the global engine before new nodes are
        // added.
        Engine::Get().Reset();
        auto reg = LoadObjectTemplateList("content/board/ObjectTemplateList.json");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on an
        // empty template list.
        ASSERT_TRUE(reg.ok());
        templates = reg.templates;
        joystick = Node("Joystick", nullptr)->AddComponent<JoystickNumberController>();
        JoystickNumberController::instance = joystick;
        map = Node("Map", nullptr)->AddComponent<LoadMapController>();
        LoadMapController::instance = map;
        map->mapTowerClassic = TowerSet("MapTowerClassic", {0, 0, 0});
        map->mapTowerCastle = TowerSet("MapTowerCastle", {0, 0, 0});
        // The board keeps a pointer to this member, so the list has to outlive it. TearDown resets
        // the engine while the fixture's members still exist.
        map->templates = &templates;
        map->instantiate = &MakeTemplate;
        // Captures the fixture and returns the switches as they are at the time of the call, so a
        // test may change them after SetUp, even between two evaluations of one board.
        map->readAdSwitches = [this] { return ads; };
        // The reader is static. Clearing it keeps one test's equipment out of the next and lets
        // the save document decide what the hero wears.
        PlayerCharacterController::SetEquipmentReader(nullptr);
    }
    void TearDown() override { Engine::Get().Reset(); }

    // A load error is reported but does not stop the caller, which then goes on with an empty
    // level. Only the first error text and the first level of the file are used.
    LevelDataScriptable Load(const std::string& file) {
        auto r = LoadLevelFile(kFixtures + file, {&templates});
        EXPECT_TRUE(r.ok()) << (r.errors.empty() ? "" : r.errors[0]);
        return r.levels.empty() ? LevelDataScriptable{} : r.levels[0];
    }

    // Builds as the session does, and lets the routine finish.
    void Build(const LevelDataScriptable& asset) {
        // The asset is cloned to the start copy and that one to the current copy, so the asset
        // passed in is not altered and the same level can be built several times in a row.
        start = std::make_shared<LevelDataScriptable>(asset.Clone("LevelDataStart"));
        current = std::make_shared<LevelDataScriptable>(start->Clone("LevelDataCurrent"));
        map->instantiateMap(start, current);
        // One frame more than the three the build may take, as the first test below bounds it.
        Engine::Get().TickFrames(4);
        // Inside a helper a failed ASSERT leaves only the helper. The calling test records the
        // failure but continues.
        ASSERT_EQ(map->towerInteractive_1, 0);
    }

    // Indices are not range checked, and current must be set. The result is null until the routine
    // has placed the floor.
    Transform* FloorObject(int t, int f) { return current->towerDatas[t].floorDatas[f].floorTransform.get(); }
    // The reference points into the current copy. The next Build replaces that copy, so look the
    // record up again afterwards.
    const PosDataObject& Rec(int t, int f, int k) {
        return current->towerDatas[t].floorDatas[f].floorPosDatas[k].posDataObject;
    }
    // Gives null for a record that has no object, so tests can check absence without following an
    // empty transform.
    GameObject* Obj(int t, int f, int k) {
        Transform* o = Rec(t, f, k).objectTransform.get();
        return o ? o->gameObject() : nullptr;
    }
    // Reads the node's own flag, not that of its parents, and treats a null transform as inactive.
    static bool Active(Transform* t) { return t && t->gameObject()->activeSelf(); }

    ObjectTemplateListData templates;
    InGameAdSwitches ads;
    JoystickNumberController* joystick = nullptr;
    LoadMapController* map = nullptr;
    std::shared_ptr<LevelDataScriptable> start, current;
};

}  // namespace

TEST_F(Board, BuildWaitsThreeFramesThenLaysOutInOne) {
    const auto level = Load("classic_labels.json");
    // Repeats the first half of Build by hand, because Build ticks past the frames this test has
    // to watch.
    start = std::make_shared<LevelDataScriptable>(level.Clone("LevelDataStart"));
    current = std::make_shared<LevelDataScriptable>(start->Clone("LevelDataCurrent"));
    map->instantiateMap(start, current);
    // -1 marks a build in progress and 0 its end. The number is set as soon as instantiateMap
    // returns, before any frame has run.
    EXPECT_EQ(map->towerInteractive_1, -1);
    EXPECT_FALSE(current->towerDatas[0].floorDatas[0].floorTransform);
    int frames = 0;
    // The limit of 10 turns a build that never ends into a failed check instead of an endless
    // loop.
    while (map->towerInteractive_1 != 0 && frames < 10) {
        Engine::Get().Tick();
        ++frames;
    }
    // An upper bound: a routine that never finished would leave the count at 10 and fail here.
    EXPECT_LE(frames, 3);
    EXPECT_EQ(map->towerInteractive_2, 1);
    // Every floor and object of the level is there at once.
    for (auto& tower : current->towerDatas)
        for (auto& floor : tower.floorDatas) {
            EXPECT_TRUE(floor.floorTransform);
            for (auto& r : floor.floorPosDatas) EXPECT_TRUE(r.posDataObject.objectTransform);
        }
}

TEST_F(Board, TowerSetFollowsTheLevelLook) {
    Build(Load("castle_weapons.json"));
    EXPECT_EQ(map->mapTransform.get(), map->mapTowerCastle.get());
    EXPECT_TRUE(map->mapTowerCastle->gameObject()->activeSelf());
    EXPECT_FALSE(map->mapTowerClassic->gameObject()->activeSelf());
    EXPECT_EQ(map->mapTowerTransform.get(), map->mapTowerCastle->GetChild(1));
    EXPECT_EQ(map->draftPos.get(), map->mapTowerCastle->GetChild(2));
    EXPECT_EQ(map->groundBorder.get(), map->mapTowerCastle->GetChild(3));
    // A floor hangs directly in its slot: towers node, tower 1, slot 0.
    EXPECT_EQ(FloorObject(1, 0)->parent(), map->mapTowerCastle->GetChild(1)->GetChild(1)->GetChild(0));

    // Built again without an explicit clearMap, so this also checks that a build switches the old
    // set off and points the cached transforms at the new one.
    Build(Load("classic_labels.json"));
    EXPECT_EQ(map->mapTransform.get(), map->mapTowerClassic.get());
    EXPECT_TRUE(map->mapTowerClassic->gameObject()->activeSelf());
    EXPECT_FALSE(map->mapTowerCastle->gameObject()->activeSelf());
}

TEST_F(Board, FloorsShowTheirLooksAndRunTimeReferencesGoToTheCurrentCopy) {
    Build(Load("classic_labels.json"));
    // tower 0: [shown, shown, hidden]
    auto look = [&](int t, int f) {
        // The pair is (middle look, top look), from sprite children 0 and 1.
        Transform* sprite = current->towerDatas[t].floorDatas[f].floorSpriteTransform.get();
        return std::pair{Active(sprite->GetChild(0)), Active(sprite->GetChild(1))};
    };
    // Floor 0 has a shown floor above it and takes the middle look. Floor 1 is the highest shown
    // floor and takes the top look, and so does the hidden floor 2, ready for when it appears.
    EXPECT_EQ(look(0, 0), (std::pair{true, false}));
    EXPECT_EQ(look(0, 1), (std::pair{false, true}));
    EXPECT_EQ(look(0, 2), (std::pair{false, true}));
    EXPECT_TRUE(FloorObject(0, 1)->gameObject()->activeSelf());
    EXPECT_FALSE(FloorObject(0, 2)->gameObject()->activeSelf());
    EXPECT_EQ(look(1, 2), (std::pair{false, true}));

    Transform* floor = FloorObject(1, 2);
    EXPECT_EQ(floor->gameObject()->name(), "Floor_2  Tower_1");
    EXPECT_EQ(current->towerDatas[1].floorDatas[2].floorRootTransform.get(), floor->parent());
    EXPECT_EQ(current->towerDatas[1].floorDatas[2].floorSpriteTransform.get(), floor->GetChild(1));
    // Height comes from the slot: floor 2 stands at y = 4 because its slot does, while its own
    // offset is zero.
    EXPECT_EQ(floor->localPosition(), glm::vec3(0));
    // The enemy stands in its slot; the copy the level began with stays untouched.
    EXPECT_EQ(Rec(1, 2, 0).posRootTransform.get(), LoadMapController::getPosParent(floor, FloorPosType::PosRight));
    EXPECT_EQ(Rec(1, 2, 0).objectTransform->parent(), Rec(1, 2, 0).posRootTransform.get());
    // Scene references belong to the current copy only. Were they written to the start copy, a
    // level cloned from it again would carry pointers into an old board.
    EXPECT_FALSE(start->towerDatas[1].floorDatas[2].floorTransform);
    EXPECT_FALSE(start->towerDatas[1].floorDatas[2].floorPosDatas[0].posDataObject.objectTransform);

    Build(Load("castle_weapons.json"));  // a tower of one shown floor
    EXPECT_EQ(look(0, 0), (std::pair{false, true}));
}

TEST_F(Board, LabelsTakeValueAndOnlyKnownSigns) {
    Build(Load("classic_labels.json"));
    auto text = [&](int t, int f, int k) { return Obj(t, f, k)->GetComponent<NumberValue>()->valueText; };
    EXPECT_EQ(text(0, 0, 0), "10");  // hero
    EXPECT_EQ(text(0, 1, 0), "x2");
    EXPECT_EQ(text(1, 0, 0), "3");   // enemy
    EXPECT_EQ(text(1, 0, 1), "4");   // "?" is not copied
    // An unknown sign leaves the prefix empty, so neither the text nor later uses of the prefix
    // see the question mark.
    EXPECT_EQ(Obj(1, 0, 1)->GetComponent<NumberValue>()->prefixChar, "");
    EXPECT_EQ(text(1, 1, 0), "-2");
    // The sign lives in the text and the prefix, while the number holds the plain amount: "-2"
    // goes with 2.
    EXPECT_EQ(Obj(1, 1, 0)->GetComponent<NumberValue>()->valueNumber, 2);
}

TEST_F(Board, WeaponPickupsShowTheRewardBadgeOnlyForVideoWeapons) {
    Build(Load("castle_weapons.json"));
    EXPECT_EQ(Obj(1, 0, 0)->name(), "WeaponItem_Axe");
    // Child 2 of the weapon template is the reward badge.
    EXPECT_FALSE(Active(Obj(1, 0, 0)->transform().GetChild(2)));
    EXPECT_EQ(Obj(1, 1, 0)->name(), "WeaponItem_Sword");
    EXPECT_TRUE(Active(Obj(1, 1, 0)->transform().GetChild(2)));
    EXPECT_EQ(Obj(1, 1, 0)->GetComponent<NumberValue>()->valueText, "+10");
}

TEST_F(Board, RecordWithoutTemplateStaysWithoutObject) {
    // Built in code: the loader would refuse these records.
    LevelDataScriptable level = Load("castle_weapons.json");
    auto& floor = level.towerDatas[1].floorDatas[0].floorPosDatas;
    // Takes the weapon id away from an existing record, so it no longer names a template.
    floor[0].posDataObject.weaponsId = WeaponsId::Null;
    FloorPosData ghost;
    ghost.posType = FloorPosType::PosRight;
    ghost.posDataObject.objectType = ObjectType::EnemyCharacter;
    ghost.posDataObject.enemyCharacterId = EnemyCharacterId::Null;
    floor.push_back(ghost);
    Build(level);
    // Records without a template stay in the list. The fatal check also guards index 1 in the
    // lines below.
    ASSERT_EQ(current->towerDatas[1].floorDatas[0].floorPosDatas.size(), 2u);
    EXPECT_FALSE(Rec(1, 0, 0).objectTransform);
    EXPECT_FALSE(Rec(1, 0, 1).objectTransform);
    // Looks at the scene as well as the record: no stray node may be left in the centre slot.
    EXPECT_EQ(LoadMapController::getPosParent(FloorObject(1, 0), FloorPosType::PosCenter)->childCount(), 0);
}

TEST_F(Board, HeroIsHandedToTheDragInputWithItsSavedWeapon) {
    // The first text becomes the weapon and the last the skin, as the checks below show. The
    // values differ from a new save, so they can only have come from this reader.
    PlayerCharacterController::SetEquipmentReader(
        [] { return PlayerCharacterController::Equipment{"Sword", "Default", "Default", "Pink"}; });
    Build(Load("classic_labels.json"));
    auto* hero = Obj(0, 0, 0)->GetComponent<PlayerCharacterController>();
    ASSERT_TRUE(hero);
    // The drag input gets the very hero that stands in the record, not another instance.
    EXPECT_EQ(joystick->playerCharacterController.get(), hero);
    EXPECT_EQ(hero->floorCurrent.get(), FloorObject(0, 0));
    EXPECT_EQ(hero->weaponsId, static_cast<int>(WeaponsId::Sword));
    EXPECT_EQ(hero->skinChoose, "Pink");
    // The idle clip is named after the weapon: Sword gives "Sword_Idle", and no weapon gives
    // "Null_Idle".
    EXPECT_EQ(hero->animCurrentStatus, "Sword_Idle");
    EXPECT_TRUE(Active(hero->numberValueScript->numberPos.get()));
}

TEST_F(Board, HeroEquipmentComesFromTheSaveDocument) {
    // SetUp cleared the equipment reader, so the build falls back to the save. A fresh in-memory
    // store means only the two values set here differ from a new save.
    PreferenceStore::Install(MakeMemoryPreferenceStore());
    SaveGame::setValueNode(keyDataSave::WeaponChoose, "Axe", true);
    SaveGame::setValueNode(keyDataSave::SkinChoose, "Green", true);
    Build(Load("classic_labels.json"));
    auto* hero = Obj(0, 0, 0)->GetComponent<PlayerCharacterController>();
    EXPECT_EQ(hero->weaponsId, static_cast<int>(WeaponsId::Axe));
    EXPECT_EQ(hero->skinChoose, "Green");
    // A new save wears the starting items.
    PreferenceStore::Install(MakeMemoryPreferenceStore());
    Build(Load("classic_labels.json"));
    // Fetched again because the earlier pointer belongs to the previous board.
    hero = Obj(0, 0, 0)->GetComponent<PlayerCharacterController>();
    EXPECT_EQ(hero->weaponsId, static_cast<int>(WeaponsId::Null));
    EXPECT_EQ(hero->animCurrentStatus, "Null_Idle");
}

TEST_F(Board, DancingGirlLevelUsesOneGroupAndHidesTheHeroLabel) {
    // Several seeds, because with a single one, separate draws for each floor could agree by
    // chance.
    for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
        Random::Seed(seed);
        Build(Load("seduce_girls.json"));
        const std::string first = Obj(1, 0, 0)->name();
        // One draw serves the whole level: the groups on three different floors must carry the
        // same name.
        EXPECT_EQ(Obj(1, 1, 0)->name(), first);
        EXPECT_EQ(Obj(2, 0, 0)->name(), first);
        auto* hero = Obj(0, 0, 0)->GetComponent<PlayerCharacterController>();
        EXPECT_FALSE(Active(hero->numberValueScript->numberPos.get()));
    }
    Engine::Get().Tick();  // plays start on the next frame
    Transform* group = &Obj(1, 0, 0)->transform();
    EXPECT_EQ(group->GetChild(0)->gameObject()->GetComponent<AnimScript>()->animCurrentStatus, "Girl_Show_Ass");
    EXPECT_EQ(group->GetChild(1)->gameObject()->GetComponent<AnimScript>()->animCurrentStatus, "Girl_Show_Ass");
    // The third figure is inactive, so no animation was started on it.
    EXPECT_EQ(group->GetChild(2)->gameObject()->GetComponent<AnimScript>()->animCurrentStatus, "");

    // Another target always takes the first group.
    LevelDataScriptable other = Load("seduce_girls.json");
    // Changes the loaded level in memory. The floors are the same, so any difference in the
    // outcome comes from the win target.
    other.typeLevelTargetWin = TypeLevelTargetWin::KillAllEnemies;
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        Random::Seed(seed);
        Build(other);
        // The seed no longer matters: each of the three must give the first group and leave the
        // hero's label visible.
        EXPECT_EQ(Obj(1, 0, 0)->name(), "GirlBonus_0");
        EXPECT_TRUE(Active(Obj(0, 0, 0)->GetComponent<PlayerCharacterController>()->numberValueScript->numberPos.get()));
    }
}

TEST_F(Board, DrawnGroupsVaryWithTheSeed) {
    std::map<std::string, int> seen;
    // The companion to the test above, which a draw stuck on one group would also pass. Over 20
    // seeds at least two names must occur; how often each occurs is not checked.
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        Random::Seed(seed);
        Build(Load("seduce_girls.json"));
        ++seen[Obj(1, 0, 0)->name()];
    }
    EXPECT_GT(seen.size(), 1u);
}

TEST_F(Board, AdPlacementShowsOnceItsFloorIsOtherwiseEmpty) {
    Build(Load("ad_placements.json"));
    // Both placements are built and listed, even the one that starts hidden. Visibility is decided
    // separately, by setGadsmeIngame.
    ASSERT_EQ(map->listGadsmeIngame.size(), 2u);
    GameObject* banner = Obj(1, 0, 0);
    GameObject* video = Obj(1, 1, 0);
    EXPECT_FALSE(banner->activeSelf());  // an enemy stands at PosRight
    EXPECT_TRUE(video->activeSelf());

    // The enemy leaves the board: the next evaluation shows the banner.
    Obj(1, 0, 1)->transform().SetParent(map->draftPos.get(), true);
    // With false the call re-evaluates visibility from what stands in the floor's slots now. The
    // enemy's record is unchanged; only its transform was moved to the off-board holder.
    map->setGadsmeIngame(false);
    EXPECT_TRUE(banner->activeSelf());
    // The hero arrives beside it.
    Obj(0, 0, 0)->transform().SetParent(LoadMapController::getPosParent(FloorObject(1, 0), FloorPosType::PosLeft), true);
    map->setGadsmeIngame(false);
    EXPECT_FALSE(banner->activeSelf());

    // The switch is read again at each evaluation, so turning it off hides a placement that is
    // already on the board.
    ads.isEnableAds = false;
    map->setGadsmeIngame(false);
    EXPECT_FALSE(video->activeSelf());

    // With true the placements are taken off the board instead of being hidden. The tick lets the
    // removal finish before the record references are checked.
    map->setGadsmeIngame(true);
    Engine::Get().Tick();
    EXPECT_FALSE(Rec(1, 0, 0).objectTransform);
    EXPECT_FALSE(Rec(1, 1, 0).objectTransform);
}

TEST_F(Board, AdPlacementsAreLeftOutWhenInGameAdsAreOff) {
    ads.isEnableGadsmeIngame = false;
    Build(Load("ad_placements.json"));
    EXPECT_TRUE(map->listGadsmeIngame.empty());
    EXPECT_FALSE(Rec(1, 0, 0).objectTransform);
    EXPECT_TRUE(Rec(1, 0, 1).objectTransform);  // the enemy beside it is still built

    // Without a configuration the board reads everything as off.
    ASSERT_EQ(LiveConfiguration::Current(), nullptr);
    map->readAdSwitches = nullptr;
    Build(Load("ad_placements.json"));
    EXPECT_TRUE(map->listGadsmeIngame.empty());
}

TEST_F(Board, FloorLookups) {
    Build(Load("classic_labels.json"));
    // The address is (tower, floor), recovered from the floor's transform alone.
    EXPECT_EQ(LoadMapController::getFloorByTransform(FloorObject(1, 2)), (FloorAddress{1, 2}));
    EXPECT_EQ(LoadMapController::getFloorByTransform(FloorObject(0, 0)), (FloorAddress{0, 0}));
    EXPECT_TRUE(LoadMapController::getFloorByTransform(nullptr).IsOffBoard());
    Transform* floor = FloorObject(1, 0);
    // The last position type has value 3, so it maps to child 3 of the positions node.
    EXPECT_EQ(LoadMapController::getPosParent(floor, FloorPosType::PosLastRight), floor->GetChild(2)->GetChild(3));
    // Valid types are 0 to 3. Values just outside either end give null instead of reaching for a
    // child that does not exist.
    EXPECT_EQ(LoadMapController::getPosParent(floor, static_cast<FloorPosType>(4)), nullptr);
    EXPECT_EQ(LoadMapController::getPosParent(floor, static_cast<FloorPosType>(-1)), nullptr);
    EXPECT_EQ(LoadMapController::getPosParent(nullptr, FloorPosType::PosLeft), nullptr);
}

TEST_F(Board, GiantBossStandsOnItsFloorScaled) {
    Build(Load("giant_boss.json"));
    GameObject* boss = Obj(2, 0, 0);
    auto* enemy = boss->GetComponent<EnemyCharacterScript>();
    ASSERT_TRUE(enemy);
    EXPECT_TRUE(enemy->isBoss);
    Transform* floor = FloorObject(2, 0);
    EXPECT_FALSE(Active(floor->GetChild(1)));  // no floor look under the boss
    Transform* b = &boss->transform();
    // The scale is put on the model child, not on the root, so the label and anchors are not
    // enlarged with it.
    EXPECT_EQ(b->GetChild(0)->localScale(), glm::vec3(2.5f));
    // The shadow holder is moved to the head. In the template the head is at (0.2, 1.5) from the
    // model, which at scale 2.5 becomes (0.5, 3.75).
    EXPECT_NEAR(glm::distance(b->GetChild(1)->position(), b->GetChild(0)->GetChild(1)->GetChild(0)->position()), 0.0f, 1e-4f);
    EXPECT_EQ(b->GetChild(1)->GetChild(0)->localScale(), glm::vec3(3.5f));
    // Measured from the floor in world space, and with a tolerance because world positions pass
    // through several float transforms.
    EXPECT_NEAR(enemy->borderPos->GetChild(2)->position().x, floor->position().x - 1.5f, 1e-4f);
    // The far ground piece follows the boss, 33 units to its right.
    EXPECT_NEAR(glm::distance(map->groundBorder->GetChild(0)->position(), b->position() + glm::vec3(33, 0, 0)), 0.0f, 1e-4f);
    // Other enemies keep their place and size.
    EXPECT_FALSE(Obj(1, 0, 0)->GetComponent<EnemyCharacterScript>()->isBoss);
    EXPECT_EQ(Obj(1, 0, 0)->transform().localPosition(), glm::vec3(0));
}

// A routine standing in for a floor action, to see clearMap stop it.
struct FloorAction : Behaviour {
    // Counts the frames the routine has run.
    int steps = 0;
    // Has no end of its own, so it stops only when something outside stops it. Waiting for the
    // next frame hands control back; without that the loop would hang the first tick.
    Routine Run() {
        for (;;) {
            ++steps;
            co_await NextFrame{};
        }
    }
};

TEST_F(Board, ClearRemovesEverythingPlacedOnBothSets) {
    Build(Load("castle_weapons.json"));
    // Something parked off the board on each set.
    Node("DroppedWeapon", map->mapTowerCastle->GetChild(2));
    // The classic set is not the one in use here, so this shows that clearing covers the inactive
    // set as well.
    Node("Leftover", map->mapTowerClassic->GetChild(2));
    auto* action = map->gameObject()->AddComponent<FloorAction>();
    // The board holds the handle, which is how clearMap can reach a routine running on another
    // component.
    map->actionObjectRoutine = action->StartCoroutine(action->Run());
    // A Ref reads as empty once its target is gone, so it can be tested after the floor is
    // destroyed, unlike a raw pointer.
    Ref<Transform> oldFloor = FloorObject(1, 0);

    map->clearMap();
    // Removal takes effect by the end of a frame, so child counts are read only after this tick.
    Engine::Get().Tick();
    EXPECT_FALSE(oldFloor);
    EXPECT_FALSE(joystick->playerCharacterController);
    EXPECT_TRUE(map->listGadsmeIngame.empty());
    EXPECT_FALSE(map->actionObjectRoutine.IsRunning());
    for (Transform* set : {map->mapTowerClassic.get(), map->mapTowerCastle.get()}) {
        EXPECT_EQ(set->GetChild(2)->childCount(), 0);
        for (Transform* tower : set->GetChild(1)->children())
            for (Transform* slot : tower->children()) EXPECT_EQ(slot->childCount(), 0);
    }

    // A new build starts from an empty board.
    Build(Load("classic_labels.json"));
    int floors = 0;
    for (Transform* set : {map->mapTowerClassic.get(), map->mapTowerCastle.get()})
        for (Transform* tower : set->GetChild(1)->children())
            for (Transform* slot : tower->children()) floors += slot->childCount();
    // The classic level has two towers of three floors. Counting both sets also shows that no
    // castle floor survived.
    EXPECT_EQ(floors, 6);
}

TEST_F(Board, JointsAreReanchoredOnTheirOwnBody) {
    GameObject* figure = Node("Figure", nullptr);
    auto* hips = Node("Hips", &figure->transform())->AddComponent<Rigidbody>();
    GameObject* arm = Node("Arm", &hips->transform());
    GameObject* leg = Node("Leg", &hips->transform());
    leg->SetActive(false);  // hidden limbs count too
    std::vector<PointJoint*> joints{arm->AddComponent<PointJoint>(), leg->AddComponent<PointJoint>()};
    for (auto* j : joints) {
        j->connectedBody = hips;
        // Values other than zero, so that the reset to zero below is visible.
        j->connectedAnchor = {0.3f, -1.0f};
        j->anchor = {0.1f, 0.2f};
    }
    map->resetCharacterJoint(figure);
    for (auto* j : joints) {
        EXPECT_EQ(j->connectedBody.get(), hips);
        // The anchor on the connected body goes to that body's origin, while the joint's own
        // anchor and its connection stay as they were.
        EXPECT_EQ(j->connectedAnchor, glm::vec2(0.0f));
        EXPECT_EQ(j->anchor, glm::vec2(0.1f, 0.2f));
    }
    map->resetCharacterJoint(nullptr);  // nothing to do, no failure
}
