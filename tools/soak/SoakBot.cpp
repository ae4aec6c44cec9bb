// A bot that plays the real game for a long time through the pointer input,
// as a player's hand would: it taps Play and the panels' buttons, drags the
// hero (a level's winning moves, or random floors), and answers ads at
// random (watched, closed early, left open), with the ad networks set to
// fail to fill or to display now and then, and the device's connection
// going away between levels. It reports levels played,
// crashes (the game runs in a child process that is restarted on the same
// data), stuck input (no accepted input for 10 s of game time while a level
// is neither won nor lost and the board is not playing on by itself; or a
// board that plays on by itself for 30 s without handing the drags back or
// showing a panel), resident memory over time and the log's errors.
//   soak_bot [--levels N] [--seed S] [--from-level L] [--report FILE]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/AdScreen.h"
#include "analytics/AnalyticsSink.h"
#include "app/GameApp.h"
#include "engine/content/Content.h"
#include "engine/content/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/driver/Driver.h"
#include "engine/platform/Device.h"
#include "engine/ui/Ui.h"
#include "game/board/JoystickNumberController.h"
#include "game/board/LoadMapController.h"
#include "game/meta/UIController.h"
#include "game/session/GameplayController.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace tb {
namespace {

constexpr double kStuckSeconds = 10.0;
// The board playing on by itself (a last fight, the rescue, the win pose,
// the boss's flight) may run past kStuckSeconds; it hands the drags back or
// shows its panel well within this.
constexpr double kPlayingOutSeconds = 30.0;

double ResidentMiB() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

bool Shown(const Ref<GameObject>& g) { return g && g->activeInHierarchy(); }

// What the screen and the board are doing, for a stuck-input report.
std::string Situation(GameplayController& g) {
    std::ostringstream out;
    out << "shown:";
    for (const auto& [name, panel] :
         {std::pair{"menu", g.menuPanel.get()}, {"ingame", g.ingamePanel.get()}, {"win", g.winPanel.get()},
          {"lose", g.losePanel.get()}, {"network", g.checkNetworkPopup.get()},
          {"weaponOffer", g.WeaponsAdsPanel.get()}, {"playOffer", g.RewardAdsPlayPanel.get()},
          {"reward", g.rewardPopupPanel.get()}, {"daily", g.dailyRewardPanel.get()},
          {"receive", g.receivePanel.get()}})
        if (panel && panel->activeInHierarchy()) out << ' ' << name;
    auto* joy = JoystickNumberController::instance.get();
    PlayerCharacterController* hero = joy ? joy->playerCharacterController.get() : nullptr;
    const AdScreen* ad = AdScreen::Instance();
    out << "; blocker " << (UIController::isNotRaycastItem() ? "on" : "off") << "; hero "
        << (hero ? (hero->isDead ? "dead" : "alive") : "none") << "; attacking "
        << (joy && joy->isAttacking ? "yes" : "no") << "; ad " << (ad && ad->isShowing() ? "up" : "none")
        << "; time scale " << Time::timeScale();
    if (const LoadMapController* map = LoadMapController::instance.get())
        if (const auto data = map->levelDataCurrent()) {
            out << "; level file " << data->levelId << ", board";
            for (std::size_t t = 0; t < data->towerDatas.size(); ++t)
                for (std::size_t f = 0; f < data->towerDatas[t].floorDatas.size(); ++f)
                    for (const auto& r : data->towerDatas[t].floorDatas[f].floorPosDatas)
                        out << ' ' << t << ',' << f << ':' << ToString(r.posDataObject.objectType) << '='
                            << r.posDataObject.value;
        }
    return out.str();
}

struct Progress {
    long levels = 0, wins = 0, losses = 0, stuck = 0, drags = 0, accepted = 0, taps = 0, ads = 0;
    double rssAt100 = 0, rssEnd = 0, rssMax = 0;
    std::vector<std::pair<long, double>> rss;  // (levels, MiB) every 100 levels
    std::map<std::string, long> errors;         // error text -> count
    std::vector<std::string> stuckAt;

