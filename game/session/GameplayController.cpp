/*
 * Drives a play session from the home menu into a level and back. Two coroutines do the main work:
 * initStartIEnumerator brings up the menu, and initPlayIEnumerator picks a level, clones it, hands
 * it to the board and starts music, timer and analytics. Buttons, ads and developer keys end up
 * starting one of the two. The level number lives both in the save and in the boot object, so code
 * that changes it writes both before starting a level. Dragging stays off while a level is set up,
 * and startJoystick turns it on after any camera preview.
 */
#include "game/session/GameplayController.h"

#include <nlohmann/json.hpp>

#include "app/Boot.h"
#include "app/SaveGame.h"
#include "config/LiveConfiguration.h"
#include "engine/content/Content.h"
#include "engine/core/Ease.h"
#include "engine/core/GameObject.h"
#include "engine/core/JsonLimits.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/Tween.h"
#include "engine/platform/Input.h"
#include "engine/render/SceneRender.h"
#include "engine/ui/Ui.h"
#include "analytics/FirebaseAnalytist.h"
#include "game/board/JoystickNumberController.h"
#include "game/board/LoadMapController.h"
#include "game/data/ObjectTemplateList.h"
#include "game/meta/UIController.h"
#include "game/session/ChallengeController.h"
#include "game/session/SessionCalls.h"

