/*
 * Checks that the shipped board prefabs have the structure the level build relies on. The fixture
 * loads the object template list for each test; the tests then instantiate its templates and check
 * child counts, components and positions. One test carries the chain through to the end, parsing
 * fixture levels, building them with LoadMapController and ticking the engine before it looks at
 * the log and the filled-in transforms. The engine, its content cache and the instance pointers
 * are shared state, so the setup resets the engine and clears the cache before it registers
 * components and loads anything.
 */
#include <gtest/gtest.h>

#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "game/board/BoardContent.h"
#include "game/board/JoystickNumberController.h"
#include "game/board/LoadMapController.h"
#include "game/data/LevelFile.h"

using namespace tb;

namespace {

class BoardContent : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Get().Reset();
        ClearContentCache();
        RegisterBoardComponents();
        auto r = LoadObjectTemplateList("content/board/ObjectTemplateList.json");
        // The message is evaluated only when the assertion fails, so errors.at(0) is not touched
        // on a good load.
        ASSERT_TRUE(r.ok()) << r.errors.at(0);
        templates = r.templates;
    }
    void TearDown() override { Engine::Get().Reset(); }

    // Instantiates a template with no parent and checks that the object bears the template's name.
    // It uses EXPECT because gtest's fatal assertions need a function returning void; callers must
    // therefore test the result for null themselves.
    GameObject* Make(const ObjectTemplate& t) {
        std::string error;
        GameObject* g = Instantiate(t.prefab, nullptr, &error);
        EXPECT_TRUE(g) << t.prefab << ": " << error;
        if (g) {
            EXPECT_EQ(g->name(), t.name) << t.prefab;
        }
        return g;
    }
    static int Children(GameObject* g, const char* path = "") {
        Transform* t = path[0] ? g->transform().Find(path) : &g->transform();
        // A path that leads nowhere counts as -1, so a minimum-count check fails instead of
        // following a null pointer.
        return t ? t->childCount() : -1;
    }
    ObjectTemplateListData templates;
};

}  // namespace

TEST_F(BoardContent, FloorTemplateHasItsMarksLooksAndFourPlaces) {
    GameObject* floor = Make(*templates.floorTemplate);
    ASSERT_TRUE(floor);
    Transform& t = floor->transform();
    ASSERT_EQ(t.childCount(), 3);
    EXPECT_EQ(t.GetChild(0)->childCount(), 2);
    EXPECT_EQ(t.GetChild(1)->childCount(), 2);
    ASSERT_EQ(t.GetChild(2)->childCount(), 4);
    // Places run from the hero's side outwards, inside the 2.8-unit block.
    float x = -10;
    // Each place must lie strictly to the right of the one before, with -10 as a start left of the
    // block. The enum values 0 to 3 therefore have to follow the order from left to right.
    for (int i = 0; i < 4; ++i) {
        Transform* p = LoadMapController::getPosParent(&t, static_cast<FloorPosType>(i));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->gameObject()->name(), ToString(static_cast<FloorPosType>(i)));
        EXPECT_GT(p->position().x, x);
        // Half of the 2.8-unit block is 1.4, so a place at x = 1.3 passes and one at 1.4 fails.
        EXPECT_LT(std::abs(p->position().x), 1.4f);
        x = p->position().x;
    }
}

