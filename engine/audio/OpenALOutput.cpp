// OpenAL output (OpenAL Soft on the desktop, Web Audio in the browser).
// Every voice is a listener-relative source without distance falloff: the
// game's sounds are not placed in space.
#include <AL/al.h>
#include <AL/alc.h>

#include <vector>

#include "engine/audio/AudioOutput.h"
#include "engine/core/Log.h"
#include "engine/core/SharedLibrary.h"

namespace tb::audio {

namespace {

// Turns the Output calls into OpenAL calls on one device and one context, both owned here and
// given up in the destructor. Voices and buffers go out as numbers into two tables of OpenAL
// names: a voice is its index, a buffer its index plus one, so that 0 can mean no buffer. A
// destroyed entry is set to 0 and its slot is not used again, so the other numbers keep their
// meaning and an old number finds nothing. OpenAL acts on the current context, which
// MakeOpenALOutput sets before it builds this object.
class OpenALOutput final : public Output {
  public:
    OpenALOutput(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {}
    ~OpenALOutput() override {
        // A newer output may be current already: its sources and buffers
        // are not ours to delete, and its context stays current.
        ALCcontext* current = alcGetCurrentContext();
        // Deletes reach only the current context, so ours has to be current while the sources go.
        // Sources go before buffers because OpenAL refuses to delete a buffer still attached to a
        // source.
        alcMakeContextCurrent(context_);
        for (ALuint s : voices_)
            if (s) alDeleteSources(1, &s);
        for (ALuint b : buffers_)
            if (b) alDeleteBuffers(1, &b);
        // A context must not be current when it is destroyed, hence null when ours was the current
        // one. The device can close only after its context is gone.
        alcMakeContextCurrent(current == context_ ? nullptr : current);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }
    const char* name() const override { return "OpenAL"; }
    bool silent() const override { return false; }
    bool needsSamples() const override { return false; }  // alBufferData copies them

    unsigned CreateBuffer(const PcmData& pcm) override {
        if (pcm.samples.empty()) return 0;
        // Clears an error left by an earlier call, so that the check after the upload speaks for
        // this buffer alone.
        alGetError();
        ALuint b = 0;
        alGenBuffers(1, &b);
        const ALenum format = pcm.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        // The size is in bytes: one second of stereo at 44100 Hz is 88200 samples, so 176400
        // bytes.
        alBufferData(b, format, pcm.samples.data(), ALsizei(pcm.samples.size() * sizeof(std::int16_t)),
                     ALsizei(pcm.sampleRate));
        if (const ALenum e = alGetError(); e != AL_NO_ERROR) {
            log::Warning("Audio: buffer upload failed (OpenAL error " + std::to_string(e) + ")");
            if (b) alDeleteBuffers(1, &b);
            return 0;
        }
        buffers_.push_back(b);
        // The size after the push is the index plus one: the first buffer is number 1.
        return unsigned(buffers_.size());
    }
    void DestroyBuffer(unsigned buffer) override {
        if (buffer == 0 || buffer > buffers_.size() || !buffers_[buffer - 1]) return;
        alDeleteBuffers(1, &buffers_[buffer - 1]);
        buffers_[buffer - 1] = 0;
    }
    int CreateVoice() override {
        alGetError();
        ALuint s = 0;
        alGenSources(1, &s);
        // Taken before the voice enters the table, so a failed source leaves no slot behind.
        if (alGetError() != AL_NO_ERROR || s == 0) return -1;
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(s, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
        voices_.push_back(s);
        return int(voices_.size()) - 1;
    }
    void DestroyVoice(int voice) override {
        if (ALuint s = source(voice)) {
            alSourceStop(s);
            alDeleteSources(1, &s);
            voices_[std::size_t(voice)] = 0;
        }
    }
    void Start(int voice, unsigned buffer, bool loop, float gain) override {
        ALuint s = source(voice);
        if (!s || buffer == 0 || buffer > buffers_.size() || !buffers_[buffer - 1]) return;
        // OpenAL rejects a new buffer on a source that is playing or paused. Stopping first also
        // makes a restart begin at the first sample.
        alSourceStop(s);
        alSourcei(s, AL_BUFFER, ALint(buffers_[buffer - 1]));
        alSourcei(s, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        alSourcef(s, AL_GAIN, gain);
        alSourcePlay(s);
    }
    void Stop(int voice) override {
        if (ALuint s = source(voice)) {
            alSourceStop(s);
            // Detaches the buffer, since it cannot be deleted while a source still holds it.
            alSourcei(s, AL_BUFFER, 0);
        }
    }
    void SetLoop(int voice, bool loop) override {
        if (ALuint s = source(voice)) alSourcei(s, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    }
    void SetGain(int voice, float gain) override {
        if (ALuint s = source(voice)) alSourcef(s, AL_GAIN, gain);
    }
    bool Playing(int voice) const override {
        ALuint s = source(voice);
        if (!s) return false;
        ALint state = AL_STOPPED;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }
    float Offset(int voice) const override {
        ALuint s = source(voice);
        if (!s || !Playing(voice)) return 0.0f;
        ALfloat t = 0.0f;
        alGetSourcef(s, AL_SEC_OFFSET, &t);
        return t;
    }
    void SetMasterGain(float gain) override { alListenerf(AL_GAIN, gain); }
    void Advance(float) override {}

  private:
    // Gives 0 for a number out of range as well as for a destroyed voice, so callers need one test
    // for both.
    ALuint source(int voice) const {
        return voice >= 0 && std::size_t(voice) < voices_.size() ? voices_[std::size_t(voice)] : 0;
    }
    ALCdevice* device_;
    ALCcontext* context_;
    std::vector<ALuint> voices_;
    std::vector<ALuint> buffers_;
};

}  // namespace

std::unique_ptr<Output> MakeOpenALOutput(std::string* why) {
#ifndef __EMSCRIPTEN__
    // Has to succeed before the first OpenAL call below; why is filled in by Open itself.
    if (!OpenALLibrary().Open(why)) return nullptr;
#endif
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        if (why) *why = "no sound device";
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        // Undoes what was made so far, context before device, as no output exists yet to own them.
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        if (why) *why = "no OpenAL context on the sound device";
        return nullptr;
    }
    return std::make_unique<OpenALOutput>(device, context);
}

}  // namespace tb::audio
