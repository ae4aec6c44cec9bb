#pragma once
// Searches a level's move sequences breadth first, playing each one on the
// real board: the shortest win, how many first moves lose at once, and how
// many distinct boards the search met.
#include <string>
#include <vector>

#include "game/data/LevelData.h"

namespace tb {

struct SolveLimits {
    int maxMoves = 12;
    int maxStates = 30000;  // the longest challenge needs about 23000
    int parallel = 8;  // drops tried side by side (one process each)
    // Go on after the first win and look at every reachable board, to find
    // boards from which the level can no longer end.
    bool wholeGame = false;
};

struct SolveResult {
    bool solved = false;
    bool exhausted = false;  // the whole reachable game was searched
    std::vector<FloorAddress> shortest;
    int firstMoves = 0;       // floors open to the first drop
    int firstMovesLosing = 0; // first drops that lose at once
    int firstMovesWinning = 0;
    int states = 0;
    double gameSeconds = 0;   // board time played by the search
    // Drops after which neither control nor an ending came, and the moves
    // that led to the first one.
    int stuckDrops = 0;
    std::vector<FloorAddress> stuckPath;
    // With wholeGame: reachable boards from which no drops lead to a win or
    // a loss (the player is left wandering), and the moves to the first.
    int deadEnds = 0;
    std::vector<FloorAddress> deadEndPath;
};

SolveResult SolveLevel(const LevelDataScriptable& level, int campaignIndex, bool challenge,
                       const SolveLimits& limits = {});

}  // namespace tb