    Json ToJson() const {
        Json e = Json::object();
        for (const auto& [t, n] : errors) e[t] = n;
        Json r = Json::array();
        for (const auto& [l, m] : rss) r.push_back({l, m});
        return {{"levels", levels}, {"wins", wins},      {"losses", losses},   {"stuckInputs", stuck},
                {"drags", drags},   {"accepted", accepted}, {"taps", taps},   {"ads", ads},
                {"rssMiBAt100", rssAt100}, {"rssMiBEnd", rssEnd}, {"rssMiBMax", rssMax}, {"rss", r},
                {"errors", e},      {"stuckAt", stuckAt}};
    }
};

class Bot {
public:
    Bot(StepContext& ctx, std::uint64_t seed, long levels, Progress& p, std::string progressFile, int fromLevel)
        : ctx_(ctx), rng_(std::uint32_t(seed)), target_(levels), p_(p), progressFile_(std::move(progressFile)),
          fromLevel_(fromLevel) {}

    void Run() {
        if (fromLevel_ > 0) {
            for (int i = 0; i < 600 && !GameplayController::instance; ++i) ctx_.RunFrames(1);
            if (GameplayController* g = GameplayController::instance.get())
                g->jumpLv(fromLevel_ - GameplayController::bootLevel());
        }
        lastAccepted_ = Time::unscaledTime();
        while (p_.levels < target_) Step();
    }

private:
    StepContext& ctx_;
    std::mt19937 rng_;
    long target_;
    Progress& p_;
    std::string progressFile_;
    int fromLevel_ = 0;
    double lastAccepted_ = 0;
    double playingOutSince_ = -1;  // -1: the board is not playing on by itself
    bool levelOver_ = false;
    bool winningLevel_ = true;
    std::size_t moveIndex_ = 0;
    std::shared_ptr<LevelDataScriptable> level_;
    double waitUntil_ = 0;

