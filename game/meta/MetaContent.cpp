/*
 * Connects content to the meta screens: RegisterMetaContent ties component type names to loaders
 * that fill their fields, and operation names to calls on the controllers. Most controller
 * operations look up the current instance when they run, so they can be registered before a
 * controller exists and do nothing while there is none. Sound names pass through LoadSoundClip,
 * which shares one clip per name through a cache used by the whole process. LoadAudioSource uses
 * the same path, so sources naming the same sound share its clip.
 */
#include "game/meta/MetaContent.h"

#include <cctype>
#include <map>
#include <string>
#include <system_error>

#include "engine/audio/Audio.h"
#include "engine/content/Content.h"
#include "engine/content/Operations.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiContent.h"
#include "game/meta/LuckySpinController.h"
#include "game/meta/MainCamera.h"
#include "game/meta/SoundBook.h"
#include "game/meta/SoundController.h"
#include "game/meta/TweenComponents.h"
#include "game/meta/ScrollingUI.h"
#include "game/meta/Tutorial.h"
#include "game/meta/UIController.h"

namespace tb {
namespace {

// The map is built on first use, so it doesn't depend on the order in which other statics start.
// The transparent std::less<> lets find take a string_view without first making a string.
std::map<std::string, std::shared_ptr<AudioClip>, std::less<>>& Clips() {
    static std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> clips;
    return clips;
}

// Letters, digits, '_' and '-' are the accepted characters. A name such as "../a" fails on its
// first dot, so a name can't add folders to the path built in LoadSoundClip. The cast is needed
// because isalnum is undefined for a negative char.
bool ValidClipName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

void LoadUIController(UIController& ui, Fields& f) {
    f.ref("noticationTextPanel", ui.noticationTextPanel);
    f.ref("noticationText", ui.noticationText);
    f.ref("notRaycast", ui.notRaycast);
    f.ref("notRaycastItem", ui.notRaycastItem);
    f.ref("whiteFade", ui.whiteFade);
    f.ref("loadingAdsPanel", ui.loadingAdsPanel);
    f.ref("loadingScenePanel", ui.loadingScenePanel);
    f.ref("settingPanel", ui.settingPanel);
    f.ref("ratePanel", ui.ratePanel);
    f.ref("noInternetNoticationObject", ui.noInternetNoticationObject);
    f.ref("adsNotReadyNoticationObject", ui.adsNotReadyNoticationObject);
    f.refs("coinPos", ui.coinPos);
    f.refs("diamondPos", ui.diamondPos);
    f.refs("cameras", ui.cameras);
    f.refs("canvas", ui.canvas);
}

// Clip, loop and volume go through setters, and only when get reports a value; otherwise the
// source keeps the setting it already has. playOnAwake is a plain member, so get writes to it
// directly.
void LoadAudioSource(AudioSource& s, Fields& f) {
    std::string clip;
    if (f.get("clip", clip)) {
        if (!ValidClipName(clip)) f.fail("clip", "'" + clip + "' is not a sound name");
        // A sound the build lacks leaves its source silent: the scene
        // (and the game) must still come up.
        auto c = LoadSoundClip(clip);
        if (!c) log::Error("no sound '" + clip + "': its source stays silent");
        s.SetClip(std::move(c));
    }
    bool loop = false;
    if (f.get("loop", loop)) s.SetLoop(loop);
    float volume = 1.0f;
    if (f.get("volume", volume)) s.SetVolume(volume);
    f.get("playOnAwake", s.playOnAwake);
}

// The closure keeps fn but no controller pointer. It asks for the instance at each call, so an
// operation registered once follows whichever UIController is current and never holds one that is
// gone.
template <class F>
void UiOp(const std::string& name, F fn) {
    Operations::Register("UIController", name, std::function<void()>([fn] {
                             if (UIController* ui = UIController::instance.get()) fn(*ui);
                         }));
}

// Same lookup as UiOp, for operations that also receive the object named by the content. That
// object is passed on unchecked, so a null one reaches the controller method.
template <class F>
void UiObjectOp(const std::string& name, F fn) {
    Operations::Register("UIController", name, std::function<void(GameObject*)>([fn](GameObject* g) {
                             if (UIController* ui = UIController::instance.get()) fn(*ui, g);
                         }));
}

void RegisterOperations() {
    UiOp("buttonMusic", [](UIController& ui) { ui.buttonMusic(); });
    UiOp("setNotRaycast", [](UIController& ui) { ui.setNotRaycast(); });
    // setNotiAds needs no object, but going through UiOp still makes it do nothing when no
    // UIController is alive. vibrate and delaySetActive below behave the same way.
    UiOp("setNotiAds", [](UIController&) { UIController::setNotiAds(); });
    UiOp("setNoInternetNoti", [](UIController& ui) { ui.setNoInternetNoti(); });
    UiOp("setAdsNotReadyNoti", [](UIController& ui) { ui.setAdsNotReadyNoti(); });
    UiOp("setSound", [](UIController& ui) { ui.setSound(); });
    UiOp("setMusic", [](UIController& ui) { ui.setMusic(); });
    UiOp("setVibration", [](UIController& ui) { ui.setVibration(); });
    UiOp("showRateGame", [](UIController& ui) { ui.showRateGame(); });
    UiOp("notRate", [](UIController& ui) { ui.notRate(); });
    UiOp("rateGame", [](UIController& ui) { ui.rateGame(); });
    UiOp("openTerm", [](UIController& ui) { ui.openTerm(); });
    UiOp("openPolicy", [](UIController& ui) { ui.openPolicy(); });
    UiOp("vibrate", [](UIController&) { UIController::vibrate(); });

    UiObjectOp("popupScale", [](UIController& ui, GameObject* g) { ui.popupScale(g); });
    UiObjectOp("popupScaleHorizontal", [](UIController& ui, GameObject* g) { ui.popupScaleHorizontal(g); });
    UiObjectOp("popupScaleVertical", [](UIController& ui, GameObject* g) { ui.popupScaleVertical(g); });
    UiObjectOp("popupScalePause", [](UIController& ui, GameObject* g) { ui.popupScalePause(g); });
    UiObjectOp("popupScaleOff", [](UIController& ui, GameObject* g) { ui.popupScaleOff(g); });
    UiObjectOp("popupScaleHorizontalOff", [](UIController& ui, GameObject* g) { ui.popupScaleHorizontalOff(g); });
    UiObjectOp("popupScaleVerticalOff", [](UIController& ui, GameObject* g) { ui.popupScaleVerticalOff(g); });
    UiObjectOp("ShakePosition", [](UIController& ui, GameObject* g) { ui.ShakePosition(g); });
    UiObjectOp("ShakeRotation", [](UIController& ui, GameObject* g) { ui.ShakeRotation(g); });
    UiObjectOp("fly", [](UIController& ui, GameObject* g) { ui.fly(g); });
    UiObjectOp("openPanel", [](UIController& ui, GameObject* g) { ui.openPanel(g); });
    UiObjectOp("closePanel", [](UIController& ui, GameObject* g) { ui.closePanel(g); });
    UiObjectOp("delaySetActive", [](UIController&, GameObject* g) { UIController::delaySetActive(g); });

    // These take static functions directly, so unlike the operations above they run even without a
    // UIController instance. The template argument names the component type that the function
    // receives.
    Operations::Register<Scrollbar>("UIController", "setScroll0f", std::function<void(Scrollbar*)>(&UIController::setScroll0f));
    Operations::Register<Scrollbar>("UIController", "setScroll1f", std::function<void(Scrollbar*)>(&UIController::setScroll1f));
    Operations::Register<Scrollbar>("UIController", "setScroll0_5f", std::function<void(Scrollbar*)>(&UIController::setScroll0_5f));
    Operations::Register<Scrollbar>("UIController", "setScroll0_25f", std::function<void(Scrollbar*)>(&UIController::setScroll0_25f));
    Operations::Register<Scrollbar>("UIController", "setScroll0_75f", std::function<void(Scrollbar*)>(&UIController::setScroll0_75f));
    Operations::Register<Text>("UIController", "setColorText", std::function<void(Text*)>(&UIController::setColorText));

    // Takes a member function pointer and applies it to the SoundController found at call time,
    // with the same silent skip when there is none.
    auto soundOp = [](const std::string& name, void (SoundController::*fn)()) {
        Operations::Register("SoundController", name, std::function<void()>([fn] {
                                 if (SoundController* sc = SoundController::instance.get()) (sc->*fn)();
                             }));
    };
    soundOp("setSound", &SoundController::setSound);
    soundOp("setMusic", &SoundController::setMusic);
    soundOp("setVibration", &SoundController::setVibration);
    // This one is static and is registered without the instance check.
    Operations::Register("SoundController", "loadSettingPanel", std::function<void()>(&SoundController::loadSettingPanel));
}

}  // namespace

// Tries the cache, then the sound files, then synthesis. Only successes are stored, so a missing
// sound repeats the whole search and its warning at each request. The cache may be read before the
// name is checked because only names that passed the check are ever put in it.
std::shared_ptr<AudioClip> LoadSoundClip(std::string_view name) {
    auto& clips = Clips();
    if (auto it = clips.find(name); it != clips.end()) return it->second;
    if (!ValidClipName(name)) return nullptr;
    const std::string file = "sounds/" + std::string(name) + ".wav";
    // Order matters: the first file that loads wins. For "click", sounds/click.wav under the
    // content root therefore takes precedence over the generated one.
    std::vector<std::filesystem::path> tries{ContentRoot() / file};
#ifdef TB_GENERATED_CONTENT_DIR
    tries.emplace_back(std::filesystem::path(TB_GENERATED_CONTENT_DIR) / file);
#endif
    std::error_code ec;
    for (const auto& path : tries) {
        // The error_code overload reports a missing or unreadable path as false instead of
        // throwing, so the loop simply moves on.
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        std::string error;
        if (auto clip = AudioClip::Load(std::string(name), path.string(), &error)) {
            clips.emplace(std::string(name), clip);
            return clip;
        }
        // A file that exists but fails to load isn't final: the next folder and then the
        // synthesised clip still get their turn.
        log::Warning("sound " + std::string(name) + ": " + error);
    }
    // No rendered file shipped: synthesise it from its definition.
    if (auto clip = SynthesisedSoundClip(name)) {
        clips.emplace(std::string(name), clip);
        return clip;
    }
    log::Warning("no sound file " + file);
    return nullptr;
}

// Drops only the cache's share of each clip. Anyone still holding a shared_ptr keeps a working
// clip, while the next request loads a new one.
void ClearSoundClips() { Clips().clear(); }

void RegisterMetaContent() {
    // Set before the registrations run, so a repeated or nested call returns at once instead of
    // registering the types twice. The flag has no lock of its own around the check and the set.
    static bool done = false;
    if (done) return;
    done = true;
    RegisterUiContent();
    RegisterTweenContent();
    RegisterScreenSetupContent();
    // Another part of the program may have registered AudioSource already; that registration then
    // stays and this loader is not used.
    if (!ComponentRegistry::Has("AudioSource")) ComponentRegistry::Register<AudioSource>("AudioSource", LoadAudioSource);
    ComponentRegistry::Register<UIController>("UIController", LoadUIController);
    ComponentRegistry::Register<SoundController>("SoundController");
    ComponentRegistry::Register<Tutorial>("Tutorial");
    RegisterLuckySpinContent();
    // isMain must be filled in before the camera wakes, since Awake reads it to decide whether to
    // claim MainCamera::main.
    ComponentRegistry::Register<MainCamera>("MainCamera", [](MainCamera& c, Fields& f) {
        f.get("orthographicSize", c.camera.orthographicSize);
        f.get("position", c.camera.position);
        f.get("isMain", c.isMain);
    });
    ComponentRegistry::Register<NoticePopup>("NoticePopup", [](NoticePopup& n, Fields& f) {
        f.get("autoHideSeconds", n.autoHideSeconds);
    });
    ComponentRegistry::Register<Spin>("Spin", [](Spin& s, Fields& f) { f.get("degreesPerSecond", s.degreesPerSecond); });
    RegisterOperations();
}

}  // namespace tb
