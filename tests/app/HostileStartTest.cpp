// The real towerbrawl, headless, against what players' machines and the
// network can hand it: a damaged or hostile save, a hostile remote
// configuration, a bad level pack, a bad script, stale files of a killed
// run, and the rate popup's second showing. Each must start and play on, or
// stop with its documented exit code; never crash or hang.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/GameProcess.h"
#include "tests/support/LoopbackHttpServer.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace tb {
namespace {

// Gives each test its own folder and plays the game as a separate process, so a crash is seen as a
// signal and does not end the test program. The data folder lives as long as the test: a second
// run() on it is a second launch with the first one's save.
class HostileStart : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        // Process id and test name keep tests that run at the same time out of each other's
        // folders.
        dir = fs::temp_directory_path() /
              ("tb-hostile-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    // Setting TB_KEEP leaves the folder in place, so logs and reports can be read after a failure.
    void TearDown() override { if (!getenv("TB_KEEP")) fs::remove_all(dir); }

    fs::path data() const { return dir / "data"; }
    fs::path db() const { return data() / "preferences.sqlite"; }
    std::string dataArg() const { return "--data-dir " + test::Quote(data().string()); }

    // Given args replace the data folder argument, they are not added to it. A test that passes
    // "--fresh" and also wants this fixture's data folder has to name it itself. The fixed seed
    // keeps runs alike.
    test::GameRun run(const std::string& name, const std::string& steps, const std::string& args = "",
                      const std::string& env = "") {
        return test::RunGame(TB_TOWERBRAWL, dir, name, R"({"seed": 4, "steps": )" + steps + "}",
                             args.empty() ? dataArg() : args, env);
    }

    // Writes a text straight into the preference database, as a damaged
    // disk or a hand edit would leave it.
    void storeText(const std::string& key, const std::string& text) {
        // Needs an earlier run, because the prefs table must already exist, and no game running on
        // the file. The integer column is set to NULL so the row holds nothing but the text.
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(db().c_str(), &h), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(h,
                                     "INSERT INTO prefs (key, int_value, text_value) VALUES (?1, NULL, ?2) ON "
                                     "CONFLICT(key) DO UPDATE SET int_value = NULL, text_value = excluded.text_value",
                                     -1, &s, nullptr),
                  SQLITE_OK);
        sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        // The length is passed, so the text is stored whole even if it holds a zero byte; the key
        // above ends at its first one.
        sqlite3_bind_text(s, 2, text.data(), int(text.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
        // The statement must go first: sqlite3_close refuses to close a connection that still has
        // one.
        sqlite3_finalize(s);
        sqlite3_close(h);
    }

    // The output is cut to 4000 characters to keep failures readable. A failed ASSERT leaves just
    // this helper, so the calling test goes on.
    static void expectCleanExit(const test::GameRun& r) {
        EXPECT_EQ(r.signal, 0) << r.output.substr(0, 4000);
        EXPECT_EQ(r.exitCode, 0) << r.output.substr(0, 4000);
        ASSERT_TRUE(r.report.is_object()) << r.output.substr(0, 4000);
        EXPECT_TRUE(r.report["error"].is_null()) << r.report["error"];
    }
};

// The play scene comes up about 4.5 s in; a notice shows for 2.5 s.
constexpr const char* kReturning = R"([{"wait": 5.5}, {"dump": ["OverlayCanvas/NoticePopup",
                                      "OverlayCanvas/NoticePopup/Text"]}, {"wait": 1}])";

// Built by loops, so the depth costs the test no stack. Depth 2 with brackets gives "[[]]".
std::string Nested(std::size_t depth, const std::string& open, const std::string& close) {
    std::string s;
    s.reserve(depth * (open.size() + close.size()));
    for (std::size_t i = 0; i < depth; ++i) s += open;
    for (std::size_t i = 0; i < depth; ++i) s += close;
    return s;
}

