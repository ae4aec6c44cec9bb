#pragma once
// The device side of audio: buffers and voices. Sources, clips and the
// one-shot pool in Audio.cpp are written against this so the silent output
// runs exactly the logic the real one does.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Wav.h"

namespace tb::audio {

class Output {
  public:
    virtual ~Output() = default;
    virtual const char* name() const = 0;
    virtual bool silent() const = 0;

    // 0 when the buffer could not be made.
    virtual unsigned CreateBuffer(const PcmData& pcm) = 0;
    // Plays nothing and mixes nothing: a buffer needs only its length.
    virtual bool timeOnly() const { return false; }
    virtual unsigned CreateTimedBuffer(double /*seconds*/) { return 0; }
    // The buffers need nothing of the clip's samples once made (the output
    // copied them, or never plays them): the clip may let them go.
    virtual bool needsSamples() const = 0;
    virtual void DestroyBuffer(unsigned buffer) = 0;
    // -1 when no voice could be made.
    virtual int CreateVoice() = 0;
    virtual void DestroyVoice(int voice) = 0;

    // From the start of the buffer.
    virtual void Start(int voice, unsigned buffer, bool loop, float gain) = 0;
    // Stops and lets go of the buffer.
    virtual void Stop(int voice) = 0;
    virtual void SetLoop(int voice, bool loop) = 0;
    virtual void SetGain(int voice, float gain) = 0;
    virtual bool Playing(int voice) const = 0;
    virtual float Offset(int voice) const = 0;
    virtual void SetMasterGain(float gain) = 0;
    virtual void Advance(float seconds) = 0;
    // What the voices would sound like over the next seconds, from where
    // they are now (time does not move), as interleaved stereo at full
    // scale 1 and unclamped. False on a device that mixes out of reach.
    virtual bool Render(float /*seconds*/, int /*rate*/, std::vector<float>& /*stereo*/) const { return false; }
};

enum class SilentKind {
    Mixable,   // keeps the clips' samples so the mix can be rendered (tests)
    StandIn,   // keeps only lengths, takes samples as a device would
    TimeOnly,  // keeps only lengths and is given nothing else
};
std::unique_ptr<Output> MakeSilentOutput(SilentKind kind = SilentKind::Mixable);
// Nothing (and why set) when no device opens.
std::unique_ptr<Output> MakeOpenALOutput(std::string* why);

}  // namespace tb::audio
