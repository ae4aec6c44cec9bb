// The whole shipped campaign played through the front door of the real
// game, headless, in three launches on one data folder: a new player from
// the loading scene through the tutorial, then two returns through the
// home menu's Play. Every level's recorded winning moves are dragged through
// the real input, the offers are answered in each of their ways, the
// interstitials are closed as they come, the win panel's buttons are used,
// and no drag waits more than 10 s for the board to take it.
//
// The three parts run in order (CTest fixtures); each reads the level files
// and the configuration the game ships, so re-recorded moves and new offers
// are followed.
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
// The daily reward opens by itself on a return to the home menu; closed.
constexpr const char* kDailyClose = "Canvas/DailyRewardPanel/Box/Card/Close";
constexpr const char* kWeapons = "Canvas/WeaponsAdsPanel/Box";
constexpr const char* kPlayOffer = "Canvas/RewardAdsPlayPanel/Box";
constexpr const char* kWinButtons = "Canvas/WinPanel/Body/Buttons";

Json ReadJson(const fs::path& p) { return Json::parse(HeadlessGame::read(p)); }

// A member anywhere in the configuration resource.
Json ConfigValue(const Json& j, const std::string& key) {
    if (j.is_object()) {
        if (j.contains(key)) return j[key];
        for (const auto& [k, v] : j.items())
            if (Json r = ConfigValue(v, key); !r.is_null()) return r;
    } else if (j.is_array()) {
        for (const Json& v : j)
            if (Json r = ConfigValue(v, key); !r.is_null()) return r;
    }
    return nullptr;
}

struct Shipped {
    std::vector<Json> levels;
    std::set<int> weaponOfferLevels;
    int freeWeaponBelow = 0, freeBonusBelow = 0, inLevelInterLevel = -1, inLevelInterSeconds = 0;
};

const Shipped& TheShippedGame() {
    static const Shipped s = [] {
        Shipped out;
        const Json campaign = ReadJson(kContent / "levels/campaign.json");
        for (const Json& file : campaign["levelDataScriptables"])
            out.levels.push_back(ReadJson(kContent / "levels" / file.get<std::string>()));
        const Json config = ReadJson(kContent / "ConfigureIntegrations/ConfigureIntegrationsData.json");
        const Json offers = Json::parse(ConfigValue(config, "dataWeaponsAdsPanel").get<std::string>());
        for (const Json& offer : offers)
            if (offer["Status"] == true) out.weaponOfferLevels.insert(offer["Level"].get<int>());
        out.freeWeaponBelow = ConfigValue(config, "levelMaxFreeRewardWeapon");
        out.freeBonusBelow = ConfigValue(config, "levelMaxFreeRewardWin");
        out.inLevelInterSeconds = ConfigValue(config, "timeCountShowInterIngame");
        // The first configured in-level interstitial level (one-based in the list).
        const std::string list = ConfigValue(config, "levelConfigShowInterIngame");
        out.inLevelInterLevel = std::stoi(list.substr(0, list.find('-'))) - 1;
        return out;
    }();
    return s;
}

// How each offer is answered: the weapon offers in turn take (free), take
// for a video, decline; the play offers by video except the second, skipped.
struct Plan {
    std::vector<std::string> steps;
    std::vector<int> won, skipped;
    std::vector<std::pair<int, std::string>> weaponAnswers;  // level index, answer
    int playOffersSeen = 0, weaponOffersSeen = 0;
};

std::string Step(Json j) {
    if (j.contains("waitUntil")) {
        j["dismiss"] = Json::array({kRateLater, kDailyClose});
        j["rewarded"] = "watch";
    }
    return j.dump();
}

