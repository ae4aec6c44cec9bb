// The real towerbrawl, headless from a fresh data folder: a new player wins
// the first level, goes home, opens the challenge panel and plays challenges
// through the panel's buttons, a rewarded video and the drag input, with each
// shipped challenge's recorded moves.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

constexpr const char* kPanel = "Canvas/ChallengePanel";
constexpr const char* kTitle = "Canvas/ChallengePanel/Window/Body/Title";
constexpr const char* kNext = "Canvas/ChallengePanel/Window/Body/NextButton";
constexpr const char* kPlay = "Canvas/ChallengePanel/Window/Body/PlayButton";
constexpr const char* kCoins = "Canvas/CoinCounter/#0";
constexpr const char* kGems = "Canvas/GemCounter/#0";
constexpr const char* kHudTitle = "Canvas/IngamePanel/TopBar/LevelProgress/#0";
constexpr const char* kSkip = "Canvas/IngamePanel/BottomBar/Controls/SkipButton";
constexpr const char* kNetworkPopup = "Canvas/CheckNetworkPopup";
constexpr const char* kCollect = "Canvas/WinPanel/#3/#2/#1";
constexpr const char* kLoseTitle = "Canvas/LosePanel/#2/#0/#0";
constexpr const char* kRetry = "Canvas/LosePanel/#3/#2/#1";
constexpr const char* kSkipLose = "Canvas/LosePanel/#3/#2/#0";
constexpr const char* kNoThanks = "Canvas/LosePanel/#3/#2/#2";

std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

Json challengeLevel(int index) {
    char name[64];
    std::snprintf(name, sizeof name, "/content/levels/challenge/challenge_%03d.json", index + 1);
    return Json::parse(read(std::string(TB_SOURCE_ROOT) + name), nullptr, false);
}

// A new player: the loading scene, the first level won by its two tutorial
// drops and its free bonus, then home from the second level, the daily
// reward closed, and the challenge button.
Json toChallengePanel() {
    return Json::array({{{"wait", 6.5}},
                        {{"dragHero", {1, 0}}},
                        {{"waitForControl", 10}},
                        {{"dragHero", {1, 1}}},
                        {{"wait", 6}},
                        {{"tap", "Canvas/WinPanel/#3/#2/#0"}},
                        {{"wait", 5}},
                        {{"waitForControl", 10}},
                        {{"tap", "Canvas/IngamePanel/TopBar/HomeButton"}},
                        {{"wait", 2}},
                        // The first home menu of the day opens the daily reward.
                        {{"tap", "Canvas/DailyRewardPanel/Box/Card/Close"}},
                        {{"wait", 1}},
                        {{"tap", "Canvas/MenuPanel/SideButtons/ChallengeButton"}},
                        {{"wait", 1}}});
}

void add(Json& steps, const Json& more) {
    for (const Json& s : more) steps.push_back(s);
}

class ChallengeRun : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name)
            if (c == '/') c = '-';
        dir = fs::temp_directory_path() / ("tb-challenge-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The fresh data folders the runs made.
        for (const fs::path& d : dataDirs) fs::remove_all(d);
        fs::remove_all(dir);
    }
    std::vector<fs::path> dataDirs;

    static std::string quote(const std::string& s) { return "'" + s + "'"; }
    Json play(const Json& steps, const std::string& options = "") {
        const fs::path script = dir / "script.json", report = dir / "report.json", log = dir / "run.log";
        std::ofstream(script) << Json{{"seed", 5}, {"steps", steps}}.dump(1);
        const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY " + quote(TB_TOWERBRAWL) + " --headless --fresh " +
                                options + " --script " + quote(script.string()) + " --report " +
                                quote(report.string()) + " >" + quote(log.string()) + " 2>&1";
        const int status = std::system(cmd.c_str());
        Json r = Json::parse(read(report), nullptr, false);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (r.is_object() ? r["error"].dump() : std::string()) << "\n" << read(log).substr(0, 4000);
        if (r.is_object())
            for (const Json& l : r["log"]) {
                const std::string t = l["text"];
                const std::string prefix = "fresh user data folder ";
                if (t.rfind(prefix, 0) == 0) dataDirs.emplace_back(t.substr(prefix.size()));
            }
        return r;
    }

    // Node dumps by path, in the order they were taken.
    static std::vector<Json> dumps(const Json& report, const std::string& path) {
        std::vector<Json> out;
        for (const Json& n : report["nodes"])
            if (n["path"] == path) out.push_back(n);
        return out;
    }
    static int number(const Json& node) { return std::stoi(node["text"].get<std::string>()); }
    static Json param(const Json& event, const std::string& name) {
        for (const Json& p : event["parameters"])
            if (p["name"] == name) return p["value"];
        return nullptr;
    }
};