    double Uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng_); }
    bool Chance(double p) { return Uniform(0, 1) < p; }
    void Wait(double s) { ctx_.RunSeconds(s); }

    void Tap(GameObject* node) {
        if (!node) return;
        const glm::vec2 at = ctx_.NodeScreenPoint(*node);
        ctx_.Pointer(PointerPhase::Press, at);
        ctx_.Pointer(PointerPhase::Release, at);
        ++p_.taps;
        lastAccepted_ = Time::unscaledTime();
    }

    // A random shown, interactable button under root.
    GameObject* AnyButton(GameObject* root) {
        if (!root) return nullptr;
        std::vector<GameObject*> buttons;
        for (Button* b : root->GetComponentsInChildren<Button>(false))
            if (b->interactable && b->gameObject()->activeInHierarchy()) buttons.push_back(b->gameObject());
        if (buttons.empty()) return nullptr;
        return buttons[std::uniform_int_distribution<std::size_t>(0, buttons.size() - 1)(rng_)];
    }

    void LevelEnded(bool won) {
        if (levelOver_) return;
        levelOver_ = true;
        ++p_.levels;
        (won ? p_.wins : p_.losses)++;
        for (const auto& l : log::Lines())
            if (l.level == log::Level::Error) ++p_.errors[l.text.substr(0, 200)];
        log::Clear();
        const double rss = ResidentMiB();
        p_.rssMax = std::max(p_.rssMax, rss);
        p_.rssEnd = rss;
        if (p_.levels == 100) p_.rssAt100 = rss;
        if (p_.levels % 100 == 0) {
            p_.rss.emplace_back(p_.levels, rss);
            std::fprintf(stderr, "soak: %ld levels, %.1f MiB resident, %ld stuck\n", p_.levels, rss, p_.stuck);
        }
        std::ofstream(progressFile_, std::ios::trunc) << p_.ToJson().dump();
    }

    void AnswerAd(AdScreen* screen) {
        ++p_.ads;
        const double r = Uniform(0, 1);
        if (r < 0.55) {
            Wait(Uniform(0.5, 3));
            screen->DriverAction("watch");
        } else if (r < 0.85) {
            Wait(Uniform(0.1, 2));
            screen->DriverAction("close");  // an early close
        } else {
            Wait(Uniform(5, 20));  // left open for a while
            if (screen->isShowing()) screen->DriverAction(Chance(0.5) ? "watch" : "close");
        }
        ctx_.RunFrames(1);
        lastAccepted_ = Time::unscaledTime();
    }

    Transform* FloorAt(FloorAddress a) {
        auto* map = LoadMapController::instance.get();
        const auto data = map ? map->levelDataCurrent() : nullptr;
        if (!data) return nullptr;
        auto& towers = data->towerDatas;
        if (a.tower < 0 || a.tower >= int(towers.size())) return nullptr;
        auto& floors = towers[std::size_t(a.tower)].floorDatas;
        if (a.floor < 0 || a.floor >= int(floors.size())) return nullptr;
        return floors[std::size_t(a.floor)].floorTransform.get();
    }

    FloorAddress RandomFloor() {
        auto* map = LoadMapController::instance.get();
        const auto data = map ? map->levelDataCurrent() : nullptr;
        if (!data || data->towerDatas.empty()) return {0, 0};
        auto& towers = data->towerDatas;
        const int t = std::uniform_int_distribution<int>(0, int(towers.size()) - 1)(rng_);
        const int n = int(towers[std::size_t(t)].floorDatas.size());
        return {t, n ? std::uniform_int_distribution<int>(0, n - 1)(rng_) : 0};
    }

    // Press on the hero, drag in a few moves, release over the floor.
    void Drag(PlayerCharacterController* hero, FloorAddress to, bool winning) {
        Transform* target = FloorAt(to);
        if (!hero->floorCurrent) return;
        const glm::vec3 from = hero->floorCurrent->position() + glm::vec3(0, 1, 0);
        const glm::vec3 end = target ? target->position() + glm::vec3(0, 1, 0)
                                     : from + glm::vec3(float(Uniform(-6, 6)), float(Uniform(-4, 4)), 0);
        const Transform* before = hero->floorCurrent.get();
        ++p_.drags;
        ctx_.Pointer(PointerPhase::Press, ctx_.WorldToScreen(from));
        const int moves = 2 + int(Uniform(0, 5));
        bool held = false;
        for (int i = 1; i <= moves; ++i) {
            ctx_.Pointer(PointerPhase::Move, ctx_.WorldToScreen(from + (end - from) * (float(i) / float(moves))));
            if (auto* joy = JoystickNumberController::instance.get()) held = held || joy->isHold || joy->isJoystick;
        }
        ctx_.Pointer(PointerPhase::Release, ctx_.WorldToScreen(end));
        if (held) {
            ++p_.accepted;
            lastAccepted_ = Time::unscaledTime();
        }
        Wait(0.3);
        PlayerCharacterController* now = JoystickNumberController::instance ? JoystickNumberController::instance->playerCharacterController.get() : nullptr;
        if (winning && now && now->floorCurrent.get() != before) ++moveIndex_;
    }

    void Step() {
        GameplayController* g = GameplayController::instance.get();
        if (!g) {
            ctx_.RunFrames(1);
            lastAccepted_ = Time::unscaledTime();
            return;
        }
        if (AdScreen* screen = AdScreen::Instance(); screen && screen->isShowing()) return AnswerAd(screen);
        if (g->levelDataStart != level_) {
            level_ = g->levelDataStart;
            levelOver_ = false;
            moveIndex_ = 0;
            playingOutSince_ = -1;
            winningLevel_ = Chance(0.75);
            // The device's connection comes and goes between levels.
            SetNetworkReachableOverride(Chance(0.8));
            lastAccepted_ = Time::unscaledTime();
        }
        const bool won = Shown(g->winPanel), lost = Shown(g->losePanel);
        if (won || lost) LevelEnded(won);
        // Offline on a level that needs the network: the player gets a
        // connection back after a while and taps the popup's button.
        if (Shown(g->checkNetworkPopup)) {
            Wait(Uniform(1, 5));
            SetNetworkReachableOverride(true);
            if (GameObject* b = AnyButton(g->checkNetworkPopup.get())) return Tap(b);
        }
        // Popups over the level, its panels or the menu come first: answer one
        // of their buttons.
        UIController* ui = UIController::instance.get();
        for (GameObject* popup : {ui ? ui->ratePanel.get() : nullptr, g->WeaponsAdsPanel.get(),
                                  g->RewardAdsPlayPanel.get(), g->rewardPopupPanel.get(), g->dailyRewardPanel.get(),
                                  g->receivePanel.get()}) {
            if (popup && popup->activeInHierarchy()) {
                Wait(Uniform(0.3, 2));
                if (GameObject* b = AnyButton(popup)) return Tap(b);
            }
        }
        if (won || lost) {
            Wait(Uniform(0.5, 4));
            if (GameObject* b = AnyButton(won ? g->winPanel.get() : g->losePanel.get())) Tap(b);
            else ctx_.RunFrames(30);
            return;
        }
        if (Shown(g->menuPanel) && !Shown(g->ingamePanel)) {
            Wait(Uniform(0.3, 2));
            if (GameObject* play = Driver::ScreenPointOf("Canvas/MenuPanel/PlayButton") ? &ctx_.Node("Canvas/MenuPanel/PlayButton") : nullptr)
                Tap(play);
            return;
        }
        auto* joy = JoystickNumberController::instance.get();
        PlayerCharacterController* hero = joy ? joy->playerCharacterController.get() : nullptr;
        const bool ready = joy && hero && !joy->isAttacking && !UIController::isNotRaycastItem() && !hero->isDead;
        if (Shown(g->ingamePanel) && ready) {
            FloorAddress to = RandomFloor();
            bool winning = false;
            if (winningLevel_ && level_ && moveIndex_ < level_->winningMoves.size()) {
                to = level_->winningMoves[moveIndex_];
                winning = true;
            }
            Drag(hero, to, winning);
        } else {
            ctx_.RunFrames(6);
        }
        if (Time::unscaledTime() - lastAccepted_ > kStuckSeconds * 6) {
            // Nothing took a tap or a drag for a minute on any screen.
            ++p_.stuck;
            const std::string where =
                "level " + std::to_string(g->levelCurrent) + ": no screen takes input (" + Situation(*g) + ")";
            std::fprintf(stderr, "soak: stuck input, %s\n", where.c_str());
            if (p_.stuckAt.size() < 50) p_.stuckAt.push_back(where);
            lastAccepted_ = Time::unscaledTime();
            std::ofstream(progressFile_, std::ios::trunc) << p_.ToJson().dump();
            g->jumpLv(1);  // replaying would meet the same wall
            return;
        }
        // While the board plays on by itself it takes no input by design, for
        // as long as that runs; the 10 s start when it hands the drags back.
        const LoadMapController* map = LoadMapController::instance.get();
        const double now = Time::unscaledTime();
        const bool playingOut = !levelOver_ && map && map->isPlayingOut();
        if (!playingOut) playingOutSince_ = -1;
        else if (playingOutSince_ < 0) playingOutSince_ = now;
        if (playingOut) lastAccepted_ = now;
        std::string stuck;
        if (playingOut && now - playingOutSince_ > kPlayingOutSeconds)
            stuck = "the board plays on alone and shows no panel";
        else if (Shown(g->ingamePanel) && !playingOut && !levelOver_ && now - lastAccepted_ > kStuckSeconds)
            stuck = ready ? "drags refused" : hero ? "board busy" : "no hero";
        if (!stuck.empty()) {
            ++p_.stuck;
            const std::string where = "level " + std::to_string(g->levelCurrent) + " at " + std::to_string(now) +
                                      " s: " + stuck + " (" + Situation(*g) + ")";
            std::fprintf(stderr, "soak: stuck input, %s\n", where.c_str());
            const auto& lines = log::Lines();
            for (std::size_t i = lines.size() > 12 ? lines.size() - 12 : 0; i < lines.size(); ++i)
                std::fprintf(stderr, "soak:   log: %s\n", lines[i].text.substr(0, 200).c_str());
            if (p_.stuckAt.size() < 50) p_.stuckAt.push_back(where);
            lastAccepted_ = now;
            playingOutSince_ = -1;
            std::ofstream(progressFile_, std::ios::trunc) << p_.ToJson().dump();
            g->jumpLv(1);  // carry on with the soak
        }
    }
};

