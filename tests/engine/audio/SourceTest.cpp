/*
 * Drives audio sources and their one-shots on an output that makes no sound, so playback is judged
 * by a clock the tests move themselves. The fixture opens the silent output and puts one source
 * with a half-second clip on a game object. A test then starts or stops sounds, calls run to push
 * the clock, and reads back what is still playing. Teardown resets the engine before the output
 * shuts down. The last test leaves the fixture and runs OpenAL in real time, so it sleeps and
 * polls instead.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

using namespace tb;

namespace {

// The length follows from the sample count: 0.5 seconds gives 4000 samples at 8000 Hz. The samples
// share one constant value because these tests look at timing and not at sound.
std::shared_ptr<AudioClip> clipOf(const char* name, double seconds) {
    audio::PcmData p;
    p.sampleRate = 8000;
    p.samples.assign(std::size_t(seconds * 8000), 1000);
    return AudioClip::FromPcm(name, std::move(p));
}

// Advances the audio clock in frame-sized steps.
void run(double seconds) {
    // Whole frames are run, so the clock can pass the asked time by up to one step: run(0.51)
    // takes 31 steps, about 0.517 s. Pick durations at least a frame away from the end of a clip.
    const float dt = 1.0f / 60.0f;
    for (double t = 0.0; t < seconds - 1e-9; t += dt) Audio::Update(dt);
}

class SilentAudio : public ::testing::Test {
  protected:
    void SetUp() override {
        // Cleared before Init, so that whatever opening the output logs is still there for a test
        // to count.
        log::Clear();
        Audio::Init(Audio::Mode::Silent);
        object = GameObject::Create("Sounds");
        source = object->AddComponent<AudioSource>();
        source->SetClip(clipOf("CoinFly", 0.5));
    }
    void TearDown() override {
        Engine::Get().Reset();
        Audio::Shutdown();
    }
    GameObject* object = nullptr;
    AudioSource* source = nullptr;
};

}  // namespace

TEST_F(SilentAudio, SaysOnceThatItIsSilent) {
    EXPECT_TRUE(Audio::silent());
    EXPECT_STREQ(Audio::outputName(), "silent");
    int lines = 0;
    source->Play();
    source->PlayOneShot();
    // Two sounds and a second of updates give the message many chances to repeat. The count below
    // must still be one.
    run(1.0);
    for (const auto& l : log::Lines())
        if (l.text.find("silent") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);
}

TEST_F(SilentAudio, PlayEndsAfterTheClipLength) {
    EXPECT_FALSE(source->isPlaying());
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    run(0.3);
    EXPECT_TRUE(source->isPlaying());
    // The margin is a little more than one 1/60 s frame.
    EXPECT_NEAR(source->time(), 0.3f, 0.02f);
    // 0.3 + 0.25 is 0.55 s, past the end of the 0.5 s clip. A finished source reports time 0, not
    // its length.
    run(0.25);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->time(), 0.0f);
}

TEST_F(SilentAudio, PlayRestartsAndStopStops) {
    source->Play();
    run(0.4);
    source->Play();
    EXPECT_LT(source->time(), 0.01f);
    // 0.8 s after the first Play but 0.4 s into the second, so the source plays on only if the
    // restart moved the end.
    run(0.4);
    EXPECT_TRUE(source->isPlaying()) << "the restart must not keep the old end time";
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(SilentAudio, LoopKeepsPlayingUntilItIsClearedOrStopped) {
    source->SetLoop(true);
    source->Play();
    // Three passes of 0.5 s and 0.3 s of a fourth, so the reported time must have wrapped to stay
    // below one clip length.
    run(1.8);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_LT(source->time(), 0.5f);
    // Clearing the flag lets the current pass run out. Just over one clip length is enough
    // wherever in the pass the source is.
    source->SetLoop(false);
    run(0.51);
    EXPECT_FALSE(source->isPlaying());

    source->SetLoop(true);
    source->Play();
    run(2.0);
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(SilentAudio, OneShotsOverlapInsteadOfCutting) {
    source->PlayOneShot();
    run(0.2);
    source->PlayOneShot();
    EXPECT_EQ(source->activeOneShots(), 2);
    EXPECT_EQ(source->oneShotsStarted(), 2);
    EXPECT_TRUE(source->isPlaying());
    run(0.35);  // the first has ended, the second has not
    EXPECT_EQ(source->activeOneShots(), 1);
    EXPECT_TRUE(source->isPlaying());
    run(0.2);
    EXPECT_EQ(source->activeOneShots(), 0);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(Audio::busyOneShotVoices(), 0);
}

TEST_F(SilentAudio, OneShotsAndThePlayedClipLiveSideBySide) {
    auto music = clipOf("InGame", 2.0);
    source->SetClip(music);
    source->Play();
    // A clip given here does not replace the source's own clip, which goes on playing after the
    // 0.1 s sound has ended.
    source->PlayOneShot(clipOf("Hit", 0.1));
    run(0.2);
    EXPECT_EQ(source->activeOneShots(), 0);
    EXPECT_TRUE(source->isPlaying());
    source->PlayOneShot(clipOf("Hit", 1.0));
    source->Play();  // restarting the track leaves the one-shot sounding
    EXPECT_EQ(source->activeOneShots(), 1);
    source->Stop();  // stop silences both
    EXPECT_EQ(source->activeOneShots(), 0);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(SilentAudio, FullPoolReusesTheOldestVoice) {
    auto* other = GameObject::Create("Other")->AddComponent<AudioSource>();
    other->SetClip(clipOf("Win", 1.0));
    other->PlayOneShot();  // the oldest
    run(0.1);
    // Starts at 1 because the other source already holds one voice. Just 0.1 s has passed, so no
    // sound has ended by itself and the pool is exactly full.
    for (int i = 1; i < Audio::kOneShotVoices; ++i) source->PlayOneShot();
    EXPECT_EQ(Audio::busyOneShotVoices(), Audio::kOneShotVoices);
    EXPECT_EQ(other->activeOneShots(), 1);
    // One more than the pool holds. The busy count cannot grow, so the other source loses its
    // voice and this one owns the whole pool.
    source->PlayOneShot();
    EXPECT_EQ(Audio::busyOneShotVoices(), Audio::kOneShotVoices);
    EXPECT_EQ(other->activeOneShots(), 0);
    EXPECT_EQ(source->activeOneShots(), Audio::kOneShotVoices);
}

TEST_F(SilentAudio, HiddenOrDisabledSourcesAreNotHeard) {
    source->SetLoop(true);
    source->Play();
    source->PlayOneShot();
    object->SetActive(false);
    EXPECT_FALSE(source->isPlaying());
    // Starts on an inactive object are dropped, not queued. The started count stays at the one
    // made before hiding.
    source->Play();
    source->PlayOneShot();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->oneShotsStarted(), 1);

    // Active again first, so that the disabled component alone is what blocks the next Play.
    object->SetActive(true);
    source->SetEnabled(false);
    source->Play();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(SilentAudio, PlayOnAwakeStartsWhenEnabled) {
    auto* late = GameObject::Create("Late")->AddComponent<AudioSource>();
    // The source is switched off while the clip and flag are set, so that enabling it is the
    // moment that starts the sound.
    late->SetEnabled(false);
    late->SetClip(clipOf("BGMenu", 1.0));
    late->playOnAwake = true;
    EXPECT_FALSE(late->isPlaying());
    late->SetEnabled(true);
    EXPECT_TRUE(late->isPlaying());
}

TEST_F(SilentAudio, DestroyedSourceFreesItsOneShots) {
    source->PlayOneShot();
    source->PlayOneShot();
    Destroy(object);
    // The voices are looked at after an engine frame, so they need not be free as soon as Destroy
    // returns.
    Engine::Get().Tick();
    EXPECT_EQ(Audio::busyOneShotVoices(), 0);
    auto* other = GameObject::Create("Other")->AddComponent<AudioSource>();
    other->SetClip(clipOf("Hit", 0.2));
    other->PlayOneShot();
    run(0.1);
    EXPECT_EQ(other->activeOneShots(), 1);
}

TEST_F(SilentAudio, ClipsAndSourcesSurviveReopeningTheOutput) {
    source->Play();
    // The output goes away under a playing source. The source and its clip stay valid, read as
    // stopped, and can play on the next output.
    Audio::Shutdown();
    EXPECT_FALSE(source->isPlaying());
    Audio::Init(Audio::Mode::Silent);
    source->Play();
    source->PlayOneShot();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->activeOneShots(), 1);
    run(0.6);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(SilentAudio, EngineFramesAdvanceAudioOnUnscaledTimeEvenWhenPaused) {
    Audio::HookIntoEngine();
    Audio::HookIntoEngine();  // still one hook: time must not run twice as fast
    // With the scale at zero, scaled time stands still, so the clip can end only if the hook
    // passes unscaled time.
    Time::SetTimeScale(0.0f);
    source->Play();
    // Were the second hook counted, 27 frames would make 0.9 s and the clip would already have
    // ended.
    Engine::Get().TickFrames(27);  // 0.45 s
    EXPECT_TRUE(source->isPlaying());
    Engine::Get().TickFrames(4);  // 0.52 s
    EXPECT_FALSE(source->isPlaying());
    // The hook and the time scale outlive this test. The checks above do not return on failure, so
    // this still runs.
    Audio::UnhookFromEngine();
    Time::SetTimeScale(1.0f);
}

TEST_F(SilentAudio, NothingToPlayIsHarmless) {
    source->SetClip(nullptr);
    source->Play();
    source->PlayOneShot();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->oneShotsStarted(), 0);
}

// The OpenAL path, on OpenAL Soft's null device so it runs without sound
// hardware; skipped where OpenAL cannot open any device.
TEST(OpenALOutput, PlaysLoopsStopsAndEndsOneShots) {
    // Set just around Init, so that the choice of driver does not leak into the rest of the
    // process.
    setenv("ALSOFT_DRIVERS", "null", 1);
    Audio::Init(Audio::Mode::Auto);
    unsetenv("ALSOFT_DRIVERS");
    if (Audio::silent()) {
        // The fallback output is open by now and has to be closed on the skip path too.
        Audio::Shutdown();
        GTEST_SKIP() << "no OpenAL device";
    }
    EXPECT_STREQ(Audio::outputName(), "OpenAL");
    {
        // The inner block destroys the source before the output is shut down.
        AudioSource source;
        source.SetClip(clipOf("Hit", 0.5));
        source.SetLoop(true);
        source.Play();
        EXPECT_TRUE(source.isPlaying());
        source.PlayOneShot(clipOf("Slap", 0.05));
        source.PlayOneShot(clipOf("Slap", 0.05));
        EXPECT_EQ(source.activeOneShots(), 2);
        source.Stop();
        EXPECT_FALSE(source.isPlaying());

        // The device plays in real time: wait (bounded) for a short one-shot to end.
        source.PlayOneShot(clipOf("Slap", 0.05));
        // At most 300 waits of 10 ms, about 3 s, so a voice that never ends fails the checks below
        // instead of hanging the run.
        for (int i = 0; i < 300 && source.activeOneShots() > 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            Audio::Update(0.01f);
        }
        EXPECT_EQ(source.activeOneShots(), 0);
        EXPECT_EQ(Audio::busyOneShotVoices(), 0);
    }
    Audio::Shutdown();
}