class EveryChallenge : public ChallengeRun, public ::testing::WithParamInterface<int> {};

// Browses to the challenge, plays it for a video with its recorded moves and
// takes the coins: the gems come at the win, the coins with the collect,
// the campaign level stays, and the panel is back at the first challenge.
TEST_P(EveryChallenge, IsPlayedFromThePanelAndPaysItsRewards) {
    const int index = GetParam();
    const Json level = challengeLevel(index);
    ASSERT_TRUE(level.is_object());
    const int gems = level["challengeData"]["gemReward"], coins = level["challengeData"]["coinReward"];
    // One challenge is played offline: its number is on the connectivity
    // list, which challenges do not check.
    const bool offline = index == 3;

    Json steps = toChallengePanel();
    for (int i = 0; i < index; ++i) add(steps, Json::array({{{"tap", kNext}}, {{"wait", 0.3}}}));
    add(steps, Json::array({{{"dump", {kTitle, kCoins, kGems}}}, {{"online", !offline}}, {{"tap", kPlay}},
                            {{"wait", 3}}, {{"adAction", "watch"}}, {{"wait", 1}}, {{"waitForControl", 20}},
                            {{"dump", {kPanel, kHudTitle, kSkip, kNetworkPopup}}}}));
    for (const Json& move : level["winningMoves"])
        add(steps, Json::array({{{"dragHero", move}}, {{"waitForControl", 30}}}));
    add(steps, Json::array({{{"wait", 6}}, {{"dump", {kGems}}}, {{"tap", kCollect}}, {{"wait", 5}},
                            {{"dump", {kCoins, kGems, kPanel, kTitle}}}}));
    const Json r = play(steps);
    ASSERT_TRUE(r.is_object());
    ASSERT_TRUE(r["error"].is_null()) << r["error"];

    const std::string shown = std::to_string(index + 1);
    const std::vector<Json> title = dumps(r, kTitle), coinText = dumps(r, kCoins), gemText = dumps(r, kGems);
    ASSERT_EQ(title.size(), 2u);
    EXPECT_EQ(title[0]["text"], "Challenge Level " + shown);
    // In the level: the panel is gone, the HUD names the challenge, the
    // campaign's skip is hidden and no connectivity popup came.
    EXPECT_EQ(dumps(r, kPanel)[0]["active"], false);
    EXPECT_EQ(dumps(r, kHudTitle)[0]["text"], "Challenge Level " + shown);
    EXPECT_EQ(dumps(r, kSkip)[0]["active"], false);
    EXPECT_EQ(dumps(r, kNetworkPopup)[0]["active"], false);
    for (const Json& e : r["events"]) EXPECT_NE(e["name"], "show_disconnect_network");

    // The gems arrive with the win, before the coins are taken.
    ASSERT_EQ(gemText.size(), 3u);
    EXPECT_EQ(number(gemText[1]) - number(gemText[0]), gems);
    EXPECT_EQ(number(gemText[2]), number(gemText[1]));
    // The collect pays the challenge's coins; coins picked up on the board
    // come on top.
    int collected = 0, earnedInLevel = 0;  // since the challenge, the last level started
    for (const Json& e : r["events"]) {
        if (e["name"] == "level_start") collected = earnedInLevel = 0;
        if (e["name"] != "earn_virtual_currency" || param(e, "virtual_currency_name") != "coin") continue;
        earnedInLevel += param(e, "value").get<int>();
        if (param(e, "source") == "collect_win") collected += param(e, "value").get<int>();
    }
    EXPECT_EQ(collected, coins);
    ASSERT_EQ(coinText.size(), 2u);
    EXPECT_EQ(number(coinText[1]) - number(coinText[0]), earnedInLevel);
    // The save holds what the counters show; the campaign level did not move.
    const Json save = Json::parse(r["prefs"]["DataSave"].get<std::string>());
    EXPECT_EQ(r["prefs"]["Coin"], number(coinText[1]));
    EXPECT_EQ(save["Diamond"], number(gemText[2]));
    EXPECT_EQ(save["Level"], 1);
    EXPECT_EQ(r["session"]["savedLevel"], 1);
    // Back on the home menu with the panel at the first challenge.
    EXPECT_EQ(r["session"]["menu"], true);
    EXPECT_EQ(r["session"]["isPlayChallenge"], false);
    EXPECT_EQ(dumps(r, kPanel)[1]["active"], true);
    EXPECT_EQ(title[1]["text"], "Challenge Level 1");
    EXPECT_EQ(r["challenge"]["index"], 0);
    // The panel's seams are wired, and nothing on the way failed.
    for (const Json& l : r["log"]) {
        const std::string t = l["text"];
        EXPECT_EQ(t.find("loadChallenge: not connected yet"), std::string::npos) << t;
        EXPECT_EQ(t.find("unwired seam: MetaScreens.openChallenge"), std::string::npos) << t;
        EXPECT_NE(l["level"], "error") << t;
    }
    // The level's analytics name the challenge's number.
    bool ended = false;
    for (const Json& e : r["events"])
        if (e["name"] == "level_end" && param(e, "level_name") == "level_" + shown && param(e, "result") == "win")
            ended = true;
    EXPECT_TRUE(ended);
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryChallenge, ::testing::Range(0, 8));

