// The shipped character content against what the board asks of it: clip
// names per owner, blows and final blows of every attack, equipment slots,
// colour materials and the effect pools.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "game/board/BoardContent.h"
#include "game/board/Characters.h"
#include "game/board/LoadMapController.h"
#include "game/board/Looks.h"
#include "game/board/Props.h"
#include "game/data/ObjectTemplateList.h"

using namespace tb;

namespace {

// Loads the shipped template list and gives each test an empty engine and freshly installed
// physics. Both are reached through static calls and outlive a test, so they are reset before and
// after it. A failed ASSERT in SetUp makes gtest skip the test body, so the tests can rely on the
// templates being loaded.
class CharacterContent : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Get().Reset();
        Physics::Reset();
        Physics::Install();
        RegisterBoardComponents();
        ASSERT_TRUE(ApplyPhysicsLayers());
        AnimationLibrary::SetLoader([](const std::string& n) { return LoadText("anim/" + n + ".json"); });
        auto reg = LoadObjectTemplateList("content/board/ObjectTemplateList.json");
        ASSERT_TRUE(reg.ok());
        templates = reg.templates;
    }
    void TearDown() override {
        Engine::Get().Reset();
        Physics::Reset();
    }

    // Records a failure with the loader's message but still returns the null pointer, because an
    // EXPECT does not stop the test. Callers must assert the result before using it.
    GameObject* Make(const std::string& prefab) {
        std::string error;
        GameObject* g = Instantiate(prefab, nullptr, &error);
        EXPECT_TRUE(g) << prefab << ": " << error;
        return g;
    }

    // Every clip of the controller, checked the way the fights read them.
    static void CheckAttacks(const AnimatorController& c) {
        for (const auto& clip : c.clips) {
            // Other clips, such as idles and hits, are skipped, since they need not carry any
            // damage events.
            if (clip->name.find("_Attack") == std::string::npos && clip->name != "ATK_Kame") continue;
            float lastBlow = -1, final = -1;
            // lastBlow ends up as the latest damage event and final as the first end event,
            // whatever order the events are stored in. Blows at 0.2 and 0.5 with an end at 0.6 in
            // a 0.9 long clip pass. With no end event final stays -1, which is below lastBlow and
            // fails.
            for (const auto& e : clip->events) {
                if (e.functionName == "eventDamageCall") lastBlow = std::max(lastBlow, e.time);
                if (e.functionName == "eventEndDamage" && final < 0) final = e.time;
                // The word is checked on every event of the clip, not only on the damage ones, so
                // an added event needs one of these three words too.
                EXPECT_TRUE(e.stringParameter == "Top" || e.stringParameter == "Middle" ||
                            e.stringParameter == "Bottom")
                    << c.name << "/" << clip->name << " event word '" << e.stringParameter << "'";
            }
            EXPECT_GE(lastBlow, 0.0f) << c.name << "/" << clip->name << " has no blow";
            EXPECT_GE(final, lastBlow) << c.name << "/" << clip->name << " final blow before its blows";
            EXPECT_LE(final, clip->length) << c.name << "/" << clip->name;
        }
    }

    // Checks two kinds of need: names must each exist as one clip with a length above zero, while
    // families are name stems that may match several clips. A stem containing "Attack" needs at
    // least two variants, any other stem at least one.
    static void ExpectClips(const AnimScript& s, const std::string& owner, const std::vector<std::string>& names,
                            const std::vector<std::string>& families) {
        for (const auto& n : names) EXPECT_GT(s.getDurationClipByName(n), 0.0f) << owner << " lacks " << n;
        for (const auto& f : families)
            EXPECT_GE(s.getListSameAnim(f).size(), f.find("Attack") != std::string::npos ? 2u : 1u)
                << owner << " family " << f;
    }

    // Prefab paths and names by kind of object, so an entry added to the shipped list is covered
    // by the loops below without a change here.
    ObjectTemplateListData templates;
};

