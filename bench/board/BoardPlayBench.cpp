// Plays one level of each target through the drag input on the headless
// clock, from the build to the win panel, and prints how much faster than
// real time the game runs (game seconds per wall second).
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "PlayScene.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

using namespace tb;
using namespace tb::level;

namespace {

struct Case {
    const char* name;
    LevelDataScriptable level;
    // Drops in play order, each a tower and then a floor, both counted from 0: {2, 1} is the
    // second floor listed in the third tower.
    std::vector<FloorAddress> moves;
};

// The moves need not visit every floor. SaveGirl leaves the floor of the 90 enemy alone, and
// KillGiantBoss makes one drop and none on the boss, so its win has to come while main keeps
// ticking.
std::vector<Case> Cases() {
    using T = TypeLevelTargetWin;
    return {
        {"KillAllEnemies",
         Level(T::KillAllEnemies,
               {{Floor({Hero(10)})}, {Floor({Enemy(3)}), Floor({Buff(2, "x")})}, {Floor({Enemy(20)}), Floor({Enemy(5)})}}),
         {{1, 0}, {1, 1}, {2, 0}, {2, 1}}},
        {"SaveGirl",
         Level(T::SaveGirl, {{Floor({Hero(10)})}, {Floor({Enemy(4)})}, {Floor({CaptiveGirl()}), Floor({Enemy(90)})}}),
         {{1, 0}, {2, 0}}},
        {"KillGiantBoss",
         Level(T::KillGiantBoss, {{Floor({Hero(10)})}, {Floor({Enemy(5)})}, {Floor({Boss(12)})}}), {{1, 0}}},
        {"FindTreasure", Level(T::FindTreasure, {{Floor({Hero(10)})}, {Floor({Enemy(3)}), Floor({Chest()})}}),
         {{1, 0}, {1, 1}}},
        {"SeduceGirl", Level(T::SeduceGirl, {{Floor({Hero(10)})}, {Floor({Dancers()}), Floor({Dancers()})}}),
         {{1, 0}, {1, 1}}},
        {"BonusLevel", Level(T::BonusLevel, {{Floor({Hero(10)})}, {Floor({Chests()}), Floor({Chests()})}}),
         {{1, 0}, {1, 1}}},
    };
}

}  // namespace

int main() {
    int failures = 0;
    double totalGame = 0, totalWall = 0;
    std::printf("%-16s %10s %10s %12s\n", "level", "game s", "wall ms", "game/wall");
    for (auto& c : Cases()) {
        PlayScene scene;
        const auto wall0 = std::chrono::steady_clock::now();
        scene.Build(c.level);
        // Read after Build, whereas wall0 is read before it: the build costs wall time in the
        // ratio but adds no game time.
        const double game0 = Time::time();
        for (const auto& m : c.moves) {
            if (scene.winShown()) break;
            // Running out of patience here only ends the drops; the win panel alone decides
            // whether the level failed.
            if (!scene.WaitForControl(20.0)) break;
            scene.DragHero(m);
        }
        while (!scene.winShown() && Time::time() - game0 < 60.0) Engine::Get().Tick();
        // The tick loop above gives up 60 game seconds after game0, drops included, so a level
        // that is never won still ends and gets its row.
        const double game = Time::time() - game0;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        const bool won = scene.winShown();
        failures += won ? 0 : 1;
        totalGame += game;
        totalWall += wall;
        std::printf("%-16s %10.2f %10.2f %12.0f%s\n", c.name, game, wall * 1000.0, game / wall, won ? "" : "  (not won)");
    }
    // Ratio of the sums, not the mean of the rows: 30 game seconds in 0.1 s and 10 in 0.3 s give
    // 100, while the rows average 167.
    std::printf("%-16s %10.2f %10.2f %12.0f\n", "all", totalGame, totalWall * 1000.0, totalGame / totalWall);
    return failures == 0 ? 0 : 1;
}