// Browsing the panel: each challenge shows one tower mark per tower of its
// level, and the marks stand centred in their row whatever their count.
TEST_F(ChallengeRun, TowerMarksStandCentredInTheirRow) {
    constexpr int kChallenges = 8;
    Json steps = toChallengePanel();
    for (int i = 0; i < kChallenges; ++i) {
        if (i) add(steps, Json::array({{{"tap", kNext}}, {{"wait", 0.3}}}));
        steps.push_back({{"snapshot", "screenLayout"}});
    }
    const Json r = play(steps);
    ASSERT_TRUE(r.is_object());
    ASSERT_TRUE(r["error"].is_null()) << r["error"];
    ASSERT_EQ(r["snapshots"].size(), std::size_t(kChallenges));
    for (int i = 0; i < kChallenges; ++i) {
        SCOPED_TRACE("challenge " + std::to_string(i + 1));
        const std::size_t towers = challengeLevel(i)["towerDatas"].size();
        Json row;
        std::vector<Json> marks;
        for (const Json& item : r["snapshots"][std::size_t(i)]["value"]["items"]) {
            const std::string path = item["path"];
            if (path.rfind(kPanel, 0) != 0) continue;
            if (path.size() > 6 && path.compare(path.size() - 6, 6, "/Marks") == 0) row = item["rect"];
            // A mark is a roof over a wall; the walls are counted.
            if (path.find("/Marks/Tower_") != std::string::npos && path.compare(path.size() - 5, 5, "/Wall") == 0)
                marks.push_back(item["rect"]);
        }
        ASSERT_FALSE(row.is_null()) << "no row of tower marks on the panel";
        ASSERT_EQ(marks.size(), towers);
        float left = 1e9f, right = -1e9f;
        for (const Json& m : marks) {
            left = std::min(left, m[0].get<float>());
            right = std::max(right, m[2].get<float>());
        }
        EXPECT_NEAR((left + right) / 2, (row[0].get<float>() + row[2].get<float>()) / 2, 1.0)
            << "marks from " << left << " to " << right << " in a row " << row;
    }
}

