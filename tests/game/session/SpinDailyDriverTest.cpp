// The real towerbrawl, headless: a player who finished the tutorial comes
// back to the home menu and takes the daily reward and the lucky spin by
// taps, across calendar days set on the device clock, with the clock set
// back, and with the app killed in the middle of a claim or a spin.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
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

constexpr const char* kDaily = "Canvas/DailyRewardPanel";
constexpr const char* kClaim = "Canvas/DailyRewardPanel/Box/Buttons/Claim";
constexpr const char* kClaimX2 = "Canvas/DailyRewardPanel/Box/Buttons/ClaimX2";
constexpr const char* kTaken = "Canvas/DailyRewardPanel/Box/Buttons/Taken";
constexpr const char* kDailyClose = "Canvas/DailyRewardPanel/Box/Card/Close";
constexpr const char* kDailyButton = "Canvas/MenuPanel/SideButtons/DailyRewardButton";
constexpr const char* kDailyDot = "Canvas/MenuPanel/SideButtons/DailyRewardButton/RedDot";
constexpr const char* kSpinButton = "Canvas/MenuPanel/SideButtons/LuckySpinButton";
constexpr const char* kSpinDot = "Canvas/MenuPanel/SideButtons/LuckySpinButton/RedDot";
constexpr const char* kFreeSpin = "Canvas/LuckySpinPanel/WheelArea/Buttons/FreeSpinButton";
constexpr const char* kVideoSpin = "Canvas/LuckySpinPanel/WheelArea/Buttons/VideoSpinButton";
constexpr const char* kSpinClose = "Canvas/LuckySpinPanel/Box/Close";
constexpr int kDay = 86400;

std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
std::string quote(const std::string& s) { return "'" + s + "'"; }

// Runs a script headless on a data folder; the exit status and the report.
struct RunResult {
    int exitCode = -1;
    bool killed = false;
    Json report;
};

RunResult play(const fs::path& work, const std::string& name, const fs::path& data, const std::string& steps) {
    const fs::path script = work / (name + ".json"), report = work / (name + "-report.json");
    std::ofstream(script) << R"({"seed": 5, "steps": )" << steps << "}";
    fs::remove(report);
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY " + quote(TB_TOWERBRAWL) + " --headless --data-dir " +
                            quote(data.string()) + " --script " + quote(script.string()) + " --report " +
                            quote(report.string()) + " >" + quote((work / (name + ".log")).string()) + " 2>&1";
    const int status = std::system(cmd.c_str());
    RunResult r;
    // The shell reports a child killed by a signal as 128 + the signal.
    r.killed = (WIFEXITED(status) && WEXITSTATUS(status) == 128 + 9) || (WIFSIGNALED(status) && WTERMSIG(status) == 9);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (fs::exists(report)) r.report = Json::parse(read(report), nullptr, false);
    return r;
}

// The tutorial played once through the real drag input; every test starts
// from a copy of the folder it leaves. Built once per build of the game and
// shared between test processes under a lock.
fs::path TutorialDone() {
    const fs::path root = fs::path(TB_TEST_WORK) / "returning-player";
    fs::create_directories(root);
    const int lock = ::open((root / "lock").c_str(), O_CREAT | O_RDWR, 0644);
    ::flock(lock, LOCK_EX);
    const fs::path data = root / "data", stamp = root / "stamp";
    const std::string want = std::to_string(fs::last_write_time(TB_TOWERBRAWL).time_since_epoch().count());
    if (!fs::exists(stamp) || read(stamp) != want) {
        fs::remove_all(data);
        fs::create_directories(data);
        const RunResult r = play(root, "tutorial", data, R"([
            {"clock": "2026-12-25T08:00:00Z"}, {"wait": 8.0},
            {"dragHero": [1, 0]}, {"wait": 3.5}, {"dragHero": [1, 1]}, {"wait": 6},
            {"tap": "Canvas/WinPanel/#3/#2/#0"}, {"wait": 7.5},
            {"dragHero": [1, 0]}, {"wait": 3.5}, {"dragHero": [1, 1]}, {"wait": 3.5}, {"dragHero": [2, 0]}, {"wait": 6},
            {"tap": "Canvas/WinPanel/#3/#2/#0"}, {"wait": 7.5},
            {"dragHero": [1, 0]}, {"wait": 3.5}, {"dragHero": [0, 0]}, {"wait": 3.5}, {"dragHero": [1, 0]}, {"wait": 12}])");
        if (r.exitCode == 0 && r.report.is_object() && r.report["prefs"].contains("IsDoneTutorial"))
            std::ofstream(stamp) << want;
    }
    ::flock(lock, LOCK_UN);
    ::close(lock);
    return data;
}