TEST_F(HostileStart, TheRatePopupShownASecondTimeIsSeenAndAnswered) {
    // Developer keys stand in for playing levels 1 to 9; the popup itself is
    // answered by taps. "Later" shrinks its board; the next showing must
    // bring it back, or its backdrop swallows every tap of the win panel.
    std::string jumps3 = R"({"key": "N"}, {"wait": 3}, {"key": "N"}, {"wait": 3}, {"key": "N"}, {"wait": 3},)";
    // Three jumps lead from level 1 to level 4. After that win the game moves on to level 5, and
    // four more jumps lead to level 9.
    std::string jumps4 = jumps3 + R"({"key": "N"}, {"wait": 3},)";
    // Each showing dumps the popup twice, open and after "Later", but the board once. Two showings
    // therefore give the four and two dumps counted below.
    const std::string popup =
        R"({"key": "W"}, {"wait": 5}, {"dump": ["Canvas/RatePopup", "Canvas/RatePopup/#0"]},
           {"tap": "Canvas/RatePopup/#0/Later"}, {"wait": 1.5}, {"dump": ["Canvas/RatePopup"]},)";
    const std::string steps = R"([{"wait": 7},)" + jumps3 + popup + R"({"tap": "Canvas/WinPanel/#3/#2/#1"}, {"wait": 6},)" +
                              jumps4 + popup + R"({"wait": 1}])";
    const auto r = run("rate", steps, "--fresh", "TB_DEVELOPER_KEYS=1");
    expectCleanExit(r);
    const auto shown = r.Dumps("Canvas/RatePopup"), board = r.Dumps("Canvas/RatePopup/#0");
    ASSERT_EQ(shown.size(), 4u);
    ASSERT_EQ(board.size(), 2u);
    // Showing k has its open dump at 2k and its closed one at 2k + 1, so the second showing uses 2
    // and 3.
    for (int k : {0, 1}) {
        SCOPED_TRACE(k == 0 ? "after level 4" : "after level 9");
        EXPECT_EQ(shown[std::size_t(2 * k)]["active"], true);
        // Full scale at the second showing proves that the shrink from the first "Later" was
        // undone.
        EXPECT_EQ(board[std::size_t(k)]["scale"], Json::array({1.0, 1.0, 1.0}));
        EXPECT_EQ(shown[std::size_t(2 * k + 1)]["active"], false) << "\"Later\" closes it";
    }
    EXPECT_EQ(r.report["session"]["savedLevel"], 9);
}

TEST_F(HostileStart, TheWinPanelsBonusTappedJustAfterTheRatePopupsLaterIsTaken) {
    // Developer keys stand in for playing levels 1 to 9; every offer on the
    // way is declined. The popup's "Later" shrinks it away for 0.4 s: a tap on
    // the bonus past the buttons' 0.2 s guard must reach the bonus, not the
    // shrinking popup's backdrop.
    const std::string declines = R"("dismiss": ["Canvas/WeaponsAdsPanel/Box/NoThanks",
        "Canvas/RewardAdsPlayPanel/Box/SkipButton", "Canvas/DailyRewardPanel/Box/Card/Close"])";
    // Waits for the game to be ready instead of for a fixed time, and closes the listed offers
    // should they come up on the way.
    const std::string playable = R"({"waitUntil": "playable", "timeout": 30, )" + declines + "},";
    const std::string jump = R"({"key": "N"}, {"wait": 1},)" + playable;
    const std::string popup = R"({"key": "W"}, {"waitUntil": "Canvas/RatePopup/Board/Later", "timeout": 15},
        {"tap": "Canvas/RatePopup/Board/Later"},)";
    const std::string collect = R"({"waitUntil": "Canvas/WinPanel/Body/Buttons/CollectButton", "timeout": 10},
        {"tap": "Canvas/WinPanel/Body/Buttons/CollectButton"},)";
    // The first win is collected the plain way, so just the second, after level 9, taps the bonus.
    // Its wait of 0.25 s falls between the 0.2 s guard and the end of the 0.4 s shrink; a shorter
    // or longer one would miss the case.
    const std::string steps = "[" + playable + jump + jump + jump + popup + collect + playable + jump + jump + jump +
                              jump + popup + R"({"wait": 0.25}, {"tap": "Canvas/WinPanel/Body/Buttons/BonusButton"},
        {"wait": 3}, {"snapshot": "ads"}, {"adAction": "watch"}, {"wait": 4}, {"snapshot": "ads"}])";
    const auto r = run("rate-bonus", steps, "", "TB_DEVELOPER_KEYS=1");
    expectCleanExit(r);
    ASSERT_EQ(r.report["snapshots"].size(), 2u);
    const Json& during = r.report["snapshots"][0]["value"]["screen"];
    EXPECT_EQ(during["showing"], true) << "the bonus's video is up";
    EXPECT_EQ(during["type"], "Rewarded");
    // The second snapshot is taken after the video was watched, so the reward must be counted
    // exactly once.
    EXPECT_EQ(r.report["snapshots"][1]["value"]["counters"]["reward"], 1);
    // The level's 100 coins, then its bonus at least once more.
    EXPECT_GE(r.report["prefs"]["Coin"].get<int>(), 200) << r.report["prefs"]["Coin"];
    // levelCurrent counts from 0, so 9 is the tenth level.
    EXPECT_EQ(r.report["session"]["levelCurrent"], 9) << "the bonus goes on to the next level";
}

