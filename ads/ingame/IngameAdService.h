#pragma once
// Stand-in for the in-game advertising network: ad surfaces drawn inside the
// game's screens and on the board, per-placement ad channels, and an audio
// ad. Its creatives are the game's own house ads (content/ads/ingame.json).
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Routine.h"

namespace tb {

class CameraComponent;
class GadsmePlacement;

struct IngameCreative {
    std::string caption;
    std::string image;                // sprite of the still creative
    std::vector<std::string> frames;  // sprites of the video creative
    float framesPerSecond = 4.0f;
};

class IngameAdService {
public:
    static IngameAdService& Get();

    void SetCamera(CameraComponent* camera);
    CameraComponent* camera() const { return camera_; }
    // Reads the creatives; placements draw nothing until this ran.
    void Initialize();
    bool initialized() const { return initialized_; }
    void PreloadAudioAd();
    bool audioAdReady() const { return audioReady_; }
    // Plays the audio ad through the sound output; the music is ducked while it plays.
    void StartAudioAd();
    bool audioAdPlaying() const;
    int audioAdsStarted() const { return audioStarted_; }
    // What the service last asked of the music (1 = full volume).
    float musicFactor() const { return musicFactor_; }

    // The creative a placement on this channel shows (channels wrap around).
    const IngameCreative* CreativeFor(int channel) const;
    int channelCount() const { return int(creatives_.size()); }

    // The game lowers and restores its music for the audio ad (1 = full).
    static inline std::function<void(float volumeFactor)> duckMusic;

    // Tests start over.
    void Reset();

private:
    CameraComponent* camera_ = nullptr;
    bool initialized_ = false, audioReady_ = false;
    int audioStarted_ = 0;
    double audioEndsAt_ = 0;
    std::vector<IngameCreative> creatives_;
    float audioSeconds_ = 3.0f;
    float musicFactor_ = 1.0f;
    friend Routine RestoreMusicAfterAd(float seconds);
};

}  // namespace tb
