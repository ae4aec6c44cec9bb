// Plays the shipped game headless through its front door (the towerbrawl
// executable and its driver scripts, shipped rigs, prefabs and levels) and
// prints how much faster than real time it runs:
//   first-launch  a new player: loading, then the three tutorial levels
//   level N       each campaign level by its winning moves, from the home menu
//   S, M, L, XL   generated boards of growing size: a few drops, then idle
//   window        the first launch, levels 40 and 31 and the 40-enemy board
//                 in a 540 x 960 window (under xvfb-run), with the game's
//                 frame profile: start-up marks, peak memory, events /
//                 update / render / swap milliseconds per frame
// Run from the project root: bench_game_play [first|campaign|generated|window|all] [first-level last-level]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

fs::path gDir;
bool gWindow = false;  // runs in a window with a frame profile instead of headless

std::string quote(const std::string& s) { return "'" + s + "'"; }

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Result {
    bool ok = false;
    double game = 0, process = 0, boot = 0, steps = 0, scenes = 0;
    long frames = 0;
    Json report, profile;
};

// One towerbrawl run; the process wall time and the report's own timings.
Result play(const std::string& name, const std::string& options, const Json& steps) {
    const fs::path script = gDir / (name + ".json"), report = gDir / (name + "-report.json"),
                   log = gDir / (name + ".log");
    std::ofstream(script) << Json{{"seed", 5}, {"steps", steps}}.dump();
    const fs::path profile = gDir / (name + "-profile.json");
    const std::string how = gWindow ? "xvfb-run -a -s '-screen 0 1280x1024x24' " + quote(TB_TOWERBRAWL) +
                                          " --profile " + quote(profile.string()) + " "
                                    : "env -u DISPLAY -u WAYLAND_DISPLAY " + quote(TB_TOWERBRAWL) + " --headless ";
    const std::string cmd = how + "--clock 2026-12-25T09:00:00Z " + options + " --script " + quote(script.string()) + " --report " +
                            quote(report.string()) + " >" + quote(log.string()) + " 2>&1";
    Result r;
    const auto t0 = std::chrono::steady_clock::now();
    const int status = std::system(cmd.c_str());
    r.process = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.report = Json::parse(readFile(report), nullptr, false);
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0) || !r.report.is_object()) {
        std::fprintf(stderr, "%s: run failed, see %s\n", name.c_str(), log.string().c_str());
        return r;
    }
    r.ok = true;
    r.game = r.report.value("time", 0.0);
    r.frames = r.report.value("frames", 0L);
    r.boot = r.report["wall"].value("boot", 0.0);
    r.steps = r.report["wall"].value("steps", 0.0);
    r.scenes = r.report["wall"].value("scenes", 0.0);
    if (gWindow) r.profile = Json::parse(readFile(profile), nullptr, false);
    return r;
}

// Median, 95th percentile and largest of one part of the frames.
void frameStats(const Json& frames, const char* part, double out[3]) {
    std::vector<double> v;
    for (const Json& f : frames) v.push_back(f.value(part, 0.0));
    std::sort(v.begin(), v.end());
    if (v.empty()) v.push_back(0);
    out[0] = v[v.size() / 2];
    out[1] = v[std::min(v.size() - 1, v.size() * 95 / 100)];
    out[2] = v.back();
}

void windowRow(const std::string& name, const Result& r) {
    if (!r.ok || !r.profile.is_object()) {
        std::printf("%-14s  failed\n", name.c_str());
        return;
    }
    const Json& m = r.profile["marks"];
    std::printf("%-14s frames %5zu  window %6.1f  renderer %6.1f  boot %6.1f  first frame %6.1f ms  peak %6.1f MB\n",
                name.c_str(), r.profile["frames"].size(), m.value("window", 0.0), m.value("renderer", 0.0),
                m.value("boot", 0.0), m.value("firstFrame", 0.0), r.profile.value("peakRssKb", 0.0) / 1024.0);
    for (const char* part : {"events", "update", "render", "glWait", "swap"}) {
        double s[3];
        frameStats(r.profile["frames"], part, s);
        std::printf("%-14s   %-7s median %6.2f  p95 %6.2f  max %6.2f ms  (%4.1f %% of 16.7 ms at the median)\n", "",
                    part, s[0], s[1], s[2], s[0] / (1000.0 / 60.0) * 100.0);
    }
}

void header() {
    std::printf("%-14s %8s %8s %9s %9s %9s %9s %10s %10s %10s\n", "run", "game s", "frames", "boot ms", "play ms",
                "scene ms", "us/frame", "game/proc", "game/play", "game/frame");
}

