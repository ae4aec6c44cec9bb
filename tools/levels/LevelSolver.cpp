#include "LevelSolver.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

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

struct Child {
    DropOutcome outcome = DropOutcome::Stuck;
    std::string key;
    double gameSeconds = 0;
};

// The board cannot be copied, so each drop from a position is tried in a
// forked copy of the whole process: the position is played once, every
// drop from it runs side by side in its own copy and reports back.
std::vector<Child> TryEach(LevelPlay& play, const std::vector<FloorAddress>& choices, int parallel) {
    std::vector<Child> out(choices.size());
    struct Running {
        std::size_t index;
        pid_t pid;
        int fd;
    };
    std::deque<Running> running;
    auto collect = [&] {
        Running r = running.front();
        running.pop_front();
        std::string text;
        char buf[4096];
        for (ssize_t n; (n = read(r.fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
        close(r.fd);
        waitpid(r.pid, nullptr, 0);
        // "<outcome> <game seconds> <key>"
        Child& c = out[r.index];
        const auto a = text.find(' '), b = a == std::string::npos ? a : text.find(' ', a + 1);
        if (b == std::string::npos) {  // the copy died mid-drop
            std::fprintf(stderr, "level solver: a drop's copy ended without a report\n");
            std::exit(2);
        }
        c.outcome = static_cast<DropOutcome>(std::stoi(text.substr(0, a)));
        c.gameSeconds = std::stod(text.substr(a + 1, b - a - 1));
        c.key = text.substr(b + 1);
    };
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (static_cast<int>(running.size()) >= parallel) collect();
        int fds[2];
        // Without a copy the search would silently miss drops: stop instead.
        if (pipe(fds) != 0) {
            std::perror("level solver: pipe");
            std::exit(2);
        }
        const pid_t pid = fork();
        if (pid < 0) {
            std::perror("level solver: fork");
            std::exit(2);
        }
        if (pid == 0) {
            close(fds[0]);
            const double t0 = Time::time();
            const DropOutcome o = play.Drop(choices[i]);
            const std::string msg = std::to_string(static_cast<int>(o)) + " " + std::to_string(Time::time() - t0) +
                                    " " + (o == DropOutcome::Continue ? play.StateKey() : std::string());
            for (std::size_t done = 0; done < msg.size();) {
                const ssize_t n = write(fds[1], msg.data() + done, msg.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            _exit(0);
        }
        close(fds[1]);
        running.push_back({i, pid, fds[0]});
    }
    while (!running.empty()) collect();
    return out;
}

}  // namespace

SolveResult SolveLevel(const LevelDataScriptable& level, int campaignIndex, bool challenge,
                       const SolveLimits& limits) {
    SolveResult result;
    struct Board {
        std::vector<FloorAddress> path;  // the first moves found that reach it
        std::vector<std::string> next;   // boards one drop away
        bool ends = false;               // a drop from it wins or loses
    };
    std::map<std::string, Board> boards;
    std::deque<std::string> queue;
    std::string root;
    {
        LevelPlay play(level, campaignIndex, challenge);
        root = play.StateKey();
        result.firstMoves = static_cast<int>(play.Choices().size());
    }
    boards[root];
    queue.push_back(root);
    bool cut = false;  // a board was left unexpanded at the move limit
    while (!queue.empty()) {
        const std::string key = std::move(queue.front());
        queue.pop_front();
        const std::vector<FloorAddress> path = boards[key].path;
        LevelPlay play(level, campaignIndex, challenge);
        const double t0 = Time::time();
        PlayPrefix(play, path);
        result.gameSeconds += Time::time() - t0;
        const std::vector<FloorAddress> choices = play.Choices();
        const std::vector<Child> tried = TryEach(play, choices, limits.parallel);
        for (std::size_t i = 0; i < choices.size(); ++i) {
            const Child& c = tried[i];
            result.gameSeconds += c.gameSeconds;
            auto next = path;
            next.push_back(choices[i]);
            if (path.empty()) {
                result.firstMovesLosing += c.outcome == DropOutcome::Lost;
                result.firstMovesWinning += c.outcome == DropOutcome::Won;
            }
            if (c.outcome == DropOutcome::Won && !result.solved) {
                result.solved = true;
                result.shortest = next;
            }
            if (c.outcome == DropOutcome::Won || c.outcome == DropOutcome::Lost) boards[key].ends = true;
            if (c.outcome == DropOutcome::Stuck && result.stuckDrops++ == 0) result.stuckPath = next;
            if (c.outcome != DropOutcome::Continue) continue;
            boards[key].next.push_back(c.key);
            if (boards.count(c.key)) continue;
            boards[c.key].path = next;
            if (static_cast<int>(next.size()) >= limits.maxMoves) {
                cut = true;
                continue;
            }
            queue.push_back(c.key);
        }
        // Breadth first: the first win found is a shortest one, and the
        // first moves were all tried at the start.
        if (result.solved && !limits.wholeGame) break;
        if (static_cast<int>(boards.size()) >= limits.maxStates) break;
    }
    result.states = static_cast<int>(boards.size());
    result.exhausted = queue.empty() && !cut && (!result.solved || limits.wholeGame);
    if (limits.wholeGame && result.exhausted) {
        // A board can still end when a drop from it ends the level or leads
        // to a board that can: spread that back from the endings.
        std::set<std::string> canEnd;
        for (bool grew = true; grew;) {
            grew = false;
            for (const auto& [k, b] : boards) {
                if (canEnd.count(k)) continue;
                bool ok = b.ends;
                for (const auto& n : b.next) ok = ok || canEnd.count(n);
                if (ok) grew = canEnd.insert(k).second || grew;
            }
        }
        for (const auto& [k, b] : boards)
            if (!canEnd.count(k) && result.deadEnds++ == 0) result.deadEndPath = b.path;
    }
    return result;
}

}  // namespace tb
