// Plays nothing but keeps time: a voice sounds for its buffer's length
// (forever when looping), measured by the frame time given to Advance. It
// keeps the samples too, so the mix can be rendered and measured.
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/audio/AudioOutput.h"

namespace tb::audio {

namespace {

// Keeps the books of a sound device without making sound: Start copies a buffer's length into a
// voice, Advance moves the voice's position by the frame time, and Playing and Offset read the
// result. Lengths and sample pointers sit in two parallel tables that must grow together, since
// one buffer number, its index plus one, serves both. Slots are cleared but not reused, so numbers
// stay valid for the output's life. Only the mixable kind keeps sample pointers, and Render works
// from those and the voices' positions without moving time.
class SilentOutput final : public Output {
  public:
    explicit SilentOutput(SilentKind kind) : mixable_(kind == SilentKind::Mixable), timeOnly_(kind == SilentKind::TimeOnly) {}
    const char* name() const override { return "silent"; }
    bool silent() const override { return true; }
    bool needsSamples() const override { return mixable_; }
    bool timeOnly() const override { return timeOnly_; }

    unsigned CreateBuffer(const PcmData& pcm) override {
        lengths_.push_back(pcm.seconds());
        // Keeps the address, not a copy, so the clip's PcmData must stay in place with its samples
        // while the buffer exists. needsSamples tells the clip so.
        pcm_.push_back(mixable_ ? &pcm : nullptr);
        return unsigned(lengths_.size());
    }
    unsigned CreateTimedBuffer(double seconds) override {
        lengths_.push_back(seconds);
        pcm_.push_back(nullptr);
        return unsigned(lengths_.size());
    }
    void DestroyBuffer(unsigned buffer) override {
        if (buffer > 0 && buffer <= lengths_.size()) {
            // With length 0 a later Start on this number plays nothing. A voice already started
            // has its own copy of the length and keeps its time, but Render skips it once the
            // pointer is null.
            lengths_[buffer - 1] = 0.0;
            pcm_[buffer - 1] = nullptr;
        }
    }
    int CreateVoice() override {
        voices_.push_back({});
        return int(voices_.size()) - 1;
    }
    void DestroyVoice(int voice) override {
        if (valid(voice)) voices_[std::size_t(voice)] = {};
    }
    void Start(int voice, unsigned buffer, bool loop, float gain) override {
        if (!valid(voice) || buffer == 0 || buffer > lengths_.size()) return;
        Voice& v = voices_[std::size_t(voice)];
        v.length = lengths_[buffer - 1];
        v.buffer = buffer;
        v.position = 0.0;
        v.loop = loop;
        v.gain = gain;
        // A buffer without length does not start, even when looping, which also keeps a zero
        // divisor out of the fmod in Advance.
        v.playing = v.length > 0.0;
    }
    void Stop(int voice) override {
        if (!valid(voice)) return;
        voices_[std::size_t(voice)].playing = false;
        voices_[std::size_t(voice)].position = 0.0;
    }
    void SetLoop(int voice, bool loop) override {
        if (valid(voice)) voices_[std::size_t(voice)].loop = loop;
    }
    void SetGain(int voice, float gain) override {
        if (valid(voice)) voices_[std::size_t(voice)].gain = gain;
    }
    bool Playing(int voice) const override { return valid(voice) && voices_[std::size_t(voice)].playing; }
    float Offset(int voice) const override {
        return Playing(voice) ? float(voices_[std::size_t(voice)].position) : 0.0f;
    }
    void SetMasterGain(float gain) override { master_ = gain; }
    void Advance(float seconds) override {
        // Written as a negation so that NaN is turned away together with zero and negative times.
        if (!(seconds > 0.0f)) return;
        for (Voice& v : voices_) {
            if (!v.playing) continue;
            v.position += seconds;
            if (v.position < v.length) continue;
            if (v.loop)
                v.position = std::fmod(v.position, v.length);
            else {
                v.playing = false;
                v.position = 0.0;
            }
        }
    }

    bool Render(float seconds, int rate, std::vector<float>& stereo) const override {
        if (!mixable_) return false;
        // Rounds down to whole frames; a length or rate that is not positive gives an empty mix
        // and still returns true.
        const std::size_t frames = seconds > 0.0f && rate > 0 ? std::size_t(double(seconds) * rate) : 0;
        stereo.assign(frames * 2, 0.0f);
        for (const Voice& v : voices_) {
            if (!v.playing || v.buffer == 0 || !pcm_[v.buffer - 1]) continue;
            const PcmData& pcm = *pcm_[v.buffer - 1];
            const std::size_t n = pcm.frames();
            if (n == 0) continue;
            const int ch = pcm.channels;
            // Brings 16-bit samples to full scale 1: a sample of 16384 at gain 1 and master 1 adds
            // 0.5.
            const float g = v.gain * master_ / 32768.0f;
            for (std::size_t i = 0; i < frames; ++i) {
                // Picks the clip frame at or just before the moment of output frame i, without
                // interpolation. From position 0, a 24000 Hz clip rendered at 48000 Hz gives 1.5
                // for i = 3, so frame 1 is used twice, for i = 2 and i = 3.
                auto at = std::size_t((v.position + double(i) / rate) * pcm.sampleRate);
                if (at >= n) {
                    // The frame number only grows with i, so nothing more of this voice can
                    // follow.
                    if (!v.loop) break;
                    at %= n;
                }
                const std::int16_t* f = &pcm.samples[at * std::size_t(ch)];
                stereo[2 * i] += g * f[0];
                // A mono clip goes to both sides at the same level.
                stereo[2 * i + 1] += g * f[ch > 1 ? 1 : 0];
            }
        }
        return true;
    }

  private:
    struct Voice {
        unsigned buffer = 0;
        bool playing = false;
        bool loop = false;
        float gain = 1.0f;
        double position = 0.0;
        double length = 0.0;
    };
    bool valid(int voice) const { return voice >= 0 && std::size_t(voice) < voices_.size(); }
    std::vector<Voice> voices_;
    std::vector<double> lengths_;
    // The clip that made a buffer outlives it (it destroys the buffer).
    std::vector<const PcmData*> pcm_;
    float master_ = 1.0f;
    bool mixable_;
    bool timeOnly_;
};

}  // namespace

std::unique_ptr<Output> MakeSilentOutput(SilentKind kind) {
    return std::make_unique<SilentOutput>(kind);
}

}  // namespace tb::audio
