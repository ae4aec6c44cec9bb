// The layout check over real play: the real towerbrawl, headless from a
// fresh data folder, plays the shipped campaign by its recorded winning
// moves and every challenge from the home menu's panel, while the driver
// looks at the screen every few frames ("layoutWatch"). No power label,
// caption or counter may be covered by another or by a button, no button
// may lie over a board label and no text may be cut by its box or the
// screen edge, on each screen shape the game supports.
//
// When the check fails, the worst frames are replayed in a window under
// Xvfb (the same script on the fixed clock, so the same moments) and saved
// as PNG files in the test's output folder, next to a text file of the
// faults (TB_LAYOUT_SHOTS=0 leaves the replay out). TB_LAYOUT_FULL=1 plays
// every level on every shape (CI plays all of them on the portrait window
// and a spread on the others).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/support/HeadlessGame.h"

using namespace tb::testing_game;

namespace {

const fs::path kContent = fs::path(TB_SOURCE_ROOT) / "content";
constexpr const char* kRateLater = "Canvas/RatePopup/Board/Later";
constexpr const char* kDailyClose = "Canvas/DailyRewardPanel/Box/Card/Close";
constexpr const char* kNoThanks = "Canvas/WeaponsAdsPanel/Box/NoThanks";
constexpr const char* kPlayOffer = "Canvas/RewardAdsPlayPanel/Box/PlayButton";
constexpr const char* kCollect = "Canvas/WinPanel/Body/Buttons/CollectButton";
// The first levels' bonus is free and their panel shows only it.
constexpr const char* kBonus = "Canvas/WinPanel/Body/Buttons/BonusButton";
constexpr const char* kChallengeNext = "Canvas/ChallengePanel/Window/Body/NextButton";
constexpr const char* kChallengePlay = "Canvas/ChallengePanel/Window/Body/PlayButton";
// Looks every 6th frame: ten times a second of game time.
constexpr int kEvery = 6;

struct Shape {
    const char* name;
    int width, height;
    bool allLevels;  // in CI; TB_LAYOUT_FULL plays all on every shape
    friend void PrintTo(const Shape& s, std::ostream* os) { *os << s.name << " " << s.width << "x" << s.height; }
};

// The portrait window, a 19.5:9 phone, a 4:3 tablet and a landscape
// desktop window (the portrait game between bars).
const Shape kShapes[] = {{"portrait", 540, 960, true},
                         {"phone", 720, 1560, false},
                         {"tablet", 768, 1024, false},
                         {"landscape", 1280, 800, false}};

Json ReadJson(const fs::path& p) { return Json::parse(HeadlessGame::read(p)); }

// The weapon offers' levels (list indices) from the shipped configuration.
std::set<int> WeaponOfferLevels() {
    const Json config = ReadJson(kContent / "ConfigureIntegrations/ConfigureIntegrationsData.json");
    std::set<int> out;
    for (const Json& offer : Json::parse(config["dataWeaponsAdsPanel"].get<std::string>()))
        if (offer["Status"] == true) out.insert(offer["Level"].get<int>());
    return out;
}

Json Wait(Json j) {
    j["dismiss"] = Json::array({kRateLater, kDailyClose});
    j["rewarded"] = "watch";
    return j;
}

// The levels a shape plays: all, or the tutorial and every seventh after it
// plus the last (boss finales and the longest boards among them).
std::vector<int> LevelsFor(const Shape& shape, int count) {
    std::vector<int> out;
    const bool all = shape.allLevels || std::getenv("TB_LAYOUT_FULL");
    for (int i = 0; i < count; ++i)
        if (all || i < 3 || i % 7 == 3 || i == 9 || i == 39 || i == count - 1) out.push_back(i);
    return out;
}

// A new player from the loading scene through the chosen levels, each won by
// its recorded moves; offers are declined or watched, the win panel is
// looked at before its coins are collected.
Json CampaignSteps(const std::vector<int>& chosen, fs::path* pack, const fs::path& dir) {
    const Json campaign = ReadJson(kContent / "levels/campaign.json");
    const std::set<int> weaponOffers = WeaponOfferLevels();
    const int freeBonusBelow =
        ReadJson(kContent / "ConfigureIntegrations/ConfigureIntegrationsData.json")["levelMaxFreeRewardWin"];
    Json list = Json::array();
    Json steps = Json::array({{{"layoutWatch", kEvery}}});
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        const int idx = int(k);  // the level's place in the played list
        Json level = ReadJson(kContent / "levels" / campaign["levelDataScriptables"][std::size_t(chosen[k])].get<std::string>());
        list.push_back(level);
        const double first = k == 0 ? 25 : 20;
        if (level.value("isShowPopupAds", false)) {
            steps.push_back(Wait({{"waitUntil", kPlayOffer}, {"timeout", first}}));
            steps.push_back({{"tapForVideo", kPlayOffer}});
        } else if (weaponOffers.count(idx)) {
            steps.push_back(Wait({{"waitUntil", kNoThanks}, {"timeout", first}}));
            steps.push_back({{"tap", kNoThanks}});
        }
        for (const Json& move : level["winningMoves"]) {
            steps.push_back(Wait({{"waitUntil", "playable"}, {"timeout", first}}));
            steps.push_back({{"dragHero", move}});
        }
        const char* leave = idx < freeBonusBelow ? kBonus : kCollect;
        steps.push_back(Wait({{"waitUntil", "Canvas/WinPanel"}, {"timeout", 25}}));
        steps.push_back(Wait({{"waitUntil", leave}}));
        steps.push_back({{"wait", 1.0}});
        steps.push_back({{"tap", leave}});
    }
    steps.push_back({{"wait", 3.0}});
    *pack = dir / "levels.json";
    std::ofstream(*pack) << Json{{"levelDataScriptables", list}}.dump();
    return steps;
}

