/*
 * Lets a headless script play the board with pointer events and reads the board's state back as
 * data. The drag steps look a floor up in the current level's records, project world points to
 * screen pixels and send press, move and release; waitControl then runs frames until the hero can
 * be dragged again. BoardReport and DescribeForReport read the same records and prefer what the
 * live objects say over the stored values. Both sides reach the board through the controllers'
 * instance pointers, so they must cope with a scene that has no board.
 */
#include "game/board/BoardDriver.h"

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/Fields.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/driver/Driver.h"
#include "game/board/BoardLayoutLabels.h"
#include "game/board/JoystickNumberController.h"
#include "game/board/LoadMapController.h"

namespace tb {

namespace {

// Null when the scene has no joystick controller or the controller has no hero, so callers test
// the result before using it.
PlayerCharacterController* Hero() {
    auto* joy = JoystickNumberController::instance.get();
    return joy ? joy->playerCharacterController.get() : nullptr;
}

// Press on the hero, four drag steps towards the point, release there.
void DragTo(StepContext& ctx, glm::vec3 to) {
    // The code after the check dereferences the hero and its floor without another test, so it
    // relies on Fail leaving the step.
    PlayerCharacterController* hero = Hero();
    if (!hero || !hero->floorCurrent) ctx.Fail("no hero on the board");
    // The grab point is taken from the floor, one unit up, which is the same point ScreenOfFloor
    // reports for that floor.
    const glm::vec3 from = hero->floorCurrent->position() + glm::vec3(0, 1, 0);
    ctx.Pointer(PointerPhase::Press, ctx.WorldToScreen(from));
    // The steps divide the way evenly: from x = 0 to x = 8 the moves land at 2, 4, 6 and 8. The
    // last move is already at the target, so the release adds no further motion.
    for (int i = 1; i <= 4; ++i) ctx.Pointer(PointerPhase::Move, ctx.WorldToScreen(from + (to - from) * (i / 4.0f)));
    ctx.Pointer(PointerPhase::Release, ctx.WorldToScreen(to));
}

// Same order as the argument of dragHero, so a script can feed a reported address back into that
// step.
nlohmann::json Address(FloorAddress a) { return nlohmann::json::array({a.tower, a.floor}); }

// Where a drag grabs or drops on a floor: its middle, in screen pixels
// (null without a camera). Page tests drag real pointers between these.
nlohmann::json ScreenOfFloor(Transform* floor) {
    if (!floor) return nullptr;
    const auto p = Driver::WorldToScreen(floor->position() + glm::vec3(0, 1, 0));
    if (!p) return nullptr;
    return nlohmann::json::array({p->x, p->y});
}

nlohmann::json HeroJson(PlayerCharacterController* hero) {
    // A missing hero is reported as null, which a script can tell apart from a dead one.
    if (!hero) return nullptr;
    // Power 0 stands both for a label at 0 and for a hero without a label.
    return {{"power", hero->numberValueScript ? hero->numberValueScript->valueNumber : 0},
            {"weapon", ToString(static_cast<WeaponsId>(hero->weaponsId))},
            {"floor", Address(LoadMapController::getFloorByTransform(hero->floorCurrent.get()))},
            {"alive", !hero->isDead},
            {"screen", ScreenOfFloor(hero->floorCurrent.get())}};
}

nlohmann::json BoardReport() {
    nlohmann::json r = nlohmann::json::object();
    LoadMapController* map = LoadMapController::instance.get();
    if (!map) return nullptr;
    r["towerInteractive"] = {map->towerInteractive_1, map->towerInteractive_2};
    r["playingOut"] = map->isPlayingOut();
    r["hero"] = HeroJson(Hero());
    nlohmann::json towers = nlohmann::json::array();
    // Without a current level the loop is skipped and "towers" stays an empty array, while a scene
    // without a map controller makes the whole section null.
    if (auto current = map->levelDataCurrent())
        for (const auto& t : current->towerDatas) {
            nlohmann::json floors = nlohmann::json::array();
            for (const auto& f : t.floorDatas) {
                nlohmann::json objects = nlohmann::json::array();
                for (const auto& rec : f.floorPosDatas) {
                    // The record's number is only the fallback. A label on the object wins, as it
                    // does in the fights, so the report shows the number a fight would compare.
                    int value = rec.posDataObject.value;
                    bool alive = true;
                    if (Transform* o = rec.posDataObject.objectTransform.get()) {
                        if (auto* label = o->gameObject()->GetComponent<NumberValue>()) value = label->valueNumber;
                        if (auto* e = o->gameObject()->GetComponent<EnemyCharacterScript>()) alive = !e->isDead;
                    }
                    objects.push_back({{"kind", ToString(rec.posDataObject.objectType)},
                                       {"pos", ToString(rec.posType)},
                                       {"value", value},
                                       {"alive", alive}});
                }
                // Hidden reserve floors are listed too, marked as not shown. Leaving them out
                // would shift the indexes away from those dragHero uses.
                const bool shown = f.floorTransform && f.floorTransform->gameObject()->activeSelf();
                floors.push_back({{"shown", shown}, {"objects", objects}, {"screen", ScreenOfFloor(f.floorTransform.get())}});
            }
            towers.push_back(floors);
        }
    r["towers"] = towers;
    return r;
}

}  // namespace

void BoardNodeReport::DescribeForReport(ReportFields& out) const {
    const GameObject* g = gameObject();
    // The hero's node gets its own set of fields and returns early; what follows describes a floor
    // node.
    if (auto* hero = g->GetComponent<PlayerCharacterController>()) {
        out.Int("power", hero->numberValueScript ? hero->numberValueScript->valueNumber : 0);
        out.String("weapon", ToString(static_cast<WeaponsId>(hero->weaponsId)));
        const FloorAddress a = LoadMapController::getFloorByTransform(hero->floorCurrent.get());
        const float addr[] = {static_cast<float>(a.tower), static_cast<float>(a.floor)};
        out.Vector("floor", addr, 2);
        out.Bool("alive", !hero->isDead);
        return;
    }
    // The lookup takes a mutable Transform while this method is const, hence the cast.
    const FloorAddress a = LoadMapController::getFloorByTransform(const_cast<Transform*>(&g->transform()));
    const float addr[] = {static_cast<float>(a.tower), static_cast<float>(a.floor)};
    out.Vector("floor", addr, 2);
    // The first object beside the hero's place: what a landing here deals with.
    LoadMapController* map = LoadMapController::instance.get();
    auto current = map ? map->levelDataCurrent() : nullptr;
    // The tower index is tested before it is used to reach that tower's floors. A floor outside
    // the current lists still has its address in the dump, just no objects.
    if (!current || a.IsOffBoard() || a.tower >= static_cast<int>(current->towerDatas.size()) ||
        a.floor >= static_cast<int>(current->towerDatas[a.tower].floorDatas.size()))
        return;
    const auto& f = current->towerDatas[a.tower].floorDatas[a.floor];
    out.Int("objects", static_cast<long long>(f.floorPosDatas.size()));
    for (const auto& rec : f.floorPosDatas) {
        // With the hero at PosLeft and an enemy of 7 beside it, "objects" is 2, "first" names the
        // enemy and "power" is 7.
        if (rec.posType == FloorPosType::PosLeft) continue;
        out.String("first", ToString(rec.posDataObject.objectType));
        int value = rec.posDataObject.value;
        bool alive = true;
        if (Transform* o = rec.posDataObject.objectTransform.get()) {
            if (auto* label = o->gameObject()->GetComponent<NumberValue>()) value = label->valueNumber;
            if (auto* e = o->gameObject()->GetComponent<EnemyCharacterScript>()) alive = !e->isDead;
        }
        out.Int("power", value);
        out.Bool("alive", alive);
        break;
    }
}

void RegisterBoardDriverSteps() {
    RegisterBoardLayoutLabels();
    Driver::RegisterStep("dragHero", [](JsonFields& step, StepContext& ctx) {
        std::vector<int> at;
        // The size is tested here because the next failure message already reads both elements.
        if (!step.get("dragHero", at) || at.size() != 2) ctx.Fail("\"dragHero\" takes [tower, floor]");
        LoadMapController* map = LoadMapController::instance.get();
        auto current = map ? map->levelDataCurrent() : nullptr;
        if (!current || at[0] < 0 || at[0] >= static_cast<int>(current->towerDatas.size()) || at[1] < 0 ||
            at[1] >= static_cast<int>(current->towerDatas[at[0]].floorDatas.size()))
            ctx.Fail("no floor (" + std::to_string(at[0]) + ", " + std::to_string(at[1]) + ") on the board");
        Transform* floor = current->towerDatas[at[0]].floorDatas[at[1]].floorTransform.get();
        if (!floor) ctx.Fail("floor has no object");
        // Raised by one unit like the grab point, so the drag ends at the floor's reported middle.
        DragTo(ctx, floor->position() + glm::vec3(0, 1, 0));
    });
    Driver::RegisterStep("dropHeroAt", [](JsonFields& step, StepContext& ctx) {
        glm::vec2 at{0.0f};
        if (!step.get("dropHeroAt", at)) ctx.Fail("\"dropHeroAt\" takes [x, y]");
        // The point lies in the z = 0 plane and need not belong to a floor, so a script can also
        // drop the hero beside the towers.
        DragTo(ctx, glm::vec3(at, 0.0f));
    });
    // Runs frames until the hero takes drags again (at most the given seconds):
    // scripts need not guess how long a fight or a tower move lasts.
    Driver::RegisterStep("waitControl", [](JsonFields& step, StepContext& ctx) {
        double limit = 0;
        // Written as a negated comparison so that NaN is refused as well as zero and negative
        // limits.
        if (!step.get("waitControl", limit) || !(limit > 0) || limit > 3600)
            ctx.Fail("\"waitControl\" takes seconds from 0 to 3600");
        for (double waited = 0; waited < limit; waited += Engine::kHeadlessStep) {
            auto* joy = JoystickNumberController::instance.get();
            // Tested before a frame is run, so the step costs no time when the hero is already
            // free. checkFloorObject clears isJoystick and continueJoystick sets it again.
            if (joy && joy->isJoystick && Hero()) return;
            ctx.RunFrames(1);
        }
        ctx.Fail("the hero did not take drags within " + std::to_string(limit) + " s");
    });
    Driver::AddReportSection("board", &BoardReport);
}

}  // namespace tb