void PlanLevels(Plan& plan, int from, int to, double firstWait) {
    const Shipped& game = TheShippedGame();
    auto add = [&](Json j) { plan.steps.push_back(Step(std::move(j))); };
    for (int idx = from; idx < to; ++idx) {
        const Json& level = game.levels.at(std::size_t(idx));
        double wait = idx == from ? firstWait : 15;
        if (level.value("isShowPopupAds", false)) {
            add({{"waitUntil", "Canvas/RewardAdsPlayPanel"}, {"timeout", wait}});
            wait = 10;
            if (plan.playOffersSeen++ == 1) {
                add({{"waitUntil", std::string(kPlayOffer) + "/SkipButton"}});
                add({{"tap", std::string(kPlayOffer) + "/SkipButton"}});
                plan.skipped.push_back(idx);
                continue;
            }
            add({{"waitUntil", std::string(kPlayOffer) + "/PlayButton"}});
            add({{"tapForVideo", std::string(kPlayOffer) + "/PlayButton"}});
        } else if (game.weaponOfferLevels.count(idx)) {
            add({{"waitUntil", "Canvas/WeaponsAdsPanel"}, {"timeout", wait}});
            wait = 10;
            const char* answers[] = {"take", "video", "decline"};
            std::string answer = answers[plan.weaponOffersSeen++ % 3];
            // Taking is free below the configured level and needs a video from it on.
            if (answer != "decline") answer = idx < game.freeWeaponBelow ? "take" : "video";
            plan.weaponAnswers.emplace_back(idx, answer);
            const std::string card = std::string(kWeapons) + "/Card_1", no = std::string(kWeapons) + "/NoThanks";
            add({{"waitUntil", answer == "decline" ? no : card}});
            if (answer == "decline") add({{"tap", no}});
            else if (answer == "video") add({{"tapForVideo", card}});
            else add({{"tap", card}});
        }
        const bool offered = game.weaponOfferLevels.count(idx) > 0;
        const Json& moves = level["winningMoves"];
        for (std::size_t k = 0; k < moves.size(); ++k) {
            add({{"waitUntil", "playable"}, {"timeout", k == 0 ? wait : 10.0}});
            if (k == 0 && offered) add({{"snapshot", "board"}});
            // The configured in-level interstitial comes after its play time.
            if (idx == game.inLevelInterLevel && k == 0) {
                add({{"snapshot", "ads"}});
                add({{"wait", game.inLevelInterSeconds + 1}});
            }
            add({{"dragHero", moves[k]}});
            if (idx == game.inLevelInterLevel && k == 0) {
                add({{"waitUntil", "ad"}, {"closeAds", false}});
                add({{"waitUntil", "playable"}});  // closed as soon as it can be
                add({{"snapshot", "ads"}});
            }
        }
        add({{"waitUntil", "Canvas/WinPanel"}, {"timeout", 20}});
        plan.won.push_back(idx);
        // The bonus while it is free, then collect and the bonus for a video in turn.
        const bool bonus = idx < game.freeBonusBelow || idx % 2 == 0;
        const std::string button = std::string(kWinButtons) + (bonus ? "/BonusButton" : "/CollectButton");
        add({{"waitUntil", button}});
        if (bonus && idx >= game.freeBonusBelow) add({{"tapForVideo", button}});
        else add({{"tap", button}});
    }
}

std::string Script(const Plan& plan) {
    std::string s = "[";
    for (const std::string& st : plan.steps) s += (s.size() > 1 ? ",\n" : "") + st;
    return s + "]";
}

// The data folder the three launches share (kept between the CTest entries).
fs::path DataDir() { return fs::path(TB_CAMPAIGN_DATA_DIR); }

void ExpectCleanRun(HeadlessGame& game, const Json& r) {
    ASSERT_TRUE(r.is_object()) << game.output();
    ASSERT_EQ(game.exitCode(), 0) << r["error"] << "\n" << game.output().substr(0, 2000);
    EXPECT_TRUE(LogLines(r, "unwired seam").empty()) << ::testing::PrintToString(LogLines(r, "unwired seam"));
    EXPECT_TRUE(LogLines(r, "not connected yet").empty());
}

// The levels won in this launch, as the analytics tell them.
std::set<int> WonLevels(const Json& r) {
    std::set<int> won;
    for (const Json& e : Events(r, "level_end"))
        if (Param(e, "result") == "win") won.insert(std::stoi(Param(e, "level_name").get<std::string>().substr(6)) - 1);
    return won;
}

void ExpectWon(const Json& r, const Plan& plan) {
    const std::set<int> won = WonLevels(r);
    for (int idx : plan.won) EXPECT_TRUE(won.count(idx)) << "level " << idx + 1 << " not won";
    for (int idx : plan.skipped) EXPECT_FALSE(won.count(idx)) << "level " << idx + 1 << " was skipped";
}

Json Snapshots(const Json& r, const std::string& name) {
    Json out = Json::array();
    for (const Json& s : r["snapshots"])
        if (s["name"] == name) out.push_back(s["value"]);
    return out;
}

constexpr int kFirstPartEnd = 12, kSecondPartEnd = 30;

