// A build that ships no sound files synthesises every sound from its
// definition when it is first needed, sample for sample what the desktop
// build's rendered files hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/Wav.h"
#include "game/meta/SoundBook.h"

using namespace tb;

namespace {

// The files on disk drive the loop: each .wav's stem is the name handed to SynthesisedSoundClip,
// so a file whose sound has no definition fails at the clip assertion.
TEST(SoundBook, EverySoundIsSynthesisedAsTheShippedFileHoldsIt) {
    const std::filesystem::path dir = std::filesystem::path(TB_GENERATED_CONTENT_DIR) / "sounds";
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".wav") continue;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        std::string error;
        auto file = audio::ReadWavFile(entry.path().string(), &error);
        ASSERT_TRUE(file) << error;
        auto clip = SynthesisedSoundClip(name);
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->name(), name);
        // This has to be read before data(), because asking for the samples is what makes the clip
        // render itself.
        EXPECT_FALSE(clip->rendered()) << "made when first needed, not before";
        const audio::PcmData& pcm = clip->data();
        EXPECT_TRUE(clip->rendered());
        EXPECT_EQ(pcm.sampleRate, file->sampleRate);
        EXPECT_EQ(pcm.channels, file->channels);
        EXPECT_TRUE(pcm.samples == file->samples);
        ++compared;
    }
    // The total also guards the loop: an empty or half-filled folder would otherwise pass with few
    // or no comparisons.
    EXPECT_EQ(compared, 35) << "29 effects and 6 music loops";
    EXPECT_FALSE(SynthesisedSoundClip("NoSuchSound"));
}

TEST(SoundBook, DeferredClipsRenderOnceAndAheadInTheOrderMade) {
    // Renders whatever deferred clips are still pending, so that the RenderAhead results below
    // count only the clips made in this test.
    while (AudioClip::RenderAhead()) {
    }
    std::vector<std::string> rendered;
    auto make = [&](const std::string& name, int frames) {
        // The function runs after make has returned, so name and frames are captured by value;
        // rendered is captured by reference and collects the order of rendering.
        return AudioClip::Deferred(name, [&rendered, name, frames] {
            rendered.push_back(name);
            audio::PcmData pcm;
            pcm.samples.assign(static_cast<std::size_t>(frames), 100);
            return pcm;
        });
    };
    auto a = make("a", 10), b = make("b", 20), c = make("c", 30);
    EXPECT_EQ(b->samples(), 20u) << "asked for first: rendered at once";
    { auto gone = make("gone", 5); }
    // With b already rendered and gone released, only a and c are pending: two calls return true
    // and the third finds nothing.
    EXPECT_TRUE(AudioClip::RenderAhead());
    EXPECT_TRUE(AudioClip::RenderAhead());
    EXPECT_FALSE(AudioClip::RenderAhead()) << "a released clip is not rendered";
    EXPECT_EQ(rendered, (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(a->samples() + c->samples(), 40u);
    EXPECT_EQ(rendered.size(), 3u) << "each rendered once";

    auto bad = AudioClip::Deferred("bad", []() -> audio::PcmData { throw std::runtime_error("no"); });
    EXPECT_EQ(bad->samples(), 0u) << "a failed render is an empty clip";
}

}  // namespace
