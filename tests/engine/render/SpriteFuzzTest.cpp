#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/render/Sprite.h"
#include "tests/support/FuzzInput.h"

namespace tb {
namespace {

// Broken sprite documents never crash or throw; a refused one always says
// why, and an accepted one has shapes to draw.
TEST(SpriteFuzz, MalformedDocumentsAreRefusedWithAReason) {
    namespace fs = std::filesystem;
    std::vector<std::string> seeds;
    for (const auto& e : fs::directory_iterator(fs::path(TB_SOURCE_ROOT) / "content/sprites")) {
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        seeds.push_back(s.str());
    }
    ASSERT_FALSE(seeds.empty());

    std::mt19937 rng(31337);
    int refused = 0;
    for (int i = 0; i < fuzz::Rounds(800); ++i) {
        const std::string text = fuzz::MalformedJson(rng, seeds[fuzz::Pick(rng, seeds.size())]);
        SCOPED_TRACE("iteration " + std::to_string(i) + ": " + text.substr(0, 300));
        Sprite sprite;
        std::string error;
        bool ok = false;
        ASSERT_NO_THROW(ok = Sprite::Parse(text, "fuzz", &sprite, &error));
        if (ok) {
            EXPECT_FALSE(sprite.shapes.empty());
        } else {
            EXPECT_FALSE(error.empty());
            ++refused;
        }
    }
    EXPECT_GT(refused, 200);
}

}  // namespace
}  // namespace tb