namespace tb {

namespace {

// An empty optional means no override, while a list that is set but empty still counts as one. It
// is returned by reference so that setting, clearing and appending levels work on the same
// storage.
std::optional<LevelAssetList>& campaignOverride() {
    static std::optional<LevelAssetList> list;
    return list;
}

// Counts an object already queued for destruction as gone, so the helpers below don't switch on
// something about to vanish.
GameObject* alive(const Ref<GameObject>& r) {
    GameObject* g = r.get();
    return g && !g->destroyPending() ? g : nullptr;
}

void setActive(const Ref<GameObject>& r, bool on) {
    if (GameObject* g = alive(r)) g->SetActive(on);
}

void setActive(Transform* t, bool on) {
    if (t) t->gameObject()->SetActive(on);
}

// The boot object's configuration wins, and the live one is the fallback. Both can be missing, so
// callers must handle null.
const ConfigureIntegration* config() {
    if (auto* b = DontDestroyOnload::instance.get())
        if (auto* c = b->configureIntegration()) return c;
    LiveConfiguration* live = LiveConfiguration::Current();
    return live ? live->configureIntegration() : nullptr;
}

int sessionOpen() { return SaveGame::getValueNode(keyDataSave::SessionOpen, 0); }

// Attack and hold are cleared whichever way the joystick goes, so a gesture begun before the
// switch doesn't carry over.
void setDragFlags(bool joystick) {
    if (auto* j = JoystickNumberController::instance.get()) {
        j->isJoystick = joystick;
        j->isAttacking = false;
        j->isHold = false;
    }
}

void showWhiteFade() {
    UIController* ui = UIController::instance.get();
    if (!ui) return;
    if (GameObject* fade = ui->whiteFade.get()) {
        fade->SetActive(false);  // replays its fade
        fade->SetActive(true);
    }
}

// Running tweens are killed first, because a preview pan still in progress would move the camera
// target away again on its next step. The depth is kept.
void moveCameraFollowHome(const Ref<Transform>& follow) {
    if (Transform* t = follow.get()) {
        Tweens::KillAll(t);
        t->SetPosition({0, 0, t->position().z});
    }
}

FirebaseAnalytist* analytics() { return FirebaseAnalytist::instance.get(); }

}  // namespace

// Follows child indexes down from root: {0, 2} is the third child of the first child. A null root
// or an index out of range at any step gives null, and an empty path gives root itself. Callers
// depend on this to skip parts a layout lacks.
Transform* ChildAt(Transform* root, std::initializer_list<int> path) {
    Transform* t = root;
    for (int i : path) {
        if (!t || i < 0 || i >= t->childCount()) return nullptr;
        t = t->GetChild(i);
    }
    return t;
}

GameObject* ChildObject(GameObject* root, std::initializer_list<int> path) {
    Transform* t = root ? ChildAt(&root->transform(), path) : nullptr;
    return t ? t->gameObject() : nullptr;
}

void GameplayController::SetCampaignOverride(std::vector<LevelDataScriptable> levels) {
    campaignOverride() = std::move(levels);
}

void GameplayController::ClearCampaignOverride() { campaignOverride().reset(); }

// Zero-based level to play: 0 is shown to the player as "Level 1". The boot object's copy takes
// precedence over the save, so a change made to the save alone goes unseen while that object
// exists.
int GameplayController::bootLevel() {
    if (auto* b = DontDestroyOnload::instance.get()) return b->level;
    return SaveGame::getValueNode(keyDataSave::Level, 0);
}

// Does nothing without the boot object; bootLevel then reads the save, which is why callers update
// the save as well.
void GameplayController::setBootLevel(int level) {
    if (auto* b = DontDestroyOnload::instance.get()) b->level = level;
}

int GameplayController::coinEnd() const {
    if (auto* m = LoadMapController::instance.get()) return m->coinEnd;
    return 0;
}

// Lifecycle ---------------------------------------------------------------

void GameplayController::Awake() {
    // The first controller keeps the role and a later one removes itself. Start tests the instance
    // again, so a duplicate that still gets that far opens no session.
    if (instance) {
        Destroy(gameObject());
        return;
    }
    instance = this;
}

void GameplayController::OnDestroy() {
    // The test keeps a duplicate's destruction from clearing the pointer to the controller in
    // charge.
    if (instance.get() == this) instance = nullptr;
}

// The override replaces the campaign list as a whole and leaves the challenges alone. The pointer
// refers to storage owned by the override or the registry, so it must not be kept across a change
// of override.
LevelAssetList* GameplayController::campaignList() {
    if (campaignOverride()) return &*campaignOverride();
    if (auto* reg = ObjectTemplateList::instance.get()) return &reg->listLevelDataScriptable.levelDataScriptables;
    return nullptr;
}

LevelAssetList* GameplayController::challengeList() {
    if (auto* reg = ObjectTemplateList::instance.get()) return &reg->listLevelChallengeScriptable.levelDataScriptables;
    return nullptr;
}

// Opens the session once, for the controller in charge. The board and meta screens are connected
// first, since the steps after them go through SessionCalls and the UI.
void GameplayController::Start() {
    if (instance.get() != this || !startSession) return;
    ConnectBoardCalls();
    ConnectMetaScreens();
    UIController* ui = UIController::instance.get();
    showWhiteFade();
    if (ui) ui->setOrthographicSize(0.4f, 0.0f);

    // Written before sessionOpen() reads it back, so the number used for the events below already
    // takes this run into account.
    SaveGame::setValueNode(keyDataSave::SessionOpen, 1, false);
    const int session = sessionOpen();
    if (session == 1) {
        if (FirebaseAnalytist* fa = analytics()) {
            StartCoroutine(fa->userProperty_Userpp_Dateinstall(2.0f));
            StartCoroutine(fa->userProperty_Resource(0, 0.1f));
            StartCoroutine(fa->userProperty_Playtime(0, 0.1f));
            StartCoroutine(fa->userProperty_Levelup(0, 0.1f));
            StartCoroutine(fa->userProperty_Viewads(1, 0.1f));
        }
        SessionCalls::logEvent("campaign_first_open");
    }
    if (session >= 1 && session <= 5) SessionCalls::logEvent("campagin_session_" + std::to_string(session));
    // Without a boot object the start counts as 0, and the reported loading time is then the whole
    // time since startup.
    const double loadingStart = DontDestroyOnload::instance ? DontDestroyOnload::instance->timeStartLoading : 0.0;
    SessionCalls::logEvent("loading_end", {Parameter("loading_time", Time::realtimeSinceStartup() - loadingStart)});
    SessionCalls::logEvent("general_user_active", {Parameter("session", session)});
    // Has to come before the home routine, which looks at isCanClaimDailyReward to decide whether
    // the daily panel opens.
    SessionCalls::loadDailyReward();

    // A player who has done the tutorial lands on the home menu; anyone else goes straight into a
    // level with the bottom bar hidden. Both paths get the loading curtain's duration as their
    // sound delay, so music waits while the curtain is up.
    if (SaveGame::checkKey(keySaveGame::IsDoneTutorial)) {
        StartCoroutine(initStartIEnumerator(0.05f, false, timeDelayLoadingScenePanel));
        showBottomBar(true);
    } else {
        tapPlay(timeDelayLoadingScenePanel);
        // Must follow tapPlay: the play routine begins by hiding the hints and would take this one
        // away again.
        setActive(hintLv1_0, true);
        showBottomBar(false);
        SessionCalls::logEvent("tutorial_begin");
    }
    StartCoroutine(delayActiveScene());
    StartCoroutine(timeIngameEnumerator());
}

void GameplayController::showBottomBar(bool on) {
    // The tall-screen layout has a bottom bar object of its own. If that object isn't set, the
    // second and third children of the in-game panel are used even on such a screen.
    if (SessionCalls::isPlusFHD() && bottomIngameFHDPlus) {
        setActive(bottomIngameFHDPlus, on);
    } else if (GameObject* panel = alive(ingamePanel)) {
        setActive(ChildAt(&panel->transform(), {1}), on);
        setActive(ChildAt(&panel->transform(), {2}), on);
    }
}

void GameplayController::hideHints() {
    for (auto* h : {&hintLv1_0, &hintLv1_1, &hintLv2_0, &hintLv3_0, &hintLv3_1}) setActive(*h, false);
}

void GameplayController::stopMusic(std::initializer_list<keyMusic> tracks) {
    for (keyMusic m : tracks) UIController::offMusic(m);
}

// Home menu and level routines --------------------------------------------

void GameplayController::tapPlay() { tapPlay(0.0f); }

// The -1 is a placeholder for the challenge index; with isChallenge false the routine takes its
// level from bootLevel().
void GameplayController::tapPlay(float timeDelaySound) {
    setActive(menuPanel, false);
    StartCoroutine(initPlayIEnumerator(0.0f, false, -1, timeDelaySound));
}

// The type of the second argument picks the overload: a float delays the menu music, a bool asks
// for the challenge panel. Pass an exact float or bool, as an int or a double would be ambiguous.
void GameplayController::initStart(float timeDelay, float timeDelaySound) {
    StartCoroutine(initStartIEnumerator(timeDelay, false, timeDelaySound));
}

void GameplayController::initStart(float timeDelay, bool isChallengePanelShow) {
    StartCoroutine(initStartIEnumerator(timeDelay, isChallengePanelShow, 0.0f));
}

void GameplayController::initPlay(float timeDelay, float timeDelaySound) {
    StartCoroutine(initPlayIEnumerator(timeDelay, false, -1, timeDelaySound));
}

// The index may be out of range; the play routine checks it against the challenge list.
void GameplayController::initPlayChallenge(float timeDelay, int levelChallengeId) {
    StartCoroutine(initPlayIEnumerator(timeDelay, true, levelChallengeId, 0.0f));
}

// Returns to the home menu in stages: stop the level's timer and music, wait, reset the session
// flags and HUD, then clear the board and swap panels behind the white fade. The menu music comes
// last, after its own delay.
Routine GameplayController::initStartIEnumerator(float timeDelay, bool isChallengePanelShow, float timeDelaySound) {
    hideHints();
    if (timePlayLevelRoutine.IsRunning()) StopCoroutine(timePlayLevelRoutine);
    co_await NextFrame{};

    resetCharacterUI();
    stopMusic({keyMusic::InGame, keyMusic::MusicGiantBoss, keyMusic::MusicSeduceGirl, keyMusic::EndGameBG,
               keyMusic::LoseBG});
    co_await WaitSeconds{timeDelay};

    // Undoes the setNotRaycastItem(true) that backMenuIngame sets before showing an ad.
    UIController::setNotRaycastItem(false);
    // Cleared before setProcessLevel, which would otherwise still write the challenge title on the
    // progress bars.
    isPlayChallenge = false;
    setDragFlags(false);
    showWhiteFade();
    setProcessLevel();
    UIController::setCoin();
    UIController::setDiamond();
    co_await NextFrame{};

    moveCameraFollowHome(cameraFollow);
    if (auto* map = LoadMapController::instance.get()) map->clearMap();
    setActive(menuPanel, true);
    setActive(ingamePanel, false);
    setActive(losePanel, false);
    setActive(winPanel, false);
    // Stopped a second time because a track started during the waits above would go on playing
    // under the menu music.
    stopMusic({keyMusic::InGame, keyMusic::MusicGiantBoss, keyMusic::MusicSeduceGirl, keyMusic::EndGameBG,
               keyMusic::LoseBG});
    // The daily reward goes before the challenge panel: when both are due, only the daily one
    // opens. Setting isShowDaily keeps it from opening again on later returns home while the flag
    // stays set.
    if (!isShowDaily && isCanClaimDailyReward) {
        isShowDaily = true;
        setActive(dailyRewardPanel, true);
    } else if (isChallengePanelShow) {
        levelCurrentChallengeId = 0;
        SessionCalls::showChallengePanel();
    }
    if (timeDelaySound > 0.0f) co_await WaitSeconds{timeDelaySound};
    UIController::onMusic(keyMusic::BGMenu);
}

// Gives the level for a zero-based index, or null for a missing or empty list or a negative index.
// The pointer leads into the list, which may grow on a later call, so the caller clones the level
// at once.
const LevelDataScriptable* GameplayController::chooseCampaignLevel(int index) {
    LevelAssetList* list = campaignList();
    if (!list || list->empty() || index < 0) return nullptr;
    // Past the authored levels: random authored entries are appended and
    // stay for this run, so replaying a level number keeps its level.
    while (!list->Has(std::size_t(index))) {
        // The remainder keeps the pick inside the list. The size grows with each append, so a
        // later pick can land on an earlier copy, which is itself a copy of an authored level.
        const int pick = Random::Range(0, 10000) % int(list->size());
        LevelDataScriptable copy = (*list)[std::size_t(pick)];
        list->push_back(std::move(copy));
    }
    return &(*list)[std::size_t(index)];
}

// Starts a level in a fixed order: clear the last one's state, choose the asset, clone and number
// it, build the board, settle the ad offers, then start music and the timer. With no asset to play
// it goes back to the home menu instead.
Routine GameplayController::initPlayIEnumerator(float timeDelay, bool isChallenge, int levelChallengeId,
                                                float timeDelaySound) {
    hideHints();
    setDragFlags(false);
    if (spinWinPanelRoutine.IsRunning()) StopCoroutine(spinWinPanelRoutine);
    spinWinPanelRoutine = {};
    co_await NextFrame{};

    // Skipped during the tutorial, so the bar that Start hid stays hidden.
    if (SaveGame::checkKey(keySaveGame::IsDoneTutorial)) showBottomBar(true);
    SessionCalls::setFHD_Plus();
    stopMusic({keyMusic::InGame, keyMusic::MusicGiantBoss, keyMusic::MusicSeduceGirl, keyMusic::EndGameBG,
               keyMusic::LoseBG, keyMusic::BGMenu});
    co_await WaitSeconds{timeDelay};

    UIController::setNotRaycastItem(false);
    isPlayChallenge = isChallenge;
    // Holds a challenge index or a campaign level depending on the mode, so a test for a
    // particular campaign level has to check isPlayChallenge too.
    levelCurrent = isChallenge ? levelChallengeId : bootLevel();
    moveCameraFollowHome(cameraFollow);
    showWhiteFade();
    co_await WaitSeconds{0.1f};

    setActive(losePanel, false);
    setActive(winPanel, false);
    setActive(menuPanel, false);
    // Stays off through the whole setup; the callback in startJoystick switches it on once the
    // player may act.
    setActive(ingamePanel, false);
    {
        Transform* control = nullptr;
        if (SessionCalls::isPlusFHD() && bottomIngameFHDPlus)
            control = ChildAt(&bottomIngameFHDPlus->transform(), {2});
        else if (GameObject* panel = alive(ingamePanel))
            control = ChildAt(&panel->transform(), {2, 0, 0});
        setActive(control, !isPlayChallenge);
    }
    setProcessLevel();
    // Takes back any zoom left from before. A default size of 0 or less is ignored, as an
    // orthographic camera can't show a scene with it.
    if (CameraComponent* cam = cameraInGame.get())
        if (UIController* ui = UIController::instance.get(); ui && ui->defaultCameraSize > 0.0f)
            cam->orthographicSize = ui->defaultCameraSize;

    const LevelDataScriptable* asset = nullptr;
    if (isPlayChallenge) {
        LevelAssetList* list = challengeList();
        if (list && !list->empty() && (levelChallengeId < 0 || levelChallengeId >= int(list->size()))) {
            // A stale or corrupt index plays the first challenge rather than failing.
            log::Warning("initPlayIEnumerator: no challenge " + std::to_string(levelChallengeId) +
                         "; playing the first");
            levelChallengeId = 0;
            levelCurrent = 0;
            if (ChallengeController* c = ChallengeController::instance.get())
                c->SetLevelCurrentChallengeId(0);
            else
                levelCurrentChallengeId = 0;
            // The title was already written with the old index further up, so it is written again
            // now that the index is 0.
            setProcessLevel();
        }
        if (list && !list->empty()) asset = &(*list)[std::size_t(levelChallengeId)];
    } else {
        asset = chooseCampaignLevel(levelCurrent);
    }
    // Leaves before any clone is made, so levelDataStart and levelDataCurrent still hold the
    // previous level, if there was one.
    if (!asset) {
        log::Error(std::string("initPlayIEnumerator no level to play: ") +
                   (isPlayChallenge ? "challenge " + std::to_string(levelChallengeId) : "campaign is empty"));
        StartCoroutine(initStartIEnumerator(0.0f, false, 0.0f));
        co_return;
    }
    // Two separate copies are made: one of the level as it began and one for its current state.
    // Working on clones keeps changes such as the weapon offer below out of the shared list, from
    // which the same level may be played again.
    levelDataStart = std::make_shared<LevelDataScriptable>(asset->Clone("LevelDataStart"));
    levelDataCurrent = std::make_shared<LevelDataScriptable>(levelDataStart->Clone("LevelDataCurrent"));
    // Both copies need their tower and floor ids before the board is built from them.
    setupDataTowerId();
    if (GameObject* panel = alive(ingamePanel))
        if (Transform* t = ChildAt(&panel->transform(), {0, 2}))
            if (auto* text = t->gameObject()->GetComponent<Text>())
                text->text = getLevelDescription(levelDataStart->typeLevelTargetWin);
    if (auto* map = LoadMapController::instance.get())
        map->StartCoroutine(map->instantiateMapIEnumerator(levelDataStart, levelDataCurrent));
    else
        log::Warning("initPlayIEnumerator: no board in the scene");
    co_await WaitSeconds{0.05f};

    if (!isPlayChallenge) {
        checkNetworkForLevel();
        std::vector<WeaponsAds> offer = SessionCalls::GetWeaponsAdsConfigByLv(levelCurrent);
        // An offer is a choice between exactly two weapons; any other count is treated as no
        // offer. The result replaces the level's own weaponsIdAds in the campaign, while a
        // challenge keeps what its asset holds.
        if (offer.size() != 2) offer.clear();
        levelDataStart->weaponsIdAds = offer;
        levelDataCurrent->weaponsIdAds = offer;
    }
    // The ad popup goes before the weapon offer, and a level with neither starts at once. On the
    // two panel paths dragging stays off until startJoystick is called.
    if (levelDataStart->isShowPopupAds)
        SessionCalls::showAdsPlayPanel();
    else if (levelDataStart->weaponsIdAds.size() == 2)
        SessionCalls::showWeaponsAdsPanel(levelDataStart->weaponsIdAds);
    else
        startJoystick();
    co_await WaitSeconds{0.1f};

    const TypeLevelTargetWin target = levelDataStart->typeLevelTargetWin;
    const keyMusic music = target == TypeLevelTargetWin::KillGiantBoss ? keyMusic::MusicGiantBoss
                           : target == TypeLevelTargetWin::SeduceGirl  ? keyMusic::MusicSeduceGirl
                                                                       : keyMusic::InGame;
    if (timeDelaySound > 0.0f) co_await WaitSeconds{timeDelaySound};
    UIController::onMusic(music);
    stopMusic({keyMusic::EndGameBG, keyMusic::LoseBG, keyMusic::BGMenu});
    co_await WaitSeconds{1.0f};

    // Index 1 is the level shown as 2. The hint appears only if the hero still stands on the first
    // floor of the first tower after the waits above; a player who has already moved on doesn't
    // get it.
    if (levelCurrent == 1 && !isPlayChallenge) {
        auto* j = JoystickNumberController::instance.get();
        PlayerCharacterController* hero = j ? j->playerCharacterController.get() : nullptr;
        if (hero && hero->floorCurrent && LoadMapController::getFloorByTransform(hero->floorCurrent.get()) ==
                                              FloorAddress{0, 0})
            setActive(hintLv2_0, true);
    }
    // The old counter must stop first: two running together would add 2 to timePlayLevelCount
    // every second.
    if (timePlayLevelRoutine.IsRunning()) StopCoroutine(timePlayLevelRoutine);
    timePlayLevelRoutine = StartCoroutine(timePlayLevelCountIEnumerator());
    // Events use the number the player sees, so levelCurrent 4 is logged as level 5 and matches
    // the milestone 5.
    const int shownLevel = levelCurrent + 1;
    for (int milestone : {1, 3, 5, 8, 10, 15, 20})
        if (shownLevel == milestone)
            SessionCalls::logEvent("campaign_match_start_" + std::to_string(shownLevel),
                                   {Parameter("session", sessionOpen())});
    SessionCalls::logEvent(
        "level_start", {Parameter("session", sessionOpen()),
                        Parameter("internet_status", SessionCalls::checkNetwork() ? "True" : "False"),
                        Parameter("playtime", std::int32_t(Time::realtimeSinceStartup())),
                        Parameter("level_name", "level_" + std::to_string(shownLevel))});
}

void GameplayController::setupDataTowerId() {
    if (levelDataStart) NumberTowersAndFloors(*levelDataStart);
    if (levelDataCurrent) NumberTowersAndFloors(*levelDataCurrent);
}

// Hands control to the player, after a camera pan if the level has at least three towers. Shorter
// levels, or missing level data, skip the pan. The callback holds a Ref to the controller, because
// it may run seconds later when the controller could be gone.
void GameplayController::startJoystick() {
    Ref<GameplayController> self(this);
    std::function<void()> done = [self] {
        setDragFlags(true);
        if (GameplayController* g = self.get()) setActive(g->ingamePanel, true);
    };
    if (!levelDataStart || levelDataStart->towerDatas.size() < 3) {
        done();
        return;
    }
    if (levelDataStart->typeLevelTargetWin == TypeLevelTargetWin::KillGiantBoss)
        StartCoroutine(previewKillGiantBoss(done));
    else
        StartCoroutine(previewLevel(done));
}

// Timers --------------------------------------------------------------------

Routine GameplayController::timePlayLevelCountIEnumerator() {
    // Both values belong to a single level, so they start afresh each time the routine does.
    timePlayLevelCount = 0;
    isShowInterIngame = false;
    // Has no end of its own; the start and play routines stop it through timePlayLevelRoutine.
    for (;;) {
        co_await WaitSeconds{1.0f};
        ++timePlayLevelCount;
    }
}

// Reports playtime once a second for the whole session, on the menu as well as in a level, unlike
// the per-level counter above.
Routine GameplayController::timeIngameEnumerator() {
    for (;;) {
        co_await WaitSeconds{1.0f};
        if (FirebaseAnalytist* fa = analytics()) StartCoroutine(fa->userProperty_Playtime(1, 0.1f));
    }
}

Routine GameplayController::delayActiveScene() {
    co_await NextFrame{};
    // The curtain's bar runs on from where it stands to full while the
    // scene settles, instead of sitting at 0 %.
    Ref<Image> fill;
    Ref<Text> label;
    // The curtain's second child holds the bar's fill as its first child and the percentage label
    // as its second. A missing piece leaves its Ref empty, and the wait still runs its full time
    // before the curtain is taken down.
    if (UIController* ui = UIController::instance.get())
        if (GameObject* p = ui->loadingScenePanel.get(); p && p->transform().childCount() > 1) {
            Transform* holder = p->transform().GetChild(1);
            if (holder->childCount() > 0) fill = holder->GetChild(0)->gameObject()->GetComponent<Image>();
            if (holder->childCount() > 1) label = holder->GetChild(1)->gameObject()->GetComponent<Text>();
        }
    const float from = fill ? fill->fillAmount : 0.0f;
    for (float t = 0.0f; t < timeDelayLoadingScenePanel; t += Time::deltaTime()) {
        // Covers the remaining part of the bar evenly over the delay: from 0.5, halfway through,
        // it gives 0.5 + 0.5 * 0.5 = 0.75 and the label reads 75%. A delay of 0 never enters the
        // loop, so there is no division by zero.
        const float k = from + (1.0f - from) * (t / timeDelayLoadingScenePanel);
        if (fill) fill->fillAmount = k;
        if (label) label->text = std::to_string(int(k * 100.0f)) + "%";
        co_await NextFrame{};
    }
    // The loop stops once the time is used up, usually a little short of full, so the end state is
    // set outright.
    if (fill) fill->fillAmount = 1.0f;
    if (label) label->text = "100%";
    if (UIController* ui = UIController::instance.get())
        if (GameObject* p = ui->loadingScenePanel.get()) p->SetActive(false);
}

// fn is taken by value so it stays alive in the coroutine during the wait. It is called without a
// test and must not be empty.
Routine GameplayController::waitThen(float seconds, std::function<void()> fn) {
    co_await WaitSeconds{seconds};
    fn();
}

// Navigation ------------------------------------------------------------------

void GameplayController::replay(bool isShowInter) {
    // Steps the level back by one and passes the result to the boot object, since nextLevel plays
    // whatever bootLevel() gives.
    setBootLevel(SaveGame::stepLevel(-1));
    nextLevel(isShowInter);
}

// Plays the level bootLevel() gives and does not advance it; the caller sets the number first.
// With an ad due, the play routine starts from the ad's callback, and setNotRaycastItem(true)
// holds until that routine lifts it.
void GameplayController::nextLevel(bool isShowInter) {
    Ref<GameplayController> self(this);
    if (isShowInter && SessionCalls::CheckShowInter()) {
        UIController::setNotRaycastItem(true);
        SessionCalls::ShowIntersitialAd([self] {
            if (GameplayController* g = self.get()) g->StartCoroutine(g->initPlayIEnumerator(0.1f, false, -1, 0.0f));
        });
    } else {
        StartCoroutine(initPlayIEnumerator(0.1f, false, -1, 0.0f));
    }
}

void GameplayController::jumpLv(int jump) {
    // Capped at 999: a jump of 5 from 998 stays at 999.
    const int level = std::min(bootLevel() + jump, 999);
    SaveGame::setValueNode(keyDataSave::Level, level, true);
    setBootLevel(level);
    nextLevel(false);
}

void GameplayController::backMenuIngame() {
    Ref<GameplayController> self(this);
    // Leaving at levelCurrent 0, be it the first campaign level or the first challenge, shows no
    // ad.
    if (SessionCalls::CheckShowInter() && levelCurrent > 0) {
        UIController::setNotRaycastItem(true);
        SessionCalls::ShowIntersitialAd([self] {
            if (GameplayController* g = self.get()) g->StartCoroutine(g->initStartIEnumerator(0.0f, false, 0.0f));
        });
    } else {
        StartCoroutine(initStartIEnumerator(0.0f, false, 0.0f));
    }
}

void GameplayController::pause(bool isPause) { Time::SetTimeScale(isPause ? 0.0f : 1.0f); }

// Shows the offline popup if there is no network and the level is in a configured list such as
// "3-10-12". The list holds the shown numbers, so levelCurrent 9 looks for "10". Whole parts are
// compared, so level 1 doesn't match "10".
void GameplayController::checkNetworkForLevel() {
    const ConfigureIntegration* c = config();
    const std::string list = c ? c->checkNetworkConfig.listLevelCheckNetwork : std::string();
    if (list.empty() || SessionCalls::checkNetwork()) return;
    const std::string level = std::to_string(levelCurrent + 1);
    std::size_t start = 0;
    // Equality is allowed so that a trailing dash gives one last, empty part, which matches no
    // level; the break after the last part ends the loop.
    while (start <= list.size()) {
        std::size_t dash = list.find('-', start);
        std::string part = list.substr(start, dash == std::string::npos ? std::string::npos : dash - start);
        if (part == level) {
            setActive(checkNetworkPopup, true);
            SessionCalls::logEvent("show_disconnect_network", {Parameter("level", level)});
            return;
        }
        if (dash == std::string::npos) break;
        start = dash + 1;
    }
}

// Closes the popup only when the network is back; otherwise the popup stays and its first child is
// switched off and on, so the player sees that the try was made.
void GameplayController::reconnectNetwork() {
    if (SessionCalls::checkNetwork()) {
        setActive(checkNetworkPopup, false);
        SessionCalls::logEvent("reconnect_network", {Parameter("level", std::to_string(levelCurrent + 1))});
    } else if (GameObject* popup = alive(checkNetworkPopup)) {
        if (Transform* first = ChildAt(&popup->transform(), {0})) {
            first->gameObject()->SetActive(false);
            first->gameObject()->SetActive(true);  // replays its appearance
        }
    }
}

// Developer keys ----------------------------------------------------------------

void GameplayController::Update() {
    if (startSession) developerKeys();
}

void GameplayController::developerKeys() {
    // Off for players, as the UI controller's keys are: on a desktop or in a
    // browser one stray C or W would hand out coins or win the level.
    if (Input::keysUp().empty() || !UIController::developerKeys()) return;
    // Toggles pause only from a scale near 0 or near 1. At a scale in between, such as 0.5, the
    // key does nothing, so a slow-motion effect is left as it is.
    if (Input::GetKeyUp("P")) {
        if (Time::timeScale() < 0.05f)
            Time::SetTimeScale(1.0f);
        else if (Time::timeScale() > 0.95f)
            Time::SetTimeScale(0.0f);
    }
    if (Input::GetKeyUp("C")) {
        SaveGame::changeCoin(1010, "");
        UIController::setCoin();
    }
    if (Input::GetKeyUp("W")) SessionCalls::boardWin(false, 0.0f);
    if (Input::GetKeyUp("M")) replay(false);
    if (Input::GetKeyUp("N")) jumpLv(1);
    if (Input::GetKeyUp("V")) {
        // Stops at 0, the first level. As in jumpLv, both the save and the boot object are written
        // before the level starts.
        const int level = std::max(bootLevel() - 1, 0);
        SaveGame::setValueNode(keyDataSave::Level, level, true);
        setBootLevel(level);
        nextLevel(false);
    }
    if (Input::GetKeyUp("I")) StartCoroutine(initPlayIEnumerator(0.1f, false, -1, 0.0f));
    if (Input::GetKeyUp("H")) SessionCalls::ShowRewardedAdNoReward();
    if (Input::GetKeyUp("G")) {
        SaveGame::setValueNode(keyDataSave::Diamond, 100, false);
        UIController::setDiamond();
    }
    if (Input::GetKeyUp("L")) {
        // Six days counted as claimed make the seventh slot, index 6, the next one. The panel
        // follows when loadDailyReward next runs.
        SaveGame::setValueNode(keyDataSave::DailyRewardDayCount, 6, true);
        SaveGame::setValueNode(keyDataSave::DailyRewardDate, "", true);
    }
}

// HUD and preview ---------------------------------------------------------------

void GameplayController::setProcessLevel() {
    // Marks show the place within a group of six levels. Level 8 gives step 2: the first two marks
    // are done, the third is current and the last three lie ahead, under the title "Level 9". In a
    // challenge only the title changes; the marks still follow the campaign.
    const int level = bootLevel();
    const int step = level % 6;
    for (const Ref<Transform>& barRef : processLevelTransformList) {
        Transform* bar = barRef.get();
        if (!bar) continue;
        if (Transform* title = ChildAt(bar, {0}))
            if (auto* text = title->gameObject()->GetComponent<Text>())
                text->text = isPlayChallenge ? "Challenge Level " + std::to_string(levelCurrentChallengeId + 1)
                                             : "Level " + std::to_string(level + 1);
        Transform* marks = ChildAt(bar, {1});
        for (int k = 0; marks && k < 6 && k < marks->childCount(); ++k) {
            Transform* mark = marks->GetChild(k);
            // Each mark has three children, of which one is shown: 0 for ahead, 1 for current, 2
            // for done.
            const int state = k > step ? 0 : k == step ? 1 : 2;
            for (int c = 0; c < 3 && c < mark->childCount(); ++c) mark->GetChild(c)->gameObject()->SetActive(c == state);
        }
    }
}

// The texts are read on the first call and kept. If the file is missing or isn't an object, an
// empty object is kept instead, so the error is logged once and descriptions come back empty.
std::string GameplayController::getLevelDescription(TypeLevelTargetWin target) {
    static std::optional<nlohmann::json> texts;
    if (!texts) {
        texts = nlohmann::json::object();
        if (auto text = LoadText("Data/TypeTargetWin")) {
            // The limits are checked before parsing, and an empty answer means the text passed.
            // Parsing runs with exceptions off, so broken JSON yields a value that fails the
            // is_object test rather than throwing.
            nlohmann::json parsed = json_limits::Check(*text).empty() ? nlohmann::json::parse(*text, nullptr, false)
                                                                       : nlohmann::json();
            if (parsed.is_object())
                texts = std::move(parsed);
            else
                log::Error("getLevelDescription: Data/TypeTargetWin is not a JSON object");
        } else {
            log::Error("getLevelDescription: no Data/TypeTargetWin");
        }
    }
    auto it = texts->find(ToString(target));
    return it != texts->end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Pans the camera target to the last tower and back, then calls isDone. If the target or the tower
// is missing the pan is skipped, but isDone still has to run, as it is what gives the player
// control.
Routine GameplayController::previewLevel(std::function<void()> isDone) {
    co_await NextFrame{};
    co_await WaitSeconds{1.0f};
    Transform* follow = cameraFollow.get();
    auto* map = LoadMapController::instance.get();
    Transform* towers = map ? map->mapTowerTransform.get() : nullptr;
    const int last = levelDataStart ? int(levelDataStart->towerDatas.size()) - 1 : -1;
    Transform* lastTower = towers ? ChildAt(towers, {last}) : nullptr;
    if (follow && lastTower) {
        const float d = lastTower->position().x - 1.8f;
        // The way out is slow and the way back quick: a last tower at x = 11.8 gives d = 10, so 4
        // s out and about 0.77 s back. A tower left of 1.8 would give negative times, which become
        // 0.
        const float tOut = std::max(d / 2.5f, 0.0f), tBack = std::max(d / 13.0f, 0.0f);
        co_await NextFrame{};
        Tweens::Move(*follow, {d, 0, follow->position().z}, tOut).SetEase(Ease::easeOutSine);
        co_await WaitSeconds{tOut + 0.4f};
        Tweens::Move(*follow, {0, 0, follow->position().z}, tBack).SetEase(Ease::easeOutQuad);
        co_await WaitSeconds{tBack};
    }
    co_await NextFrame{};
    if (isDone) isDone();
}

// The same pan with other timing: it stops nearer the last tower, moves out more slowly and rests
// there longer. As in previewLevel, isDone runs whether or not there was a pan.
Routine GameplayController::previewKillGiantBoss(std::function<void()> isDone) {
    co_await NextFrame{};
    co_await WaitSeconds{1.0f};
    Transform* follow = cameraFollow.get();
    auto* map = LoadMapController::instance.get();
    Transform* towers = map ? map->mapTowerTransform.get() : nullptr;
    const int last = levelDataStart ? int(levelDataStart->towerDatas.size()) - 1 : -1;
    Transform* lastTower = towers ? ChildAt(towers, {last}) : nullptr;
    if (follow && lastTower) {
        const float d = lastTower->position().x - 1.0f;
        // A last tower at x = 11 gives d = 10, so 5 s out and 1 s back.
        const float tOut = std::max(d * 0.5f, 0.0f), tBack = std::max(d / 10.0f, 0.0f);
        co_await NextFrame{};
        Tweens::Move(*follow, {d, 0, follow->position().z}, tOut).SetEase(Ease::easeOutSine);
        co_await WaitSeconds{tOut + 0.6f};
        Tweens::Move(*follow, {0, 0, follow->position().z}, tBack).SetEase(Ease::easeOutQuad);
        co_await WaitSeconds{tBack};
    }
    co_await NextFrame{};
    if (isDone) isDone();
}

// Pads a single digit for a clock display: 7 becomes "07", 12 stays "12".
std::string GameplayController::convertTimeLength(int i) {
    std::string s = std::to_string(i);
    return s.size() == 1 ? "0" + s : s;
}

// Returns, as JSON text, the first object whose key holds id, written as a whole number or as a
// string like "7". With no match it returns the first element, so the result alone doesn't tell a
// hit from a fallback. Text that fails the limits, doesn't parse or isn't a filled array gives an
// empty string.
std::string GameplayController::getDataByKey(int id, const std::string& key, const std::string& dataJsonArray) {
    nlohmann::json data = json_limits::Check(dataJsonArray).empty()
                              ? nlohmann::json::parse(dataJsonArray, nullptr, false)
                              : nlohmann::json();
    if (!data.is_array() || data.empty()) return {};
    for (const auto& e : data) {
        // Elements that aren't objects or lack the key are passed over, so one odd entry doesn't
        // spoil the search.
        if (!e.is_object() || !e.contains(key)) continue;
        const auto& v = e[key];
        int n = 0;
        bool whole = false;
        if (v.is_number_integer()) {
            n = v.get<int>();
            whole = true;
        } else if (v.is_string() && StaticVar::IsInt(v.get<std::string>())) {
            n = std::stoi(v.get<std::string>());
            whole = true;
        }
        if (whole && n == id) return e.dump();
    }
    return data[0].dump();
}

}  // namespace tb