// A new player wins the first level, goes home and plays every shipped
// challenge from the panel, for a video each, by its recorded moves.
Json ChallengeSteps() {
    Json steps = Json::array({{{"layoutWatch", kEvery}}});
    for (const Json& move : {Json::array({1, 0}), Json::array({1, 1})}) {
        steps.push_back(Wait({{"waitUntil", "playable"}, {"timeout", 25}}));
        steps.push_back({{"dragHero", move}});
    }
    steps.push_back(Wait({{"waitUntil", kBonus}, {"timeout", 25}}));
    steps.push_back({{"tap", kBonus}});
    steps.push_back(Wait({{"waitUntil", "playable"}, {"timeout", 25}}));
    steps.push_back({{"tap", "Canvas/IngamePanel/TopBar/HomeButton"}});
    const Json challenges = ReadJson(kContent / "levels/challenges.json");
    for (std::size_t i = 0; i < challenges["levelDataScriptables"].size(); ++i) {
        const Json level = ReadJson(kContent / "levels" / challenges["levelDataScriptables"][i].get<std::string>());
        if (i == 0) {
            steps.push_back(Wait({{"waitUntil", "Canvas/MenuPanel/SideButtons/ChallengeButton"}, {"timeout", 20}}));
            steps.push_back({{"tap", "Canvas/MenuPanel/SideButtons/ChallengeButton"}});
        }
        steps.push_back(Wait({{"waitUntil", kChallengePlay}, {"timeout", 20}}));
        for (std::size_t n = 0; n < i; ++n) steps.push_back({{"tap", kChallengeNext}});
        steps.push_back({{"wait", 0.5}});
        steps.push_back({{"tapForVideo", kChallengePlay}});
        for (const Json& move : level["winningMoves"]) {
            steps.push_back(Wait({{"waitUntil", "playable"}, {"timeout", 25}}));
            steps.push_back({{"dragHero", move}});
        }
        steps.push_back(Wait({{"waitUntil", kCollect}, {"timeout", 25}}));
        steps.push_back({{"wait", 1.0}});
        steps.push_back({{"tap", kCollect}});
    }
    steps.push_back({{"wait", 3.0}});
    return steps;
}

