// Plays nothing but keeps time: a voice sounds for its buffer's length
// (forever when looping), measured by the frame time given to Advance.
#include <cmath>
#include <vector>

#include "engine/audio/AudioOutput.h"

namespace tb::audio {

namespace {

class SilentOutput final : public Output {
  public:
    const char* name() const override { return "silent"; }
    bool silent() const override { return true; }

    unsigned CreateBuffer(const PcmData& pcm) override {
        lengths_.push_back(pcm.seconds());
        return unsigned(lengths_.size());
    }
    void DestroyBuffer(unsigned buffer) override {
        if (buffer > 0 && buffer <= lengths_.size()) lengths_[buffer - 1] = 0.0;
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
        v.position = 0.0;
        v.loop = loop;
        v.gain = gain;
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
    void SetMasterGain(float) override {}
    void Advance(float seconds) override {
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

  private:
    struct Voice {
        bool playing = false;
        bool loop = false;
        float gain = 1.0f;
        double position = 0.0;
        double length = 0.0;
    };
    bool valid(int voice) const { return voice >= 0 && std::size_t(voice) < voices_.size(); }
    std::vector<Voice> voices_;
    std::vector<double> lengths_;
};

}  // namespace

std::unique_ptr<Output> MakeSilentOutput() {
    return std::make_unique<SilentOutput>();
}

}  // namespace tb::audio
