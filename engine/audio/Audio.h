#pragma once
// Sound output: clips, sources on scene objects, and the output device.
//
// Output is OpenAL when a device opens; otherwise (and always in headless
// runs) a silent output that keeps the same observable state, so tests and
// the driver see what would be heard: what plays, loops, volumes, and clips
// that end after their length. Call Audio::Update once per frame with the
// unscaled frame time.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Wav.h"
#include "engine/core/Behaviour.h"

namespace tb {

class AudioClip {
  public:
    // Samples held for the clip's life (nothing to read them again from).
    static std::shared_ptr<AudioClip> FromPcm(std::string name, audio::PcmData pcm);
    // Reads a WAV file and checks it now; nothing (and error set, naming the
    // file) when it is bad. The samples are read again when an output needs
    // them, and let go once an output holds its own copy.
    static std::shared_ptr<AudioClip> Load(std::string name, const std::string& path,
                                           std::string* error = nullptr);
    // Samples made by render on first use (a synthesised sound), or earlier by
    // RenderAhead; rendered again only for an output opened later.
    static std::shared_ptr<AudioClip> Deferred(std::string name, std::function<audio::PcmData()> render);
    // A synthesised sound whose shape is known beforehand: rendered when an
    // output first needs its samples (never on an output that only keeps time).
    static std::shared_ptr<AudioClip> Deferred(std::string name, audio::WavInfo shape,
                                               std::function<audio::PcmData()> render);
    // Renders the oldest deferred clip not yet rendered and hands it to the
    // output; false when none is left. Called once a frame so sounds are
    // ready before they are first played.
    static bool RenderAhead();
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& name() const { return name_; }
    float length() const;
    int channels() const;
    int frequency() const;
    std::size_t samples() const;
    bool rendered() const { return known_; }
    // The samples are in memory now (false once an output took its own copy).
    bool samplesHeld() const { return held_; }
    // The samples (read or rendered again when they were let go).
    const audio::PcmData& data() const { return pcm(); }
    // Largest sample magnitude, full scale 1.
    float peak() const;

    // Output side: the clip's buffer on the current output, made on first use.
    unsigned buffer();

  private:
    AudioClip(std::string name, audio::PcmData pcm, std::function<audio::PcmData()> source);
    const audio::PcmData& pcm() const;
    void remember(const audio::PcmData& pcm) const;
    // The length, once the file is checked again (0, with a warning, when it
    // is gone or changed).
    float checkedLength() const;
    std::string name_;
    mutable audio::PcmData pcm_;
    // Brings the samples (back); empty for a clip made from samples.
    std::function<audio::PcmData()> source_;
    // Checks the file's shape without reading its samples (file clips only).
    std::function<std::optional<audio::WavInfo>(std::string*)> check_;
    bool shapeGiven_ = false;  // made with its shape: time is kept without rendering
    mutable bool held_ = false;
    mutable bool known_ = false;  // the shape below is known
    mutable int channels_ = 1, rate_ = 0;
    mutable std::size_t frames_ = 0;
    unsigned buffer_ = 0;
    unsigned generation_ = 0;
    mutable float peak_ = -1.0f;  // measured on first use
};

class AudioSource : public Behaviour {
  public:
    AudioSource();
    ~AudioSource() override;

    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    void SetClip(std::shared_ptr<AudioClip> clip);
    bool loop() const { return loop_; }
    void SetLoop(bool loop);
    // 0..1; applies to what is playing now as well.
    float volume() const { return volume_; }
    void SetVolume(float volume);
    // Starts the clip when the source is enabled (scene content sets it).
    bool playOnAwake = false;

    // Plays the clip from the start on the source's own voice (restarts it;
    // one-shots still sounding go on).
    void Play();
    // Stops the source's own voice and its one-shots.
    void Stop();
    // The clip once on a voice of the shared pool; sounds already playing,
    // this source's own included, go on. No clip given: the source's clip.
    void PlayOneShot(float volumeScale = 1.0f);
    void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1.0f);

    // The source's own voice or any of its one-shots is sounding.
    bool isPlaying() const;
    // Seconds into the clip on the source's own voice (0 when stopped).
    float time() const;
    // One-shots of this source still sounding, and started in all.
    int activeOneShots() const;
    int oneShotsStarted() const { return oneShotsStarted_; }

    void OnEnable() override;
    void OnDisable() override;

  private:
    int voice();
    void releaseVoice();
    std::shared_ptr<AudioClip> clip_;
    std::shared_ptr<AudioClip> playingClip_;
    bool loop_ = false;
    float volume_ = 1.0f;
    int voice_ = -1;
    unsigned generation_ = 0;
    int oneShotsStarted_ = 0;
};

class Audio {
  public:
    enum class Mode { Auto, Silent, NoDevice, Headless };
    // Auto: OpenAL when a device opens, else NoDevice. The silent outputs
    // keep the same time; only Silent keeps the samples to render the mix
    // (Mixdown), NoDevice stands in for a device, and Headless (the game's
    // headless runs) reads no samples at all: a file clip is checked again
    // when first played, and there is no mix, so no headroom either.
    // Replaces any output already open (what was playing stops).
    static void Init(Mode mode);
    // Starts opening the sound device on another thread (it can take tens of
    // milliseconds, as long as opening the window); the next Init(Auto) takes
    // what it opened. Does nothing where there are no threads (the browser).
    static void OpenAhead();
    static void Shutdown();
    // Without Init, the first use opens the silent output.
    static bool silent();
    static const char* outputName();

    // Once per frame with the unscaled frame time (ends clips on the silent output,
    // frees finished one-shot voices).
    static void Update(float unscaledDelta);
    // Calls Update from the engine's begin-frame phase (once, however often called).
    static void HookIntoEngine();
    static void UnhookFromEngine();

    static void SetMasterVolume(float volume);
    static float masterVolume();
    // The gain on the mix: the master volume, lowered while the sounding
    // voices' peaks together would pass full scale.
    static float busGain();
    // The silent output's rendering of the next seconds of the mix
    // (interleaved stereo, full scale 1, unclamped); false on a device and
    // on the silent stand-in of a window without one (it keeps no samples).
    static bool Mixdown(float seconds, int rate, std::vector<float>& stereo);

    // One-shot voices shared by every source; the oldest is reused when all are busy.
    static constexpr int kOneShotVoices = 24;
    static int busyOneShotVoices();
};

}  // namespace tb
