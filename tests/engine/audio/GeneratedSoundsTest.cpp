// Every sound and music key has a rendered file that is audible, does not
// clip, has a length that suits its use, and (music) loops without a seam.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/Wav.h"

namespace {

const char* const kSoundKeys[] = {"Button",
                                  "BreakWall",
                                  "Buff_Stick",
                                  "BuyClaim",
                                  "CoinFly",
                                  "CollectCoin",
                                  "EnemiesDie",
                                  "GetItem",
                                  "Hit",
                                  "Hold",
                                  "Lose",
                                  "SpinEnd",
                                  "SpinWheel",
                                  "StickDie",
                                  "TouchGround",
                                  "TrapHit",
                                  "Weapon_Blade_2",
                                  "Weapon_Blade_3",
                                  "Weapon_Blade_4",
                                  "Weapon_Blade_5",
                                  "Weapon_Gun",
                                  "Weapon_Hammer",
                                  "Win",
                                  "GirlWin",
                                  "GirlLose",
                                  "Slap",
                                  "Ahhh",
                                  "KameHa",
                                  "Thunder"};
const char* const kMusicKeys[] = {"BGMenu", "InGame",         "EndGameBG",
                                  "LoseBG", "MusicGiantBoss", "MusicSeduceGirl"};

struct Measure {
    double seconds = 0.0;
    double rms = 0.0;   // of the whole file, full scale = 1
    int peak = 0;       // largest sample magnitude
    double seam = 0.0;  // step from the last sample to the first, in RMS units
    double typicalStep = 0.0;
};

std::string path(const std::string& key) {
    return std::string(TB_GENERATED_CONTENT_DIR) + "/sounds/" + key + ".wav";
}

bool measure(const std::string& key, Measure& m, std::string& error) {
    auto pcm = tb::audio::ReadWavFile(path(key), &error);
    if (!pcm) return false;
    if (pcm->channels != 1 && pcm->channels != 2) {
        error = "bad channel count";
        return false;
    }
    const auto& s = pcm->samples;
    double sum = 0.0, steps = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        sum += double(s[i]) * s[i];
        m.peak = std::max(m.peak, std::abs(int(s[i])));
        if (i > 0) steps += std::abs(double(s[i]) - s[i - 1]);
    }
    m.seconds = pcm->seconds();
    m.rms = std::sqrt(sum / double(s.size())) / 32768.0;
    m.typicalStep = steps / double(s.size()) / 32768.0;
    m.seam = std::abs(double(s.back()) - s.front()) / 32768.0;
    return true;
}

constexpr double kEnergyFloor = 0.01;  // -40 dBFS over the whole file
constexpr int kPeakCeiling = 32440;    // just under full scale (0.99)

}  // namespace

TEST(GeneratedSounds, EveryEffectIsAudibleUnclippedAndShort) {
    for (const char* key : kSoundKeys) {
        Measure m;
        std::string error;
        ASSERT_TRUE(measure(key, m, error)) << key << ": " << error;
        EXPECT_GT(m.rms, kEnergyFloor) << key;
        EXPECT_LT(m.peak, kPeakCeiling) << key;
        EXPECT_GT(m.seconds, 0.01) << key;
        EXPECT_LT(m.seconds, 4.0) << key << " is long for a one-shot";
    }
    // Played on every tick of a spinning wheel and every button press.
    Measure tick, click;
    std::string error;
    ASSERT_TRUE(measure("SpinWheel", tick, error) && measure("Button", click, error)) << error;
    EXPECT_LT(tick.seconds, 0.08);
    EXPECT_LT(click.seconds, 0.15);
}

TEST(GeneratedSounds, EveryMusicTrackIsASeamlessLoop) {
    for (const char* key : kMusicKeys) {
        Measure m;
        std::string error;
        ASSERT_TRUE(measure(key, m, error)) << key << ": " << error;
        EXPECT_GT(m.rms, kEnergyFloor) << key;
        EXPECT_LT(m.peak, kPeakCeiling) << key;
        EXPECT_GE(m.seconds, 4.0) << key;
        EXPECT_LE(m.seconds, 40.0) << key;
        // The jump from the end back to the start is no bigger than the
        // larger steps inside the track (a cut tail would be a click).
        EXPECT_LT(m.seam, 8.0 * m.typicalStep + 0.01) << key;
    }
}

TEST(GeneratedSounds, NoTwoKeysShareTheSameSound) {
    std::map<std::vector<std::int16_t>, std::string> seen;
    std::vector<std::string> keys(std::begin(kSoundKeys), std::end(kSoundKeys));
    keys.insert(keys.end(), std::begin(kMusicKeys), std::end(kMusicKeys));
    for (const std::string& key : keys) {
        auto pcm = tb::audio::ReadWavFile(path(key));
        ASSERT_TRUE(pcm) << key;
        auto [it, fresh] = seen.emplace(pcm->samples, key);
        EXPECT_TRUE(fresh) << key << " is the same sound as " << it->second;
    }
}
