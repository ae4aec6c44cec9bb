// The real towerbrawl, headless from the loading scene: a new player on a
// fresh data folder plays the three tutorial levels through the drag input,
// and the next launch on the same folder opens the home menu.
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

#include "engine/platform/PreferenceStore.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

class FirstLaunch : public ::testing::Test {
protected:
    fs::path dir, dataDir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tb-first-launch-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::remove_all(dir);
        if (!dataDir.empty()) fs::remove_all(dataDir);
    }

    static std::string quote(const std::string& s) { return "'" + s + "'"; }
    static std::string read(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Plays steps headless with the given storage options; the parsed report.
    Json play(const std::string& name, const std::string& storage, const std::string& steps) {
        const fs::path script = dir / (name + ".json"), report = dir / (name + "-report.json");
        std::ofstream(script) << R"({"seed": 5, "steps": )" << steps << "}";
        const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY " + quote(TB_TOWERBRAWL) + " --headless " + storage +
                                " --script " + quote(script.string()) + " --report " + quote(report.string()) + " >" +
                                quote((dir / (name + ".log")).string()) + " 2>&1";
        const int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read(dir / (name + ".log"));
        return Json::parse(read(report), nullptr, false);
    }

    // Node dumps by path, in the order they were taken.
    static std::vector<Json> dumps(const Json& report, const std::string& path) {
        std::vector<Json> out;
        for (const Json& n : report["nodes"])
            if (n["path"] == path) out.push_back(n);
        return out;
    }
    static std::vector<std::string> names(const Json& report) {
        std::vector<std::string> out;
        for (const Json& e : report["events"]) out.push_back(e["name"]);
        return out;
    }
    static int count(const Json& report, const std::string& name) {
        int n = 0;
        for (const Json& e : report["events"]) n += e["name"] == name;
        return n;
    }
    static Json param(const Json& event, const std::string& name) {
        for (const Json& p : event["parameters"])
            if (p["name"] == name) return p["value"];
        return nullptr;
    }
    // The analytics events among the wanted ones, as "name" or "name level_N".
    static std::vector<std::string> story(const Json& report, const std::vector<std::string>& wanted) {
        std::vector<std::string> out;
        for (const Json& e : report["events"]) {
            const std::string n = e["name"];
            if (std::find(wanted.begin(), wanted.end(), n) == wanted.end()) continue;
            const Json level = param(e, "level_name");
            out.push_back(level.is_string() ? n + " " + level.get<std::string>() : n);
        }
        return out;
    }
};

constexpr const char* kBarText = "LoadingCanvas/LoadingPanel/#1/#1";
constexpr const char* kBarFill = "LoadingCanvas/LoadingPanel/#1/#0";
constexpr const char* kBonus = "Canvas/WinPanel/#3/#2/#0";

int percent(const Json& node) {
    const std::string t = node["text"].is_string() ? node["text"].get<std::string>() : "";
    return t.size() > 1 && t.back() == '%' ? std::stoi(t.substr(0, t.size() - 1)) : -1;
}

