#pragma once
// Plays a level through the real drag input and board logic on the headless
// clock: one drop at a time, each run until the player has control again or
// the level is decided. The replay test, the solver and the campaign
// benchmark all play levels through this.
#include <memory>
#include <string>
#include <vector>

#include "game/data/LevelData.h"

namespace tb {

class PlayScene;

enum class DropOutcome {
    Continue,  // control is back with the player
    Won,       // the win routine started
    Lost,      // the hero died
    Refused,   // a drag hint sent the hero back
    Stuck,     // neither control nor an ending within the time limit
    NoFloor,   // no visible floor at that address
};
const char* ToString(DropOutcome o);

class LevelPlay {
public:
    // `campaignIndex` is the level's place in the campaign (0-based): the
    // first levels' drag hints follow it as in the game. -1 for none (a
    // challenge, or a level played on its own).
    LevelPlay(const LevelDataScriptable& level, int campaignIndex, bool challenge = false);
    ~LevelPlay();
    LevelPlay(const LevelPlay&) = delete;
    LevelPlay& operator=(const LevelPlay&) = delete;

    DropOutcome Drop(FloorAddress floor, double limitSeconds = 30.0);
    // After a win: runs until the win panel shows; true when it did.
    bool WaitForWinPanel(double limitSeconds = 15.0);

    // Every floor the hero can be dropped on now.
    std::vector<FloorAddress> Choices() const;
    // The board as the rules see it (towers, floors, records, power, the
    // towers in play): equal keys mean equal futures.
    std::string StateKey() const;
    int heroPower() const;

    PlayScene& scene() { return *scene_; }

private:
    std::unique_ptr<PlayScene> scene_;
};

// Replays a level's recorded moves. Empty when the level ends won with its
// win panel on the last move; otherwise what went wrong, naming the move.
std::string ReplayWinningMoves(const LevelDataScriptable& level, int campaignIndex, bool challenge,
                               double* gameSeconds = nullptr);

}  // namespace tb
