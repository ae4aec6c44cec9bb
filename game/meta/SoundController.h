#pragma once
// Every sound effect and music track by key, under the three switches of the
// settings screen (sound, music, vibration; 0 = on, 1 = off in the store).
//
// Scene shape: the controller's first child holds one child per key, named by
// the key's text, each with audio sources whose clips carry the same name.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/StaticVar.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace tb {

class AudioSource;

class SoundController : public Behaviour {
public:
    static inline Ref<SoundController> instance;

    struct Group {
        std::string name;
        std::vector<Ref<AudioSource>> sources;
    };
    // The audio groups in child order.
    std::vector<Group> audioSource;

    // Whether the session's home menu is showing (the session installs it;
    // none means no session controller in the scene).
    static inline std::function<bool()> menuPanelShowing;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    int getIndex(std::string_view name) const;

    bool turnOnSound(keySound key);
    void turnOnSound(keySound key, float time);
    void turnOffSound(keySound key);
    bool turnOnMusic(keyMusic key);
    void turnOnMusic(keyMusic key, float time);
    bool turnOffMusic(keyMusic key);

    // music true: the music switch, false: the sound switch. Stops everything
    // of that kind when the switch is off.
    bool checkTurnOnSoundMusic(bool music);
    static bool checkVibration();
    void Vibrate(int milliseconds);

    // Music at factor of its own volume (1 restores it), e.g. under an audio ad.
    void duckMusic(float factor);
    float musicDuck() const { return musicDuck_; }

    void setSound();
    void setMusic();
    void setVibration();
    // Shows the three switches on the UI controller's settings panel.
    static void loadSettingPanel();

private:
    float musicDuck_ = 1.0f;
    std::vector<std::pair<Ref<AudioSource>, float>> musicVolumes_;
    void buildGroups();
    const Group* group(std::string_view name) const;
    Routine delayedSound(keySound key, float time);
    Routine delayedMusic(keyMusic key, float time);
};

}  // namespace tb