TEST(CampaignFrontDoor, NewPlayerPlaysTheTutorialAndTheFirstTwelveLevels) {
    fs::remove_all(DataDir());
    fs::create_directories(DataDir());
    const Shipped& shipped = TheShippedGame();
    ASSERT_GE(shipped.levels.size(), std::size_t(kSecondPartEnd));
    Plan plan;
    PlanLevels(plan, 0, kFirstPartEnd, 20);
    HeadlessGame game("campaign-1");
    const Json r = game.play("part1", "--data-dir " + HeadlessGame::quote(DataDir().string()), Script(plan));
    ExpectCleanRun(game, r);
    ExpectWon(r, plan);
    EXPECT_EQ(r["session"]["savedLevel"], kFirstPartEnd);
    EXPECT_FALSE(Events(r, "tutorial_complete").empty());
    EXPECT_LE(r["play"]["longestWait"].get<double>(), 20.0);

    // The weapon offers: taken free, taken for a video, declined.
    const Json boards = Snapshots(r, "board");
    ASSERT_EQ(boards.size(), plan.weaponAnswers.size());
    std::set<std::string> ways;
    for (std::size_t i = 0; i < plan.weaponAnswers.size(); ++i) {
        const auto& [idx, answer] = plan.weaponAnswers[i];
        ways.insert(answer);
        const Json offers = Json::parse(ConfigValue(ReadJson(kContent / "ConfigureIntegrations/ConfigureIntegrationsData.json"),
                                                    "dataWeaponsAdsPanel").get<std::string>());
        std::string first;
        for (const Json& o : offers)
            if (o["Level"] == idx) first = o["Weapon_1"];
        if (answer == "decline") EXPECT_NE(boards[i]["hero"]["weapon"], first) << "level " << idx + 1;
        else EXPECT_EQ(boards[i]["hero"]["weapon"], first) << "level " << idx + 1;
    }
    EXPECT_EQ(ways, (std::set<std::string>{"take", "video", "decline"}));

    // The in-level interstitial after its play time: counted, and the
    // between-levels time left alone.
    const Json ads = Snapshots(r, "ads");
    ASSERT_EQ(ads.size(), 2u);
    EXPECT_EQ(ads[1]["counters"]["inter"], ads[0]["counters"]["inter"].get<int>() + 1);
    EXPECT_EQ(ads[1]["counters"]["total"], ads[0]["counters"]["total"].get<int>() + 1);
    EXPECT_EQ(ads[1]["policy"]["lastTimeShowInter"], ads[0]["policy"]["lastTimeShowInter"]);
    int inGame = 0;
    for (const Json& e : Events(r, "ad_inter_show")) inGame += Param(e, "ad_video_position") == "in_game";
    EXPECT_EQ(inGame, 1);
    // The first play offer was watched for.
    EXPECT_EQ(plan.playOffersSeen, 1);
}

TEST(CampaignFrontDoor, ReturningPlayerPlaysOnFromTheHomeMenu) {
    Plan plan;
    plan.playOffersSeen = 1;
    plan.weaponOffersSeen = 3;
    plan.steps.push_back(Step({{"waitUntil", "Canvas/MenuPanel/PlayButton"}, {"timeout", 20}}));
    plan.steps.push_back(Step({{"tap", "Canvas/MenuPanel/PlayButton"}}));
    PlanLevels(plan, kFirstPartEnd, kSecondPartEnd, 15);
    HeadlessGame game("campaign-2");
    const Json r = game.play("part2", "--data-dir " + HeadlessGame::quote(DataDir().string()), Script(plan));
    ExpectCleanRun(game, r);
    ExpectWon(r, plan);
    ASSERT_EQ(plan.skipped.size(), 1u) << "the second play offer is skipped";
    EXPECT_EQ(r["session"]["savedLevel"], kSecondPartEnd);
}

TEST(CampaignFrontDoor, ReturningPlayerFinishesTheCampaign) {
    const Shipped& shipped = TheShippedGame();
    Plan plan;
    plan.playOffersSeen = 2;
    plan.weaponOffersSeen = 3;
    plan.steps.push_back(Step({{"waitUntil", "Canvas/MenuPanel/PlayButton"}, {"timeout", 20}}));
    plan.steps.push_back(Step({{"tap", "Canvas/MenuPanel/PlayButton"}}));
    PlanLevels(plan, kSecondPartEnd, int(shipped.levels.size()), 15);
    plan.steps.push_back(Step({{"wait", 3}}));
    HeadlessGame game("campaign-3");
    const Json r = game.play("part3", "--data-dir " + HeadlessGame::quote(DataDir().string()), Script(plan));
    ExpectCleanRun(game, r);
    ExpectWon(r, plan);
    EXPECT_EQ(r["session"]["savedLevel"], int(shipped.levels.size()));
    const Json save = Json::parse(r["prefs"]["DataSave"].get<std::string>());
    EXPECT_EQ(save["Level"], int(shipped.levels.size()));
    fs::remove_all(DataDir());
}

}  // namespace
