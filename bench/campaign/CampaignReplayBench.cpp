// Plays the whole campaign and the challenges by their recorded moves through
// the real drag input on the headless clock, and prints the board time
// played, the wall time it took and their ratio. Run from the project root.
#include <chrono>
#include <cstdio>

#include "LevelPlay.h"
#include "game/board/BoardContent.h"
#include "game/data/ObjectTemplateList.h"

using namespace tb;

int main() {
    auto reg = LoadObjectTemplateList("content/board/ObjectTemplateList.json");
    if (!reg.ok()) {
        std::fprintf(stderr, "%s\n", reg.errors.front().c_str());
        return 2;
    }
    auto& templates = reg.templates;
    for (const auto& e : LoadLevelLists(templates, "content", BoardLevelCheck(&templates, true)))
        std::fprintf(stderr, "%s\n", e.c_str());

    struct Set {
        const char* name;
        const std::vector<LevelDataScriptable>* levels;
        bool challenge;
    } sets[] = {{"campaign", &templates.listLevelDataScriptable.levelDataScriptables, false},
                {"challenges", &templates.listLevelChallengeScriptable.levelDataScriptables, true}};
    int failures = 0;
    for (const auto& set : sets) {
        double game = 0;
        std::size_t moves = 0;
        const auto t0 = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < set.levels->size(); ++i) {
            const auto& level = (*set.levels)[i];
            double seconds = 0;
            const std::string problem =
                ReplayWinningMoves(level, set.challenge ? -1 : static_cast<int>(i), set.challenge, &seconds);
            if (!problem.empty()) {
                std::fprintf(stderr, "%s\n", problem.c_str());
                ++failures;
            }
            game += seconds;
            moves += level.winningMoves.size();
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("%-10s levels %3zu  moves %4zu  game time %8.1f s  wall time %7.3f s  game/wall %7.1f\n",
                    set.name, set.levels->size(), moves, game, wall, wall > 0 ? game / wall : 0.0);
    }
    return failures ? 1 : 0;
}
