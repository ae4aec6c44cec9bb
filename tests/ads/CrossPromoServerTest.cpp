// Cross promotion in the real game against the stand-in server: a new player
// wins level 1 and the win panel lists the promoted apps, downloaded into
// the cache under their computed names; the next start shows them from the
// cache without downloading; an app the server drops leaves the cache; a
// server that is down, answers garbage or a list nested 100,000 deep, sends a
// file over the cap or drops the connection mid-file leaves no file behind
// and no stuck screen.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/Md5.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// The stand-in server on a free port, for one run of the game.
class Server {
public:
    Server(const fs::path& dir, std::vector<std::string> args) {
        const fs::path portFile = dir / "port";
        fs::remove(portFile);
        pid_ = fork();
        if (pid_ == 0) {
            std::vector<std::string> all = {"python3", std::string(TB_SOURCE_ROOT) + "/tools/crosspromo_server/server.py",
                                            "--port-file", portFile.string()};
            if (std::find(args.begin(), args.end(), "--port") == args.end()) {
                all.push_back("--port");
                all.push_back("0");
            }
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (auto& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp("python3", argv.data());
            _exit(127);
        }
        for (int i = 0; i < 100 && !fs::exists(portFile); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        port_ = Read(portFile);
    }
    ~Server() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    std::string url() const { return "http://127.0.0.1:" + port_; }
    bool up() const { return !port_.empty(); }
    // Every request the server saw, as "GET /path".
    std::vector<std::string> requests() const {
        const std::string cmd = "python3 -c \"import urllib.request,sys;sys.stdout.write(urllib.request.urlopen('" +
                                url() + "/requests').read().decode())\"";
        std::string out;
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char buf[4096];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
            pclose(p);
        }
        const Json j = Json::parse(out, nullptr, false);
        std::vector<std::string> r;
        if (j.is_array())
            for (const auto& s : j) r.push_back(s.get<std::string>());
        return r;
    }

private:
    pid_t pid_ = -1;
    std::string port_;
};

class CrossPromoServer : public ::testing::Test {
protected:
    fs::path dir, data;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tb-crosspromo-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        data = dir / "data";
    }
    void TearDown() override { fs::remove_all(dir); }

    // One start of the game on the data folder, playing steps; the report.
    Json play(const std::string& serverUrl, const std::string& steps, const std::string& name) {
        const fs::path script = dir / "script.json", report = dir / (name + ".json");
        std::ofstream(script) << R"({"seed": 5, "steps": [)" << steps << "]}";
        const std::string cmd = "env -u DISPLAY TB_CROSS_PROMO_URL=" + serverUrl + " " + Quote(TB_TOWERBRAWL) +
                                " --headless --data-dir " + Quote(data.string()) + " --script " + Quote(script.string()) +
                                " --report " + Quote(report.string()) + " > " + Quote((dir / "log.txt").string()) +
                                " 2>&1";
        const int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Read(dir / "log.txt");
        Json r = Json::parse(Read(report), nullptr, false);
        if (!r.is_object() || !r.contains("session") || !r.contains("nodes")) {
            ADD_FAILURE() << "no usable report from " << name << ":\n" << Read(dir / "log.txt");
            return Json();
        }
        return r;
    }
    // A new player wins level 1 through the drag input; the win panel's list.
    Json winFirstLevel(const std::string& serverUrl) {
        return play(serverUrl, R"({"wait": 9}, {"dragHero": [1, 0]}, {"wait": 3.5}, {"dragHero": [1, 1]},
            {"wait": 8}, {"settleNetwork": 20}, {"wait": 1},
            {"dump": ["Canvas/WinPanel/CrossPromoList/Panel", "Canvas/WinPanel/CrossPromoList/Panel/Item_0",
                      "Canvas/WinPanel/CrossPromoList/Panel/Item_1"]})", "win");
    }
    // The next start opens the home menu; its frame.
    Json openMenu(const std::string& serverUrl) {
        return play(serverUrl, R"({"wait": 9}, {"settleNetwork": 20}, {"wait": 1},
            {"dump": ["Canvas/MenuPanel", "Canvas/MenuPanel/CrossPromoFrame/Panel",
                      "Canvas/MenuPanel/CrossPromoFrame/Panel/Item"]})", "menu");
    }

    std::set<std::string> cacheFiles() const {
        std::set<std::string> out;
        const fs::path cache = data / "TarnCrossPromo";
        if (fs::is_directory(cache))
            for (const auto& e : fs::directory_iterator(cache)) out.insert(e.path().filename().string());
        return out;
    }

    static Json node(const Json& report, const std::string& path) {
        for (const Json& n : report["nodes"])
            if (n["path"] == path) return n;
        return Json();
    }
};

std::string Cached(const std::string& placement, const std::string& server, const std::string& app, bool video) {
    return placement + "_" + tb::Md5HexUpper(server + "/assets/" + app + (video ? ".mp4" : ".png")) + (video ? ".mp4" : "");
}

