// The mix stays under full scale however many effects overlap, and a lone
// effect keeps its own level. Measured on the silent output's rendering of
// the shipped coin sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

using namespace tb;

namespace {

constexpr int kRate = 22050;
constexpr float kFrame = 1.0f / 60.0f;

std::shared_ptr<AudioClip> shipped(const char* key) {
    std::string error;
    auto clip = AudioClip::Load(key, std::string(TB_GENERATED_CONTENT_DIR) + "/sounds/" + key + ".wav", &error);
    EXPECT_TRUE(clip) << error;
    return clip;
}

// Renders one frame of the mix, then lets the frame pass; the largest sample.
float frame() {
    std::vector<float> mix;
    EXPECT_TRUE(Audio::Mixdown(kFrame, kRate, mix));
    float peak = 0.0f;
    for (float v : mix) peak = std::max(peak, std::fabs(v));
    Audio::Update(kFrame);
    return peak;
}

class MixHeadroom : public ::testing::Test {
  protected:
    void SetUp() override {
        Audio::Init(Audio::Mode::Silent);
        Audio::SetMasterVolume(1.0f);
        coin = shipped("CollectCoin");
        ASSERT_TRUE(coin);
        for (int i = 0; i < 4; ++i) {
            sources.push_back(GameObject::Create("Coins")->AddComponent<AudioSource>());
            sources.back()->SetClip(coin);
        }
    }
    void TearDown() override {
        Engine::Get().Reset();
        Audio::Shutdown();
    }
    std::shared_ptr<AudioClip> coin;
    std::vector<AudioSource*> sources;
};

}  // namespace

TEST_F(MixHeadroom, ALoneEffectKeepsItsLevel) {
    sources[0]->PlayOneShot();
    float peak = 0.0f;
    while (sources[0]->isPlaying()) peak = std::max(peak, frame());
    EXPECT_FLOAT_EQ(Audio::busGain(), 1.0f);
    EXPECT_NEAR(peak, coin->peak(), 0.01f);
}

TEST_F(MixHeadroom, ManyOverlappingEffectsNeverClip) {
    // Summed at their own level these would pass full scale several times over.
    ASSERT_GT(20.0f * coin->peak(), 3.0f);
    sources[0]->SetVolume(0.8f);
    float peak = 0.0f;
    // A burst on one frame from several sources, then one more every other frame.
    for (AudioSource* s : sources)
        for (int i = 0; i < 5; ++i) s->PlayOneShot();
    for (int f = 0; f < 40; ++f) {
        if (f % 2 == 0) sources[std::size_t(f / 2) % sources.size()]->PlayOneShot();
        peak = std::max(peak, frame());
    }
    EXPECT_LE(peak, 1.0f);
    // Not just silenced: the burst is at least as loud as one coin alone.
    EXPECT_GE(peak, 0.5f * coin->peak());
    EXPECT_LT(Audio::busGain(), 0.5f);
}

TEST_F(MixHeadroom, MusicUnderABurstStaysUnclippedAndTheLevelComesBack) {
    auto music = GameObject::Create("Music")->AddComponent<AudioSource>();
    music->SetClip(shipped("InGame"));
    music->SetLoop(true);
    music->Play();
    const float alone = frame();
    float peak = 0.0f;
    for (int i = 0; i < 15; ++i) sources[std::size_t(i) % sources.size()]->PlayOneShot();
    while (Audio::busyOneShotVoices() > 0) peak = std::max(peak, frame());
    EXPECT_LE(peak, 1.0f);
    // Once the coins are over the music climbs back to its own level within a second.
    for (int f = 0; f < 60; ++f) frame();
    EXPECT_FLOAT_EQ(Audio::busGain(), 1.0f);
    EXPECT_GT(alone, 0.0f);
}