// A lost challenge: the lose panel names it and offers the retry, which
// plays the same challenge again for a video and a gem; no thanks then
// leads home. The campaign level never moves.
TEST_F(ChallengeRun, LostChallengeIsRetriedThenLeftForTheHomeMenu) {
    Json steps = toChallengePanel();
    // The first challenge: the hero (6) on the third tower's 8 dies.
    add(steps, Json::array({{{"tap", kPlay}}, {{"wait", 3}}, {{"adAction", "watch"}}, {{"wait", 1}},
                            {{"waitForControl", 20}}, {{"dragHero", {2, 0}}}, {{"waitForControl", 30}},
                            {{"wait", 1}}, {{"dump", {kLoseTitle, kRetry, kSkipLose, kGems}}}, {{"tap", kRetry}},
                            {{"wait", 3}}, {{"adAction", "watch"}}, {{"wait", 3}}, {{"waitForControl", 20}},
                            {{"dump", {kHudTitle, kGems}}}, {{"dragHero", {2, 0}}}, {{"waitForControl", 30}},
                            {{"wait", 5}}, {{"tap", kNoThanks}}, {{"wait", 3}}, {{"dump", {kPanel}}}}));
    const Json r = play(steps);
    ASSERT_TRUE(r.is_object());
    ASSERT_TRUE(r["error"].is_null()) << r["error"];

    EXPECT_EQ(dumps(r, kLoseTitle)[0]["text"], "CHALLENGE LEVEL 1");
    EXPECT_EQ(dumps(r, kRetry)[0]["active"], true);
    EXPECT_EQ(dumps(r, kSkipLose)[0]["active"], false);
    // The retry: the same challenge again, one gem credited on its flight.
    EXPECT_EQ(dumps(r, kHudTitle)[0]["text"], "Challenge Level 1");
    const std::vector<Json> gemText = dumps(r, kGems);
    EXPECT_EQ(number(gemText[1]) - number(gemText[0]), 1);
    int starts = 0, gemsEarned = 0;
    for (const Json& e : r["events"]) {
        if (e["name"] == "level_start" && param(e, "level_name") == "level_1") ++starts;
        if (e["name"] == "earn_virtual_currency" && param(e, "source") == "reward_retry_challenge") ++gemsEarned;
    }
    EXPECT_EQ(starts, 3) << "the campaign's first level, the challenge and its retry";
    EXPECT_EQ(gemsEarned, 1);
    // No thanks: the home menu, without the panel; the campaign level stays.
    EXPECT_EQ(r["session"]["menu"], true);
    EXPECT_EQ(r["session"]["lose"], false);
    EXPECT_EQ(dumps(r, kPanel)[0]["active"], false);
    EXPECT_EQ(r["session"]["savedLevel"], 1);
}