std::set<std::string> AllCached(const std::string& server, const std::vector<std::string>& apps) {
    std::set<std::string> out;
    for (const char* placement : {"default_frame", "default_list"})
        for (const auto& app : apps) out.insert(Cached(placement, server, app, app == "racer"));
    return out;
}

TEST_F(CrossPromoServer, ListedAppsAreDownloadedCachedAndShownThenComeFromTheCache) {
    Server server(dir, {});
    ASSERT_TRUE(server.up());
    Json r = winFirstLevel(server.url());
    ASSERT_TRUE(r.is_object());
    EXPECT_TRUE(r["session"]["win"].get<bool>());
    EXPECT_EQ(node(r, "Canvas/WinPanel/CrossPromoList/Panel")["active"], true);
    for (const char* item : {"Canvas/WinPanel/CrossPromoList/Panel/Item_0", "Canvas/WinPanel/CrossPromoList/Panel/Item_1"}) {
        Json n = node(r, item);
        EXPECT_EQ(n["active"], true) << item;
        EXPECT_EQ(n["fields"]["CrossPromoItem"]["showing"], true) << n.dump();
    }
    // Both placements list the same four apps: a file each per placement.
    EXPECT_EQ(cacheFiles(), AllCached(server.url(), {"castle", "rocket", "puzzle", "racer"}));
    int assets = 0;
    for (const auto& q : server.requests()) assets += q.rfind("GET /assets/", 0) == 0;
    EXPECT_EQ(assets, 8);

    // The next start: the menu's frame from the cache, nothing downloaded.
    const size_t before = server.requests().size();
    Json menu = openMenu(server.url());
    ASSERT_TRUE(menu.is_object());
    EXPECT_EQ(node(menu, "Canvas/MenuPanel")["active"], true);
    EXPECT_EQ(node(menu, "Canvas/MenuPanel/CrossPromoFrame/Panel")["active"], true);
    Json item = node(menu, "Canvas/MenuPanel/CrossPromoFrame/Panel/Item");
    EXPECT_EQ(item["fields"]["CrossPromoFrameItem"]["showing"], true) << item.dump();
    const auto all = server.requests();
    int downloads = 0, lists = 0;
    for (size_t i = before; i < all.size(); ++i) {
        downloads += all[i].rfind("GET /assets/", 0) == 0;
        lists += all[i].rfind("GET /v2/crossApps?", 0) == 0;
    }
    EXPECT_EQ(downloads, 0);
    EXPECT_GE(lists, 1);
}

TEST_F(CrossPromoServer, AnAppTheServerDropsLeavesTheCache) {
    std::string url;
    {
        Server server(dir, {});
        ASSERT_TRUE(server.up());
        url = server.url();
        winFirstLevel(url);
        EXPECT_EQ(cacheFiles().size(), 8u);
    }
    // The same address now promotes one app only.
    const std::string port = url.substr(url.rfind(':') + 1);
    Server fewer(dir, {"--port", port, "--apps", "castle"});
    ASSERT_TRUE(fewer.up());
    openMenu(url);
    // The menu's placement synced with the shorter list; the win panel's waits until it is shown.
    std::set<std::string> frame, list;
    for (const auto& f : cacheFiles()) (f.rfind("default_frame_", 0) == 0 ? frame : list).insert(f);
    EXPECT_EQ(frame, (std::set<std::string>{Cached("default_frame", url, "castle", false)}));
    EXPECT_EQ(list.size(), 4u);
}

TEST_F(CrossPromoServer, AFailingServerLeavesNoFileAndNoStuckScreen) {
    for (const char* mode : {"down", "garbage", "fail", "oversize", "cut", "deep"}) {
        fs::remove_all(data);
        Server server(dir, {"--mode", mode});
        ASSERT_TRUE(server.up()) << mode;
        Json r = winFirstLevel(server.url());
        ASSERT_TRUE(r.is_object()) << mode;
        EXPECT_TRUE(r["session"]["win"].get<bool>()) << mode;
        const std::string m = mode;
        // Only the video comes through whole when the pictures are oversized.
        const bool videoOnly = m == "oversize";
        EXPECT_EQ(node(r, "Canvas/WinPanel/CrossPromoList/Panel")["active"], videoOnly) << mode;
        if (m == "deep") {
            bool refused = false;
            for (const Json& l : r["log"])
                refused = refused || l.value("text", "").find("unreadable answer: nested deeper than 256 levels") !=
                                         std::string::npos;
            EXPECT_TRUE(refused) << "the answer is refused before it is parsed";
        }
        for (const auto& f : cacheFiles()) {
            EXPECT_EQ(f.find(".tmp"), std::string::npos) << mode << " left " << f;
            EXPECT_TRUE(videoOnly && f.size() > 4 && f.substr(f.size() - 4) == ".mp4") << mode << " left " << f;
        }
    }
}

}  // namespace
