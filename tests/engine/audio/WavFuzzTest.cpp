#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/audio/Wav.h"
#include "tests/support/FuzzInput.h"

using namespace tb;

namespace {

// Damaged WAV images: header fields overwritten, bytes flipped, cut short or
// padded with noise, extra chunks spliced in. The reader never reads past the
// image and never accepts something it cannot play.
TEST(WavFuzz, DamagedImagesAreRefusedWithAReasonOrReadInBounds) {
    std::vector<std::string> seeds;
    for (int channels : {1, 2}) {
        audio::PcmData pcm;
        pcm.channels = channels;
        pcm.sampleRate = 22050;
        for (int i = 0; i < 60 * channels; ++i) pcm.samples.push_back(std::int16_t(i * 331));
        const auto bytes = audio::EncodeWav(pcm);
        seeds.emplace_back(bytes.begin(), bytes.end());
    }
    // A list chunk of odd size before the data.
    std::string withList = seeds[0];
    withList.insert(36, std::string("LIST\x03\0\0\0abc\0", 12));
    seeds.push_back(withList);

    std::mt19937 rng(808);
    int refused = 0;
    for (int i = 0; i < fuzz::Rounds(3000); ++i) {
        std::string image = seeds[fuzz::Pick(rng, seeds.size())];
        switch (fuzz::Pick(rng, 3)) {
            case 0: image = fuzz::MutateBytes(rng, image); break;
            case 1:  // a header field, where the sizes and formats live
                for (std::size_t n = 1 + fuzz::Pick(rng, 4); n > 0; --n)
                    image[4 + fuzz::Pick(rng, 44)] = char(fuzz::Pick(rng, 256));
                break;
            default: image = image.substr(0, 12) + fuzz::RandomBytes(rng, 80); break;
        }
        const std::vector<std::uint8_t> bytes(image.begin(), image.end());
        SCOPED_TRACE("iteration " + std::to_string(i));
        std::string error;
        const auto pcm = audio::ParseWav(bytes, &error);
        if (!pcm) {
            EXPECT_FALSE(error.empty());
            ++refused;
            continue;
        }
        EXPECT_TRUE(pcm->channels == 1 || pcm->channels == 2);
        EXPECT_GE(pcm->sampleRate, 1000);
        EXPECT_FALSE(pcm->samples.empty());
        EXPECT_EQ(pcm->samples.size() % std::size_t(pcm->channels), 0u);
        EXPECT_LE(pcm->samples.size() * 2, bytes.size());
    }
    EXPECT_GT(refused, 500);
}

}  // namespace
