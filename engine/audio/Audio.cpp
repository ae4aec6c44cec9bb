#include "engine/audio/Audio.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <vector>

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

struct State {
    std::unique_ptr<audio::Output> out;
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

void setLevel(int voice, float level) {
    State& s = state();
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

void openSilent(const char* why) {
    open(audio::MakeSilentOutput());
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

void Audio::Init(Mode mode) {
    if (mode == Mode::Silent) {
        openSilent("headless");
        return;
    }
    std::string why;
    if (auto al = audio::MakeOpenALOutput(&why)) {
        open(std::move(al));
        log::Info("Audio: OpenAL output");
    } else {
        openSilent(why.c_str());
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

AudioClip::AudioClip(std::string name, audio::PcmData pcm)
    : name_(std::move(name)), pcm_(std::move(pcm)) {}

AudioClip::~AudioClip() {
    State& s = state();
    if (buffer_ && generation_ == s.generation && s.out) s.out->DestroyBuffer(buffer_);
}

std::shared_ptr<AudioClip> AudioClip::FromPcm(std::string name, audio::PcmData pcm) {
    return std::shared_ptr<AudioClip>(new AudioClip(std::move(name), std::move(pcm)));
}

namespace {
// Deferred clips in the order they were made, for RenderAhead.
std::vector<std::weak_ptr<AudioClip>>& pendingClips() {
    static auto* list = new std::vector<std::weak_ptr<AudioClip>>;
    return *list;
}
}  // namespace

std::shared_ptr<AudioClip> AudioClip::Deferred(std::string name, std::function<audio::PcmData()> render) {
    auto clip = std::shared_ptr<AudioClip>(new AudioClip(std::move(name), {}));
    clip->render_ = std::move(render);
    pendingClips().push_back(clip);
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
            clip->pcm();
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

const audio::PcmData& AudioClip::pcm() const {
    if (render_) {
        auto render = std::move(render_);
        render_ = nullptr;
        try {
            pcm_ = render();
        } catch (const std::exception& e) {
            log::Warning("sound " + name_ + ": " + e.what());
            pcm_ = {};
        }
    }
    return pcm_;
}

std::shared_ptr<AudioClip> AudioClip::Load(std::string name, const std::string& path, std::string* error) {
    auto pcm = audio::ReadWavFile(path, error);
    if (!pcm) return nullptr;
    return FromPcm(std::move(name), std::move(*pcm));
}

unsigned AudioClip::buffer() {
    audio::Output& out = output();
    if (generation_ != state().generation) {
        buffer_ = out.CreateBuffer(pcm());
        generation_ = state().generation;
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
        if (playingClip_) setLevel(voice_, volume_ * playingClip_->peak());
    }
    for (OneShot& o : s.pool)
        if (o.owner == this) {
            s.out->SetGain(o.voice, volume_ * o.scale);
            setLevel(o.voice, volume_ * o.scale * o.clip->peak());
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
    setLevel(v, volume_ * clip_->peak());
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
    setLevel(slot->voice, volume_ * slot->scale * slot->clip->peak());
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
