/*
 * Gives callers one place for balance counters, notices, panels, sounds, links and scene loads.
 * Awake makes the first instance current and connects the save store and the ad host to it through
 * hooks, and OnDestroy puts the earlier hooks back. The static display calls look the instance up
 * each time and do nothing without one. Timed work runs as coroutines and tweens that hold Ref
 * handles and test them again after waiting, because an object can be destroyed in between.
 */
#include "game/meta/UIController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <exception>

#include "ads/AdsHost.h"
#include "analytics/EventLog.h"
#include "analytics/Parameter.h"
#include "analytics/ServiceSettings.h"
#include "app/RealTime.h"
#include "app/SaveGame.h"
#include "config/ConfigureIntegration.h"
#include "config/LiveConfiguration.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Tween.h"
#include "engine/platform/Device.h"
#include "engine/platform/Input.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Ui.h"
#include "game/meta/MainCamera.h"
#include "game/meta/SoundController.h"
#include "game/meta/StoreLinks.h"

namespace tb {
namespace {

// The app's loading scene.
constexpr const char* kLoadingScene = "LoadingScene";
constexpr const char* kGameplayScene = "Gameplay";

// Returns a copy, so the result can outlive the text behind the view.
std::string Trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// An object waiting to be destroyed still resolves through its Ref. Treating it as gone keeps
// callers from switching it on or writing to it in its last moments.
GameObject* Alive(const Ref<GameObject>& r) {
    GameObject* g = r.get();
    return g && !g->destroyPending() ? g : nullptr;
}

// The number goes to the Text on each counter's first child. Counters that are gone, have no child
// or have no Text there are skipped, so one bad entry does not stop the others.
void WriteBalance(const std::vector<Ref<GameObject>>& counters, int value) {
    for (const auto& ref : counters) {
        GameObject* c = Alive(ref);
        if (!c || c->transform().childCount() == 0) continue;
        if (auto* t = c->transform().GetChild(0)->gameObject()->GetComponent<Text>()) t->text = std::to_string(value);
    }
}

Routine DelaySetActiveRoutine(Ref<GameObject> g, float time, bool b) {
    co_await WaitSeconds{time};
    // Looked up only after the wait, since the object may have been destroyed or already switched
    // by someone else meanwhile.
    GameObject* go = Alive(g);
    if (go && go->activeSelf() != b) go->SetActive(b);
}

// Deactivates a closing panel once its shrink is over and lets it take taps
// again for its next showing.
Routine ClosePanelRoutine(Ref<GameObject> panel, Ref<CanvasGroup> group, float time, bool blocked) {
    co_await WaitSeconds{time};
    if (GameObject* go = Alive(panel); go && go->activeSelf()) go->SetActive(false);
    // Puts back the value from before the close instead of plain true, so a group that never took
    // taps stays that way. It is a separate test because the panel may already be inactive.
    if (CanvasGroup* g = group.get()) g->blocksRaycasts = blocked;
}

Routine CurveMoveRoutine(Ref<Transform> target, glm::vec3 destination, float maxOffset, float time, std::string type,
                         std::function<void()> isDone, float delayTime, bool isDontDestroy, bool isRotate,
                         bool isDisable) {
    // The start position is read after this delay, so a target that moves while waiting flies from
    // where it then stands. A target that disappears before the end stops the routine without
    // calling isDone.
    if (delayTime > 0.0f) co_await WaitSeconds{delayTime};
    if (!target) co_return;
    const glm::vec3 s = target->position();
    const float pi = 3.14159265358979f;
    float p = 0.0f;
    while (p <= 1.0f) {
        // Each step grows with the square root of the progress: it speeds up.
        p += Time::deltaTime() * (std::sqrt(p) + 1.0f) / (time > 0.0f ? time : 1e-6f);
        // The last step can carry p past 1; the clamp keeps the straight part of the path from
        // overshooting the destination.
        float q = std::clamp(p, 0.0f, 1.0f);
        glm::vec3 at = s + (destination - s) * q;
        bool moves = true;
        if (type == "Y") {
            // The arc is highest at p = 0.5, where the sine is 1. Past p = 1 the sine turns
            // negative, and with a positive maxOffset the max stops a dip below the line.
            at.y += std::max(0.0f, maxOffset * std::sin(p * pi));
        } else if (type == "X") {
            float o = maxOffset * std::sin(p * pi);
            // The bulge goes against the direction of travel: a target moving left swings out to
            // the right first, and one moving right swings to the left.
            at.x += s.x > destination.x ? o : -o;
        } else {
            // With any other type the target stays where it is for the whole flight and is placed
            // at the destination at the end.
            moves = false;
        }
        if (moves) {
            Transform* t = target.get();
            if (!t) co_return;
            glm::vec3 previous = t->position();
            t->SetPosition(at);
            if (isRotate) {
                glm::vec3 d = previous - at;
                // Without movement there is no direction, and atan2(0, 0) would turn the target to
                // a fixed 90 degrees.
                if (d.x != 0.0f || d.y != 0.0f) {
                    // d points backwards along the path. Moving straight up gives d = (0, -1), so
                    // atan2 yields -90 and the angle is 0: the target's upper side leads. Moving
                    // right gives 180 + 90 = 270.
                    float angle = std::atan2(d.y, d.x) * 180.0f / pi + 90.0f;
                    glm::vec3 e = t->eulerAngles();
                    t->SetEulerAngles({e.x, e.y, angle});
                }
            }
        }
        co_await NextFrame{};
        if (!target) co_return;
    }
    // The loop runs at least once and tests the target after its last wait, so t cannot be null
    // here.
    Transform* t = target.get();
    t->SetPosition(destination);
    GameObject* go = t->gameObject();
    if (!isDontDestroy) Destroy(go);
    // Called after the target is placed and its destruction requested, so the callback finds it at
    // the destination.
    if (isDone) isDone();
    if (isDisable && go && go->activeSelf()) go->SetActive(false);
}

Behaviour* Owner() { return UIController::instance.get(); }

}  // namespace

// Lifecycle ---------------------------------------------------------------

void UIController::Awake() {
    if (!instance) {
        instance = this;
    } else if (instance.get() != this) {
        // A duplicate leaves before installSeams; otherwise it would save the first instance's
        // hooks as the earlier ones.
        Destroy(gameObject());
        return;
    }
    if (GameObject* curtain = Alive(loadingScenePanel)) curtain->SetActive(true);
    installSeams();
}

void UIController::Start() {
    init();
    // Saving failures or a repaired store found before this screen came up.
    SaveGame::deliverNotices();
}

namespace {
// Flights die with the scene, so what they held goes with it.
int heldCoin = 0, heldDiamond = 0;
}  // namespace

void UIController::OnDestroy() {
    // A duplicate being destroyed must not clear the held amounts or take away the hooks of the
    // instance in use.
    if (instance.get() != this) return;
    heldCoin = heldDiamond = 0;
    removeSeams();
    instance.reset();
}

// Each hook is saved before it is replaced, so removeSeams can restore it. A second call without
// removeSeams between would save this class's own hooks and lose the earlier ones. The new hooks
// capture nothing and find the instance when called, so they never hold a pointer to a destroyed
// controller.
void UIController::installSeams() {
    savedSetCoin_ = SaveGame::hooks.setCoin;
    SaveGame::hooks.setCoin = [] { UIController::setCoin(); };
    savedNotice_ = SaveGame::hooks.notice;
    SaveGame::hooks.notice = [](const std::string& text) {
        if (UIController* ui = UIController::instance.get()) ui->setNoticationText(text);
    };
    AdsHost& ads = AdsHost::Get();
    savedCurtain_ = ads.setCurtain;
    savedCurtainActive_ = ads.curtainActive;
    ads.setCurtain = [](bool show) { UIController::setLoadingAdsPanel(show); };
    ads.curtainActive = [] { return UIController::isLoadingAdsPanel(); };
    seamsInstalled_ = true;
}

void UIController::removeSeams() {
    // Without this test, a controller that installed nothing would overwrite the live hooks with
    // its unset saved ones.
    if (!seamsInstalled_) return;
    SaveGame::hooks.setCoin = savedSetCoin_;
    SaveGame::hooks.notice = savedNotice_;
    AdsHost& ads = AdsHost::Get();
    ads.setCurtain = savedCurtain_;
    ads.curtainActive = savedCurtainActive_;
    seamsInstalled_ = false;
}

void UIController::init() {
    // popupClose shrinks with this ease.
    tweenEaseTypeOff = Ease::easeOutQuint;
    SoundController::loadSettingPanel();
    setCoin();
    setDiamond();
}

namespace {
// Empty means not decided yet, which is different from off.
std::optional<bool> gDeveloperKeys;
}

bool UIController::developerKeys() {
    // The environment is read once, at the first question, and only the exact value "1" switches
    // the keys on. A value given through SetDeveloperKeys beforehand wins, because the variable is
    // then never read.
    if (!gDeveloperKeys) {
        const char* v = std::getenv("TB_DEVELOPER_KEYS");
        gDeveloperKeys = v && std::string_view(v) == "1";
    }
    return *gDeveloperKeys;
}

void UIController::SetDeveloperKeys(bool on) { gDeveloperKeys = on; }

void UIController::Update() {
    if (!developerKeys()) return;
    if (Input::GetKeyUp("D")) SaveGame::reset();
    if (Input::GetKeyUp("R")) reset(SceneManager::activeSceneName());
}

// Display -----------------------------------------------------------------

namespace {
// A balance of 120 with 30 held shows 90; a balance of 20 with 30 held shows 0 and not -10.
int shown(int balance, int held) { return std::max(0, balance - std::max(0, held)); }
}  // namespace

void UIController::setCoin() {
    if (UIController* ui = instance.get())
        WriteBalance(ui->coinPos, shown(SaveGame::getKey(keySaveGame::Coin, 0), heldCoin));
}

void UIController::setDiamond() {
    if (UIController* ui = instance.get())
        WriteBalance(ui->diamondPos, shown(SaveGame::getValueNode(keyDataSave::Diamond, 0), heldDiamond));
}

// A positive delta hides that much of the balance from the counters and a negative one releases
// it; the saved balance is not touched. Releasing more than is held stops at 0, so 30 held with a
// delta of -50 leaves nothing over for later holds.
void UIController::holdShownCoin(int delta) {
    heldCoin = std::max(0, heldCoin + delta);
    setCoin();
}

void UIController::holdShownDiamond(int delta) {
    heldDiamond = std::max(0, heldDiamond + delta);
    setDiamond();
}

void UIController::setOrthographicSize(float size, float horizontalFieldOfView) {
    (void)horizontalFieldOfView;
    const float w = float(Screen::width()), h = float(Screen::height());
    // The height is measured in ninths of the width. A 1080 x 1920 screen gives 1920 / 120 = 16
    // and counts as tall, while 1536 x 2048 gives 12 and does not.
    const bool tall = h / (w / 9.0f) >= 15.0f;
    // For tall screens the size times w / h is always size * 9, so the visible width stays the
    // same and only the height grows. At 1080 x 1920 the result is 16 * size; at 1536 x 2048 the
    // other branch gives about 21.3 * size.
    const float cameraSize = tall ? h / w * size * 9.0f : w / h * size * 16.0f * 1.7777778f;
    if (MainCamera* m = MainCamera::main.get()) m->camera.orthographicSize = cameraSize;
    for (const auto& c : cameras)
        if (c) c->camera.orthographicSize = cameraSize;
    for (const auto& c : canvas)
        if (c) c->matchWidthOrHeight = tall ? 0.0f : 1.0f;
    const float mainSize = MainCamera::main ? MainCamera::main->camera.orthographicSize : cameraSize;
    // Camera size per pixel of the screen diagonal: a size of 16 on 1080 x 1920, whose diagonal is
    // about 2203 pixels, gives about 0.0073. Read after the cameras are set, so it uses the new
    // size.
    rateScreenToCamera = mainSize / std::sqrt(h * h + w * w);
    defaultCameraSize = mainSize;
}

// While the scale is 0, onMusic and offMusic ignore their calls too.
void UIController::pause(bool b) { Time::SetTimeScale(b ? 0.0f : 1.0f); }

// Button feedback ---------------------------------------------------------

void UIController::buttonMusic() {
    // A failure is logged and does not reach the button's other work. The steps after the one that
    // threw are skipped, so a failing sound also leaves the tap blocker off.
    try {
        vibrate();
        onSound(keySound::Button);
        setNotRaycast();
    } catch (const std::exception& e) {
        log::Warning(std::string("buttonMusic ") + e.what());
    }
}

void UIController::setNotRaycast() {
    GameObject* blocker = Alive(notRaycast);
    // A tap while the blocker shows does not lengthen its time: it goes off 0.2 s after the first
    // one.
    if (!blocker || blocker->activeSelf()) return;
    blocker->SetActive(true);
    delaySetActive(blocker, 0.2f, false);
}

// Notices -----------------------------------------------------------------

void UIController::restartNotice(GameObject* notice) {
    if (!notice) return;
    // Switching it off first makes a notice that is already showing pass through OnEnable again,
    // where NoticePopup plays its opening and starts its timer.
    if (notice->activeSelf()) notice->SetActive(false);
    notice->SetActive(true);
}

void UIController::setNoticationText(const std::string& s) {
    if (Text* t = noticationText.get()) t->text = s;
    GameObject* panel = Alive(noticationTextPanel);
    if (!panel) return;
    // A new text while one shows starts the notice over.
    restartNotice(panel);
}

void UIController::setNotiAds() {
    UIController* ui = instance.get();
    if (!ui) return;
    // With a network the ad itself is what is missing, so the player gets the "not ready" notice;
    // without one, the connection is named.
    if (RealTime::checkNetwork())
        ui->setAdsNotReadyNoti();
    else
        ui->setNoInternetNoti();
}

void UIController::setRewardNotEarnedNoti() {
    if (UIController* ui = instance.get()) ui->setNoticationText(kRewardNotEarned);
}

void UIController::setNoInternetNoti() { restartNotice(Alive(noInternetNoticationObject)); }
void UIController::setAdsNotReadyNoti() { restartNotice(Alive(adsNotReadyNoticationObject)); }

// Settings ----------------------------------------------------------------

void UIController::logEvent(eventKey key, const std::vector<Parameter>& parameters) {
    std::string_view name = StaticVar::ToText(key);
    // A sink takes the place of EventLog; an event never goes to both.
    if (eventSink) {
        eventSink(name, parameters);
        return;
    }
    if (parameters.empty())
        EventLog::logEvent(name);
    else
        EventLog::logEvent(name, parameters);
}

void UIController::setSound() {
    SoundController* sc = SoundController::instance.get();
    if (!sc) return;
    // Comes before the log, which reads the key again and so reports the state this call leaves. A
    // stored 0 means on and is sent as "True", and so is a key that was never stored.
    sc->setSound();
    logEvent(eventKey::setting_sound,
             {Parameter("value", SaveGame::getKey(keySaveGame::Sound, 0) == 0 ? "True" : "False")});
}

void UIController::setMusic() {
    SoundController* sc = SoundController::instance.get();
    if (!sc) return;
    // The order matters as in setSound: change first, then log the stored result.
    sc->setMusic();
    logEvent(eventKey::setting_music,
             {Parameter("value", SaveGame::getKey(keySaveGame::Music, 0) == 0 ? "True" : "False")});
}

void UIController::setVibration() {
    SoundController* sc = SoundController::instance.get();
    if (!sc) return;
    sc->setVibration();
    logEvent(eventKey::setting_vibrate,
             {Parameter("value", SaveGame::getKey(keySaveGame::Vibration, 0) == 0 ? "True" : "False")});
}

// Rate popup and links ----------------------------------------------------

void UIController::showRateGame() {
    // Stored before the store page opens, since opening it can take the player out of the app.
    SaveGame::setKey(0, keySaveGame::IsRateGame);
    if (GameObject* p = Alive(ratePanel)) p->SetActive(false);
    logEvent(eventKey::rate_submit, {Parameter("rate_star", 5)});
    rateGame();
}

void UIController::notRate() { logEvent(eventKey::rate_notnow, {}); }

void UIController::rateGame() {
    std::string url = StorePageUrl(StaticVar::GetPlatform(), StoreSettings::Get());
    if (url.empty()) {
        log::Warning("rateGame: the store identifiers are not set");
        return;
    }
    openUrl(url);
}

void UIController::openTerm() {
    // An address in the service settings wins. Only when it is empty is the live configuration
    // asked, which has separate links for iOS and the other platforms and may not have arrived
    // yet.
    if (const std::string& url = ServiceSettings::Get().termsUrl; !url.empty()) {
        openUrl(url);
        return;
    }
    LiveConfiguration* live = LiveConfiguration::Current();
    const ConfigureIntegration* c = live ? live->configureIntegration() : nullptr;
    if (!c) {
        log::Warning("openTerm: no configuration yet");
        return;
    }
    const auto& b = c->baseSettingConfig;
    openUrl(StaticVar::GetPlatform() == PlatformType::IOS ? b.termLinkIOS : b.termLink);
}

void UIController::openPolicy() {
    // The sources are tried in the same order as in openTerm.
    if (const std::string& url = ServiceSettings::Get().privacyUrl; !url.empty()) {
        openUrl(url);
        return;
    }
    LiveConfiguration* live = LiveConfiguration::Current();
    const ConfigureIntegration* c = live ? live->configureIntegration() : nullptr;
    if (!c) {
        log::Warning("openPolicy: no configuration yet");
        return;
    }
    const auto& b = c->baseSettingConfig;
    openUrl(StaticVar::GetPlatform() == PlatformType::IOS ? b.policyLinkIOS : b.policyLink);
}

bool UIController::openUrl(std::string_view url) {
    // Trimmed before both tests, so a link of blanks alone counts as empty and a stray line break
    // around a good link does no harm. A refused link is logged and returns false.
    std::string trimmed = Trim(url);
    if (trimmed.empty()) {
        log::Warning("openUrl: empty link refused");
        return false;
    }
    if (!IsOpenableURL(trimmed)) {
        log::Warning("openUrl: malformed link refused: " + trimmed);
        return false;
    }
    return OpenURL(trimmed);
}

// Scene reload ------------------------------------------------------------

void UIController::reset(int i) {
    // 0 is the loading scene and 1 the gameplay scene; other numbers are ignored.
    const char* name = i == 1 ? kGameplayScene : i == 0 ? kLoadingScene : nullptr;
    if (!name) return;
    // loadSceneRoutine uses the panel without testing it, so it may only be started when the panel
    // is there.
    if (Alive(loadingScenePanel))
        StartCoroutine(loadSceneRoutine(name));
    else
        SceneManager::LoadSceneAsync(name);
}

// Loads at once and without the progress curtain, whatever name is given.
void UIController::reset(const std::string& nameScene) { SceneManager::LoadSceneAsync(nameScene); }

Routine UIController::loadSceneRoutine(std::string name) {
    GameObject* curtain = Alive(loadingScenePanel);
    Text* label = nullptr;
    Image* bar = nullptr;
    // The second child of the curtain holds the bar as its first child and the percentage text as
    // its second. Each child count is tested before the child is fetched, and a missing part only
    // means that this part is not updated.
    if (curtain->transform().childCount() > 1) {
        Transform* holder = curtain->transform().GetChild(1);
        if (holder->childCount() > 1) label = holder->GetChild(1)->gameObject()->GetComponent<Text>();
        if (holder->childCount() > 0) bar = holder->GetChild(0)->gameObject()->GetComponent<Image>();
    }
    Ref<Text> text = label;
    Ref<Image> fill = bar;
    if (text) text->text = "0%";
    if (fill) fill->fillAmount = 0.0f;
    curtain->SetActive(true);
    // Keeps the curtain up for half a second before the load begins.
    co_await WaitSeconds{0.5f};
    auto op = SceneManager::LoadSceneAsync(name);
    while (!op->isDone) {
        // Halves round to even.
        float shown = std::min(std::nearbyint(op->progress / 0.9f * 100.0f), 100.0f);
        if (text) text->text = std::to_string(int(shown)) + "%";
        if (fill) fill->fillAmount = std::min(shown / 100.0f, 1.0f);
        co_await NextFrame{};
    }
}

// Sound shortcuts ---------------------------------------------------------

void UIController::onSound(keySound key) {
    if (SoundController* sc = SoundController::instance.get()) sc->turnOnSound(key);
}

void UIController::onSound(std::string_view keyText) {
    // A text that names no key is logged and plays nothing.
    if (auto key = StaticVar::FromText<keySound>(keyText))
        onSound(*key);
    else
        log::Warning("onSound: no sound key '" + std::string(keyText) + "'");
}

void UIController::onMusic(keyMusic key) {
    // Music requests are dropped, not kept for later, while the game is paused or almost stopped.
    // Sounds have no such test, so buttons are still heard in a paused game.
    if (Time::timeScale() <= 0.01f) return;
    if (SoundController* sc = SoundController::instance.get()) sc->turnOnMusic(key);
}

void UIController::offMusic(keyMusic key) {
    if (Time::timeScale() <= 0.01f) return;
    if (SoundController* sc = SoundController::instance.get()) sc->turnOffMusic(key);
}

void UIController::onVibrate(int milliseconds) {
    try {
        // The sound controller handles the request when there is one; otherwise the device is
        // called directly. Exceptions end here, so buttonMusic still plays its sound when
        // vibrating fails.
        if (SoundController* sc = SoundController::instance.get())
            sc->Vibrate(milliseconds);
        else
            tb::Vibrate(milliseconds);
    } catch (const std::exception& e) {
        log::Warning(std::string("onVibrate ") + e.what());
    }
}

void UIController::vibrate() { onVibrate(35); }

// Overlays ----------------------------------------------------------------

void UIController::setNotRaycastItem(bool on) {
    if (UIController* ui = instance.get())
        if (GameObject* g = Alive(ui->notRaycastItem)) g->SetActive(on);
}

bool UIController::isNotRaycastItem() {
    UIController* ui = instance.get();
    GameObject* g = ui ? Alive(ui->notRaycastItem) : nullptr;
    // Without a controller or without the object the answer is false.
    return g && g->activeSelf();
}

void UIController::setLoadingAdsPanel(bool on) {
    if (UIController* ui = instance.get())
        if (GameObject* g = Alive(ui->loadingAdsPanel)) g->SetActive(on);
}

bool UIController::isLoadingAdsPanel() {
    UIController* ui = instance.get();
    GameObject* g = ui ? Alive(ui->loadingAdsPanel) : nullptr;
    return g && g->activeSelf();
}

// Motion ------------------------------------------------------------------

void UIController::popupOpen(GameObject* g, glm::vec3 from, bool sendPause) {
    if (!g) return;
    // Set before the tween starts, so a popup left at full size by an earlier showing grows from
    // the start again.
    g->transform().SetLocalScale(from);
    auto tween = Tweens::Scale(g->transform(), {1, 1, 1}, 0.5f).SetEase(Ease::easeOutBack);
    if (sendPause) {
        Ref<GameObject> popup = g;
        // Sent only once the popup has its full size. The tween follows the time scale, so a
        // receiver that stops time any earlier would freeze the popup half open.
        tween.OnComplete([popup] {
            if (GameObject* p = popup.get()) p->SendMessage("pause", MessageArg{0.0f, {}, nullptr});
        });
    }
}

void UIController::popupClose(GameObject* g, glm::vec3 to) {
    if (!g) return;
    Ref<GameObject> popup = g;
    // The 0.4 s here is also the wait in closePanel and in NoticePopup::hideAfter. If it changes
    // in one place only, a panel vanishes before it has shrunk or lingers after.
    Tweens::Scale(g->transform(), to, 0.4f).SetEase(tweenEaseTypeOff).OnComplete([popup] {
        if (GameObject* p = popup.get()) p->SendMessage("setActiveFalsePopupOff", MessageArg{0.0f, {}, p});
    });
}

void UIController::openPanel(GameObject* panel) {
    if (!panel) return;
    // With children, only the first one is scaled and the panel itself keeps its size. closePanel
    // chooses the same object, which is why killing the tweens on body below stops its shrinking.
    GameObject* body = panel->transform().childCount() > 0 ? panel->transform().GetChild(0)->gameObject() : panel;
    // Opened again while still shrinking away: the old close must not hide it afterwards.
    std::erase_if(closing_, [&](PendingClose& c) {
        GameObject* p = c.panel.get();
        // Closes of other panels that are still running stay in the list. Finished entries and
        // those whose panel is gone are dropped along the way, so the list does not grow without
        // end.
        if (p && p != panel && c.routine.IsRunning()) return false;
        if (p == panel && c.routine.IsRunning()) {
            routines::Stop(c.routine);
            // The stopped routine would have restored this flag, so it has to be done here or the
            // reopened panel would take no taps.
            if (CanvasGroup* g = c.group.get()) g->blocksRaycasts = c.blocked;
            // The old shrink would otherwise keep writing the scale against the new growth.
            Tweens::KillAll(body);
        }
        return true;
    });
    panel->SetActive(true);
    popupScale(body);
}

void UIController::closePanel(GameObject* panel) {
    if (!panel || !panel->activeSelf()) return;
    CanvasGroup* group = panel->GetComponent<CanvasGroup>();
    if (!group) group = panel->AddComponent<CanvasGroup>();
    // Read before the next line clears it, so that ClosePanelRoutine or a reopening can put it
    // back. Clearing it keeps the shrinking panel from taking taps.
    const bool blocked = group->blocksRaycasts;
    group->blocksRaycasts = false;
    popupScaleOff(panel->transform().childCount() > 0 ? panel->transform().GetChild(0)->gameObject() : panel);
    RoutineHandle routine =
        routines::Start(ClosePanelRoutine(Ref<GameObject>(panel), Ref<CanvasGroup>(group), 0.4f, blocked), Owner());
    // Lets openPanel find and cancel this close while it is running.
    closing_.push_back({Ref<GameObject>(panel), routine, Ref<CanvasGroup>(group), blocked});
}

void UIController::popupScale(GameObject* g) { popupOpen(g, {0, 0, 0}, false); }
// Starts as a flat line: x is already at full size and y grows. The vertical form does the
// reverse.
void UIController::popupScaleHorizontal(GameObject* g) { popupOpen(g, {1, 0, 0}, false); }
void UIController::popupScaleVertical(GameObject* g) { popupOpen(g, {0, 1, 0}, false); }
void UIController::popupScalePause(GameObject* g) { popupOpen(g, {0, 0, 0}, true); }
// z stays 1 in the closing scales, so only the visible axes shrink.
void UIController::popupScaleOff(GameObject* g) { popupClose(g, {0, 0, 1}); }
void UIController::popupScaleHorizontalOff(GameObject* g) { popupClose(g, {1, 0, 1}); }
void UIController::popupScaleVerticalOff(GameObject* g) { popupClose(g, {0, 1, 1}); }

void UIController::ShakePosition(GameObject* g) {
    if (g) Tweens::ShakePosition(g->transform(), 0.2f, {0.2f, 0, 0});
}

// Both shakes move the position along x.
void UIController::ShakeRotation(GameObject* g) {
    if (g) Tweens::ShakePosition(g->transform(), 0.2f, {0.2f, 0, 0});
}

void UIController::fly(GameObject* target) {
    if (!target) return;
    Ref<GameObject> t = target;
    // The target is a point 300 units to the right of the controller. The random time lets objects
    // sent off together arrive one after another.
    Tweens::Move(target->transform(), transform().position() + glm::vec3(300, 0, 0), Random::Range(0.5f, 1.0f))
        .SetEase(Ease::easeOutBack)
        .OnComplete([t] {
            if (GameObject* g = t.get()) g->SendMessage("setActive", MessageArg{});
        });
}

void UIController::setScroll0f(Scrollbar* bar) {
    if (bar) bar->value = 0.0f;
}
void UIController::setScroll1f(Scrollbar* bar) {
    if (bar) bar->value = 1.0f;
}
void UIController::setScroll0_5f(Scrollbar* bar) {
    if (bar) bar->value = 0.5f;
}
void UIController::setScroll0_25f(Scrollbar* bar) {
    if (bar) bar->value = 0.25f;
}
void UIController::setScroll0_75f(Scrollbar* bar) {
    if (bar) bar->value = 0.75f;
}

void UIController::setColorText(Text* t) {
    // Only the alpha changes; the text stays active and keeps its colour.
    if (t) t->color.a = 0.0f;
}

void UIController::delaySetActive(GameObject* g) { delaySetActive(g, 0.25f, true); }

void UIController::delaySetActive(GameObject* g, float time, bool b) {
    // The routine belongs to the controller and not to g, because g may be inactive when it is to
    // be switched on later.
    routines::Start(DelaySetActiveRoutine(Ref<GameObject>(g), time, b), Owner());
}

RoutineHandle UIController::CurveMove(Transform* target, glm::vec3 destination, float maxOffset, float time,
                                      std::string type, std::function<void()> isDone, float delayTime,
                                      bool isDontDestroy, bool isRotate, bool isDisable) {
    // A null target gives an empty handle, and isDone is not called.
    if (!target) return {};
    return routines::Start(CurveMoveRoutine(Ref<Transform>(target), destination, maxOffset, time, std::move(type),
                                            std::move(isDone), delayTime, isDontDestroy, isRotate, isDisable),
                           Owner());
}

std::vector<int> UIController::caculatorEffectCount(int count, int value) {
    // The + 1 rounds the part size up, so for a positive count and a value of 0 or more the list
    // never grows longer than count.
    int a = count == 0 ? 1 : value / count + 1;
    std::vector<int> out;
    if (a == 0) {
        // Only a negative value can get here; dividing by it would crash.
        out.push_back(value);
    } else {
        // The remainder goes first, then the full parts. A value of 23 in 5 parts has a = 5 and
        // gives 3, 5, 5, 5, 5; a value of 3 in 5 parts has a = 1 and gives 0, 1, 1, 1 and a
        // filling 0. The parts add up to the value.
        out.push_back(value % a);
        for (int n = value / a; n > 0; --n) out.push_back(a);
    }
    while (int(out.size()) < count) out.push_back(0);
    return out;
}

// Helpers of the scene content -------------------------------------------

void Spin::Update() {
    glm::vec3 e = transform().localEulerAngles();
    // Unscaled time keeps it turning while the game is paused.
    e.z += degreesPerSecond * Time::unscaledDeltaTime();
    // Taking off whole turns leaves the same direction, 370 becoming 10, and keeps the angle from
    // growing.
    if (e.z > 360.0f || e.z < -360.0f) e.z = std::fmod(e.z, 360.0f);
    transform().SetLocalEulerAngles(e);
}

void NoticePopup::OnEnable() {
    // An earlier hide leaves the scale at 0 in x and y, so without a controller to play the
    // opening the full size must be set directly.
    if (UIController* ui = UIController::instance.get())
        ui->popupScale(gameObject());
    else
        transform().SetLocalScale({1, 1, 1});
    // With 0 or less the notice stays until something else hides it.
    if (autoHideSeconds > 0.0f) StartCoroutine(hideAfter(autoHideSeconds));
}

Routine NoticePopup::hideAfter(float seconds) {
    co_await WaitSeconds{seconds};
    if (UIController* ui = UIController::instance.get()) {
        ui->popupScaleOff(gameObject());
        // Gives the shrink time to finish before the object goes off. Without a controller there
        // is no shrink, and the object is hidden at once.
        co_await WaitSeconds{0.4f};
    }
    gameObject()->SetActive(false);
}

}  // namespace tb
