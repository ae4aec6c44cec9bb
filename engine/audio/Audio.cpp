#include "engine/audio/Audio.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>
#ifndef __EMSCRIPTEN__
#include <future>
#endif

#include "engine/audio/AudioOutput.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace tb {

namespace {

struct OneShot {
    int voice = -1;
    AudioSource* owner = nullptr;
    std::shared_ptr<AudioClip> clip;  // kept alive while it sounds
    float scale = 1.0f;
    std::uint64_t serial = 0;
};

struct Opened {
    std::unique_ptr<audio::Output> out;
    std::string why;
};

Opened openOpenAL() {
    Opened o;
    o.out = audio::MakeOpenALOutput(&o.why);
    return o;
}

struct State {
    std::unique_ptr<audio::Output> out;
#ifndef __EMSCRIPTEN__
    std::future<Opened> ahead;  // a device being opened by OpenAhead
#endif
    // Bumped with every output opened; clips and sources remake their
    // buffers and voices when theirs belong to an older one.
    unsigned generation = 0;
    float master = 1.0f;
    std::vector<OneShot> pool;
    std::uint64_t serial = 0;
    int hook = 0;
    // Headroom: every sounding voice counts with its gain times its clip's
    // peak; when the sum would pass full scale the bus gain drops at once
    // (before the voice starts) and climbs back slowly as voices end, so
    // a burst of coins never clips and a lone sound keeps its level.
    struct Level {
        int voice = -1;
        float level = 0.0f;
    };
    std::vector<Level> levels;
    float limit = 1.0f;
};

// Never destroyed: clips and sources may outlive static destruction order.
State& state() {
    static State* s = new State;
    return *s;
}

constexpr float kLimitReleasePerSecond = 2.0f;

float limitTarget() {
    const State& s = state();
    float sum = 0.0f;
    for (const State::Level& l : s.levels) sum += l.level;
    sum *= s.master;
    return sum > 1.0f ? 1.0f / sum : 1.0f;
}

void applyBus() {
    State& s = state();
    if (s.out) s.out->SetMasterGain(s.master * s.limit);
}

// The level of a voice playing clip at gain. An output that keeps time only
// has no mix to keep in headroom, and measuring the peak would read the clip.
void setLevel(int voice, float gain, const AudioClip& clip) {
    State& s = state();
    if (s.out && s.out->timeOnly()) return;
    const float level = gain * clip.peak();
    auto it = std::find_if(s.levels.begin(), s.levels.end(), [&](const State::Level& l) { return l.voice == voice; });
    if (it == s.levels.end())
        s.levels.push_back({voice, level});
    else
        it->level = level;
    const float target = limitTarget();
    if (target < s.limit) {
        s.limit = target;
        applyBus();
    }
}

void dropLevel(int voice) {
    auto& levels = state().levels;
    std::erase_if(levels, [&](const State::Level& l) { return l.voice == voice; });
}

float peakOf(const audio::PcmData& pcm) {
    int peak = 0;
    for (std::int16_t v : pcm.samples) peak = std::max(peak, v < 0 ? -int(v) : int(v));
    return float(peak) / 32768.0f;
}

void open(std::unique_ptr<audio::Output> out) {
    State& s = state();
    s.pool.clear();
    s.levels.clear();
    s.limit = 1.0f;
    s.out.reset();
    s.out = std::move(out);
    ++s.generation;
    applyBus();
}

void openSilent(const char* why, audio::SilentKind kind = audio::SilentKind::Mixable) {
    open(audio::MakeSilentOutput(kind));
    log::Info(std::string("Audio: output is silent (") + why + ")");
}

audio::Output& output() {
    State& s = state();
    if (!s.out) openSilent("no output opened");
    return *s.out;
}

float clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

}  // namespace

// ---- Audio ----

void Audio::OpenAhead() {
#ifndef __EMSCRIPTEN__
    State& s = state();
    if (!s.ahead.valid()) s.ahead = std::async(std::launch::async, openOpenAL);
#endif
}