// The shipped content with ad networks that sometimes fail to fill or to
// display, and answer slowly.
fs::path FlakyAdsContent(const fs::path& dir) {
    const fs::path content = dir / "content";
    fs::copy(ContentRoot(), content, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::ifstream in(content / "AdSettingsData.json");
    Json ads = Json::parse(in, nullptr, false);
    if (ads.is_object() && ads.contains("advertiserSettings"))
        for (auto& a : ads["advertiserSettings"]) {
            auto& s = a["simulation"];
            s["fillRate"] = 0.7;
            s["displayFailureRate"] = 0.1;
            s["loadLatency"] = 2.0;
        }
    std::ofstream(content / "AdSettingsData.json", std::ios::trunc) << ads.dump(2);
    return content;
}

int Child(const fs::path& work, std::uint64_t seed, long levels, int fromLevel, const std::string& progressFile,
          bool first) {
    GameOptions options;
    options.headless = true;
    options.dataDir = (work / "data").string();
    options.contentDir = (work / "content").string();
    options.fastBoot = !first;
    // Normal play's memory bounds.
    log::SetCapacity(kPlayLogLines);
    AnalyticsSink::SetMemoryCapacity(kPlayAnalyticsRecords);
    ConnectDriverInput();
    Progress progress;
    if (auto text = std::ifstream(progressFile); text) {
        const Json j = Json::parse(text, nullptr, false);
        if (j.is_object()) {
            progress.levels = j.value("levels", 0L);
            progress.wins = j.value("wins", 0L);
            progress.losses = j.value("losses", 0L);
            progress.stuck = j.value("stuckInputs", 0L);
            progress.rssAt100 = j.value("rssMiBAt100", 0.0);
        }
    }
    Driver::RegisterStep("soak", [&](JsonFields& step, StepContext& ctx) {
        int n = 0;
        step.get("soak", n);
        Bot(ctx, seed, long(n), progress, progressFile, fromLevel).Run();
    });
    const std::string script = Json{{"seed", seed}, {"steps", Json::array({Json{{"soak", levels}}})}}.dump();
    const DriverResult r = Driver::RunScript(script, seed, [&] { return BootGame(options); });
    if (r.exitCode != 0) std::fprintf(stderr, "soak: %s\n", r.error.c_str());
    std::ofstream(progressFile, std::ios::trunc) << progress.ToJson().dump();
    std::fflush(nullptr);
    _exit(r.exitCode);
}

}  // namespace
}  // namespace tb