TEST_F(BoardContent, EveryTemplateCarriesWhatTheBuildReaches) {
    for (const auto& t : templates.enemyChracterTemplate) {
        SCOPED_TRACE(t.name);
        GameObject* g = Make(t);
        ASSERT_TRUE(g);
        auto* enemy = g->GetComponent<EnemyCharacterScript>();
        ASSERT_TRUE(enemy);
        // The id stored in the component must spell the template's own name once the prefix is
        // added, so renaming a template or changing its id alone fails here.
        EXPECT_EQ("EnemyCharacter_" + ToString(static_cast<EnemyCharacterId>(enemy->enemyCharacterId)), t.name);
        ASSERT_TRUE(enemy->borderPos);
        EXPECT_GE(enemy->borderPos->childCount(), 3);
        // model, its second child's first child, and the ring under the second child
        ASSERT_GE(Children(g), 2);
        // The size checks are fatal because the GetChild calls after them use those children
        // without a null check.
        Transform* model = g->transform().GetChild(0);
        ASSERT_GE(model->childCount(), 2);
        EXPECT_GE(model->GetChild(1)->childCount(), 1);
        EXPECT_GE(g->transform().GetChild(1)->childCount(), 1);
        ASSERT_TRUE(enemy->numberValueScript);
        EXPECT_TRUE(enemy->numberValueScript->numberPos);
    }
    for (const auto& t : templates.weaponsItemTemplate) {
        SCOPED_TRACE(t.name);
        GameObject* g = Make(t);
        ASSERT_TRUE(g);
        EXPECT_GE(Children(g), 3);  // the reward badge is the third child
        EXPECT_EQ(g->transform().GetChild(2)->gameObject()->name(), "RewardBadge");
        ASSERT_TRUE(g->GetComponent<NumberValue>());
        EXPECT_TRUE(g->GetComponent<NumberValue>()->numberPos);
    }
    for (const auto* list : {&templates.buffItemTemplate, &templates.obstacleObjectTemplate}) {
        for (const auto& t : *list) {
            SCOPED_TRACE(t.name);
            GameObject* g = Make(t);
            ASSERT_TRUE(g);
            ASSERT_TRUE(g->GetComponent<NumberValue>());
            EXPECT_TRUE(g->GetComponent<NumberValue>()->numberPos);
        }
    }
    for (const auto& t : templates.girlBonusTargetTemplate) {
        SCOPED_TRACE(t.name);
        GameObject* g = Make(t);
        ASSERT_TRUE(g);
        ASSERT_GE(Children(g), 1);
        // Each direct child counts as a girl and needs its own AnimScript; the count check above
        // keeps an empty target from passing unnoticed.
        for (Transform* girl : g->transform().children()) EXPECT_TRUE(girl->gameObject()->GetComponent<AnimScript>());
    }
    GameObject* hero = Make(*templates.playerChracterTemplate);
    ASSERT_TRUE(hero);
    auto* controller = hero->GetComponent<PlayerCharacterController>();
    ASSERT_TRUE(controller);
    ASSERT_TRUE(controller->numberValueScript);
    EXPECT_TRUE(controller->numberValueScript->numberPos);
    for (const auto* ad : {&templates.gadsmeVideoIngameTemplate, &templates.gadsmeBannerIngameTemplate}) {
        // The first star reaches the list's member, the second the template it holds.
        GameObject* g = Make(**ad);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->tag(), "GadsmeAds");
    }
    for (const auto* single : {&templates.treasureTargetTemplate, &templates.treasureBonusTargetTemplate,
                               &templates.tower_1_FloorTemplate, &templates.towerBossDestroyTemplate})
        EXPECT_TRUE(Make(**single));
    for (const auto& t : templates.girlSaveTargetTemplate) EXPECT_TRUE(Make(t));
}

TEST_F(BoardContent, TowerSetsHaveRoomForEveryLevelTheLoaderAccepts) {
    for (const char* set : {"prefabs/board/MapTowerClassic", "prefabs/board/MapTowerCastle"}) {
        SCOPED_TRACE(set);
        GameObject* g = Instantiate(set, nullptr);
        ASSERT_TRUE(g);
        ASSERT_GE(Children(g), 4);
        Transform* towers = g->transform().GetChild(1);
        // Tower and floor counts must equal the board constants exactly; spare slots fail just as
        // missing ones do.
        ASSERT_EQ(towers->childCount(), kBoardTowers);
        for (Transform* tower : towers->children()) {
            ASSERT_EQ(tower->childCount(), kBoardFloorSlots);
            // Starts at 1 because each floor is compared with the one below. A spacing of 2 units
            // puts slot 3 six units above slot 0.
            for (int f = 1; f < tower->childCount(); ++f)
                EXPECT_FLOAT_EQ(tower->GetChild(f)->position().y - tower->GetChild(f - 1)->position().y, 2.0f);
        }
        EXPECT_GE(g->transform().GetChild(3)->childCount(), 1);  // the ground edge's far marker
    }
}

