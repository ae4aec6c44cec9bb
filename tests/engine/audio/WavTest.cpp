/*
 * Covers the WAV encoder and its two readers, one for bytes in memory and one for the header of a
 * file, and then the clips built on them. The reader tests encode a known ramp, change bytes at
 * fixed header offsets and compare the result or the reason for refusal. The clip tests play
 * sounds through headless, silent, deviceless and OpenAL outputs and watch when samples are read,
 * rendered, kept or dropped. Opening an output replaces the one before, and the output is shared
 * by the process, so those tests end with a shutdown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/Wav.h"
#include "engine/core/Log.h"
#include "tests/engine/platform/TempDir.h"

using namespace tb;
using tb::audio::PcmData;

namespace {

// Neighbouring values differ by 97, so a lost, swapped or shifted sample shows up in a comparison.
// Long ramps wrap around the 16-bit range: value 544 would be 32768 and becomes -32768.
PcmData ramp(int channels, int rate, int frames) {
    PcmData p;
    p.channels = channels;
    p.sampleRate = rate;
    for (int i = 0; i < frames * channels; ++i) p.samples.push_back(std::int16_t(i * 97 - 20000));
    return p;
}

// A copy of the bytes with a little-endian field changed.
std::vector<std::uint8_t> patched(std::vector<std::uint8_t> b, std::size_t at, std::uint32_t v, int width) {
    // Writes the low byte first and skips what would fall beyond the end. The vector is taken by
    // value, so the caller's bytes stay as they were and one good image can serve many cases.
    for (int i = 0; i < width && at + std::size_t(i) < b.size(); ++i)
        b.at(at + std::size_t(i)) = std::uint8_t(v >> (8 * i));
    return b;
}

}  // namespace

TEST(Wav, RoundTripsMonoAndStereo) {
    for (int channels : {1, 2}) {
        // With two channels the same 301 frames hold 602 samples, so a reader that mixed up frames
        // and samples would fail on stereo.
        const PcmData in = ramp(channels, 22050, 301);
        const auto bytes = audio::EncodeWav(in);
        std::string error;
        auto out = audio::ParseWav(bytes, &error);
        ASSERT_TRUE(out) << error;
        EXPECT_EQ(out->channels, channels);
        EXPECT_EQ(out->sampleRate, 22050);
        EXPECT_EQ(out->frames(), 301u);
        EXPECT_EQ(out->samples, in.samples);
    }
}

TEST(Wav, SkipsOtherChunksIncludingOddSizedOnes) {
    // fmt, then a 3-byte LIST chunk (padded to 4), then data.
    const PcmData in = ramp(1, 8000, 10);
    auto bytes = audio::EncodeWav(in);
    std::vector<std::uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // Byte 36 is the end of the format chunk: 12 bytes of RIFF header, 8 of chunk header and 16 of
    // format. The new chunk says 3 but takes 4 bytes, and a reader that forgot the padding would
    // look for the data chunk one byte too early.
    bytes.insert(bytes.begin() + 36, list.begin(), list.end());
    // The size at offset 4 counts what follows the first 8 bytes, so it has to grow with the
    // inserted chunk.
    bytes = patched(bytes, 4, std::uint32_t(bytes.size() - 8), 4);
    std::string error;
    auto out = audio::ParseWav(bytes, &error);
    ASSERT_TRUE(out) << error;
    EXPECT_EQ(out->samples, in.samples);
}

TEST(Wav, RejectsBadFilesWithTheReason) {
    // A 44-byte header and 200 bytes of samples. The cases below change one field of it or cut it
    // short.
    const auto good = audio::EncodeWav(ramp(1, 8000, 100));
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, "not a RIFF/WAVE"});
    cases.push_back({"not WAVE", patched(good, 8, 'X', 1), "not a RIFF/WAVE"});
    // Leaves 149 of the 200 bytes that the data chunk promises.
    cases.push_back({"cut inside the samples", {good.begin(), good.end() - 51}, "truncated data chunk"});
    // Ends 4 bytes into the 16-byte format body.
    cases.push_back({"cut inside the format", {good.begin(), good.begin() + 24}, "truncated format chunk"});
    cases.push_back({"header only", {good.begin(), good.begin() + 12}, "no format chunk"});
    cases.push_back({"format without data", {good.begin(), good.begin() + 36}, "no data chunk"});
    cases.push_back({"8-bit", patched(good, 34, 8, 2), "not 16-bit PCM (8 bits)"});
    // Offset 20 holds the format tag, where 1 is PCM and 3 is floating point.
    cases.push_back({"float samples", patched(good, 20, 3, 2), "not PCM (format tag 3)"});
    cases.push_back({"six channels", patched(good, 22, 6, 2), "unsupported channel count 6"});
    cases.push_back({"zero rate", patched(good, 24, 0, 4), "unsupported sample rate 0"});
    // A mono 16-bit frame takes 2 bytes. The 4 written here belongs to stereo and contradicts the
    // channel count, which is left at 1.
    cases.push_back({"block size of stereo", patched(good, 32, 4, 2), "inconsistent block size"});
    cases.push_back({"empty data", patched(good, 40, 0, 4), "no samples"});
    // Stored low byte first, this number spells "data", so the format chunk is now taken for a
    // data chunk.
    cases.push_back({"data first", patched(good, 12, 0x61746164, 4), "data chunk before format chunk"});
    test::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = (dir / "case.wav").string();
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(audio::ParseWav(c.bytes, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        // The header-only reader of a file refuses the same files for the same reasons.
        {
            std::FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_TRUE(f);
            // Skipped for the empty case, where data() may be null. Opening with "wb" has already
            // cut the file to nothing, so no bytes of the previous case remain.
            if (!c.bytes.empty()) std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
            std::fclose(f);
        }
        std::string fileError;
        EXPECT_FALSE(audio::ReadWavInfo(path, &fileError)) << c.what;
        // An exact match: the file reader adds the path in front and otherwise gives the same
        // words as the memory reader.
        EXPECT_EQ(fileError, path + ": " + error) << c.what;
    }
}

TEST(Wav, HeaderOnlyReaderGivesTheShapeOfTheSamples) {
    test::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = (dir / "s.wav").string();
    // A stereo file with a padded chunk before its data.
    auto bytes = audio::EncodeWav(ramp(2, 11025, 77));
    std::vector<std::uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    bytes.insert(bytes.begin() + 36, list.begin(), list.end());
    bytes = patched(bytes, 4, std::uint32_t(bytes.size() - 8), 4);
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::string error;
    const auto info = audio::ReadWavInfo(path, &error);
    ASSERT_TRUE(info) << error;
    EXPECT_EQ(info->channels, 2);
    EXPECT_EQ(info->sampleRate, 11025);
    // Frames, not samples: the data chunk holds 154 values for the two channels.
    EXPECT_EQ(info->frames, 77u);
}

TEST(Wav, FileErrorsNameTheFile) {
    test::TempDir dir;  // runs of other builds may be in this test at once
    ASSERT_FALSE(dir.path().empty());
    const std::string good = (dir / "good.wav").string();
    const std::string bad = (dir / "bad.wav").string();
    const std::string missing = (dir / "missing.wav").string();
    std::filesystem::remove(missing);

    std::string error;
    ASSERT_TRUE(audio::WriteWavFile(good, ramp(2, 11025, 1000), &error)) << error;
    auto clip = AudioClip::Load("Hit", good, &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->name(), "Hit");
    EXPECT_EQ(clip->channels(), 2);
    // Counts per channel, so the 2000 stored values read as 1000. The length below is this count
    // divided by the rate.
    EXPECT_EQ(clip->samples(), 1000u);
    EXPECT_NEAR(clip->length(), 1000.0f / 11025.0f, 1e-6f);

    {
        std::FILE* f = std::fopen(bad.c_str(), "wb");
        ASSERT_TRUE(f);
        // Passes the RIFF/WAVE check, then leaves 4 bytes, which is less than a chunk header.
        std::fputs("RIFF....WAVEjunk", f);
        std::fclose(f);
    }
    // The missing file comes last because the check after the loop reads the error that it left
    // behind.
    for (const std::string& path : {bad, missing}) {
        error.clear();
        EXPECT_FALSE(AudioClip::Load("Hit", path, &error));
        // Finding the path at position 0 means that the message starts with it.
        EXPECT_EQ(error.rfind(path, 0), 0u) << error;
    }
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

namespace {

// The outputs of a window: OpenAL (on OpenAL Soft's null device, so it runs
// without sound hardware), or the stand-in when no device opens.
void openWindowOutput(bool device) {
    // With device set, Auto still falls back when OpenAL cannot open, so a caller has to ask
    // Audio::silent() for what it really got.
    if (!device) {
        Audio::Init(Audio::Mode::NoDevice);
        return;
    }
    setenv("ALSOFT_DRIVERS", "null", 1);
    Audio::Init(Audio::Mode::Auto);
    unsetenv("ALSOFT_DRIVERS");
}

}  // namespace

// Headless runs keep time without reading a file clip's samples, yet a file
// gone or changed since its scene loaded is still told, and plays as silence.
TEST(ClipSamples, HeadlessOutputKeepsTimeWithoutReadingThem) {
    test::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = (dir / "Music.wav").string();
    std::string error;
    // 4000 frames at 8000 Hz make the half second that the updates below are measured against.
    ASSERT_TRUE(audio::WriteWavFile(path, ramp(1, 8000, 4000), &error)) << error;
    auto clip = AudioClip::Load("Music", path, &error);
    ASSERT_TRUE(clip) << error;
    log::Clear();
    Audio::Init(Audio::Mode::Headless);
    // Collects just the lines that start with this clip's name, so other messages in the log do
    // not disturb the counts.
    const auto warnings = [] {
        std::vector<std::string> out;
        for (const auto& l : log::Lines())
            if (l.text.rfind("sound Music: ", 0) == 0) out.push_back(l.text);
        return out;
    };
    {
        AudioSource source;
        source.SetClip(clip);
        source.Play();
        EXPECT_TRUE(source.isPlaying());
        EXPECT_FALSE(clip->samplesHeld()) << "not read for an output that plays nothing";
        std::vector<float> mix;
        // There is nothing to mix, since this output never asked for the samples.
        EXPECT_FALSE(Audio::Mixdown(0.1f, 8000, mix));
        // 0.4 s falls short of the end and the next 0.2 s goes past it.
        Audio::Update(0.4f);
        EXPECT_TRUE(source.isPlaying());
        Audio::Update(0.2f);
        EXPECT_FALSE(source.isPlaying()) << "ends after its half second";
        EXPECT_TRUE(warnings().empty());
    }

    // The order matters, as the second case deletes the file that the first one rewrites. The clip
    // is still the one checked against the first version of the file, mono with 4000 frames.
    const struct {
        const char* what;
        bool remove;
        PcmData samples;
        const char* warning;
    } cases[] = {
        {"changed", false, ramp(2, 8000, 10), "sound Music: samples changed since the clip was loaded"},
        {"gone", true, {}, "cannot open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.remove)
            std::filesystem::remove(path);
        else
            ASSERT_TRUE(audio::WriteWavFile(path, c.samples, &error)) << error;
        // Emptied for each case, so that one warning means one warning from this output.
        log::Clear();
        Audio::Init(Audio::Mode::Headless);  // a new output checks the file again
        AudioSource source;
        source.SetClip(clip);
        source.Play();
        EXPECT_FALSE(source.isPlaying());
        const auto told = warnings();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find(c.warning), std::string::npos) << told[0];
    }
    Audio::Shutdown();
}

// A synthesised clip made with its shape keeps time headless without being
// rendered, and is rendered once an output that mixes wants its samples.
TEST(ClipSamples, ShapedSynthesisedClipRendersOnlyForAnOutputThatMixes) {
    // Declared before the clip, whose callback counts through a reference to it.
    int renders = 0;
    audio::WavInfo shape;
    // The shape must agree with what the callback returns, because headless timing relies on the
    // shape alone.
    shape.sampleRate = 8000;
    shape.frames = 4000;
    auto clip = AudioClip::Deferred("Jingle", shape, [&renders] {
        ++renders;
        return ramp(1, 8000, 4000);
    });
    // Known from the shape, 4000 / 8000, before anything is rendered.
    EXPECT_FLOAT_EQ(clip->length(), 0.5f);
    Audio::Init(Audio::Mode::Headless);
    {
        AudioSource source;
        source.SetClip(clip);
        source.Play();
        EXPECT_TRUE(source.isPlaying());
        Audio::Update(0.4f);
        EXPECT_TRUE(source.isPlaying());
        Audio::Update(0.2f);
        EXPECT_FALSE(source.isPlaying()) << "ends after its half second";
    }
    EXPECT_EQ(renders, 0);
    // Unlike the headless output, the silent one can mix, so it needs real samples.
    Audio::Init(Audio::Mode::Silent);
    {
        AudioSource source;
        source.SetClip(clip);
        source.Play();
        std::vector<float> mix;
        ASSERT_TRUE(Audio::Mixdown(0.1f, 8000, mix));
        float loudest = 0.0f;
        for (float v : mix) loudest = std::max(loudest, std::abs(v));
        EXPECT_GT(loudest, 0.0f) << "the rendered samples are heard";
    }
    // Playing and mixing together cost one render.
    EXPECT_EQ(renders, 1);
    Audio::Shutdown();
}

// Scenes name many sounds and play few: a file clip is checked at load, read
// when it is played, and let go again once the output holds its own copy.
TEST(ClipSamples, AreFreedOnceTheOutputHoldsThemAndComeBackForANewOne) {
    test::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = (dir / "Win.wav").string();
    const PcmData wav = ramp(1, 8000, 4000);
    std::string error;
    ASSERT_TRUE(audio::WriteWavFile(path, wav, &error)) << error;
    auto clip = AudioClip::Load("Win", path, &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_FALSE(clip->samplesHeld()) << "checked at load, not kept";
    EXPECT_NEAR(clip->length(), 0.5f, 1e-6f);
    int peak = 0;
    // Widened to int first, since the absolute value of -32768 does not fit in 16 bits.
    for (std::int16_t v : wav.samples) peak = std::max(peak, std::abs(int(v)));

    int renders = 0;
    // Made without a shape, unlike the clip in the test above.
    auto synth = AudioClip::Deferred("Hit", [&renders] {
        ++renders;
        return ramp(1, 8000, 800);
    });

    int outputs = 0;
    // The second device replaces the first, as a new Init does.
    for (bool device : {true, true, false}) {
        SCOPED_TRACE(device ? "device" : "no device");
        openWindowOutput(device);
        ++outputs;
        AudioSource source;
        source.SetClip(clip);
        source.Play();
        EXPECT_TRUE(source.isPlaying()) << Audio::outputName();
        EXPECT_FALSE(clip->samplesHeld()) << Audio::outputName() << " holds its own copy or needs none";
        EXPECT_NEAR(clip->length(), 0.5f, 1e-6f);
        EXPECT_EQ(clip->samples(), 4000u);
        EXPECT_NEAR(clip->peak(), float(peak) / 32768.0f, 1e-6f) << "measured before the samples went";
        EXPECT_FALSE(clip->samplesHeld()) << "the peak is kept, not read again";
        std::vector<float> mix;
        if (Audio::silent()) {
            EXPECT_FALSE(Audio::Mixdown(0.1f, 8000, mix)) << "the stand-in keeps no samples";
        }

        // Rendered ahead once; on a later output again when first played.
        while (AudioClip::RenderAhead()) {
        }
        source.PlayOneShot(synth);
        EXPECT_EQ(source.activeOneShots(), 1);
        // One render for each output opened so far. The first happens ahead of time. Later ones
        // happen on first play, because the samples were dropped after the output before.
        EXPECT_EQ(renders, outputs);
        EXPECT_FALSE(synth->samplesHeld());
        source.Stop();
    }

    // A file that changed since it was checked plays as silence, with a warning.
    ASSERT_TRUE(audio::WriteWavFile(path, ramp(2, 8000, 10), &error)) << error;
    // The file is now stereo with 10 frames while the clip remembers mono with 4000, so the play
    // is refused.
    Audio::Init(Audio::Mode::Silent);
    {
        AudioSource source;
        source.SetClip(clip);
        source.Play();
        EXPECT_FALSE(source.isPlaying());
    }

    // A mixing output needs the samples again: read back as the file holds them.
    ASSERT_TRUE(audio::WriteWavFile(path, wav, &error)) << error;
    auto again = AudioClip::Load("Win", path, &error);
    ASSERT_TRUE(again) << error;
    // First an output that keeps no samples, to show that playing there leaves the clip empty.
    openWindowOutput(false);
    {
        AudioSource source;
        source.SetClip(again);
        source.Play();
        EXPECT_FALSE(again->samplesHeld());
    }
    Audio::Init(Audio::Mode::Silent);
    {
        AudioSource source;
        source.SetClip(again);
        source.Play();
        // The opposite of the device case: the silent output mixes from the clip itself, so the
        // samples stay in it.
        EXPECT_TRUE(again->samplesHeld());
        EXPECT_EQ(again->data().samples, wav.samples);
        std::vector<float> mix;
        ASSERT_TRUE(Audio::Mixdown(0.01f, 8000, mix));
        EXPECT_NEAR(mix[0], float(wav.samples[0]) / 32768.0f, 1e-5f);
        // The mix is interleaved stereo, so frame 40 starts at index 80. Clip and mix share a rate
        // of 8000 Hz, and a sample therefore passes through unchanged apart from the scaling by
        // 32768.
        EXPECT_NEAR(mix[2 * 40], float(wav.samples[40]) / 32768.0f, 1e-5f);
    }
    Audio::Shutdown();
}
