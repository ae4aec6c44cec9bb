/*
 * Checks how the sound controller and the UIController shortcuts start, stop and ignore sounds,
 * mostly on the audio sources of the loaded gameplay scene. A test calls a shortcut or the
 * controller, advances the engine where time matters, and reads the outcome from the sources, the
 * saved switches or the log. The saved switches hold 0 for on and 1 for off, so setKey(1, ...)
 * turns something off. Tests on SoundTest start with the scene and its controller loaded, while
 * those on MetaFixture start without them.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/game/meta/MetaFixture.h"

namespace tb::test {
namespace {

class SoundTest : public MetaFixture {
protected:
    void SetUp() override {
        MetaFixture::SetUp();
        LoadGameplay();
    }
    void playAllMusic() {
        for (std::size_t k = 0; k < StaticVar::EnumCount<keyMusic>(); ++k)
            source(StaticVar::ToText(static_cast<keyMusic>(k)))->Play();
    }
    int playingMusic() {
        int n = 0;
        // Walks every music key, adding 1 for each source that is playing, so 6 means all tracks
        // and 0 means silence.
        for (std::size_t k = 0; k < StaticVar::EnumCount<keyMusic>(); ++k)
            n += source(StaticVar::ToText(static_cast<keyMusic>(k)))->isPlaying();
        return n;
    }
};

TEST_F(MetaFixture, ASoundTheBuildLacksLeavesItsSourceSilentAndTheObjectBuilt) {
    const std::filesystem::path root = ContentRoot();
    // The process id in the folder name keeps test processes running at the same time from sharing
    // or deleting each other's content.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tb-soundless-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "prefabs");
    // The unnamed stream is destroyed at the end of this statement, which writes out and closes
    // the file before Instantiate reads it.
    std::ofstream(dir / "prefabs" / "Quiet.json")
        << R"({"name": "Quiet", "components": [{"type": "AudioSource", "clip": "NoSuchSound", "loop": true}]})";
    SetContentRoot(dir);
    // The cache is emptied after each change of root, so that content loaded under one root is not
    // used under the other.
    ClearContentCache();
    std::string error;
    GameObject* g = Instantiate("prefabs/Quiet", nullptr, &error);
    // The root is put back before the first ASSERT, since a failed ASSERT leaves the test at once
    // and later tests would look in the temporary folder.
    SetContentRoot(root);
    ClearContentCache();
    std::filesystem::remove_all(dir);
    ASSERT_NE(g, nullptr) << error;
    AudioSource* s = g->GetComponent<AudioSource>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->clip(), nullptr);
    EXPECT_TRUE(s->loop()) << "the rest of the source is read as usual";
    EXPECT_TRUE(log::Contains("no sound 'NoSuchSound'"));
    s->Play();  // plays nothing, breaks nothing
    Engine::Get().Tick();
}

TEST_F(SoundTest, GroupsFollowTheSceneAndMissingKeysPlayNothing) {
    EXPECT_EQ(sound().audioSource.size(), 35u);
    EXPECT_EQ(sound().getIndex("Button"), 0);
    // The groups are indexed from 0, so the last of the 35 is 34; an unknown key gives -1.
    EXPECT_EQ(sound().getIndex("MusicSeduceGirl"), 34);
    EXPECT_EQ(sound().getIndex("Nope"), -1);
    // A group whose clip does not carry the key's name plays nothing.
    source("Hit")->SetClip(source("Slap")->clip());
    // Hit now carries Slap's clip, so the call reports false and starts nothing, while Slap itself
    // still plays.
    EXPECT_FALSE(sound().turnOnSound(keySound::Hit));
    EXPECT_EQ(source("Hit")->oneShotsStarted(), 0);
    EXPECT_TRUE(sound().turnOnSound(keySound::Slap));
}

TEST_F(SoundTest, QuickOneShotsOverlap) {
    UIController::onSound(keySound::CoinFly);
    Engine::Get().Tick();
    UIController::onSound("CoinFly");  // the board's calls come by key text
    UIController::onSound("Coinfly");
    EXPECT_TRUE(log::Contains("no sound key 'Coinfly'"));
    AudioSource* s = source("CoinFly");
    // Three calls were made, but the key text is case-sensitive: "Coinfly" is only logged, which
    // leaves two shots, both still sounding.
    EXPECT_EQ(s->oneShotsStarted(), 2);
    EXPECT_EQ(s->activeOneShots(), 2);
}

TEST_F(SoundTest, SoundSwitchOffPlaysNothingAndStopsEffects) {
    UIController::onSound(keySound::Win);
    ASSERT_TRUE(source("Win")->isPlaying());
    SaveGame::setKey(1, keySaveGame::Sound);
    // With the switch off this call returns false, and by the time it has returned the Win effect
    // that was playing has stopped too.
    EXPECT_FALSE(sound().turnOnSound(keySound::Hit));
    EXPECT_EQ(source("Hit")->oneShotsStarted(), 0);
    EXPECT_FALSE(source("Win")->isPlaying());
}

TEST_F(SoundTest, MusicSwitchOffStopsAllSixTracksInsteadOfPlaying) {
    playAllMusic();
    ASSERT_EQ(playingMusic(), 6);
    SaveGame::setKey(1, keySaveGame::Music);
    // InGame is among the six tracks already playing, and it is stopped with the rest rather than
    // restarted.
    UIController::onMusic(keyMusic::InGame);
    EXPECT_EQ(playingMusic(), 0);
}

TEST_F(SoundTest, MusicRestartsAndStopsOneTrack) {
    EXPECT_TRUE(sound().turnOnMusic(keyMusic::InGame));
    // Half a second of playback takes the track past 0.3 s, so a position under 0.05 s after the
    // second call can only come from a restart.
    Engine::Get().TickSeconds(0.5);
    AudioSource* s = source("InGame");
    ASSERT_GT(s->time(), 0.3f);
    EXPECT_TRUE(sound().turnOnMusic(keyMusic::InGame));
    EXPECT_LT(s->time(), 0.05f);
    EXPECT_TRUE(sound().turnOffMusic(keyMusic::InGame));
    EXPECT_FALSE(sound().turnOffMusic(keyMusic::InGame));  // nothing playing any more
}

TEST_F(SoundTest, PausedGameIgnoresMusicCalls) {
    source("LoseBG")->Play();
    UIController::pause(true);
    UIController::onMusic(keyMusic::BGMenu);
    // Stopping is ignored during a pause just like starting, so LoseBG is still playing below.
    UIController::offMusic(keyMusic::LoseBG);
    EXPECT_FALSE(source("BGMenu")->isPlaying());
    EXPECT_TRUE(source("LoseBG")->isPlaying());
    UIController::pause(false);
    UIController::onMusic(keyMusic::BGMenu);
    EXPECT_TRUE(source("BGMenu")->isPlaying());
}

TEST_F(SoundTest, DelayedPlaybackWaitsItsSeconds) {
    sound().turnOnSound(keySound::Thunder, 0.5f);
    sound().turnOnMusic(keyMusic::BGMenu, 0.5f);
    // The delay is 0.5 s: at 0.4 s nothing has started, and after 0.2 s more, at 0.6 s, both have.
    Engine::Get().TickSeconds(0.4);
    EXPECT_EQ(source("Thunder")->oneShotsStarted(), 0);
    EXPECT_FALSE(source("BGMenu")->isPlaying());
    Engine::Get().TickSeconds(0.2);
    EXPECT_EQ(source("Thunder")->oneShotsStarted(), 1);
    EXPECT_TRUE(source("BGMenu")->isPlaying());
}

TEST_F(SoundTest, TurningMusicOnRestartsMenuMusicOnlyWithTheMenuShowing) {
    SaveGame::setKey(1, keySaveGame::Music);
    sound().setMusic();  // on, no session in the scene
    EXPECT_EQ(SaveGame::getKey(keySaveGame::Music, 0), 0);
    EXPECT_EQ(playingMusic(), 0);

    bool menu = false;
    // The lambda reads menu by reference, so the test can show or hide the menu between flips
    // without setting the hook again.
    SoundController::menuPanelShowing = [&menu] { return menu; };
    sound().setMusic();  // off
    sound().setMusic();  // on, menu hidden
    EXPECT_EQ(playingMusic(), 0);
    sound().setMusic();
    menu = true;
    // The saved value went 0, 1, 0, 1 over the last flips; this one brings it back to 0 with the
    // menu showing, so BGMenu starts alone.
    sound().setMusic();
    EXPECT_TRUE(source("BGMenu")->isPlaying());
    EXPECT_EQ(playingMusic(), 1);

    playAllMusic();
    sound().setMusic();  // off stops every track
    EXPECT_EQ(playingMusic(), 0);
}

TEST_F(SoundTest, VibrationSwitchVibratesOnlyWhenTurnedOn) {
    SaveGame::setKey(1, keySaveGame::Vibration);
    // Clearing the log before each flip makes the vibration count cover that flip only: one when
    // it turns on, none when it turns off.
    log::Clear();
    sound().setVibration();
    EXPECT_EQ(SaveGame::getKey(keySaveGame::Vibration, 0), 0);
    EXPECT_EQ(vibrations(40), 1);
    log::Clear();
    sound().setVibration();
    EXPECT_EQ(SaveGame::getKey(keySaveGame::Vibration, 0), 1);
    EXPECT_EQ(vibrations(40), 0);
    // Other switch flips vibrate only while vibration is on.
    sound().setSound();
    EXPECT_EQ(vibrations(40), 0);
    UIController::vibrate();  // with a sound controller the switch applies
    EXPECT_EQ(vibrations(35), 0);
}

TEST_F(SoundTest, SoundSwitchFlipsAnyOtherValueBackOn) {
    // Only a stored 0 becomes 1; anything else, such as 7, becomes 0, which is on.
    for (auto [stored, next] : {std::pair{0, 1}, {1, 0}, {7, 0}}) {
        SaveGame::setKey(stored, keySaveGame::Sound);
        sound().setSound();
        EXPECT_EQ(SaveGame::getKey(keySaveGame::Sound, 0), next) << stored;
    }
}

TEST_F(SoundTest, SettingsPanelShowsEachSwitch) {
    Transform* rows = ui().settingPanel->transform().GetChild(0);
    auto showsOn = [rows](keySaveGame k) {
        // The rows are laid out in the order of the keySaveGame values, so the key's number is the
        // row's child index.
        Transform* row = rows->GetChild(int(k));
        // Exactly one of children 1 and 2 may be active; child 2 is the one that shows the switch
        // as on.
        EXPECT_NE(row->GetChild(1)->gameObject()->activeSelf(), row->GetChild(2)->gameObject()->activeSelf());
        return row->GetChild(2)->gameObject()->activeSelf();
    };
    for (auto k : {keySaveGame::Sound, keySaveGame::Music, keySaveGame::Vibration}) EXPECT_TRUE(showsOn(k));
    sound().setMusic();
    EXPECT_TRUE(showsOn(keySaveGame::Sound));
    EXPECT_FALSE(showsOn(keySaveGame::Music));
    sound().setSound();
    sound().setVibration();
    EXPECT_FALSE(showsOn(keySaveGame::Sound));
    EXPECT_FALSE(showsOn(keySaveGame::Vibration));
}

TEST_F(MetaFixture, WithoutSoundControllerShortcutsStaySafeAndVibrateDirectly) {
    SaveGame::setKey(1, keySaveGame::Vibration);
    UIController::onSound(keySound::Button);
    UIController::onMusic(keyMusic::BGMenu);
    UIController::offMusic(keyMusic::BGMenu);
    UIController::vibrate();  // the device directly: the switch does not apply
    EXPECT_EQ(vibrations(35), 1);
}

TEST_F(MetaFixture, SecondSoundControllerRemovesItself) {
    LoadGameplay();
    SoundController* first = SoundController::instance.get();
    GameObject* extra = Instantiate("prefabs/ui/SoundController");
    ASSERT_NE(extra, nullptr);
    // The extra controller is given a tick to remove itself before the instance and the scene's
    // roots are examined.
    Engine::Get().Tick();
    EXPECT_EQ(SoundController::instance.get(), first);
    int controllers = 0;
    for (GameObject* root : Engine::Get().roots()) controllers += root->name() == "SoundController";
    EXPECT_EQ(controllers, 1);
}

}  // namespace
}  // namespace tb::test