TEST_F(HostileStart, AScriptNumberOutOfRangeIsABadScriptWithAReport) {
    // Both numbers are beyond the range of a double. They have to be refused while parsing, or the
    // script would ask for an endless wait or a senseless frame count.
    for (const char* steps : {R"([{"wait": 1e999}])", R"([{"frames": -1e999}])"}) {
        SCOPED_TRACE(steps);
        const auto r = run("bad-number", steps, "--fresh");
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        ASSERT_TRUE(r.report.is_object()) << "a report even for a bad script";
        EXPECT_NE(r.report["error"].get<std::string>().find("not valid JSON"), std::string::npos) << r.report["error"];
    }
    // The script is far deeper than a recursive reader's stack could be relied on to hold, so the
    // depth has to be refused before that.
    const auto deep = run("deep-script", "[" + Nested(300000, "[", "]") + "]", "--fresh");
    EXPECT_EQ(deep.exitCode, 2) << deep.output.substr(0, 2000);
    ASSERT_TRUE(deep.report.is_object());
    EXPECT_NE(deep.report["error"].get<std::string>().find("nested deeper"), std::string::npos);
}

TEST_F(HostileStart, ASaveDocumentNestedVeryDeepIsKeptAsideAndTheGameStarts) {
    // Creates the database and its table, which storeText writes into.
    expectCleanExit(run("first", R"([{"wait": 2}])"));
    // Valid JSON, so only a depth limit stops it before writing it recurses.
    storeText("DataSave", R"({"Level":5,"Junk":)" + Nested(100000, R"({"a":)", "}") + "}");
    const auto r = run("deep", kReturning);
    expectCleanExit(r);
    EXPECT_TRUE(r.LogHas("nested deeper than")) << r.output.substr(0, 2000);
    EXPECT_TRUE(r.report["prefs"].contains("DataSave_corrupt")) << "the damaged text is kept for support";
    // Level stands before the deep member in the text, and its 5 must survive although the
    // document as a whole is refused.
    EXPECT_EQ(r.report["session"]["savedLevel"], 5) << "the readable members are carried on";
    EXPECT_EQ(r.report["session"]["present"], true) << "the play scene is up";
}