int main(int argc, char** argv) {
    using namespace tb;
    long levels = 200;
    std::uint64_t seed = 1;
    int fromLevel = 0;
    std::string report;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--levels") levels = std::atol(argv[i + 1]);
        else if (a == "--seed") seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (a == "--report") report = argv[i + 1];
        else if (a == "--from-level") fromLevel = std::max(0, std::atoi(argv[i + 1]));
        else {
            std::fprintf(stderr, "usage: soak_bot [--levels N] [--seed S] [--from-level L] [--report FILE]\n");
            return 2;
        }
    }
    std::string t = (fs::temp_directory_path() / "tb-soak-XXXXXX").string();
    if (!::mkdtemp(t.data())) return 2;
    const fs::path work = t;
    FlakyAdsContent(work);
    const std::string progressFile = (work / "progress.json").string();
    long crashes = 0;
    Json last;
    for (int attempt = 0;; ++attempt) {
        long done = 0;
        if (auto in = std::ifstream(progressFile); in) {
            last = Json::parse(in, nullptr, false);
            if (last.is_object()) done = last.value("levels", 0L);
        }
        if (done >= levels) break;
        const pid_t pid = ::fork();
        // A restart after a crash goes on from the saved level.
        if (pid == 0) Child(work, seed + std::uint64_t(attempt), levels, attempt == 0 ? fromLevel : 0, progressFile, attempt == 0);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFSIGNALED(status)) {
            ++crashes;
            std::fprintf(stderr, "soak: the game crashed (signal %d); starting it again\n", WTERMSIG(status));
            if (crashes > 20) break;
        } else if (WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "soak: the game stopped with exit code %d\n", WEXITSTATUS(status));
            break;
        }
    }
    if (auto in = std::ifstream(progressFile); in) last = Json::parse(in, nullptr, false);
    if (!last.is_object()) last = Json::object();
    last["crashes"] = crashes;
    const std::string text = last.dump(2);
    if (!report.empty()) std::ofstream(report, std::ios::trunc) << text << "\n";
    std::printf("soak_bot: %ld levels, %ld crashes, %ld stuck inputs, %.1f MiB resident after level 100, %.1f MiB at "
                "the end, %zu distinct log errors\n",
                last.value("levels", 0L), crashes, last.value("stuckInputs", 0L), last.value("rssMiBAt100", 0.0),
                last.value("rssMiBEnd", 0.0), last.contains("errors") ? last["errors"].size() : std::size_t(0));
    fs::remove_all(work);
    const bool ok = crashes == 0 && last.value("stuckInputs", 0L) == 0 && last.value("levels", 0L) >= levels;
    return ok ? 0 : 1;
}
