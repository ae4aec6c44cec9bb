/*
 * Checks the shipped campaign and challenge lists as data, without playing a level. The tests read
 * the shared ShippedLevels instance and compare it with the raw JSON lists, with what the drag
 * hints need, and with rules on variety and rewards. The helpers walk towers, floors and floor
 * records in stored order. Level indexes start at 0 here, while level ids and failure messages
 * count from 1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "ShippedLevels.h"

using namespace tb;

namespace {

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

// Counts entries straight from the JSON, independently of the level loader, so levels dropped
// while loading show up as a difference. A missing file or key throws and fails the test.
std::size_t ListEntries(const std::string& file) {
    std::ifstream in(file);
    return nlohmann::json::parse(in).at("levelDataScriptables").size();
}

// Uses at(), so a tower or floor that does not exist throws instead of reading out of bounds.
const FloorData& FloorOf(const LevelDataScriptable& l, int t, int f) { return l.towerDatas.at(t).floorDatas.at(f); }

// Returns the first floor holding a player record, searching tower by tower and floor by floor, or
// a default FloorAddress when there is none.
FloorAddress HeroFloor(const LevelDataScriptable& l) {
    for (int t = 0; t < static_cast<int>(l.towerDatas.size()); ++t)
        for (int f = 0; f < static_cast<int>(l.towerDatas[t].floorDatas.size()); ++f)
            for (const auto& r : l.towerDatas[t].floorDatas[f].floorPosDatas)
                if (r.posDataObject.objectType == ObjectType::PlayerCharacter) return {t, f};
    return {};
}

bool Holds(const LevelDataScriptable& l, ObjectType type) {
    for (const auto& t : l.towerDatas)
        for (const auto& f : t.floorDatas)
            for (const auto& r : f.floorPosDatas)
                if (r.posDataObject.objectType == type) return true;
    return false;
}

}  // namespace

TEST(CampaignContent, EveryShippedLevelLoadsWithTheGamesChecks) {
    const auto& s = ShippedLevels::Get();
    EXPECT_TRUE(s.errors.empty()) << Joined(s.errors);
    // A broken level is left out of its list, so the counts show it too.
    EXPECT_EQ(s.campaign().size(), ListEntries("content/levels/campaign.json"));
    EXPECT_EQ(s.challenges().size(), ListEntries("content/levels/challenges.json"));
    EXPECT_GE(s.campaign().size(), 50u);
    EXPECT_GE(s.challenges().size(), 8u);
    // Ids must run 1, 2, 3 and so on in list order, so a gap, a duplicate or a swapped pair fails.
    for (std::size_t i = 0; i < s.campaign().size(); ++i)
        EXPECT_EQ(s.campaign()[i].levelId, static_cast<int>(i) + 1) << s.campaign()[i].name;
}

TEST(CampaignContent, FirstLevelsFitTheirDragHints) {
    const auto& c = ShippedLevels::Get().campaign();
    // Asserted rather than expected, because the lines below index levels 0 to 2 directly.
    ASSERT_GE(c.size(), 3u);
    // Level 1: the two hints point at (1, 0) and then (1, 1).
    ASSERT_EQ(c[0].winningMoves.size(), 2u);
    EXPECT_EQ(c[0].winningMoves[0], (FloorAddress{1, 0}));
    EXPECT_EQ(c[0].winningMoves[1], (FloorAddress{1, 1}));
    // Level 2: its hint shows only with the hero on (0, 0), and points at (1, 0).
    EXPECT_EQ(HeroFloor(c[1]), (FloorAddress{0, 0}));
    ASSERT_FALSE(c[1].winningMoves.empty());
    EXPECT_EQ(c[1].winningMoves[0], (FloorAddress{1, 0}));
    // Level 3: a weapon is the first object of (0, 0), away from the hero,
    // and the hints lead back to it.
    const auto& home = FloorOf(c[2], 0, 0).floorPosDatas;
    ASSERT_FALSE(home.empty());
    EXPECT_EQ(home[0].posDataObject.objectType, ObjectType::WeaponsItem);
    // The hero has to start elsewhere for the return to (0, 0) to be a real move; the search below
    // accepts that move at any place in the winning sequence.
    EXPECT_NE(HeroFloor(c[2]), (FloorAddress{0, 0}));
    EXPECT_NE(std::find(c[2].winningMoves.begin(), c[2].winningMoves.end(), FloorAddress{0, 0}),
              c[2].winningMoves.end());
}

TEST(CampaignContent, CampaignMixesTargetsLooksSizesAndAds) {
    const auto& c = ShippedLevels::Get().campaign();
    std::map<TypeLevelTargetWin, std::vector<int>> byTarget;
    std::set<TowerType> looks;
    std::set<std::size_t> sizes;
    int popups = 0, adFloors = 0;
    for (int i = 0; i < static_cast<int>(c.size()); ++i) {
        // Levels are visited in order, so each target's index list is ascending, which the gap
        // check below depends on.
        byTarget[c[i].typeLevelTargetWin].push_back(i);
        looks.insert(c[i].towerType);
        sizes.insert(c[i].towerDatas.size());
        popups += c[i].isShowPopupAds;
        // Counts levels, not floors: a level with several ad objects still adds one.
        adFloors += Holds(c[i], ObjectType::GadsmeVideoObject) || Holds(c[i], ObjectType::GadsmeBannerObject);
    }
    // Must come before the lookups below, since operator[] on the map would add an entry for a
    // missing target and raise the size.
    EXPECT_EQ(byTarget.size(), 6u) << "every target";
    // The main targets come back every few levels; the rewards now and then.
    for (auto t : {TypeLevelTargetWin::SaveGirl, TypeLevelTargetWin::FindTreasure, TypeLevelTargetWin::KillGiantBoss}) {
        const auto& at = byTarget[t];
        ASSERT_GE(at.size(), 5u) << ToString(t);
        // Neighbouring uses may be at most 10 levels apart: indexes 4 and 14 pass, 4 and 15 fail.
        // The stretches before the first use and after the last are not measured.
        for (std::size_t k = 1; k < at.size(); ++k) EXPECT_LE(at[k] - at[k - 1], 10) << ToString(t) << " after level " << at[k - 1] + 1;
    }
    EXPECT_GE(byTarget[TypeLevelTargetWin::SeduceGirl].size(), 2u);
    EXPECT_GE(byTarget[TypeLevelTargetWin::BonusLevel].size(), 2u);
    EXPECT_EQ(looks.size(), 2u);
    // Set equality works both ways: each tower count from 2 to 6 must occur, and no other count
    // may.
    EXPECT_EQ(sizes, (std::set<std::size_t>{2, 3, 4, 5, 6}));
    EXPECT_GE(popups, 3);
    EXPECT_GE(adFloors, 3);
}

TEST(CampaignContent, ChallengesFeatureAnEnemyOfTheirOwnAndPayMoreAsTheyGo) {
    const auto& ch = ShippedLevels::Get().challenges();
    ASSERT_FALSE(ch.empty());
    for (std::size_t i = 0; i < ch.size(); ++i) {
        const auto& d = ch[i].challengeData;
        EXPECT_NE(d.enemyChallengeId, EnemyCharacterId::Null) << ch[i].name;
        EXPECT_GT(d.gemReward, 0) << ch[i].name;
        EXPECT_GT(d.coinReward, 0) << ch[i].name;
        // The first challenge has no predecessor to compare with.
        if (i == 0) continue;
        // Rewards may stay level from one challenge to the next but may not drop.
        EXPECT_GE(d.gemReward, ch[i - 1].challengeData.gemReward) << ch[i].name;
        EXPECT_GE(d.coinReward, ch[i - 1].challengeData.coinReward) << ch[i].name;
        // Length is compared with the first challenge, not the previous one, so later challenges
        // may vary as long as none is shorter than the first.
        EXPECT_GE(ch[i].winningMoves.size(), ch[0].winningMoves.size()) << ch[i].name;
    }
}