// With no rewarded video to show, Play answers with the ads-not-ready
// notice, or the no-internet notice when offline; the panel stays and no
// level starts. The networks of this run never fill.
TEST_F(ChallengeRun, PlayWithoutAVideoShowsTheRightNotice) {
    const fs::path content = dir / "content";
    fs::create_directories(content);
    const fs::path shipped = fs::path(TB_SOURCE_ROOT) / "content";
    for (const auto& entry : fs::directory_iterator(shipped))
        if (entry.path().filename() != "AdSettingsData.json")
            fs::create_symlink(entry.path(), content / entry.path().filename());
    Json ads = Json::parse(read(shipped / "AdSettingsData.json"));
    for (Json& a : ads["advertiserSettings"])
        if (a.contains("simulation")) a["simulation"]["fillRate"] = 0.0;
    std::ofstream(content / "AdSettingsData.json") << ads.dump(1);

    Json steps = toChallengePanel();
    add(steps, Json::array({{{"tap", kNext}}, {{"wait", 0.3}}, {{"tap", kPlay}}, {{"frames", 2}},
                            {{"dump", {"OverlayCanvas/AdsNotReadyNotice", "OverlayCanvas/NoInternetNotice"}}},
                            {{"wait", 3}}, {{"online", false}}, {{"tap", kPlay}}, {{"frames", 2}},
                            {{"dump", {"OverlayCanvas/AdsNotReadyNotice", "OverlayCanvas/NoInternetNotice"}}},
                            {{"wait", 2}}, {{"dump", {kPanel, kTitle}}}}));
    const Json r = play(steps, "--content-dir " + quote(content.string()));
    ASSERT_TRUE(r.is_object());
    ASSERT_TRUE(r["error"].is_null()) << r["error"];

    const std::vector<Json> notReady = dumps(r, "OverlayCanvas/AdsNotReadyNotice"),
                            noInternet = dumps(r, "OverlayCanvas/NoInternetNotice");
    ASSERT_EQ(notReady.size(), 2u);
    EXPECT_EQ(notReady[0]["active"], true);
    EXPECT_EQ(noInternet[0]["active"], false);
    EXPECT_EQ(noInternet[1]["active"], true);
    EXPECT_EQ(dumps(r, kPanel)[0]["active"], true);
    EXPECT_EQ(dumps(r, kTitle)[0]["text"], "Challenge Level 2");
    EXPECT_EQ(r["session"]["isPlayChallenge"], false);
    for (const Json& e : r["events"]) EXPECT_NE(e["name"], "ad_video_show");
}

// Offline from the start, no network can fetch a video: Play answers with
// the no-internet notice. Back online, the app's return to the foreground
// fetches again and Play shows the video.
TEST_F(ChallengeRun, NoVideoArrivesWhileOfflineAndOneDoesOnceBackOnline) {
    Json steps = Json::array({{{"online", false}}});
    add(steps, toChallengePanel());
    add(steps, Json::array({{{"tap", kPlay}}, {{"frames", 2}},
                            {{"dump", {"OverlayCanvas/AdsNotReadyNotice", "OverlayCanvas/NoInternetNotice"}}},
                            {{"wait", 3}}, {{"online", true}}, {{"background", true}}, {{"wait", 1}},
                            {{"background", false}}, {{"wait", 8}}, {{"tap", kPlay}}, {{"wait", 3}},
                            {{"adAction", "watch"}}, {{"wait", 1}}, {{"waitForControl", 20}},
                            {{"dump", {kPanel, kHudTitle}}}}));
    const Json r = play(steps);
    ASSERT_TRUE(r.is_object());
    ASSERT_TRUE(r["error"].is_null()) << r["error"];
    EXPECT_EQ(dumps(r, "OverlayCanvas/NoInternetNotice")[0]["active"], true);
    EXPECT_EQ(dumps(r, "OverlayCanvas/AdsNotReadyNotice")[0]["active"], false);
    int shows = 0, offlineFailures = 0;
    for (const Json& e : r["events"]) {
        if (e["name"] == "ad_video_show") ++shows;
        if (e["name"] == "ad_video_load_failed" && param(e, "internet_status") == "False") ++offlineFailures;
    }
    EXPECT_GT(offlineFailures, 0);
    EXPECT_EQ(shows, 1) << "the video once back online";
    EXPECT_EQ(dumps(r, kPanel)[0]["active"], false);
    EXPECT_EQ(dumps(r, kHudTitle)[0]["text"], "Challenge Level 1");
}

}  // namespace