TEST_F(CharacterContent, EveryOwnerHasTheClipsTheBoardPlays) {
    GameObject* heroObject = Make("prefabs/board/PlayerCharacter");
    ASSERT_TRUE(heroObject);
    // A frame runs before anim is read, so that what the components set up on their first frame is
    // in place.
    Engine::Get().TickFrames(1);
    auto* hero = heroObject->GetComponent<PlayerCharacterController>();
    ASSERT_TRUE(hero && hero->anim);
    std::vector<std::string> heroClips = {"Hit_Top", "Hit_Middle", "Hit_Bottom", "Dash", "Get", "Run", "OpenChest",
                                          "Charge", "RagePower", "StartLanding", "EndLanding", "StartTranform"};
    std::vector<std::string> heroFamilies = {"Win"};
    // The clip names are built from the weapon enum, so a new weapon called X needs an X_Idle clip
    // and at least two clips of the X_Attack family.
    for (const auto& w : EnumToList<WeaponsId>()) {
        heroClips.push_back(w + "_Idle");
        heroFamilies.push_back(w + "_Attack");
    }
    ExpectClips(*hero, "hero", heroClips, heroFamilies);
    CheckAttacks(*hero->anim->controller);
    EXPECT_EQ(hero->anim->controller->Find("Sword_Idle")->wrapMode, WrapMode::Loop);

    // The transformed figure: fourth child of the model, skeletal, with its beam.
    Transform* node = hero->modelPos ? hero->modelPos->GetChild(3) : nullptr;
    // Also catches a hero without modelPos, for which node is null.
    ASSERT_TRUE(node);
    auto* figure = node->GetChild(0)->gameObject()->GetComponent<SkeletonAnimation>();
    ASSERT_TRUE(figure && figure->controller);
    EXPECT_TRUE(figure->HasState("ATK_Kame"));
    // A new hero must have the transformed figure switched off, or it would stand there together
    // with the normal one.
    EXPECT_FALSE(node->GetChild(0)->gameObject()->activeSelf());
    EXPECT_EQ(node->GetChild(1)->childCount(), 4);

    for (const auto& t : templates.enemyChracterTemplate) {
        GameObject* g = Make(t.prefab);
        ASSERT_TRUE(g);
        Engine::Get().TickFrames(1);
        auto* enemy = g->GetComponent<EnemyCharacterScript>();
        ASSERT_TRUE(enemy && enemy->anim && enemy->anim->controller) << t.name;
        // The clip prefix comes from the id stored on the prefab's component, not from the
        // template's name. A prefab with the wrong id is therefore checked against another enemy's
        // clips.
        const std::string id = ToString(static_cast<EnemyCharacterId>(enemy->enemyCharacterId));
        ExpectClips(*enemy, id, {id + "_Idle", id + "_Hit", id + "_Win"}, {id + "_Attack"});
        CheckAttacks(*enemy->anim->controller);
        EXPECT_TRUE(enemy->rootRigidbody && enemy->ragdollHelper && enemy->damagePos) << id;
        // Three points, as many as the event words that CheckAttacks accepts.
        EXPECT_EQ(enemy->damagePos->childCount(), 3) << id;
    }

    // Captives and bonus girls are held to the same clip list, so both template lists are joined
    // before checking.
    std::vector<std::string> girlPrefabs;
    for (const auto& t : templates.girlSaveTargetTemplate) girlPrefabs.push_back(t.prefab);
    for (const auto& t : templates.girlBonusTargetTemplate) girlPrefabs.push_back(t.prefab);
    for (const auto& p : girlPrefabs) {
        GameObject* g = Make(p);
        ASSERT_TRUE(g);
        Engine::Get().TickFrames(1);
        // Searches the whole prefab, because one prefab can hold several girls and each of them
        // has to have the clips.
        for (AnimScript* girl : g->GetComponentsInChildren<AnimScript>())
            ExpectClips(*girl, p, {"Idle", "Crying", "Girl_Secude_Dance", "Girl_Show_Ass", "Girl_Slap_Ass"},
                        {"Dance"});
    }
    // The &* gives a plain pointer to each template, so both fit in one list without being copied.
    for (const auto* t : {&*templates.treasureTargetTemplate, &*templates.treasureBonusTargetTemplate}) {
        GameObject* g = Make(t->prefab);
        ASSERT_TRUE(g);
        Engine::Get().TickFrames(1);
        for (AnimScript* chest : g->GetComponentsInChildren<AnimScript>())
            EXPECT_GT(chest->getDurationClipByName("Treasure_Open"), 0.0f) << t->name;
    }
}