void row(const std::string& name, const Result& r, const char* note = "") {
    if (!r.ok) {
        std::printf("%-14s  failed\n", name.c_str());
        return;
    }
    // us/frame and game/frame leave out the scene builds inside the play.
    const double frames = r.steps - r.scenes;
    std::printf("%-14s %8.1f %8ld %9.1f %9.1f %9.1f %9.1f %10.0f %10.0f %10.0f%s\n", name.c_str(), r.game, r.frames,
                r.boot * 1e3, r.steps * 1e3, r.scenes * 1e3, r.frames ? frames * 1e6 / double(r.frames) : 0.0,
                r.game / r.process, r.steps > 0 ? r.game / r.steps : 0.0, frames > 0 ? r.game / frames : 0.0, note);
}

bool won(const Result& r) { return r.ok && r.report["session"].value("win", false); }

// The first-launch flow, as a new player plays it.
Json firstLaunchSteps() {
    const char* bonus = "Canvas/WinPanel/#3/#2/#0";
    return Json::parse(std::string(R"([{"wait": 6.0},
        {"dragHero": [1, 0]}, {"wait": 3.5}, {"dragHero": [1, 1]}, {"wait": 6}, {"tap": ")") + bonus +
                       R"("}, {"wait": 7.5},
        {"dragHero": [1, 0]}, {"wait": 3.5}, {"dragHero": [1, 1]}, {"wait": 3.5}, {"dragHero": [2, 0]}, {"wait": 6},
        {"tap": ")" + bonus + R"("}, {"wait": 7.5}, {"tap": "Canvas/WeaponsAdsPanel/Box/NoThanks"}, {"wait": 0.5},
        {"dragHero": [1, 0]}, {"wait": 3.5}, {"dragHero": [0, 0]}, {"wait": 3.5}, {"dragHero": [1, 0]},
        {"wait": 12}])");
}

// A returning player (tutorial done, level 4 next) taps Play; the pack holds
// the level at that index. Offers before play are left out: they wait for a tap.
Result playLevel(const std::string& name, const fs::path& base, Json level, const Json& moves, double idle) {
    level.erase("weaponsIdAds");
    level.erase("isShowPopupAds");
    const fs::path pack = gDir / (name + "-pack.json"), data = gDir / (name + "-data");
    std::ofstream(pack) << Json{{"levelDataScriptables", Json::array({level, level, level, level})}}.dump();
    fs::remove_all(data);
    fs::copy(base, data, fs::copy_options::recursive);
    // The clock is pinned, so the daily reward opens by itself on every run: closed first.
    Json steps = Json::array({Json{{"wait", 3.0}}, Json{{"tap", "Canvas/DailyRewardPanel/Box/Card/Close"}},
                              Json{{"wait", 1.0}}, Json{{"tap", "Canvas/MenuPanel/PlayButton"}}});
    for (const Json& m : moves) {
        steps.push_back({{"waitControl", 30.0}});
        steps.push_back({{"dragHero", m}});
        steps.push_back({{"wait", 0.5}});
    }
    steps.push_back({{"wait", idle}});
    Result r = play(name, "--fast-boot --data-dir " + quote(data.string()) + " --level-pack " + quote(pack.string()),
                    steps);
    fs::remove_all(data);
    return r;
}

// A campaign level (numbered from 1 in content/levels/campaign.json) by its winning moves.
Result playCampaignLevel(const std::string& name, const fs::path& base, const Json& list, int number) {
    const Json level =
        Json::parse(readFile(fs::path("content/levels") / list["levelDataScriptables"][number - 1].get<std::string>()));
    // The giant boss's flight and the rescue walk take longer than the other finales.
    const std::string target = level.value("typeLevelTargetWin", "");
    const bool longEnd = target == "KillGiantBoss" || target == "SaveGirl";
    return playLevel(name, base, level, level["winningMoves"], longEnd ? 20.0 : 8.0);
}

// A generated board: `towers` towers of `floors` floors holding `enemies`
// enemies of power 1 spread over them; the hero is strong enough for all.
Json generatedLevel(int towers, int floors, int enemies) {
    const char* cast[] = {"Green", "Obbies", "Bunny", "Stick_Hammer"};
    const char* positions[] = {"PosCenter", "PosRight", "PosLastRight"};
    Json level = {{"levelId", 900}, {"typeLevelTargetWin", "KillAllEnemies"}, {"towerType", "Castle"}};
    Json towerDatas = Json::array();
    towerDatas.push_back({{"floorDatas", Json::array({{{"floorPosDatas", Json::array({{{"posType", "PosLeft"},
        {"posDataObject", {{"objectType", "PlayerCharacter"}, {"value", 1000000}}}}})}}})}});
    std::vector<std::vector<int>> count(static_cast<size_t>(towers - 1), std::vector<int>(static_cast<size_t>(floors)));
    for (int e = 0; e < enemies; ++e) {
        const int slot = e % ((towers - 1) * floors);
        int& c = count[static_cast<size_t>(slot / floors)][static_cast<size_t>(slot % floors)];
        if (c < 3) ++c;
    }
    int n = 0;
    for (int t = 0; t < towers - 1; ++t) {
        Json floorDatas = Json::array();
        for (int f = 0; f < floors; ++f) {
            Json objects = Json::array();
            for (int k = 0; k < std::max(1, count[static_cast<size_t>(t)][static_cast<size_t>(f)]); ++k)
                objects.push_back({{"posType", positions[k]},
                                   {"posDataObject", {{"objectType", "EnemyCharacter"}, {"value", 1},
                                                      {"enemyCharacterId", cast[n++ % 4]}}}});
            floorDatas.push_back({{"floorPosDatas", objects}});
        }
        towerDatas.push_back({{"floorDatas", floorDatas}});
    }
    level["towerDatas"] = towerDatas;
    return level;
}