std::string Options(const Shape& shape) {
    return "--fresh --fast-boot --clock 2026-12-25T09:00:00Z --screen " + std::to_string(shape.width) + "x" +
           std::to_string(shape.height);
}

fs::path OutDir(const Shape& shape, const std::string& run) {
    fs::path d = fs::path(TB_LAYOUT_OUT) / (std::string(shape.name) + "-" + run);
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// The worst frames drawn: the same script again in a window under Xvfb,
// saving those frames. Returns what was written, for the failure message.
std::string ShootWorstFrames(const Shape& shape, const Json& check, Json steps, const std::string& options,
                             const fs::path& out) {
    std::string faults;
    for (const Json& f : check["faults"]) faults += f["message"].get<std::string>() + "\n";
    std::vector<int> frames;
    std::size_t lastStep = 0;
    for (const Json& w : check["worst"]) {
        frames.push_back(w["frame"].get<int>());
        lastStep = std::max(lastStep, w["step"].get<std::size_t>());
        faults += "frame " + std::to_string(frames.back()) + " (" + std::to_string(w["time"].get<double>()) + " s):\n";
        for (const Json& m : w["faults"]) faults += "  " + m.get<std::string>() + "\n";
    }
    std::ofstream(out / "faults.txt") << faults;
    if (std::string(TB_XVFB_RUN).empty()) return "no xvfb-run: faults in " + (out / "faults.txt").string();
    if (const char* shots = std::getenv("TB_LAYOUT_SHOTS"); shots && std::string(shots) == "0")
        return "screenshots left out (TB_LAYOUT_SHOTS=0): faults in " + (out / "faults.txt").string();
    // Played up to the step of the last frame wanted.
    steps.erase(steps.begin() + std::ptrdiff_t(std::min(lastStep + 1, steps.size())), steps.end());
    steps.push_back({{"frames", 1}});
    steps[0] = {{"layoutWatch", kEvery}, {"shots", frames}, {"shotPrefix", (out / "frame").string()}};
    const fs::path script = out / "replay.json", report = out / "replay-report.json";
    std::ofstream(script) << Json{{"seed", 5}, {"steps", steps}}.dump();
    const std::string cmd = std::string(TB_XVFB_RUN) + " -a -s '-screen 0 " + std::to_string(shape.width + 64) + "x" +
                            std::to_string(shape.height + 64) + "x24' " + HeadlessGame::quote(TB_TOWERBRAWL) + " " +
                            options + " --script " + HeadlessGame::quote(script.string()) + " --report " +
                            HeadlessGame::quote(report.string()) + " >" + HeadlessGame::quote((out / "replay.log").string()) +
                            " 2>&1";
    const int status = std::system(cmd.c_str());
    std::string said = "worst frames replayed in a window (exit " + std::to_string(status) + ") into " + out.string();
    // The replay is the same play: its worst frames should be the headless run's.
    const Json replay = Json::parse(HeadlessGame::read(report), nullptr, false);
    if (replay.is_object()) {
        std::set<std::string> headless, window;
        for (const Json& f : check["faults"])
            if (f["worstFrame"].get<int>() <= *std::max_element(frames.begin(), frames.end()))
                headless.insert(f["message"]);
        for (const Json& f : replay["layoutCheck"]["faults"]) window.insert(f["message"]);
        said += std::includes(window.begin(), window.end(), headless.begin(), headless.end())
                    ? " (the window showed the same faults)"
                    : " (the window's play differed from the headless run)";
    }
    return said;
}

void ExpectCleanLayout(const Shape& shape, const std::string& run, const Json& steps, const std::string& options) {
    HeadlessGame game(std::string("layout-") + shape.name + "-" + run);
    const Json r = game.play(run, options, steps.dump(), 5);
    ASSERT_TRUE(r.is_object()) << game.output().substr(0, 2000);
    ASSERT_EQ(game.exitCode(), 0) << r["error"] << "\n" << game.output().substr(0, 2000);
    const Json& check = r["layoutCheck"];
    ASSERT_TRUE(check.is_object());
    // At ten looks a second, a whole run is hundreds of looks.
    EXPECT_GT(check["samples"].get<int>(), 100);
    EXPECT_TRUE(LogLines(r, kUnwiredSeam).empty()) << ::testing::PrintToString(LogLines(r, kUnwiredSeam));
    if (check["faults"].empty()) return;
    std::string messages;
    for (const Json& f : check["faults"])
        messages += "  " + f["message"].get<std::string>() + " (first at frame " + f["firstFrame"].dump() + ", " +
                    f["looks"].dump() + " looks)\n";
    const std::string shots = ShootWorstFrames(shape, check, steps, options, OutDir(shape, run));
    ADD_FAILURE() << shape.name << " " << run << ": " << check["faults"].size() << " layout faults:\n"
                  << messages << shots;
}

class LayoutOnShape : public ::testing::TestWithParam<Shape> {};

TEST_P(LayoutOnShape, CampaignReadsCleanly) {
    const Shape& shape = GetParam();
    const Json campaign = ReadJson(kContent / "levels/campaign.json");
    const std::vector<int> chosen = LevelsFor(shape, int(campaign["levelDataScriptables"].size()));
    const fs::path dir = fs::path(TB_LAYOUT_OUT) / (std::string(shape.name) + "-pack");
    fs::create_directories(dir);
    fs::path pack;
    const Json steps = CampaignSteps(chosen, &pack, dir);
    ExpectCleanLayout(shape, "campaign", steps, Options(shape) + " --level-pack " + HeadlessGame::quote(pack.string()));
}

TEST_P(LayoutOnShape, ChallengesReadCleanly) {
    const Shape& shape = GetParam();
    ExpectCleanLayout(shape, "challenges", ChallengeSteps(), Options(shape));
}

INSTANTIATE_TEST_SUITE_P(Shapes, LayoutOnShape, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Three nine-digit enemies side by side on one floor: there is no room to
// move their numbers apart, so two of them share a spot and the check says
// which, by their texts and paths.
TEST(LayoutCheckOnACraftedLevel, FailsWhereTwoLabelsShareASpot) {
    HeadlessGame game("layout-crafted");
    const Json steps = Json::array({{{"layoutWatch", kEvery}},
                                    Wait({{"waitUntil", "playable"}, {"timeout", 25}}),
                                    {{"wait", 3.0}}});
    const fs::path pack = fs::path(TB_SOURCE_ROOT) / "tests/game/session/fixtures/layout_crowded_floor.json";
    const Json r = game.play("crafted", Options(kShapes[0]) + " --level-pack " + HeadlessGame::quote(pack.string()),
                             steps.dump());
    ASSERT_TRUE(r.is_object()) << game.output().substr(0, 2000);
    ASSERT_EQ(game.exitCode(), 0) << r["error"];
    const Json& faults = r["layoutCheck"]["faults"];
    int shared = 0;
    for (const Json& f : faults) {
        if (f["kind"] != "covered" || f["hidden"]["kind"] != "label" || f["over"]["kind"] != "label") continue;
        ++shared;
        EXPECT_EQ(f["hidden"]["text"], "987654321");
        EXPECT_NE(f["hidden"]["path"], f["over"]["path"]);
        const std::string message = f["message"];
        EXPECT_EQ(message.rfind("\"987654321\" (", 0), 0u) << message;
        EXPECT_NE(message.find("is covered by \"987654321\""), std::string::npos) << message;
        EXPECT_NE(message.find("EnemyCharacter_Huggy"), std::string::npos) << message;
    }
    EXPECT_GE(shared, 1) << faults.dump(1);
    // The moment is kept for its screenshot.
    ASSERT_FALSE(r["layoutCheck"]["worst"].empty());
    EXPECT_FALSE(r["layoutCheck"]["worst"][0]["layout"]["items"].empty());
}

}  // namespace