// A taken chest shows it: opened, its lid swings up and its gold shows, and
// it stays that way (the bonus level leaves its chests standing).
TEST_F(CharacterContent, ChestsOpenAndStayOpen) {
    for (const auto* t : {&*templates.treasureTargetTemplate, &*templates.treasureBonusTargetTemplate}) {
        GameObject* g = Make(t->prefab);
        ASSERT_TRUE(g);
        Engine::Get().TickFrames(1);
        const std::vector<AnimScript*> chests = g->GetComponentsInChildren<AnimScript>();
        ASSERT_FALSE(chests.empty()) << t->name;
        for (AnimScript* chest : chests) {
            // Asserted before the GetChild calls below, which need at least two children under the
            // model.
            ASSERT_TRUE(chest->transform().childCount() > 0 && chest->transform().GetChild(0)->childCount() >= 2)
                << t->name << " has no lid and gold under its model";
            Transform* lid = chest->transform().GetChild(0)->GetChild(1);
            Transform* gold = chest->transform().GetChild(0)->GetChild(0);
            // The parts are fetched by position, gold at 0 and lid at 1. Checking the names makes
            // a reordered prefab fail here instead of having the wrong part measured.
            ASSERT_EQ(lid->gameObject()->name(), "Lid");
            ASSERT_EQ(gold->gameObject()->name(), "Gold");
            EXPECT_NEAR(lid->localEulerAngles().z, 0.0f, 1e-3f) << t->name << " starts closed";
            EXPECT_NEAR(gold->localScale().x, 0.0f, 1e-3f) << t->name << " hides its gold while closed";
            chest->setAnim("Treasure_Open", false, 0, 0, false, "", false, 0);
        }
        // All chests of the prefab are started before this wait, so one stretch of time serves
        // them all and the second loop only reads the result.
        Engine::Get().TickSeconds(1.5);
        for (AnimScript* chest : chests) {
            Transform* lid = chest->transform().GetChild(0)->GetChild(1);
            Transform* gold = chest->transform().GetChild(0)->GetChild(0);
            EXPECT_GT(lid->localEulerAngles().z, 60.0f) << t->name << " lid still shut";
            EXPECT_NEAR(gold->localScale().x, 1.0f, 0.05f) << t->name << " gold not shown";
        }
    }
}