class SpinDaily : public ::testing::Test {
protected:
    fs::path work, data;
    void SetUp() override {
        const fs::path tutorial = TutorialDone();
        ASSERT_TRUE(fs::exists(tutorial / "preferences.sqlite")) << "the tutorial run did not finish";
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        work = fs::path(TB_TEST_WORK) / (std::string(info->name()) + "-" + std::to_string(::getpid()));
        fs::remove_all(work);
        data = work / "data";
        fs::create_directories(work);
        fs::copy(tutorial, data, fs::copy_options::recursive);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(work);
    }
    Json ok(const std::string& name, const std::string& steps) {
        RunResult r = play(work, name, data, steps);
        EXPECT_EQ(r.exitCode, 0) << read(work / (name + ".log")).substr(0, 4000);
        EXPECT_TRUE(r.report.is_object() && r.report["error"].is_null()) << (r.report.is_object() ? r.report["error"] : Json());
        // Every call of these screens is wired by the game's boot.
        if (r.report.is_object())
            for (const Json& l : r.report["log"]) {
                const std::string t = l["text"];
                EXPECT_EQ(t.find("LuckySpinController: "), std::string::npos) << t;
                EXPECT_EQ(t.find("loadDailyReward: not connected"), std::string::npos) << t;
                EXPECT_NE(l["level"], "error") << t;
            }
        return r.report;
    }

    static Json doc(const Json& report) { return Json::parse(report["prefs"]["DataSave"].get<std::string>()); }
    static int coins(const Json& report) { return report["prefs"].value("Coin", 0); }
    static int gems(const Json& report) { return doc(report).value("Diamond", 0); }
    // The dumps of a path, in the order they were taken.
    static std::vector<Json> dumps(const Json& report, const std::string& path) {
        std::vector<Json> out;
        for (const Json& n : report["nodes"])
            if (n["path"] == path) out.push_back(n);
        return out;
    }
    static bool shown(const Json& report, const std::string& path, std::size_t i) {
        const auto d = dumps(report, path);
        return i < d.size() && d[i]["active"].get<bool>();
    }
    static std::vector<std::string> eventNames(const Json& report) {
        std::vector<std::string> out;
        for (const Json& e : report["events"]) out.push_back(e["name"]);
        return out;
    }
    static int count(const Json& report, const std::string& name) {
        const auto n = eventNames(report);
        return int(std::count(n.begin(), n.end(), name));
    }
    static std::string dump(std::initializer_list<const char*> paths) {
        Json d = Json::array();
        for (const char* p : paths) d.push_back(p);
        return Json{{"dump", d}}.dump();
    }
};

// Waits out the loading scene and the launch ad, on a clock set to that time.
std::string startAt(const std::string& utc) {
    return R"({"clock": ")" + utc + R"("}, {"wait": 9.0})";
}
std::string tap(const char* path) { return Json{{"tap", path}}.dump(); }

