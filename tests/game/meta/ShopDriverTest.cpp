// The real towerbrawl, headless, from a fresh start: the first level is won,
// the home button leads to the menu, the SHOP button opens the shop, and a
// skin is unlocked by a rewarded video (closing the video early first gives
// nothing). The next launch on the same folder still owns and wears it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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

constexpr const char* kMelonCell = "Canvas/ShopPanel/Tabs/SkinShop/Viewport/Content/Page_0/Cell_4";
// The day's reward greets a player on the home menu; closing it comes first.
constexpr const char* kDailyClose = R"({"tap": "Canvas/DailyRewardPanel/Box/Card/Close"}, {"wait": 0.8})";
constexpr const char* kBlueCell = "Canvas/ShopPanel/Tabs/SkinShop/Viewport/Content/Page_0/Cell_0";

class ShopDriver : public ::testing::Test {
protected:
    fs::path dir, dataDir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tb-shop-driver-" + std::to_string(::getpid()));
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
    static std::vector<Json> dumps(const Json& report, const std::string& path) {
        std::vector<Json> out;
        for (const Json& n : report["nodes"])
            if (n["path"] == path) out.push_back(n);
        return out;
    }
    static Json save(const Json& report) { return Json::parse(report["prefs"]["DataSave"].get<std::string>()); }
    // Every error line of the run: an unconnected seam or a broken scene shows here.
    static std::vector<std::string> errors(const Json& report) {
        std::vector<std::string> out;
        for (const Json& l : report["log"])
            if (l["level"] == "error") out.push_back(l["text"]);
        return out;
    }
};

TEST_F(ShopDriver, AVideoSkinBoughtFromTheMenuIsKeptAndWornAfterARelaunch) {
    const std::string video = std::string(kMelonCell) + "/Locked/VideoButton";
    const std::string marks = std::string(R"({"dump": [")") + video + R"(", ")" + kMelonCell + R"(/Equipped", ")" +
                              kBlueCell + R"(/Equipped", ")" + kBlueCell + R"(/Owned"]})";
    const std::string steps = std::string(R"([{"wait": 7}, {"dragHero": [1, 0]}, {"wait": 3.5}, {"dragHero": [1, 1]},
        {"wait": 6}, {"tap": "Canvas/WinPanel/#3/#2/#0"}, {"wait": 7.5},
        {"tap": "Canvas/IngamePanel/TopBar/HomeButton"}, {"wait": 3}, )") + kDailyClose + R"(,
        {"tap": "Canvas/MenuPanel/SideButtons/ShopButton"}, {"wait": 1}, )" +
                              marks + R"(,
        {"tap": ")" + video + R"("}, {"wait": 2}, {"adAction": "close"}, {"wait": 4}, )" + marks + R"(,
        {"tap": ")" + video + R"("}, {"wait": 2}, {"adAction": "watch"}, {"wait": 4}, )" + marks + R"(,
        {"tap": "Canvas/ShopPanel/Header/Close"}, {"wait": 1}, {"dump": ["Canvas/ShopPanel"]}])";
    const Json r = play("buy", "--fresh", steps);
    ASSERT_TRUE(r.is_object());
    ASSERT_TRUE(r["error"].is_null()) << r["error"];
    EXPECT_EQ(errors(r), std::vector<std::string>{});

    // Open: Melon offers its video, Blue is worn.
    const std::vector<Json> v = dumps(r, video), melon = dumps(r, std::string(kMelonCell) + "/Equipped"),
                            blue = dumps(r, std::string(kBlueCell) + "/Equipped"),
                            blueOwned = dumps(r, std::string(kBlueCell) + "/Owned");
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0]["active"], true);
    EXPECT_EQ(blue[0]["active"], true);
    // Closed early: still locked behind its video.
    EXPECT_EQ(v[1]["active"], true);
    EXPECT_EQ(melon[1]["active"], false);
    // Watched: worn, and Blue is kept as owned.
    EXPECT_EQ(v[2]["active"], false);
    EXPECT_EQ(melon[2]["active"], true);
    EXPECT_EQ(blueOwned[2]["active"], true);
    EXPECT_EQ(dumps(r, "Canvas/ShopPanel")[0]["active"], false);

    const Json doc = save(r);
    EXPECT_EQ(doc["SkinUnlock"], Json::array({"Blue", "Melon"}));
    EXPECT_EQ(doc["SkinChoose"], "Melon");
    int unlocks = 0;
    for (const Json& e : r["events"]) {
        if (e["name"] != "skin_unlock") continue;
        ++unlocks;
        EXPECT_EQ(e["parameters"], Json::parse(R"([{"name": "unlock_type", "type": "text", "value": "by_reward"},
                                                  {"name": "skin_id", "type": "text", "value": "Melon"}])"));
    }
    EXPECT_EQ(unlocks, 1) << "the closed video unlocked nothing";

    for (const Json& l : r["log"]) {
        const std::string t = l["text"], prefix = "fresh user data folder ";
        if (t.rfind(prefix, 0) == 0) dataDir = t.substr(prefix.size());
    }
    ASSERT_FALSE(dataDir.empty());
    const std::string shopCells = std::string(R"({"dump": [")") + kMelonCell + R"(/Equipped"]})";
    // The returning launch's app-open ad closes itself headless before the tap.
    const Json back = play("back", "--data-dir " + quote(dataDir.string()),
                           std::string(R"([{"wait": 12}, )") + kDailyClose + R"(, {"tap": "Canvas/MenuPanel/SideButtons/ShopButton"},
                                           {"wait": 1}, )" + shopCells + "]");
    ASSERT_TRUE(back.is_object());
    EXPECT_EQ(errors(back), std::vector<std::string>{});
    EXPECT_EQ(save(back)["SkinChoose"], "Melon");
    EXPECT_EQ(dumps(back, std::string(kMelonCell) + "/Equipped")[0]["active"], true);
}

}  // namespace
