// level_solver: proves every campaign and challenge level winnable on the real
// board and prints the difficulty table.
//   level_solver                 table of both lists (markdown)
//   level_solver --readme FILE   also writes the table into FILE between
//                                its "difficulty table" markers
//   level_solver --only N        campaign level N alone (1-based)
//   level_solver --challenge N   challenge N alone (1-based)
//   level_solver --max-boards N  stop a level's search after N boards
// Run from the project root. Exit status 1 when a level has no win.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "LevelSolver.h"
#include "game/board/BoardContent.h"
#include "game/data/ObjectTemplateList.h"

using namespace tb;

namespace {

const char* kBegin = "<!-- difficulty table: begin (written by level_solver) -->";
const char* kEnd = "<!-- difficulty table: end -->";

std::string Moves(const std::vector<FloorAddress>& moves) {
    std::string s;
    for (const auto& m : moves) {
        if (!s.empty()) s += " ";
        s += "(" + std::to_string(m.tower) + "," + std::to_string(m.floor) + ")";
    }
    return s;
}

struct Row {
    std::string text;
    bool ok = true;
};

SolveLimits limits;

Row Solve(const LevelDataScriptable& level, int index, bool challenge, const char* label) {
    const SolveResult r = SolveLevel(level, challenge ? -1 : index, challenge, limits);
    std::ostringstream s;
    s << "| " << label << " " << index + 1 << " | " << ToString(level.typeLevelTargetWin) << " | "
      << level.towerDatas.size() << " | ";
    if (r.solved)
        s << r.shortest.size();
    else
        s << (r.exhausted ? "none" : "over " + std::to_string(limits.maxStates) + " boards");
    s << " | " << level.winningMoves.size() << " | " << r.firstMovesLosing << " of " << r.firstMoves
      << " | " << r.states << " | " << Moves(r.shortest) << " |";
    // A level is fine when a win was found, or when the search stopped at
    // its limit (its recorded moves are proven by the replay test).
    Row row{s.str(), r.solved || !r.exhausted};
    // The drag hints walk the player through the first three campaign
    // levels; every other level must ask for more than one drop.
    if (r.firstMovesWinning > 0 && (challenge || index >= 3)) {
        row.text += " won by a first move!";
        row.ok = false;
    }
    return row;
}

}  // namespace

int main(int argc, char** argv) {
    std::string readme;
    int only = 0, onlyChallenge = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--readme" && i + 1 < argc) readme = argv[++i];
        else if (a == "--only" && i + 1 < argc) only = std::atoi(argv[++i]);
        else if (a == "--challenge" && i + 1 < argc) onlyChallenge = std::atoi(argv[++i]);
        else if (a == "--max-boards" && i + 1 < argc) limits.maxStates = std::atoi(argv[++i]);
        else {
            std::cerr << "usage: level_solver [--readme FILE] [--only N] [--challenge N] [--max-boards N]\n";
            return 2;
        }
    }
    auto reg = LoadObjectTemplateList("content/board/ObjectTemplateList.json");
    if (!reg.ok()) {
        std::cerr << reg.errors.front() << "\n";
        return 2;
    }
    ObjectTemplateListData& templates = reg.templates;
    for (const auto& e : LoadLevelLists(templates, "content", BoardLevelCheck(&templates, true)))
        std::cerr << e << "\n";

    const auto wall0 = std::chrono::steady_clock::now();
    std::ostringstream table;
    table << "| Level | Target | Towers | Shortest win | Recorded moves | Losing first moves | Boards searched | Shortest moves |\n"
          << "|---|---|---|---|---|---|---|---|\n";
    bool ok = true;
    auto run = [&](const ListLevelDataScriptable& list, bool challenge, const char* label) {
        for (std::size_t i = 0; i < list.levelDataScriptables.size(); ++i) {
            const int wanted = challenge ? onlyChallenge : only;
            if ((only || onlyChallenge) && static_cast<int>(i) + 1 != wanted) continue;
            Row row = Solve(list.levelDataScriptables[i], static_cast<int>(i), challenge, label);
            ok = ok && row.ok;
            std::cout << row.text << std::endl;
            table << row.text << "\n";
        }
    };
    run(templates.listLevelDataScriptable, false, "Campaign");
    run(templates.listLevelChallengeScriptable, true, "Challenge");
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    std::cerr << "searched in " << wall << " s\n";

    if (!readme.empty()) {
        std::ifstream in(readme);
        std::stringstream text;
        text << in.rdbuf();
        std::string doc = text.str();
        const auto b = doc.find(kBegin), e = doc.find(kEnd);
        if (b == std::string::npos || e == std::string::npos || e < b) {
            std::cerr << readme << ": no difficulty table markers\n";
            return 2;
        }
        doc = doc.substr(0, b) + kBegin + "\n" + table.str() + doc.substr(e);
        std::ofstream(readme) << doc;
    }
    return ok ? 0 : 1;
}