TEST_F(SpinDaily, DailyTrackOpensByItselfOncePaysEachDayInOrderAndIsDoneAfterSeven) {
    // Day 1: the panel is up by itself with the red dot; a claim pays 10
    // coins as the pieces land, once; the panel shows the day taken.
    const Json first = ok("day1", "[" + startAt("2026-12-25T09:00:00Z") + "," +
                                      dump({kDaily, kDailyDot, kClaim, kClaimX2, kTaken}) + "," + tap(kClaim) +
                                      R"(, {"wait": 0.4},)" + dump({"Canvas/DailyRewardPanel/Header/Counters/CoinCounter/#0"}) +
                                      R"(, {"wait": 3.0},)" +
                                      dump({kDailyDot, kClaim, kClaimX2, kTaken, "Canvas/DailyRewardPanel/Header/Counters/CoinCounter/#0"}) +
                                      "," + tap(kDailyClose) + R"(, {"wait": 1.0}, {"tap": "Canvas/MenuPanel/PlayButton"},
                                        {"wait": 2.0}, {"tap": "Canvas/WeaponsAdsPanel/Box/NoThanks"},
                                        {"wait": 3.0}, {"tap": "Canvas/IngamePanel/TopBar/HomeButton"}, {"wait": 3.0},)" +
                                      dump({kDaily}) + "]");
    ASSERT_TRUE(first.is_object());
    EXPECT_TRUE(shown(first, kDaily, 0));
    EXPECT_TRUE(shown(first, kDailyDot, 0));
    EXPECT_TRUE(shown(first, kClaim, 0));
    EXPECT_TRUE(shown(first, kClaimX2, 0));
    EXPECT_FALSE(shown(first, kTaken, 0));
    const int before = 700;  // the tutorial's three wins
    EXPECT_EQ(coins(first), before + 10);
    EXPECT_EQ(doc(first)["DailyRewardDayCount"], 1);
    EXPECT_EQ(doc(first)["DailyRewardDate"], "25:12:2026");
    EXPECT_EQ(count(first, "earn_daily_day_0"), 1);
    // Stored at once, shown as the coins land.
    EXPECT_EQ(dumps(first, "Canvas/DailyRewardPanel/Header/Counters/CoinCounter/#0")[0]["text"], std::to_string(before));
    EXPECT_EQ(dumps(first, "Canvas/DailyRewardPanel/Header/Counters/CoinCounter/#0")[1]["text"],
              std::to_string(before + 10));
    EXPECT_FALSE(shown(first, kDailyDot, 1));
    EXPECT_FALSE(shown(first, kClaim, 1));
    EXPECT_FALSE(shown(first, kClaimX2, 1));
    EXPECT_TRUE(shown(first, kTaken, 1));
    EXPECT_FALSE(shown(first, kDaily, 2)) << "opened by itself a second time in one run";

    // Same day, next launch: nothing to claim, no dot, no panel by itself.
    const Json again = ok("day1-again", "[" + startAt("2026-12-25T20:00:00Z") + "," + dump({kDaily, kDailyDot}) + "," +
                                            tap(kDailyButton) + R"(, {"wait": 1.0},)" + dump({kClaim, kTaken}) + "]");
    EXPECT_FALSE(shown(again, kDaily, 0));
    EXPECT_FALSE(shown(again, kDailyDot, 0));
    EXPECT_FALSE(shown(again, kClaim, 0));
    EXPECT_TRUE(shown(again, kTaken, 0));
    EXPECT_EQ(doc(again)["DailyRewardDayCount"], 1);

    // Three days missed: day 2 waits (the track is delayed, not reset); the
    // doubled claim pays 2 gems after the video.
    const int gemsBefore = gems(again);
    const Json late = ok("day2-late", "[" + startAt("2026-12-29T09:00:00Z") + "," + dump({kDaily, kDailyDot}) + "," +
                                          tap(kClaimX2) + R"(, {"wait": 2.0}, {"adAction": "watch"}, {"wait": 3.0}])");
    EXPECT_TRUE(shown(late, kDaily, 0));
    EXPECT_TRUE(shown(late, kDailyDot, 0));
    EXPECT_EQ(doc(late)["DailyRewardDayCount"], 2);
    EXPECT_EQ(gems(late), gemsBefore + 2);
    EXPECT_EQ(count(late, "earn_daily_day_1"), 1);

    // The device date set back a day: no claim, and the taken days stay.
    const Json back = ok("clock-back", "[" + startAt("2026-12-28T09:00:00Z") + "," + dump({kDaily, kDailyDot}) + "," +
                                           tap(kDailyButton) + R"(, {"wait": 1.0},)" + dump({kClaim, kTaken}) + "]");
    EXPECT_FALSE(shown(back, kDaily, 0));
    EXPECT_FALSE(shown(back, kDailyDot, 0));
    EXPECT_FALSE(shown(back, kClaim, 0));
    EXPECT_EQ(doc(back)["DailyRewardDayCount"], 2);
    EXPECT_EQ(doc(back)["DailyRewardDate"], "29:12:2026");

    // Days 3 to 7 in one run, a day apart; day 7 doubled pays 200 coins, 8
    // gems and the costume; day 8 has nothing to claim.
    std::string steps = "[" + startAt("2026-12-30T09:00:00Z");
    for (int d = 3; d <= 7; ++d) {
        if (d > 3) steps += R"(, {"advanceClock": 86400}, {"wait": 0.5}, )" + tap(kDailyButton) + R"(, {"wait": 1.0})";
        steps += "," + tap(d == 7 ? kClaimX2 : kClaim);
        if (d == 7) steps += R"(, {"wait": 2.0}, {"adAction": "watch"})";
        steps += R"(, {"wait": 3.0}, )" + tap(kDailyClose) + R"(, {"wait": 0.6})";
    }
    steps += R"(, {"advanceClock": 86400}, {"wait": 0.5}, )" + tap(kDailyButton) + R"(, {"wait": 1.0},)" +
             dump({kClaim, kClaimX2, kTaken, kDailyDot}) + R"(, {"snapshot": "screenLayout"}])";
    const int coinsBefore = coins(back), gemsBefore7 = gems(back);
    const Json week = ok("week", steps);
    EXPECT_EQ(doc(week)["DailyRewardDayCount"], 7);
    EXPECT_EQ(coins(week), coinsBefore + 20 + 50 + 200);
    EXPECT_EQ(gems(week), gemsBefore7 + 2 + 3 + 8);
    const Json owned = doc(week)["CostumeUnlock"];
    EXPECT_EQ(std::count(owned.begin(), owned.end(), "Armor_1"), 1);
    EXPECT_EQ(doc(week)["CostumeChoose"], "Armor_1");
    for (int i = 2; i <= 6; ++i) EXPECT_EQ(count(week, "earn_daily_day_" + std::to_string(i)), 1) << i;
    EXPECT_FALSE(shown(week, kClaim, 0));
    EXPECT_FALSE(shown(week, kClaimX2, 0));
    EXPECT_FALSE(shown(week, kTaken, 0));
    EXPECT_FALSE(shown(week, kDailyDot, 0));
    // Every day taken: each card's check mark sits clear of its day and amounts.
    const Json& items = week["snapshots"].back()["value"]["items"];
    int marks = 0;
    for (int d = 1; d <= 7; ++d) {
        const std::string card = "Canvas/DailyRewardPanel/Box/Days/Day_" + std::to_string(d) + "/";
        const auto mark = std::find_if(items.begin(), items.end(), [&](const Json& i) { return i["path"] == card + "Check"; });
        if (mark == items.end()) continue;
        ++marks;
        const Json& m = (*mark)["rect"];
        for (const Json& i : items) {
            if (i["kind"] != "text" || i["path"].get<std::string>().rfind(card, 0) != 0) continue;
            const Json& ink = i["ink"];
            const bool apart = ink[2] <= m[0] || m[2] <= ink[0] || ink[3] <= m[1] || m[3] <= ink[1];
            EXPECT_TRUE(apart) << "day " << d << ": the check mark " << m << " covers " << i["text"] << " " << ink;
        }
    }
    EXPECT_EQ(marks, 7);
}

