/*
 * Plays whole levels from their files and checks that each one can be won by the moves stored with
 * it. A level file is first loaded and checked against the scene's templates, then each level in
 * it gets a new PlayScene, where every move waits for control before the next drag.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "PlayScene.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "game/board/BoardContent.h"
#include "game/data/LevelFile.h"

using namespace tb;

namespace {

// Every level file here and every authored level list in content/levels is
// played through the drag input with its own winning moves and must end on
// the win panel.
TEST(LevelReplay, EveryLevelIsWonByItsMoveList) {
    std::vector<std::string> files;
    // The paths are relative, so the test must run from the project root. A missing folder is
    // skipped, and subfolders are not entered.
    for (const char* dir : {"tests/game/board/fixtures", "content/levels"})
        if (std::filesystem::is_directory(dir))
            for (const auto& e : std::filesystem::directory_iterator(dir))
                if (e.path().extension() == ".json") files.push_back(e.path().generic_string());
    ASSERT_FALSE(files.empty());
    int played = 0;
    for (const auto& file : files) {
        std::vector<LevelDataScriptable> levels;
        {
            // This scene only lends its templates to the level check and is gone before a level is
            // played.
            PlayScene probe;
            auto r = LoadLevelFile(file, BoardLevelCheck(&probe.templates, true));
            ASSERT_TRUE(r.ok()) << file << ": " << (r.errors.empty() ? "" : r.errors[0]);
            levels = r.levels;
        }
        for (const auto& level : levels) {
            PlayScene scene;
            scene.Build(level);
            const double start = Time::time();
            std::size_t made = 0;
            for (const auto& move : level.winningMoves) {
                // A panel that comes early stops the moves, and the count below then fails: a list
                // with moves left over is wrong too.
                if (scene.winShown() || scene.loseShown()) break;
                ASSERT_TRUE(scene.WaitForControl(20.0)) << file << " level " << level.levelId << " move " << made;
                scene.DragHero(move);
                ++made;
            }
            while (!scene.winShown() && !scene.loseShown() && Time::time() - start < 90.0) Engine::Get().Tick();
            EXPECT_TRUE(scene.winShown()) << file << " level " << level.levelId << " after " << made << " moves";
            EXPECT_EQ(made, level.winningMoves.size()) << file << " level " << level.levelId;
            ++played;
        }
    }
    EXPECT_GT(played, 0);
}

}  // namespace
