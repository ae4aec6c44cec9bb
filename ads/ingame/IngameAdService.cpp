/*
 * Loads the creatives from a JSON text, hands them to placements by channel and plays a generated
 * jingle as the audio ad. Order matters: PreloadAudioAd does nothing before Initialize, and
 * StartAudioAd does nothing before the preload. Starting the ad notes its end time, lowers the
 * music factor and starts a coroutine that raises it again after the same number of seconds.
 */
#include "ads/ingame/IngameAdService.h"

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/audio/Audio.h"
#include "engine/content/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace tb {
namespace {

// A short jingle made here, so the audio ad needs no file of its own.
constexpr int kJingleRate = 22050;
// Used for both the clip's declared length and the rendered samples, so the two agree: 3 s gives
// 66150 frames.
int JingleFrames(float seconds) { return int(seconds * float(kJingleRate)); }

audio::PcmData RenderJingle(float seconds) {
    audio::PcmData pcm;
    pcm.sampleRate = kJingleRate;
    pcm.channels = 1;
    const int frames = JingleFrames(seconds);
    const float notes[] = {523.25f, 659.25f, 783.99f, 1046.5f};
    pcm.samples.resize(size_t(frames));
    for (int i = 0; i < frames; ++i) {
        const float t = float(i) / float(pcm.sampleRate);
        // Each note takes a quarter of the jingle. With 3 s that is 0.75 s, so t = 1.6 s picks
        // note 2, and its decay restarts from local = 0.1 s.
        const int note = int(t / (seconds / 4.0f)) % 4;
        const float local = std::fmod(t, seconds / 4.0f);
        const float env = std::exp(-local * 6.0f) * 0.35f;
        const float v = env * std::sin(2.0f * 3.14159265f * notes[note] * t);
        pcm.samples[size_t(i)] = int16_t(v * 32767.0f);
    }
    return pcm;
}

// Rendered when an output first wants the samples: a headless run only keeps its time.
std::shared_ptr<AudioClip> MakeJingle(float seconds) {
    audio::WavInfo shape;
    shape.sampleRate = kJingleRate;
    shape.frames = std::size_t(JingleFrames(seconds));
    return AudioClip::Deferred("AudioAd", shape, [seconds] { return RenderJingle(seconds); });
}

Ref<AudioSource>& AudioAdSource() {
    static Ref<AudioSource> source;
    return source;
}

}  // namespace

Routine RestoreMusicAfterAd(float seconds) {
    co_await WaitRealtime{seconds};
    // duckMusic is looked up after the wait, so the restore reaches whichever function is set by
    // then.
    IngameAdService::Get().musicFactor_ = 1.0f;
    if (IngameAdService::duckMusic) IngameAdService::duckMusic(1.0f);
}

IngameAdService& IngameAdService::Get() {
    static IngameAdService service;
    return service;
}

void IngameAdService::SetCamera(CameraComponent* camera) { camera_ = camera; }

void IngameAdService::Initialize() {
    if (initialized_) return;
    creatives_.clear();
    const auto text = LoadText("ads/ingame.json");
    // With exceptions off, malformed text yields a discarded value that fails is_object. It
    // therefore ends like a missing file: no creatives, but the service still counts as
    // initialized.
    const auto doc = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    if (doc.is_object() && doc.contains("creatives") && doc["creatives"].is_array()) {
        for (const auto& c : doc["creatives"]) {
            if (!c.is_object()) continue;
            IngameCreative k;
            k.caption = c.value("caption", "");
            k.image = c.value("image", "");
            if (c.contains("frames") && c["frames"].is_array())
                for (const auto& f : c["frames"])
                    if (f.is_string()) k.frames.push_back(f.get<std::string>());
            k.framesPerSecond = c.value("framesPerSecond", 4.0f);
            creatives_.push_back(std::move(k));
        }
        audioSeconds_ = doc.value("audioSeconds", 3.0f);
    }
    if (creatives_.empty()) log::Error("In-game ads: no creatives in ads/ingame.json");
    initialized_ = true;
}

const IngameCreative* IngameAdService::CreativeFor(int channel) const {
    if (creatives_.empty()) return nullptr;
    const int n = int(creatives_.size());
    // The remainder keeps the sign of channel, hence the added n: with 3 creatives, channel -1
    // becomes 2 and channel 4 becomes 1.
    return &creatives_[size_t(((channel % n) + n) % n)];
}

void IngameAdService::PreloadAudioAd() {
    if (!initialized_) return;
    audioReady_ = true;
}

void IngameAdService::StartAudioAd() {
    if (!audioReady_ || audioAdPlaying()) return;
    auto& source = AudioAdSource();
    // The object and its clip are made on the first ad and reused, surviving scene changes.
    if (!source) {
        GameObject* go = GameObject::Create("IngameAudioAd");
        DontDestroyOnLoad(go);
        source = go->AddComponent<AudioSource>();
        source->SetClip(MakeJingle(audioSeconds_));
    }
    source->Play();
    ++audioStarted_;
    audioEndsAt_ = Time::realtimeSinceStartup() + audioSeconds_;
    musicFactor_ = 0.3f;
    // Full music again once the ad has played.
    source->StartCoroutine(RestoreMusicAfterAd(audioSeconds_));
    if (duckMusic) {
        duckMusic(musicFactor_);
    } else {
        static bool noted = false;
        if (!noted) log::Error("IngameAdService.duckMusic: seam not wired");
        noted = true;
    }
}

bool IngameAdService::audioAdPlaying() const {
    return audioStarted_ > 0 && Time::realtimeSinceStartup() < audioEndsAt_;
}

void IngameAdService::Reset() {
    *this = IngameAdService();
    // Without this the next ad would reuse the old clip, whose length came from the earlier
    // audioSeconds_. duckMusic is static and keeps its value through a reset.
    AudioAdSource().reset();
}

}  // namespace tb