// The wheel's resting angle names the slot it stopped on (k * 45 plus up to
// 15 degrees either way, after fourteen turns back).
int slotOf(double angle) { return int(std::lround((angle + 5040.0) / 45.0)) % 8; }

TEST_F(SpinDaily, FreeSpinOncePerDayAndVideoSpinsPayAGemAndAPrize) {
    const std::string wheel = tap(kDailyClose) + R"(, {"wait": 1.0}, )" + tap(kSpinButton) + R"(, {"wait": 1.0})";
    const Json before = ok("before", "[" + startAt("2026-12-25T09:00:00Z") + "," + dump({kSpinDot}) + "," + wheel + "," +
                                         dump({kFreeSpin}) + "]");
    EXPECT_TRUE(shown(before, kSpinDot, 0));
    EXPECT_TRUE(shown(before, kFreeSpin, 0));

    // A free spin: exactly the prize the wheel stops on, and today stored.
    const Json free = ok("free", "[" + startAt("2026-12-25T09:00:00Z") + "," + wheel + "," + tap(kFreeSpin) +
                                     R"(, {"wait": 1.0},)" + dump({kFreeSpin}) + R"(, {"wait": 10.0},)" +
                                     dump({kSpinDot}) + "]");
    const Json spin = free["meta"]["luckySpin"];
    const int k = slotOf(spin["wheelAngle"].get<double>());
    const Json prize = spin["prizes"][k];
    SCOPED_TRACE("slot " + std::to_string(k) + " " + prize.dump());
    EXPECT_EQ(doc(free)["LuckySpinDate"], "25:12:2026");
    EXPECT_FALSE(shown(free, kFreeSpin, 0));
    EXPECT_FALSE(shown(free, kSpinDot, 0));
    const int dc = coins(free) - coins(before), dg = gems(free) - gems(before);
    const std::string kind = prize[0];
    if (kind == "Coin") {
        EXPECT_EQ(dc, std::stoi(prize[1].get<std::string>()));
        EXPECT_EQ(dg, 0);
    } else if (kind == "Diamond") {
        EXPECT_EQ(dg, std::stoi(prize[1].get<std::string>()));
        EXPECT_EQ(dc, 0);
    } else {
        EXPECT_EQ(kind, "Skin");
        EXPECT_EQ(doc(free)["SkinChoose"], prize[1]);
        EXPECT_EQ(dc + dg, 0);
    }

    // Gone for the rest of the day (and for a clock set back), back the next.
    const Json later = ok("later", "[" + startAt("2026-12-25T23:59:00Z") + "," + dump({kSpinDot}) + "," + wheel + "," +
                                       dump({kFreeSpin}) + "]");
    EXPECT_FALSE(shown(later, kSpinDot, 0));
    EXPECT_FALSE(shown(later, kFreeSpin, 0));
    const Json setBack = ok("set-back", "[" + startAt("2026-12-24T12:00:00Z") + "," + wheel + "," + dump({kFreeSpin}) + "]");
    EXPECT_FALSE(shown(setBack, kFreeSpin, 0));
    EXPECT_EQ(doc(setBack)["LuckySpinDate"], "25:12:2026");

    // After midnight UTC the open panel offers it again; then a video spin
    // adds one gem before the wheel turns, and its prize.
    const Json next = ok("next", "[" + startAt("2026-12-25T23:59:50Z") + "," + wheel + "," + dump({kFreeSpin}) +
                                     R"(, {"advanceClock": 30}, )" + tap(kSpinClose) + R"(, {"wait": 1.0}, )" + tap(kSpinButton) +
                                     R"(, {"wait": 1.0},)" + dump({kFreeSpin}) + "," + tap(kVideoSpin) +
                                     R"(, {"wait": 2.0}, {"adAction": "watch"}, {"wait": 0.5},)" + dump({"Canvas/LuckySpinPanel/Header/Bar/Counters/GemCounter/#0"}) +
                                     R"(, {"wait": 10.0}])");
    EXPECT_FALSE(shown(next, kFreeSpin, 0));
    EXPECT_TRUE(shown(next, kFreeSpin, 1));
    const Json vspin = next["meta"]["luckySpin"];
    const int vk = slotOf(vspin["wheelAngle"].get<double>());
    const Json vprize = vspin["prizes"][vk];
    const std::string vkind = vprize[0];
    const int vdc = coins(next) - coins(setBack), vdg = gems(next) - gems(setBack);
    EXPECT_EQ(vdg, 1 + (vkind == "Diamond" ? std::stoi(vprize[1].get<std::string>()) : 0)) << vprize;
    EXPECT_EQ(vdc, vkind == "Coin" ? std::stoi(vprize[1].get<std::string>()) : 0) << vprize;
    EXPECT_EQ(doc(next)["LuckySpinDate"], "25:12:2026") << "a video spin keeps the free one";
    // The video's gem shows at once; the prize only as its pieces land.
    EXPECT_EQ(dumps(next, "Canvas/LuckySpinPanel/Header/Bar/Counters/GemCounter/#0").at(0)["text"],
              std::to_string(gems(setBack) + 1));
}