void Audio::Init(Mode mode) {
    Opened opened;
#ifndef __EMSCRIPTEN__
    if (state().ahead.valid()) opened = state().ahead.get();
#endif
    if (mode == Mode::Silent || mode == Mode::Headless) {
        opened = {};
        openSilent("headless", mode == Mode::Silent ? audio::SilentKind::Mixable : audio::SilentKind::TimeOnly);
        return;
    }
    if (mode == Mode::NoDevice) {
        opened = {};
        openSilent("no device asked for", audio::SilentKind::StandIn);
        return;
    }
    if (!opened.out && opened.why.empty()) opened = openOpenAL();
    if (opened.out) {
        open(std::move(opened.out));
        log::Info("Audio: OpenAL output");
    } else {
        // Stands in for the device the window lacks: like one, it needs no
        // samples kept, so the clips let theirs go as they would on a device.
        openSilent(opened.why.c_str(), audio::SilentKind::StandIn);
    }
}

void Audio::Shutdown() {
    State& s = state();
    s.pool.clear();
    s.levels.clear();
    s.limit = 1.0f;
    s.out.reset();
    ++s.generation;
}

bool Audio::silent() {
    return output().silent();
}
const char* Audio::outputName() {
    return output().name();
}

void Audio::Update(float unscaledDelta) {
    audio::Output& out = output();
    out.Advance(unscaledDelta);
    // One synthesised sound a frame, once the first frames are up, so none is
    // rendered in the middle of play. A silent output renders only what plays.
    if (!out.silent() && Time::frameCount() > 10) AudioClip::RenderAhead();
    State& s = state();
    for (OneShot& o : s.pool) {
        if (o.owner && !out.Playing(o.voice)) {
            out.Stop(o.voice);
            o.owner = nullptr;
            o.clip.reset();
        }
    }
    std::erase_if(s.levels, [&](const State::Level& l) { return !out.Playing(l.voice); });
    const float target = limitTarget();
    const float limit = std::min(target, s.limit + std::max(unscaledDelta, 0.0f) * kLimitReleasePerSecond);
    if (limit != s.limit) {
        s.limit = limit;
        applyBus();
    }
}

void Audio::HookIntoEngine() {
    // Once only: a second hook would run audio time twice as fast.
    State& s = state();
    if (!s.hook) s.hook = Engine::Get().AddHook(FramePhase::BeginFrame, [](float dt) { Audio::Update(dt); });
}

void Audio::UnhookFromEngine() {
    State& s = state();
    if (s.hook) Engine::Get().RemoveHook(s.hook);
    s.hook = 0;
}

void Audio::SetMasterVolume(float volume) {
    State& s = state();
    s.master = clamp01(volume);
    s.limit = std::min(s.limit, limitTarget());
    applyBus();
}
float Audio::masterVolume() {
    return state().master;
}

float Audio::busGain() {
    return state().master * state().limit;
}

bool Audio::Mixdown(float seconds, int rate, std::vector<float>& stereo) {
    return output().Render(seconds, rate, stereo);
}

int Audio::busyOneShotVoices() {
    audio::Output& out = output();
    int n = 0;
    for (const OneShot& o : state().pool)
        if (o.owner && out.Playing(o.voice)) ++n;
    return n;
}

// ---- AudioClip ----

AudioClip::AudioClip(std::string name, audio::PcmData pcm, std::function<audio::PcmData()> source)
    : name_(std::move(name)), pcm_(std::move(pcm)), source_(std::move(source)) {}

AudioClip::~AudioClip() {
    State& s = state();
    if (buffer_ && generation_ == s.generation && s.out) s.out->DestroyBuffer(buffer_);
}

std::shared_ptr<AudioClip> AudioClip::FromPcm(std::string name, audio::PcmData pcm) {
    auto clip = std::shared_ptr<AudioClip>(new AudioClip(std::move(name), std::move(pcm), {}));
    clip->held_ = true;
    clip->remember(clip->pcm_);
    return clip;
}

namespace {
// Deferred clips in the order they were made, for RenderAhead.
std::vector<std::weak_ptr<AudioClip>>& pendingClips() {
    static auto* list = new std::vector<std::weak_ptr<AudioClip>>;
    return *list;
}
}  // namespace