// TB_BENCH_KEEP=1 keeps the scripts, packs and reports for a profiler run.
void finish(int failures) {
    const char* keep = std::getenv("TB_BENCH_KEEP");
    if (failures == 0 && !(keep && std::string(keep) == "1")) fs::remove_all(gDir);
    else std::fprintf(stderr, "scripts and reports kept in %s\n", gDir.string().c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "all";
    const int firstLevel = argc > 2 ? std::atoi(argv[2]) : 1;
    const int lastLevel = argc > 3 ? std::atoi(argv[3]) : 999;
    if (!fs::exists("content/levels/campaign.json")) {
        std::fprintf(stderr, "run from the project root\n");
        return 2;
    }
    gDir = fs::temp_directory_path() / ("tb-bench-game-" + std::to_string(::getpid()));
    fs::remove_all(gDir);
    fs::create_directories(gDir);
    int failures = 0;
    if (what == "window") {
        gWindow = true;
        const fs::path base = gDir / "base-data";
        Result first = play("first-launch", "--data-dir " + quote(base.string()), firstLaunchSteps());
        windowRow("first-launch", first);
        failures += won(first) ? 0 : 1;
        const Json list = Json::parse(readFile("content/levels/campaign.json"));
        // Level 40 and level 31, the campaign's costliest frames headless.
        for (const int number : {40, 31}) {
            const std::string name = "level " + std::to_string(number);
            Result r = playCampaignLevel(name, base, list, number);
            windowRow(name, r);
            failures += won(r) ? 0 : 1;
        }
        const Json moves = Json::array({Json::array({1, 0}), Json::array({1, 0}), Json::array({1, 0})});
        Result big = playLevel("gen-40", base, generatedLevel(6, 8, 40), moves, 20.0);
        windowRow("L 6x8/40", big);
        failures += big.ok ? 0 : 1;
        finish(failures);
        return failures ? 1 : 0;
    }
    header();

    // The first launch also leaves the returning player's folder the others start from.
    const fs::path base = gDir / "base-data";
    Result first = play("first-launch", "--data-dir " + quote(base.string()), firstLaunchSteps());
    const bool firstWon = won(first) && first.report["session"].value("savedLevel", 0) == 3;
    row("first-launch", first, firstWon ? "" : "  (tutorial not finished)");
    failures += firstWon ? 0 : 1;
    if (!first.ok) return 1;

    if (what == "all" || what == "campaign") {
        const Json list = Json::parse(readFile("content/levels/campaign.json"));
        double game = 0, process = 0, steps = 0, scenes = 0;
        long frames = 0;
        int played = 0;
        for (std::size_t i = 0; i < list["levelDataScriptables"].size(); ++i) {
            const int number = static_cast<int>(i) + 1;
            if (number < firstLevel || number > lastLevel) continue;
            char name[32];
            std::snprintf(name, sizeof name, "level %d", number);
            Result r = playCampaignLevel(name, base, list, number);
            const bool ok = won(r);
            row(name, r, ok ? "" : "  (not won)");
            failures += ok ? 0 : 1;
            if (!r.ok) continue;
            game += r.game;
            process += r.process;
            steps += r.steps;
            scenes += r.scenes;
            frames += r.frames;
            ++played;
        }
        if (played)
            std::printf("%-14s %8.1f %8ld %9s %9.1f %9.1f %9.1f %10.0f %10.0f %10.0f\n", "campaign", game, frames, "",
                        steps * 1e3, scenes * 1e3, frames ? (steps - scenes) * 1e6 / double(frames) : 0.0,
                        game / process, game / steps, game / (steps - scenes));
    }

    if (what == "all" || what == "generated") {
        struct Size {
            const char* name;
            int towers, floors, enemies;
        } sizes[] = {{"S 2x2/2", 2, 2, 2}, {"M 4x4/12", 4, 4, 12}, {"L 6x8/40", 6, 8, 40}, {"XL 6x8/120", 6, 8, 120}};
        for (const Size& s : sizes) {
            const Json moves = Json::array({Json::array({1, 0}), Json::array({1, 0}), Json::array({1, 0})});
            Result r = playLevel(std::string("gen-") + std::to_string(s.enemies), base,
                                 generatedLevel(s.towers, s.floors, s.enemies), moves, 20.0);
            row(s.name, r);
            failures += r.ok ? 0 : 1;
        }
    }
    finish(failures);
    return failures ? 1 : 0;
}