// The whole chain: level file, shipped registry, prefabs, build.
TEST_F(BoardContent, FixtureLevelsBuildFromTheShippedPrefabs) {
    auto* joystick = GameObject::Create("Joystick")->AddComponent<JoystickNumberController>();
    // The instance is set by hand before the build, and the last check of each level reads the
    // player controller from this same object.
    JoystickNumberController::instance = joystick;
    auto* map = GameObject::Create("Map")->AddComponent<LoadMapController>();
    map->mapTowerClassic = &Instantiate("prefabs/board/MapTowerClassic", nullptr)->transform();
    map->mapTowerCastle = &Instantiate("prefabs/board/MapTowerCastle", nullptr)->transform();
    map->templates = &templates;
    // Supplies value-initialised ad switches, so the build does not depend on settings from
    // elsewhere.
    map->readAdSwitches = [] { return InGameAdSwitches{}; };
    for (const char* file : {"classic_labels.json", "castle_weapons.json", "ad_placements.json", "giant_boss.json",
                             "seduce_girls.json", "targets_list.json"}) {
        SCOPED_TRACE(file);
        auto levels = LoadLevelFile(std::string("tests/game/data/fixtures/") + file, BoardLevelCheck(&templates, false));
        ASSERT_TRUE(levels.ok()) << levels.errors.at(0);
        for (const auto& level : levels.levels) {
            // Cleared for each level, so an error found below belongs to this build and not to an
            // earlier file.
            log::Clear();
            auto start = std::make_shared<LevelDataScriptable>(level.Clone("LevelDataStart"));
            // The build receives two separate level objects, current being cloned from start. The
            // checks below read current, where the transforms must be filled in.
            auto current = std::make_shared<LevelDataScriptable>(start->Clone("LevelDataCurrent"));
            map->instantiateMap(start, current);
            // Running four frames before the log is read lets errors from the first updates count
            // as well as those from the build itself.
            Engine::Get().TickFrames(4);
            for (const auto& l : log::Lines()) EXPECT_NE(l.level, log::Level::Error) << l.text;
            for (const auto& tower : current->towerDatas)
                for (const auto& floor : tower.floorDatas) {
                    ASSERT_TRUE(floor.floorTransform);
                    // A place record without an object in the scene fails, whatever kind of place
                    // it is.
                    for (const auto& r : floor.floorPosDatas) EXPECT_TRUE(r.posDataObject.objectTransform);
                }
            EXPECT_TRUE(joystick->playerCharacterController);
        }
    }
}

TEST_F(BoardContent, RegistryComponentReadsItsFileAndKeepsOneInstance) {
    auto* first = GameObject::Create("Templates")->AddComponent<ObjectTemplateList>();
    // The first registry must be the instance as soon as it is added, before a frame has run.
    ASSERT_EQ(ObjectTemplateList::instance.get(), first);
    GameObject* second = GameObject::Create("MoreTemplates");
    second->AddComponent<ObjectTemplateList>();
    // The Ref is what makes the removal visible: it tests false once the object is gone, while the
    // raw pointer must not be used after the tick.
    Ref<GameObject> secondRef = second;
    Engine::Get().Tick();
    EXPECT_FALSE(secondRef);  // a second registry removes its own object
    EXPECT_EQ(ObjectTemplateList::instance.get(), first);

    // Read from content the way the play scene holds it.
    Engine::Get().Reset();
    std::string error;
    GameObject* g = Instantiate("prefabs/board/ObjectTemplates", nullptr, &error);
    ASSERT_TRUE(g) << error;
    auto* list = g->GetComponent<ObjectTemplateList>();
    ASSERT_TRUE(list);
    EXPECT_EQ(ObjectTemplateList::instance.get(), list);
    // The expected lists come from the fixture's direct load of the JSON file, so the prefab's
    // component must end up with the same templates in the same order.
    EXPECT_EQ(list->enemyChracterTemplate, templates.enemyChracterTemplate);
    EXPECT_EQ(list->floorTemplate, templates.floorTemplate);
    EXPECT_EQ(ObjectTemplateList::getTemplateByName(list->enemyChracterTemplate, "EnemyCharacter_Huggy")->prefab,
              "prefabs/board/EnemyCharacter_Huggy");
}