std::shared_ptr<AudioClip> AudioClip::Deferred(std::string name, std::function<audio::PcmData()> render) {
    auto clip = std::shared_ptr<AudioClip>(new AudioClip(std::move(name), {}, std::move(render)));
    pendingClips().push_back(clip);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::Deferred(std::string name, audio::WavInfo shape,
                                               std::function<audio::PcmData()> render) {
    auto clip = std::shared_ptr<AudioClip>(new AudioClip(std::move(name), {}, std::move(render)));
    clip->channels_ = shape.channels;
    clip->rate_ = shape.sampleRate;
    clip->frames_ = shape.frames;
    clip->known_ = true;
    clip->shapeGiven_ = true;
    return clip;
}

bool AudioClip::RenderAhead() {
    auto& list = pendingClips();
    static int done = 0;
    static double seconds = 0;
    while (!list.empty()) {
        std::shared_ptr<AudioClip> clip = list.front().lock();
        list.erase(list.begin());
        if (clip && !clip->rendered()) {
            const auto start = std::chrono::steady_clock::now();
            // Made into a buffer now, so an output with its own copy lets the samples go.
            clip->buffer();
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (++done, list.empty())
                log::Info("Audio: " + std::to_string(done) + " sounds synthesised ahead in " +
                          std::to_string(int(seconds * 1000)) + " ms");
            return true;
        }
    }
    return false;
}

float AudioClip::peak() const {
    if (peak_ < 0.0f) peak_ = peakOf(pcm());
    return peak_;
}

void AudioClip::remember(const audio::PcmData& pcm) const {
    channels_ = pcm.channels;
    rate_ = pcm.sampleRate;
    frames_ = pcm.frames();
    known_ = true;
}

float AudioClip::length() const {
    if (!known_) pcm();
    return rate_ > 0 ? float(double(frames_) / rate_) : 0.0f;
}
int AudioClip::channels() const {
    if (!known_) pcm();
    return channels_;
}
int AudioClip::frequency() const {
    if (!known_) pcm();
    return rate_;
}
std::size_t AudioClip::samples() const {
    if (!known_) pcm();
    return frames_;
}

const audio::PcmData& AudioClip::pcm() const {
    if (!held_ && source_) {
        held_ = true;
        bool read = true;
        try {
            pcm_ = source_();
        } catch (const std::exception& e) {
            log::Warning("sound " + name_ + ": " + e.what());
            pcm_ = {};
            read = false;
        }
        // A file changed since it was checked plays as silence, as a gone one does.
        if (read && known_ &&
            (pcm_.frames() != frames_ || pcm_.channels != channels_ || pcm_.sampleRate != rate_)) {
            log::Warning("sound " + name_ + ": samples changed since the clip was loaded");
            pcm_ = {};
        }
        if (!known_) remember(pcm_);
    }
    return pcm_;
}

std::shared_ptr<AudioClip> AudioClip::Load(std::string name, const std::string& path, std::string* error) {
    auto info = audio::ReadWavInfo(path, error);
    if (!info) return nullptr;
    auto clip = std::shared_ptr<AudioClip>(new AudioClip(std::move(name), {}, [path] {
        std::string why;
        auto again = audio::ReadWavFile(path, &why);
        if (!again) throw std::runtime_error(why);
        return std::move(*again);
    }));
    clip->check_ = [path](std::string* why) { return audio::ReadWavInfo(path, why); };
    // Checked now, read when first played: a scene names many sounds and
    // plays few of them.
    clip->channels_ = info->channels;
    clip->rate_ = info->sampleRate;
    clip->frames_ = info->frames;
    clip->known_ = true;
    return clip;
}

float AudioClip::checkedLength() const {
    std::string why;
    const auto info = check_(&why);
    if (!info) {
        log::Warning("sound " + name_ + ": " + why);
        return 0.0f;
    }
    if (info->frames != frames_ || info->channels != channels_ || info->sampleRate != rate_) {
        log::Warning("sound " + name_ + ": samples changed since the clip was loaded");
        return 0.0f;
    }
    return length();
}

unsigned AudioClip::buffer() {
    audio::Output& out = output();
    if (generation_ != state().generation) {
        // An output that only keeps time needs the file checked, not read.
        if (out.timeOnly() && (check_ || shapeGiven_) && !held_) {
            buffer_ = out.CreateTimedBuffer(check_ ? checkedLength() : length());
            generation_ = state().generation;
            return buffer_;
        }
        buffer_ = out.CreateBuffer(pcm());
        generation_ = state().generation;
        if (source_ && !out.needsSamples()) {
            if (peak_ < 0.0f) peak_ = peakOf(pcm_);
            pcm_ = {};
            held_ = false;
        }
    }
    return buffer_;
}

// ---- AudioSource ----

AudioSource::AudioSource() = default;

AudioSource::~AudioSource() {
    Stop();
    if (voice_ >= 0 && generation_ == state().generation && state().out) state().out->DestroyVoice(voice_);
}

int AudioSource::voice() {
    audio::Output& out = output();
    if (generation_ != state().generation || voice_ < 0) {
        voice_ = out.CreateVoice();
        generation_ = state().generation;
    }
    return voice_;
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    clip_ = std::move(clip);
}

// Setters only touch voices that exist: setting up a scene must not open an output.
void AudioSource::SetLoop(bool loop) {
    loop_ = loop;
    State& s = state();
    if (s.out && voice_ >= 0 && generation_ == s.generation) s.out->SetLoop(voice_, loop);
}

void AudioSource::SetVolume(float volume) {
    volume_ = clamp01(volume);
    State& s = state();
    if (!s.out) return;
    if (voice_ >= 0 && generation_ == s.generation) {
        s.out->SetGain(voice_, volume_);
        if (playingClip_) setLevel(voice_, volume_, *playingClip_);
    }
    for (OneShot& o : s.pool)
        if (o.owner == this) {
            s.out->SetGain(o.voice, volume_ * o.scale);
            setLevel(o.voice, volume_ * o.scale, *o.clip);
        }
}

void AudioSource::Play() {
    // Restarts the source's own voice; its one-shots go on.
    if (voice_ >= 0 && generation_ == state().generation) {
        output().Stop(voice_);
        dropLevel(voice_);
    }
    playingClip_.reset();
    // A source on a hidden object, or a disabled one, is not heard.
    if (!clip_ || (gameObject() && !isActiveAndEnabled())) return;
    const unsigned buffer = clip_->buffer();
    const int v = voice();
    if (!buffer || v < 0) return;
    playingClip_ = clip_;
    setLevel(v, volume_, *clip_);
    output().Start(v, buffer, loop_, volume_);
}

void AudioSource::Stop() {
    State& s = state();
    if (!s.out) return;
    if (voice_ >= 0 && generation_ == s.generation) {
        s.out->Stop(voice_);
        dropLevel(voice_);
    }
    playingClip_.reset();
    for (OneShot& o : s.pool) {
        if (o.owner != this) continue;
        s.out->Stop(o.voice);
        dropLevel(o.voice);
        o.owner = nullptr;
        o.clip.reset();
    }
}

void AudioSource::PlayOneShot(float volumeScale) {
    PlayOneShot(clip_, volumeScale);
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
    if (!clip || (gameObject() && !isActiveAndEnabled())) return;
    audio::Output& out = output();
    State& s = state();
    const unsigned buffer = clip->buffer();
    if (!buffer) return;

    // A free voice, a new one while the pool is short, else the oldest.
    OneShot* slot = nullptr;
    for (OneShot& o : s.pool)
        if (!o.owner || !out.Playing(o.voice)) {
            slot = &o;
            break;
        }
    if (!slot && int(s.pool.size()) < Audio::kOneShotVoices) {
        const int v = out.CreateVoice();
        if (v >= 0) {
            s.pool.push_back({});
            slot = &s.pool.back();
            slot->voice = v;
        }
    }
    if (!slot) {
        if (s.pool.empty()) return;
        slot = &*std::min_element(s.pool.begin(), s.pool.end(),
                                  [](const OneShot& a, const OneShot& b) { return a.serial < b.serial; });
    }
    out.Stop(slot->voice);
    slot->owner = this;
    slot->clip = std::move(clip);
    slot->scale = volumeScale < 0.0f ? 0.0f : volumeScale;
    slot->serial = ++s.serial;
    setLevel(slot->voice, volume_ * slot->scale, *slot->clip);
    out.Start(slot->voice, buffer, false, volume_ * slot->scale);
    ++oneShotsStarted_;
}

bool AudioSource::isPlaying() const {
    const State& s = state();
    if (!s.out) return false;
    if (voice_ >= 0 && generation_ == s.generation && s.out->Playing(voice_)) return true;
    return activeOneShots() > 0;
}

float AudioSource::time() const {
    const State& s = state();
    if (!s.out || voice_ < 0 || generation_ != s.generation) return 0.0f;
    return s.out->Offset(voice_);
}

int AudioSource::activeOneShots() const {
    const State& s = state();
    if (!s.out) return 0;
    int n = 0;
    for (const OneShot& o : s.pool)
        if (o.owner == this && s.out->Playing(o.voice)) ++n;
    return n;
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

}  // namespace tb