TEST_F(FirstLaunch, NewPlayerGoesFromTheLoadingBarThroughTheTutorialLevels) {
    const std::string bar = std::string(R"({"dump": [")") + kBarText + R"(", ")" + kBarFill + R"("]})";
    const std::string steps = "[" + std::string(R"({"wait": 1.0}, )") + bar + R"(, {"wait": 2.7}, )" + bar +
                              R"(, {"wait": 0.2}, )" + bar + R"(,
        {"wait": 2.0},
        {"dump": ["Hints/HintLv1_0", "Canvas/MenuPanel", "Canvas/IngamePanel/#1", "Canvas/IngamePanel/#2"]},
        {"dragHero": [1, 0]}, {"wait": 3.5}, {"dump": ["Hints/HintLv1_0", "Hints/HintLv1_1"]},
        {"dragHero": [1, 1]}, {"wait": 6}, {"dump": ["Hints/HintLv1_1", "Canvas/WinPanel"]},
        {"tap": ")" + kBonus + R"("}, {"wait": 7.5},
        {"dump": ["Hints/HintLv2_0"]},
        {"dragHero": [1, 0]}, {"wait": 3.5}, {"dump": ["Hints/HintLv2_0"]},
        {"dragHero": [1, 1]}, {"wait": 3.5},
        {"dragHero": [2, 0]}, {"wait": 6},
        {"tap": ")" + kBonus + R"("}, {"wait": 7.5},
        {"dump": ["Canvas/WeaponsAdsPanel"]}, {"tap": "Canvas/WeaponsAdsPanel/Box/NoThanks"}, {"wait": 0.5},
        {"dump": ["Hints/HintLv3_0"]},
        {"dragHero": [1, 0]}, {"wait": 3.5}, {"dump": ["Hints/HintLv3_0"]},
        {"dragHero": [0, 0]}, {"wait": 3.5}, {"dump": ["Hints/HintLv3_0"]},
        {"dragHero": [1, 0]}, {"wait": 12}])";
    const Json r = play("new", "--fresh", steps);
    ASSERT_TRUE(r.is_object());
    ASSERT_TRUE(r["error"].is_null()) << r["error"];

    // The bar counts up on its own, then holds at its fake mark (59 % to 78 %).
    const std::vector<Json> text = dumps(r, kBarText), fill = dumps(r, kBarFill);
    ASSERT_EQ(text.size(), 3u);
    const int early = percent(text[0]), held = percent(text[1]);
    EXPECT_GT(early, 10);
    EXPECT_LT(early, 59);
    EXPECT_GE(held, 59);
    EXPECT_LE(held, 78);
    EXPECT_EQ(percent(text[2]), held) << "the count holds until the load starts";
    EXPECT_NEAR(fill[0]["fields"]["Image"]["fillAmount"].get<double>(), early / 100.0, 1e-4);
    EXPECT_NEAR(fill[1]["fields"]["Image"]["fillAmount"].get<double>(), held / 100.0, 1e-4);

    // Level 1 at once: its first hint, no home menu, the bottom bar hidden.
    EXPECT_EQ(dumps(r, "Hints/HintLv1_0")[0]["active"], true);
    EXPECT_EQ(dumps(r, "Canvas/MenuPanel")[0]["active"], false);
    EXPECT_EQ(dumps(r, "Canvas/IngamePanel/#1")[0]["activeSelf"], false);
    EXPECT_EQ(dumps(r, "Canvas/IngamePanel/#2")[0]["activeSelf"], false);
    // Each hint gives way to the next as its floor is taken.
    EXPECT_EQ(dumps(r, "Hints/HintLv1_0")[1]["active"], false);
    const std::vector<Json> lv1_1 = dumps(r, "Hints/HintLv1_1");
    EXPECT_EQ(lv1_1[0]["active"], true);
    EXPECT_EQ(lv1_1[1]["active"], false);
    EXPECT_EQ(dumps(r, "Canvas/WinPanel")[0]["active"], true);
    const std::vector<Json> lv2 = dumps(r, "Hints/HintLv2_0");
    EXPECT_EQ(lv2[0]["active"], true);
    EXPECT_EQ(lv2[1]["active"], false);
    // The third level offers a weapon first; declined, play starts.
    EXPECT_EQ(dumps(r, "Canvas/WeaponsAdsPanel")[0]["active"], true);
    const std::vector<Json> lv3 = dumps(r, "Hints/HintLv3_0");
    EXPECT_EQ(lv3[0]["active"], false) << "shown only once the hero stands beside the weapon";
    EXPECT_EQ(lv3[1]["active"], true);
    EXPECT_EQ(lv3[2]["active"], false);

    // Three wins: the third level's panel is up and the save points at the fourth.
    EXPECT_EQ(r["session"]["win"], true);
    EXPECT_EQ(r["session"]["levelCurrent"], 2);
    EXPECT_EQ(r["session"]["savedLevel"], 3);
    EXPECT_TRUE(r["prefs"].contains("IsDoneTutorial"));

    // The analytics story; every level's end names the level just played,
    // although the free bonus started the next level before it was logged.
    const std::vector<std::string> want{"campaign_first_open",
                                        "campagin_session_1",
                                        "loading_end",
                                        "general_user_active",
                                        "tutorial_begin",
                                        "campaign_match_start_1",
                                        "level_start level_1",
                                        "tutorial_complete",
                                        "level_start level_2",
                                        "level_end level_1",
                                        "campaign_level_complete_1",
                                        "level_start level_3",
                                        "level_end level_2",
                                        "campaign_match_start_3",
                                        "level_end level_3",
                                        "campaign_level_complete_3"};
    std::vector<std::string> sorted = want;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> wantedNames;
    for (const std::string& w : want) wantedNames.push_back(w.substr(0, w.find(' ')));
    const std::vector<std::string> got = story(r, wantedNames);
    std::vector<std::string> gotSorted = got;
    std::sort(gotSorted.begin(), gotSorted.end());
    EXPECT_EQ(gotSorted, sorted) << ::testing::PrintToString(got);
    // Order within each level: its start comes before its end.
    auto at = [&](const std::string& s) { return std::find(got.begin(), got.end(), s) - got.begin(); };
    EXPECT_LT(at("tutorial_begin"), at("level_start level_1"));
    EXPECT_LT(at("level_start level_1"), at("tutorial_complete"));
    EXPECT_LT(at("level_end level_1"), at("campaign_level_complete_1"));
    EXPECT_LT(at("level_start level_3"), at("level_end level_3"));

    // A fresh folder was made for this run; the next launch uses it again.
    for (const Json& l : r["log"]) {
        const std::string t = l["text"];
        const std::string prefix = "fresh user data folder ";
        if (t.rfind(prefix, 0) == 0) dataDir = t.substr(prefix.size());
    }
    ASSERT_FALSE(dataDir.empty());
    // Reopened, the store the run left (its log included) holds every value
    // the report listed at the end.
    ASSERT_TRUE(fs::exists(dataDir / "preferences.sqlite-wal"));
    {
        auto store = tb::MakeSqlitePreferenceStore((dataDir / "preferences.sqlite").string());
        ASSERT_TRUE(store);
        Json stored = Json::object();
        for (const auto& [key, value] : store->All()) {
            if (const auto* i = std::get_if<int32_t>(&value))
                stored[key] = *i;
            else
                stored[key] = std::get<std::string>(value);
        }
        EXPECT_EQ(stored, r["prefs"]);
        EXPECT_EQ(Json::parse(store->GetString("DataSave"))["Level"], 3);
    }
    const Json back = play("back", "--data-dir " + quote(dataDir.string()),
                           R"([{"wait": 7}, {"dump": ["Canvas/MenuPanel/LevelProgress/#0"]}])");
    ASSERT_TRUE(back.is_object());
    EXPECT_EQ(back["session"]["menu"], true);
    EXPECT_EQ(back["session"]["ingame"], false);
    EXPECT_EQ(back["session"]["hints"], Json::array());
    EXPECT_EQ(dumps(back, "Canvas/MenuPanel/LevelProgress/#0")[0]["text"], "Level 4");
    EXPECT_EQ(count(back, "campagin_session_2"), 1);
    for (const char* none : {"campaign_first_open", "tutorial_begin", "level_start"})
        EXPECT_EQ(count(back, none), 0) << none;
}

}  // namespace