TEST_F(HostileStart, ADamagedPreferenceDatabaseIsMovedAsideTheGameStartsAndThePlayerIsTold) {
    expectCleanExit(run("first", R"([{"wait": 2}])"));
    // The game leaves its writes in the log; closing a plain connection
    // last folds them into the file.
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db().c_str(), &h), SQLITE_OK);
    // Without this the main file could lack pages that are still in the log, and the copy taken
    // below would not be a healthy database to damage.
    EXPECT_EQ(sqlite3_exec(h, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
    const std::string healthy = test::ReadAll(db());
    // The truncated case keeps 4196 bytes, so the file has to reach well past its first 4096 for
    // the cut to remove anything.
    ASSERT_GT(healthy.size(), 4096u);
    struct Case {
        const char* why;
        std::string bytes;
    } cases[] = {
        {"not a database", std::string(8192, 'x')},
        {"truncated", healthy.substr(0, 4096 + 100)},
        {"scribbled header", std::string(100, char(0xA5)) + healthy.substr(100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A log left over from the run before could be replayed over the damaged bytes and hide
        // the damage.
        for (const char* side : {"-wal", "-shm"}) fs::remove(db().string() + side);
        std::ofstream(db(), std::ios::binary | std::ios::trunc) << c.bytes;
        const auto r = run("damaged", kReturning);
        expectCleanExit(r);
        EXPECT_TRUE(r.LogHas("was damaged; kept it as")) << r.output.substr(0, 3000);
        const auto text = r.Dumps("OverlayCanvas/NoticePopup/Text");
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text[0]["text"], "Your saved data was damaged. What could be read has been kept.");
        EXPECT_EQ(r.Dumps("OverlayCanvas/NoticePopup")[0]["active"], true);
        // The next start is an ordinary one on the new file.
        const auto again = run("again", kReturning);
        expectCleanExit(again);
        // Finding no damage the second time shows that the file was really replaced, not just
        // reported.
        EXPECT_FALSE(again.LogHas("was damaged"));
    }
    // One file per case: a later case must not overwrite an earlier one's copy. Log and
    // shared-memory files that go with a copy are left out of the count.
    int kept = 0;
    for (const auto& e : fs::directory_iterator(data()))
        if (e.path().filename().string().find("preferences.sqlite.damaged-") == 0 &&
            e.path().filename().string().find("-wal") == std::string::npos &&
            e.path().filename().string().find("-shm") == std::string::npos)
            ++kept;
    EXPECT_EQ(kept, 3) << "every damaged file is kept for support";
}

TEST_F(HostileStart, AZeroLengthDatabaseIsANewPlayer) {
    // Opening the stream creates the file and nothing is written to it. SQLite takes an empty file
    // as an empty database, so this is no damage.
    std::ofstream(db(), std::ios::binary).flush();
    const auto r = run("empty", R"([{"wait": 7}])");
    expectCleanExit(r);
    EXPECT_FALSE(r.LogHas("was damaged"));
    EXPECT_EQ(r.report["session"]["menu"], false) << "a new player goes straight into level 1";
    EXPECT_EQ(r.report["session"]["levelCurrent"], 0);
}

TEST_F(HostileStart, AHostileRemoteConfigurationAnswerIsRefusedAndTheStoredSectionsStay) {
    // Sections as the game stores them without any remote answer.
    const auto first = run("first", R"([{"wait": 8}])");
    expectCleanExit(first);
    // Kept as the reference: after a refused answer the stored section must equal this text
    // exactly.
    const Json before = first.report["prefs"];
    ASSERT_TRUE(before.contains("IngameConfig")) << before.dump().substr(0, 500);
    // The same sections with one changed value, padded to a size.
    Json changed = Json::parse(before["IngameConfig"].get<std::string>());
    // A marker value: finding 77 in the store later means the answer was applied.
    changed["levelMaxFreeRewardWin"] = 77;
    // Each section is sent as a string holding JSON, the way the game stores it. The padding is a
    // member of its own, so the section stays the same at any size; the body ends slightly above
    // padTo because the member's name and quotes come on top.
    auto answer = [&](std::size_t padTo) {
        Json a = Json::object();
        for (const char* name : {"IngameConfig"}) a[name] = changed.dump();
        std::string body = a.dump();
        if (body.size() < padTo) {
            a["Padding"] = std::string(padTo - body.size(), 'p');
            body = a.dump();
        }
        return body;
    };
    // The accepted answer has to stay last. The cases share one data folder, and its 77 would
    // break the comparison with the earlier section in a case that followed.
    struct Case {
        const char* why;
        std::string body;
        const char* logged;
        bool applied;
    } cases[] = {
        {"2 MiB answer", answer(2u << 20), "larger than 1048576 bytes", false},
        {"nested 200,000 deep", R"({"IngameConfig":)" + Nested(200000, "[", "]") + "}", "nested deeper than", false},
        // The same answer within the cap is taken: the refusals above are the cap's doing.
        {"small answer", answer(1000), nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        test::LoopbackHttpServer server([&](const test::HttpRequest&) { return test::HttpResponse(200, c.body); });
        const auto r = run("remote", R"([{"wait": 12}])", "", "TB_REMOTE_CONFIG_URL=" + server.Url("/config"));
        expectCleanExit(r);
        // Without a request the refusal cases would pass for the wrong reason, with the stored
        // section simply untouched.
        EXPECT_GE(server.RequestCount(), 1u);
        const Json stored = Json::parse(r.report["prefs"]["IngameConfig"].get<std::string>(), nullptr, false);
        if (c.applied) {
            EXPECT_EQ(stored["levelMaxFreeRewardWin"], 77);
        } else {
            EXPECT_TRUE(r.LogHas(c.logged)) << r.output.substr(0, 3000);
            EXPECT_EQ(r.report["prefs"]["IngameConfig"], before["IngameConfig"]);
            EXPECT_FALSE(r.report["prefs"].contains("Padding"));
        }
    }
}

TEST_F(HostileStart, ALevelPackEntryMustBeARegularFileUnderTheSizeLimit) {
    const fs::path fifo = dir / "pipe.json";
    // Nobody writes to this pipe, so opening it for reading would block for good. The game has to
    // look at the kind of file first.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path big = dir / "big.json";
    {
        // The inner block closes the stream, so all of the roughly 9 MiB is on disk before the
        // game reads it.
        std::ofstream out(big, std::ios::binary);
        out << "{\"levelId\": 1, \"pad\": \"" << std::string(9u << 20, 'x') << "\"}";
    }
    struct Case {
        std::string entry;
        const char* why;
    } cases[] = {{"/dev/zero", "is not a regular file"},
                 {fifo.string(), "is not a regular file"},
                 {big.string(), "is larger than"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const fs::path pack = dir / "pack.json";
        Json list = Json::object();
        list["levelDataScriptables"] = Json::array({c.entry});
        std::ofstream(pack, std::ios::trunc) << list.dump();
        // The pack itself is a valid list with one entry, so the start fails over that entry
        // alone.
        const auto r = run("pack-run", R"([{"wait": 1}])", "--fresh --level-pack " + test::Quote(pack.string()));
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exitCode, 3) << "the game did not start, and says why";
        EXPECT_TRUE(r.LogHas(c.why)) << r.output.substr(0, 2000);
    }
}

TEST_F(HostileStart, AFullDiskIsToldToThePlayerAndProgressIsSavedOnceThereIsRoom) {
    // A new player wins level 1 while the disk under the save fills up after
    // the start; in the second case it frees up again a little later.
    const std::string steps = R"([{"wait": 7}, {"dragHero": [1, 0]}, {"wait": 3.5}, {"dragHero": [1, 1]}, {"wait": 6},
                                  {"dump": ["OverlayCanvas/NoticePopup/Text"]}, {"wait": 8},
                                  {"dump": ["OverlayCanvas/NoticePopup/Text"]}])";
    struct Case {
        const char* why;
        // Otherwise the number of writes refused before the disk has room again.
        int refusedWrites;  // 0: the disk stays full
    } cases[] = {{"stays full", 0}, {"frees up", 25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Both cases need a new player, so the second must not find the first one's save.
        fs::remove_all(data());
        fs::create_directories(data());
        // The shim is preloaded into the game and lets writes through until its count of 100, so
        // the start itself succeeds. An address-sanitizer build would otherwise refuse to run with
        // another library loaded ahead of its runtime.
        const auto r = run("full", steps, "",
                           "LD_PRELOAD=" + test::Quote(TB_FULL_DISK_SHIM) +
                               " ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 TB_FULL_DISK_AFTER=100"
                               " TB_FULL_DISK_FOR=" + std::to_string(c.refusedWrites));
        expectCleanExit(r);
        EXPECT_EQ(r.report["session"]["savedLevel"], 1) << "the won level is kept in memory";
        const auto texts = r.Dumps("OverlayCanvas/NoticePopup/Text");
        ASSERT_EQ(texts.size(), 2u);
        int refusals = 0;
        // Adds 1 for each error line that begins with this text; a match further along a line does
        // not count.
        for (const auto& line : r.LogLines("error")) refusals += line.find("SaveGame: the store refused") == 0;
        EXPECT_EQ(refusals, 1) << "told once, not once per write";
        // The report's prefs show what reached the store, while its session shows what the game
        // holds in memory. The two differ as long as the disk is full.
        const Json onDisk = Json::parse(r.report["prefs"]["DataSave"].get<std::string>(), nullptr, false);
        if (c.refusedWrites == 0) {
            EXPECT_EQ(texts[1]["text"], "Progress cannot be saved right now. Free some storage space.");
            EXPECT_EQ(onDisk["Level"], 0) << "nothing is written while the disk is full";
        } else {
            // The second dump comes 8 s after the first, by which time the refused writes are used
            // up and a later attempt has gone through.
            EXPECT_EQ(texts[1]["text"], "Progress is being saved again.");
            EXPECT_EQ(onDisk["Level"], 1) << "saved once there was room";
        }
    }
}

TEST_F(HostileStart, StaleAnalyticsQueueTemporariesOfAKilledRunAreRemovedAtStart) {
    for (int i = 0; i < 3; ++i)
        std::ofstream(data() / (".analytics-queue.jsonl.tmp" + std::to_string(1000 + i))) << std::string(4096, 'q');
    // Has a similar ending but not the queue's prefix, so it shows that the removal goes by the
    // full name pattern.
    std::ofstream(data() / "keep.tmp1") << "not ours";
    // A collector that cannot be reached: the queue is in use.
    const auto r = run("stale", R"([{"wait": 6}])", "", "TB_ANALYTICS_COLLECTOR_URL=http://127.0.0.1:9/collect");
    expectCleanExit(r);
    int left = 0;
    // rfind from position 0 is a starts-with test, and each match adds 1.
    for (const auto& e : fs::directory_iterator(data()))
        left += e.path().filename().string().rfind(".analytics-queue.jsonl.tmp", 0) == 0;
    EXPECT_EQ(left, 0);
    EXPECT_TRUE(fs::exists(data() / "keep.tmp1"));
    // Three were planted above, so the logged count also shows that keep.tmp1 was not among them.
    EXPECT_TRUE(r.LogHas("removed 3 stale temporary file(s)"));
}

}  // namespace
}  // namespace tb
