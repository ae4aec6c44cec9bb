/*
 * Plays and stops audio sources found by key text: the groups are read from the scene in Awake,
 * and a request then needs both a group and a clip carrying the key's name. A play request first
 * asks the stored switch for its kind, read afresh each time, so a changed setting counts from the
 * next request. The setting toggles write the flipped value to the save and then redraw the
 * settings panel from it. Delayed requests wait in a coroutine and then take the same path.
 */
#include "game/meta/SoundController.h"

#include "app/SaveGame.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Device.h"
#include "game/meta/UIController.h"

namespace tb {
namespace {

bool ClipIs(const AudioSource* s, std::string_view name) { return s && s->clip() && s->clip()->name() == name; }

}  // namespace

void SoundController::Awake() {
    if (!instance)
        instance = this;
    else if (instance.get() != this)
        Destroy(gameObject());
    buildGroups();
}

void SoundController::Start() { loadSettingPanel(); }

void SoundController::OnDestroy() {
    // A destroyed duplicate must not clear the instance, which still belongs to the first
    // controller.
    if (instance.get() == this) instance.reset();
}

void SoundController::buildGroups() {
    audioSource.clear();
    Transform& t = transform();
    if (t.childCount() == 0) {
        log::Warning("SoundController: no audio groups under the first child");
        return;
    }
    Transform* groups = t.GetChild(0);
    for (int i = 0; i < groups->childCount(); ++i) {
        GameObject* g = groups->GetChild(i)->gameObject();
        Group entry{g->name(), {}};
        for (AudioSource* s : g->GetComponents<AudioSource>()) entry.sources.emplace_back(s);
        audioSource.push_back(std::move(entry));
    }
}

int SoundController::getIndex(std::string_view name) const {
    for (std::size_t i = 0; i < audioSource.size(); ++i)
        if (audioSource[i].name == name) return int(i);
    return -1;
}

// The pointer goes into audioSource, so it is good only until buildGroups refills the vector; a
// name with no group gives null.
const SoundController::Group* SoundController::group(std::string_view name) const {
    int i = getIndex(name);
    return i < 0 ? nullptr : &audioSource[std::size_t(i)];
}

bool SoundController::checkTurnOnSoundMusic(bool music) {
    if (music) {
        // A key not yet stored reads as 0, so a new save starts with music on, and likewise sound
        // below.
        if (SaveGame::getKey(keySaveGame::Music, 0) == 0) return true;
        for (std::size_t k = 0; k < StaticVar::EnumCount<keyMusic>(); ++k) turnOffMusic(static_cast<keyMusic>(k));
        return false;
    }
    if (SaveGame::getKey(keySaveGame::Sound, 0) == 0) return true;
    for (std::size_t k = 0; k < StaticVar::EnumCount<keySound>(); ++k) turnOffSound(static_cast<keySound>(k));
    return false;
}

bool SoundController::turnOnSound(keySound key) {
    // With the switch off this call stops effects that are still playing before it refuses, so a
    // refused request also silences earlier ones.
    if (!checkTurnOnSoundMusic(false)) return false;
    std::string_view name = StaticVar::ToText(key);
    const Group* g = group(name);
    if (!g) return false;
    for (const auto& ref : g->sources) {
        AudioSource* s = ref.get();
        if (!ClipIs(s, name)) continue;
        // Overlapping: a sound still playing on this source goes on.
        s->PlayOneShot(s->clip());
        return true;
    }
    return false;
}

void SoundController::turnOffSound(keySound key) {
    std::string_view name = StaticVar::ToText(key);
    const Group* g = group(name);
    if (!g) return;
    // Stops every matching source, unlike turnOffMusic, which ends at the first one it finds
    // playing.
    for (const auto& ref : g->sources)
        if (AudioSource* s = ref.get(); ClipIs(s, name) && s->isPlaying()) s->Stop();
}

bool SoundController::turnOnMusic(keyMusic key) {
    if (!checkTurnOnSoundMusic(true)) return false;
    std::string_view name = StaticVar::ToText(key);
    const Group* g = group(name);
    if (!g) return false;
    for (const auto& ref : g->sources) {
        AudioSource* s = ref.get();
        if (!ClipIs(s, name)) continue;
        s->Play();  // from the start, also when it is already playing
        return true;
    }
    return false;
}

bool SoundController::turnOffMusic(keyMusic key) {
    std::string_view name = StaticVar::ToText(key);
    const Group* g = group(name);
    if (!g) return false;
    for (const auto& ref : g->sources)
        if (AudioSource* s = ref.get(); ClipIs(s, name) && s->isPlaying()) {
            s->Stop();
            return true;
        }
    return false;
}

// Each source's own volume is recorded on the first call that finds any, and every factor applies
// to that record, not to the current volume. A source at 0.8 ducked by 0.25 plays at 0.2, a
// following 0.5 gives 0.4 rather than 0.1, and 1 brings back 0.8.
void SoundController::duckMusic(float factor) {
    if (musicVolumes_.empty())
        for (std::size_t k = 0; k < StaticVar::EnumCount<keyMusic>(); ++k)
            if (const Group* g = group(StaticVar::ToText(static_cast<keyMusic>(k))))
                for (const auto& ref : g->sources)
                    if (AudioSource* src = ref.get()) musicVolumes_.emplace_back(ref, src->volume());
    musicDuck_ = factor;
    for (auto& [ref, volume] : musicVolumes_)
        if (AudioSource* src = ref.get()) src->SetVolume(volume * factor);
}

// The switch is read when the wait ends, not when the request is made, so turning sound off in
// between keeps the effect silent.
Routine SoundController::delayedSound(keySound key, float time) {
    co_await WaitSeconds{time};
    turnOnSound(key);
}

Routine SoundController::delayedMusic(keyMusic key, float time) {
    co_await WaitSeconds{time};
    turnOnMusic(key);
}

void SoundController::turnOnSound(keySound key, float time) { StartCoroutine(delayedSound(key, time)); }
void SoundController::turnOnMusic(keyMusic key, float time) { StartCoroutine(delayedMusic(key, time)); }

bool SoundController::checkVibration() { return SaveGame::getKey(keySaveGame::Vibration, 0) == 0; }

void SoundController::Vibrate(int milliseconds) {
    if (checkVibration()) tb::Vibrate(milliseconds);
}

void SoundController::setSound() {
    int v = SaveGame::getKey(keySaveGame::Sound, 0);
    Vibrate(40);
    SaveGame::setKey(v == 0 ? 1 : 0, keySaveGame::Sound);
    loadSettingPanel();
}

void SoundController::setMusic() {
    int v = SaveGame::getKey(keySaveGame::Music, 0);
    Vibrate(40);
    if (v != 0) {
        SaveGame::setKey(0, keySaveGame::Music);
        // Music resumes at once only while the home menu shows; otherwise it waits for the next
        // request for a track. An unset menuPanelShowing counts as not showing.
        if (menuPanelShowing && menuPanelShowing()) turnOnMusic(keyMusic::BGMenu);
    } else {
        SaveGame::setKey(1, keySaveGame::Music);
        for (keyMusic k : {keyMusic::BGMenu, keyMusic::InGame, keyMusic::MusicGiantBoss, keyMusic::MusicSeduceGirl,
                           keyMusic::EndGameBG, keyMusic::LoseBG})
            turnOffMusic(k);
    }
    loadSettingPanel();
}

void SoundController::setVibration() {
    int v = SaveGame::getKey(keySaveGame::Vibration, 0);
    if (v != 0) {
        SaveGame::setKey(0, keySaveGame::Vibration);
        // Vibrate reads the stored switch, so the 0 has to be written first or there would be no
        // buzz.
        Vibrate(40);  // felt as the switch turns on
    } else {
        SaveGame::setKey(1, keySaveGame::Vibration);
    }
    loadSettingPanel();
}

void SoundController::loadSettingPanel() {
    UIController* ui = UIController::instance.get();
    if (!ui || !ui->settingPanel) return;
    Transform& panel = ui->settingPanel->transform();
    if (panel.childCount() == 0) {
        log::Warning("loadSettingPanel: the settings panel has no rows");
        return;
    }
    Transform* rows = panel.GetChild(0);
    for (keySaveGame k : {keySaveGame::Sound, keySaveGame::Music, keySaveGame::Vibration}) {
        // The key's enum value doubles as its row number, so the panel's rows must follow the
        // values of keySaveGame.
        int index = static_cast<int>(k);
        if (index >= rows->childCount() || rows->GetChild(index)->childCount() < 3) {
            log::Warning("loadSettingPanel: no switch row " + std::to_string(index));
            continue;
        }
        Transform* row = rows->GetChild(index);
        bool on = SaveGame::getKey(k, 0) == 0;
        // Child 1 is the off look and child 2 the on look, so exactly one of them is active: a
        // stored 0 shows child 2, a stored 1 shows child 1.
        row->GetChild(1)->gameObject()->SetActive(!on);
        row->GetChild(2)->gameObject()->SetActive(on);
    }
}

}  // namespace tb