// The app killed n frames after the claim's tap: after the restart the day is
// either taken with its coins, or still there to take; never half of it.
TEST_F(SpinDaily, AClaimOrSpinCutShortByClosingTheAppIsWholeOrNotThere) {
    const fs::path start = work / "start";
    fs::copy(data, start, fs::copy_options::recursive);
    struct Cut {
        const char* tapPath;
        int frames;
    };
    int claimsKept = 0, claimsGone = 0;
    for (const Cut& cut : {Cut{kClaim, 0}, Cut{kClaim, 1}, Cut{kClaim, 2}, Cut{kClaim, 20}, Cut{kClaim, 90},
                           Cut{kFreeSpin, 0}, Cut{kFreeSpin, 1}, Cut{kFreeSpin, 200}}) {
        const bool spin = std::string(cut.tapPath) == kFreeSpin;
        SCOPED_TRACE(std::string(spin ? "spin" : "claim") + " killed after " + std::to_string(cut.frames) + " frames");
        fs::remove_all(data);
        fs::copy(start, data, fs::copy_options::recursive);
        std::string steps = "[" + startAt("2026-12-25T09:00:00Z");
        if (spin) steps += "," + tap(kDailyClose) + R"(, {"wait": 1.0}, )" + tap(kSpinButton) + R"(, {"wait": 1.0})";
        steps += "," + tap(cut.tapPath) + R"(, {"frames": )" + std::to_string(cut.frames) + R"(}, {"kill": true}])";
        const RunResult killed = play(work, "killed", data, steps);
        EXPECT_TRUE(killed.killed) << "exit " << killed.exitCode;

        const Json after = ok("after", "[" + startAt("2026-12-25T09:00:05Z") + "]");
        ASSERT_TRUE(after.is_object());
        const Json d = doc(after);
        const int dc = coins(after) - 700;
        if (!spin) {
            const int days = d["DailyRewardDayCount"];
            EXPECT_TRUE((days == 0 && dc == 0 && d["DailyRewardDate"] == "") ||
                        (days == 1 && dc == 10 && d["DailyRewardDate"] == "25:12:2026"))
                << "days " << days << ", coins +" << dc;
            (days == 1 ? claimsKept : claimsGone) += 1;
            // Taken: the panel waits for tomorrow; not taken: it offers day 1.
            EXPECT_EQ(after["meta"]["daily"]["claimableSlot"], days == 0 ? "Day_1" : "");
        } else {
            const bool spun = d["LuckySpinDate"] == "25:12:2026";
            const int dg = d.value("Diamond", 0);
            const Json skins = d["SkinUnlock"];
            const bool skin = skins.size() > 1;
            const int prizes = (dc > 0) + (dg > 0) + skin;
            EXPECT_EQ(prizes, spun ? 1 : 0) << "coins +" << dc << ", gems +" << dg << ", skins " << skins;
            EXPECT_EQ(after["meta"]["luckySpin"]["freeSpinShown"], !spun);
        }
    }
    // The cuts fall on both sides of the claim's write.
    EXPECT_GT(claimsKept, 0);
    EXPECT_GT(claimsGone, 0);
}

// A panel tapped open again while it is still shrinking away stays open.
TEST_F(SpinDaily, SettingsReopenedWhileClosingStayOpen) {
    const char* settings = "Canvas/SettingPanel";
    const char* open = "Canvas/MenuPanel/SettingsButton";
    const char* close = "Canvas/SettingPanel/Board/Close";
    const Json r = ok("reopen", "[" + startAt("2026-12-25T09:00:00Z") + "," + tap(kDailyClose) + R"(, {"wait": 1.0}, )" +
                                    tap(open) + R"(, {"wait": 0.8}, )" + tap(close) + R"(, {"wait": 0.25}, )" + tap(open) +
                                    R"(, {"wait": 1.0}, )" + dump({settings}) + "," + tap(close) + R"(, {"wait": 1.0}, )" +
                                    dump({settings}) + "]");
    ASSERT_TRUE(r.is_object());
    EXPECT_TRUE(shown(r, settings, 0)) << "hidden by the close it interrupted";
    EXPECT_FALSE(shown(r, settings, 1));
}

}  // namespace