TEST_F(CharacterContent, HeroCarriesEveryWeaponHeadCostumeAndColour) {
    GameObject* g = Make("prefabs/board/PlayerCharacter");
    ASSERT_TRUE(g);
    auto* hero = g->GetComponent<PlayerCharacterController>();
    ASSERT_FALSE(hero->weaponsPos.empty());
    std::set<std::string> weapons;
    for (Transform* c : hero->weaponsPos[0]->children()) weapons.insert(c->gameObject()->name());
    // Socket items are matched by object name, which must be spelt exactly like the enum value.
    for (const auto& w : EnumToList<WeaponsId>()) EXPECT_TRUE(weapons.count(w)) << "no socket item " << w;
    // Each weapon looks different from the others.
    std::set<std::string> looks;
    // The set drops repeats, so two weapons sharing a sprite lower the count. A child without a
    // MeshRenderer of its own adds nothing.
    for (Transform* c : hero->weaponsPos[0]->children())
        if (auto* r = c->gameObject()->GetComponent<MeshRenderer>()) looks.insert(r->sprite);
    EXPECT_EQ(looks.size(), 14u);

    // The menu figure wears the same pieces.
    GameObject* menuObject = Make("prefabs/characters/PlayerUICharacter");
    ASSERT_TRUE(menuObject);
    auto* menu = menuObject->GetComponent<PlayerUICharacter>();
    ASSERT_TRUE(menu && menu->headPos);
    // Only the number of holders is compared with the hero's; what they contain is not looked at
    // for the menu figure.
    EXPECT_EQ(menu->weaponsPos.size(), hero->weaponsPos.size());
    EXPECT_EQ(menu->costumePos.size(), hero->costumePos.size());

    ASSERT_TRUE(hero->headPos);
    // Heads hang under a single holder, whereas every costume must be present under each of the
    // costume holders, since a costume is made of pieces on several parts of the body.
    for (const auto& h : EnumToList<HeadSkinId>()) EXPECT_TRUE(hero->headPos->Find(h)) << "no head " << h;
    ASSERT_GE(hero->costumePos.size(), 2u);
    for (auto& holder : hero->costumePos)
        for (const auto& c : EnumToList<CostumeSkinId>()) EXPECT_TRUE(holder->Find(c)) << "no costume " << c;

    ASSERT_EQ(templates.colorCharacterMaterial.size(), 9u);
    for (const auto& s : templates.colorCharacterMaterial) EXPECT_TRUE(MaterialLibrary::Find(s)) << s;
    int skinSlots = 0;
    for (MeshRenderer* r : g->GetComponentsInChildren<MeshRenderer>(true))
        for (const auto& m : r->sharedMaterials) skinSlots += IsSkinSlot(m);
    EXPECT_GT(skinSlots, 6);

    // The ragdoll: limbs are kinematic until death, then fall free.
    ASSERT_TRUE(hero->rootRigidbody);
    EXPECT_TRUE(hero->rootRigidbody->isKinematic);
    Engine::Get().TickFrames(1);
    // Copied by value, because the same spot is probed again after the death, when the body itself
    // may have moved.
    const glm::vec3 hips = hero->rootRigidbody->transform().position();
    EXPECT_TRUE(Physics::OverlapPoint({hips.x, hips.y}).empty());  // a living figure blocks nothing
    const glm::vec3 before = hero->rootRigidbody->transform().position();
    hero->dead({20, 10, 0});  // as a lost fight throws it
    for (Rigidbody* b : hero->model->GetComponentsInChildren<Rigidbody>()) EXPECT_FALSE(b->isKinematic);
    // An animation still running would go on posing the limbs that physics now moves.
    EXPECT_FALSE(hero->anim->enabled());
    // No frame has run since dead(), so the limbs have to become solid within that call.
    EXPECT_FALSE(Physics::OverlapPoint({hips.x, hips.y}).empty());
    Engine::Get().TickSeconds(0.6);
    // It flew, and its limbs stayed on their sockets.
    EXPECT_GT(hero->rootRigidbody->transform().position().x, before.x + 0.5f);
    // Each joint's anchor is taken to world space and compared with the position of the body it
    // hangs on. Only x and y count: an offset of (0.03, 0.04) is 0.05 long and passes, while
    // (0.06, 0.08) is 0.10 long and fails.
    for (PointJoint* j : hero->model->GetComponentsInChildren<PointJoint>()) {
        ASSERT_TRUE(j->connectedBody) << j->gameObject()->name();
        const glm::vec3 at = j->transform().TransformPoint(glm::vec3(j->anchor, 0.0f));
        const glm::vec3 socket = j->connectedBody->transform().position();
        EXPECT_LT(glm::length(glm::vec2(at - socket)), 0.08f) << j->gameObject()->name();
    }
}

TEST_F(CharacterContent, PowerUpsAndTrapsCarryTheirScripts) {
    for (const auto& t : templates.buffItemTemplate) {
        GameObject* g = Make(t.prefab);
        ASSERT_TRUE(g);
        auto* item = g->GetComponent<BuffItemScript>();
        ASSERT_TRUE(item) << t.name;
        // The name built from the prefab's id must equal the name in the template list, so that
        // looking an item up by id or by name leads to the same prefab.
        EXPECT_EQ(BuffTemplateName(static_cast<BuffItemId>(item->buffItemId)), t.name);
        EXPECT_TRUE(item->numberValueScript && item->model) << t.name;
    }
    for (const auto& t : templates.obstacleObjectTemplate) {
        GameObject* g = Make(t.prefab);
        ASSERT_TRUE(g);
        auto* trap = g->GetComponent<ObstacleObjectScript>();
        ASSERT_TRUE(trap) << t.name;
        EXPECT_EQ(ObstacleTemplateName(static_cast<ObstacleObjectId>(trap->obstacleObjectId)), t.name);
        EXPECT_TRUE(trap->numberValueScript && trap->model) << t.name;
    }
}

