/*
 * Plays scripted pointer drags on a small board and checks the JSON report that comes back. A
 * script goes through the driver, whose setup callback builds a new scene, and its pointer steps
 * reach the input code through the sink installed before each test. World positions become screen
 * points through the main camera, so without one there is no point to give. The seams are static
 * and are therefore cleared after each test.
 */
#include <gtest/gtest.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "PlayScene.h"
#include "engine/driver/Driver.h"
#include "engine/platform/Input.h"
#include "engine/render/SceneRender.h"
#include "game/board/BoardDriver.h"

using namespace tb;
using namespace tb::level;

namespace {

class BoardDriver : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterBoardDriverSteps();
        Driver::SetPointerSink([](PointerPhase phase, glm::vec2 at) {
            if (phase == PointerPhase::Move) Input::FeedPointerMove(at);
            else Input::FeedPointer(phase == PointerPhase::Press, at);
        });
        Driver::SetWorldToScreen([](const glm::vec3& w) -> std::optional<glm::vec2> {
            if (auto* cam = CameraComponent::Main()) return cam->WorldToScreen(w);
            return std::nullopt;
        });
    }
    void TearDown() override {
        Driver::ResetSeams();
        Driver::RemoveReportSection("board");
    }
    nlohmann::json Run(const std::string& script) {
        auto r = Driver::RunScript(script, std::nullopt, [this] {
            // The old scene is destroyed first; assigning straight away would construct the new
            // one while the old still lived.
            scene.reset();
            scene = std::make_unique<PlayScene>();
            scene->Build(Level(TypeLevelTargetWin::KillAllEnemies,
                               {{Floor({Hero(10)})}, {Floor({Enemy(3)}), Floor({Weapon(WeaponsId::Axe, 2, "x")})},
                                {Floor({Enemy(90)})}}));
            return true;
        });
        // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_EQ(r.exitCode, Driver::kExitOk) << r.error;
        return nlohmann::json::parse(r.report);
    }
    std::unique_ptr<PlayScene> scene;
};

TEST_F(BoardDriver, DragHeroPlaysAMoveAndTheReportShowsTheHeroAndFloors) {
    auto report = Run(R"({"steps": [
        {"dragHero": [1, 0]}, {"wait": 3},
        {"dragHero": [1, 1]}, {"wait": 3},
        {"dump": ["MapTowerClassic/Towers/Tower_1/Slot_1/Floor_1  Tower_1/Positions/PosLeft/PlayerCharacter",
                  "MapTowerClassic/Towers/Tower_2/Slot_0/Floor_0  Tower_2"]}]})");
    const auto& hero = report["board"]["hero"];
    // Order matters: beating the 3 gives 10 + 3 = 13, then the x2 axe gives 26. Taking the axe
    // first would give 23.
    EXPECT_EQ(hero["power"], 26);
    EXPECT_EQ(hero["weapon"], "Axe");
    EXPECT_EQ(hero["floor"], nlohmann::json::array({1, 1}));
    EXPECT_EQ(hero["alive"], true);
    ASSERT_EQ(report["nodes"].size(), 2u);
    const auto& heroNode = report["nodes"][0]["fields"]["BoardNodeReport"];
    EXPECT_EQ(heroNode["power"], 26);
    EXPECT_EQ(heroNode["weapon"], "Axe");
    const auto& floorNode = report["nodes"][1]["fields"]["BoardNodeReport"];
    EXPECT_EQ(floorNode["floor"], nlohmann::json::array({2, 0}));
    EXPECT_EQ(floorNode["first"], "EnemyCharacter");
    EXPECT_EQ(floorNode["power"], 90);
    EXPECT_EQ(floorNode["alive"], true);
}

TEST_F(BoardDriver, DropHeroAtReleasesAtAWorldPointAndBadTargetsFailTheStep) {
    auto report = Run(R"({"steps": [{"dropHeroAt": [30, 30]}, {"wait": 1}]})");
    EXPECT_EQ(report["board"]["hero"]["floor"], nlohmann::json::array({0, 0}));
    // Run() expects a clean exit, so the failing script calls the driver directly. This level has
    // only towers 0 and 1.
    auto bad = Driver::RunScript(R"({"steps": [{"dragHero": [7, 0]}]})", std::nullopt, [this] {
        scene.reset();
        scene = std::make_unique<PlayScene>();
        scene->Build(Level(TypeLevelTargetWin::KillAllEnemies, {{Floor({Hero(10)})}, {Floor({Enemy(3)})}}));
        return true;
    });
    EXPECT_EQ(bad.exitCode, Driver::kExitStepFailed);
    EXPECT_NE(bad.error.find("no floor (7, 0)"), std::string::npos) << bad.error;
}

}  // namespace
