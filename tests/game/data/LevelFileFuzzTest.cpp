#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "game/data/LevelFile.h"
#include "game/data/ObjectTemplateList.h"
#include "tests/support/FuzzInput.h"

using namespace tb;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Broken level texts never crash or throw; each rejection says which file it
// is about, and whatever passes the checks writes out and reads back whole.
TEST(LevelFileFuzz, MalformedLevelsAreRejectedWithMessages) {
    auto registry = LoadObjectTemplateList("content/board/ObjectTemplateList.json");
    ASSERT_TRUE(registry.ok());
    LevelCheck check;
    check.templates = &registry.templates;
    check.maxTowers = 6;
    check.maxFloorsPerTower = 8;

    std::vector<std::string> seeds;
    for (const char* name : {"classic_labels.json", "castle_weapons.json", "ad_placements.json", "giant_boss.json",
                             "seduce_girls.json"}) {
        seeds.push_back(ReadFile(std::string("tests/game/data/fixtures/") + name));
        ASSERT_FALSE(seeds.back().empty()) << name;
    }
    // The list form, with its levels inline.
    seeds.push_back("{\"levelDataScriptables\": [" + seeds[0] + "," + seeds[1] + "]}");

    std::mt19937 rng(1234);
    int rejected = 0;
    for (int i = 0; i < fuzz::Rounds(600); ++i) {
        const std::string text = fuzz::MalformedJson(rng, seeds[fuzz::Pick(rng, seeds.size())]);
        SCOPED_TRACE("iteration " + std::to_string(i) + ": " + text.substr(0, 300));
        for (bool campaign : {false, true}) {
            check.campaign = campaign;
            LevelFileResult r;
            ASSERT_NO_THROW(r = ParseLevelText(text, "fuzz.json", check));
            for (const auto& e : r.errors) EXPECT_EQ(e.rfind("fuzz.json", 0), 0u) << e;
            if (!r.ok()) ++rejected;
            for (const auto& level : r.levels) {
                const auto back = ParseLevelText(WriteLevelText(level), "back.json", check);
                EXPECT_TRUE(back.ok()) << (back.errors.empty() ? "" : back.errors[0]);
                EXPECT_EQ(back.levels.size(), 1u);
            }
        }
    }
    // The generator must actually produce broken input for this to mean anything.
    EXPECT_GT(rejected, 600);
}

}  // namespace
