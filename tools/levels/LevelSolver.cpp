#include "LevelSolver.h"

#include <deque>
#include <set>

#include "LevelPlay.h"
#include "engine/core/Time.h"

namespace tb {

namespace {

// Plays `moves` from the start; false when any of them does not simply
// continue the level.
bool PlayPrefix(LevelPlay& play, const std::vector<FloorAddress>& moves) {
    for (const auto& m : moves)
        if (play.Drop(m) != DropOutcome::Continue) return false;
    return true;
}

}  // namespace

SolveResult SolveLevel(const LevelDataScriptable& level, int campaignIndex, bool challenge,
                       const SolveLimits& limits) {
    SolveResult result;
    std::set<std::string> seen;
    std::deque<std::vector<FloorAddress>> queue;
    {
        LevelPlay play(level, campaignIndex, challenge);
        seen.insert(play.StateKey());
        result.firstMoves = static_cast<int>(play.Choices().size());
    }
    queue.push_back({});
    while (!queue.empty()) {
        const std::vector<FloorAddress> path = std::move(queue.front());
        queue.pop_front();
        std::vector<FloorAddress> choices;
        {
            LevelPlay play(level, campaignIndex, challenge);
            PlayPrefix(play, path);
            choices = play.Choices();
        }
        for (const auto& c : choices) {
            LevelPlay play(level, campaignIndex, challenge);
            const double t0 = Time::time();
            PlayPrefix(play, path);
            const DropOutcome o = play.Drop(c);
            result.gameSeconds += Time::time() - t0;
            if (path.empty()) {
                result.firstMovesLosing += o == DropOutcome::Lost;
                result.firstMovesWinning += o == DropOutcome::Won;
            }
            if (o == DropOutcome::Won && !result.solved) {
                result.solved = true;
                result.shortest = path;
                result.shortest.push_back(c);
            }
            if (o != DropOutcome::Continue) continue;
            if (!seen.insert(play.StateKey()).second) continue;
            if (static_cast<int>(path.size()) + 1 >= limits.maxMoves) continue;
            auto next = path;
            next.push_back(c);
            queue.push_back(std::move(next));
        }
        // Breadth first: once a win is found at this depth, the first moves
        // have all been tried and nothing shorter exists.
        if (result.solved) break;
        if (static_cast<int>(seen.size()) >= limits.maxStates) break;
    }
    result.states = static_cast<int>(seen.size());
    result.exhausted = queue.empty() && !result.solved;
    return result;
}

}  // namespace tb