// Follows a knocked-out giant boss from the punch, through weightless flight, to the single win
// call. The board and the camera follower are created by hand, and the board's state is set up the
// way the finale leaves it.
TEST_F(CharacterContent, PunchedGiantBossBurstsItsTowerAndLands) {
    auto* board = GameObject::Create("Board")->AddComponent<LoadMapController>();
    LoadMapController::instance = board;
    auto* follow = GameObject::Create("CameraFollow")->AddComponent<CameraFollow>();
    int wins = 0;
    // Counts calls, so that a win reported on several frames fails as well as one that never
    // comes. The hook refers to a local variable and must not outlive this test.
    PropHooks::win = [&](bool, float) { ++wins; };

    GameObject* g = Make("prefabs/board/EnemyCharacter_A_Boss");
    GameObject* tower = Make("prefabs/board/TowerBossDestroy");
    ASSERT_TRUE(g && tower);
    auto* boss = g->GetComponent<EnemyCharacterScript>();
    boss->isBoss = true;
    g->transform().GetChild(0)->SetLocalScale(glm::vec3(3.0f));
    // The tower stands at x = 33, in the path of the boss, which is thrown along +x.
    tower->transform().SetPosition({33, 0, -6});
    Engine::Get().TickFrames(2);

    // As the finale's knock-out does it.
    follow->targetFollowTransform = &boss->rootRigidbody->transform();
    follow->isFollow = true;
    // Saved before gravity is zeroed; in the other order the landing would restore zero.
    board->gravityDefault = Physics::gravity();
    Physics::SetGravity({0, 0, 0});
    boss->dead({250, 0, 0});
    board->giantBossScriptPunch = boss;
    board->isGiantBossPunch = true;

    // Short enough to look at the boss in flight: gravity is still off, yet the camera has already
    // moved after it.
    Engine::Get().TickSeconds(0.15);
    EXPECT_FLOAT_EQ(Physics::gravity().y, 0.0f);  // still weightless in flight
    EXPECT_GT(follow->transform().position().x, 1.0f);
    Engine::Get().TickSeconds(3.0);
    EXPECT_EQ(wins, 1);
    EXPECT_FALSE(board->isGiantBossPunch);
    EXPECT_FLOAT_EQ(Physics::gravity().y, board->gravityDefault.y);
    int burst = 0;
    // Counts the bodies that were let loose. Matching the child count means the whole tower has to
    // burst, not just the pieces that were struck.
    for (Rigidbody* b : tower->transform().GetChild(0)->gameObject()->GetComponentsInChildren<Rigidbody>(true))
        burst += !b->isKinematic;
    EXPECT_EQ(burst, tower->transform().GetChild(0)->childCount());
    // These statics outlive the test, while the objects they point to go when TearDown resets the
    // engine.
    PropHooks::Reset();
    LoadMapController::instance = nullptr;
    CameraFollow::instance = nullptr;
}

TEST_F(CharacterContent, EffectPoolsCoverEveryBloodColourAndSwitchThemselvesOff) {
    GameObject* pools = Make("prefabs/effects/EffectPools");
    ASSERT_TRUE(pools);
    std::vector<std::string> names = {"RedBlood", "RedBloodBoss", "Confetti", "RedBoxDestroyEffect"};
    // Two pools for each skin: a skin named Pink needs both PinkBlood and PinkBloodBoss.
    for (const auto& s : EnumToList<SkinId>()) {
        names.push_back(s + "Blood");
        names.push_back(s + "BloodBoss");
    }
    for (const auto& n : names) {
        Transform* t = pools->transform().Find(n);
        ASSERT_TRUE(t) << n;
        EXPECT_TRUE(t->gameObject()->GetComponent<PoolingScript>()) << n;
    }
    // Show() finds its pools through this static pointer, so it is set before the first call and
    // cleared at the end, before the engine reset removes the pools.
    EffectPools::effectTransform = &pools->transform();
    Engine::Get().TickSeconds(0.6);  // the pools fill after their delay
    GameObject* fx = EffectPools::Show("PinkBloodBoss", {1, 2, 3});
    ASSERT_TRUE(fx);
    EXPECT_TRUE(fx->activeSelf());
    // No frame has run since Show(), so the effect must have its first particles at once.
    EXPECT_FALSE(fx->GetComponent<ParticleEffect>()->particles().empty());
    Engine::Get().TickSeconds(2.0);
    EXPECT_FALSE(fx->activeSelf());
    // Getting the same object back shows that a finished effect is reused and not replaced by a
    // new one.
    EXPECT_EQ(EffectPools::Show("PinkBloodBoss", {0, 0, 0}), fx);  // handed out again
    EXPECT_EQ(EffectPools::Show("NoSuchEffect", {0, 0, 0}), nullptr);
    EffectPools::effectTransform = nullptr;
}

}  // namespace
