/*
 * Fills the loading bar while the next scene loads, keeps one object alive across scenes to own
 * the live configuration, and steps the render resolution down when frames come too slowly. Awake
 * claims the static instance and Start then launches the coroutines. These are ordered by time
 * alone: the configuration is made 0.1 seconds after the boot object's Start, and the app-open
 * tries, which give up without it, begin after 2 seconds. RegisterBootContent ties the components
 * and their operations to the names used in scene content, so BootGame runs it before loading the
 * first scene.
 */
#include "app/Boot.h"

#include <cmath>

#include "ads/AdsController.h"
#include "analytics/AppsflyerAnalytist.h"
#include "analytics/EventLog.h"
#include "analytics/FirebaseAnalytist.h"
#include "app/AdPlacementsBoot.h"
#include "app/AppFrame.h"
#include "app/RealTime.h"
#include "app/SaveGame.h"
#include "config/LiveConfiguration.h"
#include "engine/content/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/Ui.h"

namespace tb {

// Loading scene -------------------------------------------------------------

void LoadingScene::Awake() {
    // The first one awake keeps the slot; a later one still runs but is not the instance.
    if (!instance) instance = this;
}

void LoadingScene::OnDestroy() {
    // Only the holder clears the slot, so destroying a second loading scene leaves the first one
    // registered.
    if (instance.get() == this) instance = nullptr;
}

void LoadingScene::Start() {
    // Desktop and browser screens do not dim while the game runs; nothing to switch off.
    if (!loadingPanel) {
        log::Warning("LoadingScene: no loading panel; loading " + sceneToLoad + " without a bar");
        StartCoroutine(loadScene(sceneToLoad, {}, {}));
        return;
    }
    loadingPanel->SetActive(true);
    Ref<Image> image;
    Ref<Text> text;
    Transform& panel = loadingPanel->transform();
    // Each level is checked before it is read: a panel without the bar, the image or the text
    // leaves that reference empty, and loadScene skips what is empty.
    if (panel.childCount() > 1) {
        Transform* bar = panel.GetChild(1);
        if (bar->childCount() > 0) image = bar->GetChild(0)->gameObject()->GetComponent<Image>();
        if (bar->childCount() > 1) text = bar->GetChild(1)->gameObject()->GetComponent<Text>();
    }
    StartCoroutine(loadScene(sceneToLoad, image, text));
}

int LoadingScene::DrawFakeStep() { return Random::Range(0, 10000) % 20 + 60; }

int LoadingScene::ShownPercent(int fakeStep, float progress) {
    // While loading, progress ends at 0.9, so this maps it to 0..60 points on top of the fake
    // step. With a fake step of 65 and progress 0.3 that is 20 points, shown as 85; at 0.9 it
    // would be 125 and is capped at 100.
    const double p = std::nearbyint(double(progress) / 0.9 * 60.0);  // halves to even
    const int shown = fakeStep + int(p);
    return shown > 100 ? 100 : shown;
}

// The arguments are taken by value because the coroutine outlives the call that starts it; they
// live in its frame across every wait.
Routine LoadingScene::loadScene(std::string nameScene, Ref<Image> imageProcess, Ref<Text> textProcess) {
    auto show = [&](int percent) {
        if (textProcess) textProcess->text = std::to_string(percent) + "%";
        if (imageProcess) imageProcess->fillAmount = std::min(float(percent) / 100.0f, 1.0f);
    };
    show(0);
    if (loadingPanel) loadingPanel->SetActive(true);
    co_await NextFrame{};
    // Drawn even when the count is skipped, since the real progress below is added to it; the bar
    // then starts at 60 to 79.
    fakeStep = DrawFakeStep();
    if (!skipFakeCount) {
        // Deadlines from the count's start, so frame lengths do not stretch it.
        const double start = Time::time();
        // Turns a moment counted from the start into the wait still left, so a late frame shortens
        // the next wait instead of delaying the whole count.
        auto until = [start](double at) { return WaitSeconds{float(start + at - Time::time())}; };
        // Number i appears 0.04 * (i + 1) seconds in. The longest count, 79 steps, ends at 3.16
        // seconds, just before the hold below.
        for (int i = 0; i < fakeStep; ++i) {
            co_await until(0.04 * (i + 1));
            if (textProcess) textProcess->text = std::to_string(i) + "%";
            if (imageProcess) imageProcess->fillAmount = float(i) * 0.01f;
        }
        // Holds the bar until 4 seconds after the count began, however few steps were drawn.
        co_await until(3.2);
        co_await until(4.0);
    }
    loading = SceneManager::LoadSceneAsync(nameScene);
    // Without an operation the loop is skipped; a failed load ends it too, so that the routine
    // does not wait forever for isDone.
    while (loading && !loading->isDone && !loading->failed) {
        show(ShownPercent(fakeStep, loading->progress));
        co_await NextFrame{};
    }
    if (loading && loading->failed) log::Error("LoadingScene: scene " + nameScene + " could not be loaded");
}

void LoadingScene::logEvent(const std::string& key) {
    try {
        EventLog::logEvent(std::string_view(key));
    } catch (...) {
        // Analytics never stops the loading screen.
    }
}

// Persistent boot object ----------------------------------------------------

DontDestroyOnload::DontDestroyOnload() = default;
// Defined here and not in the header, where LiveConfiguration is only declared: the unique_ptr
// needs the full type to delete it.
DontDestroyOnload::~DontDestroyOnload() = default;

void DontDestroyOnload::Awake() {
    // A scene that brings its own boot object must not replace the running one, which holds the
    // configuration; the newcomer leaves before it changes the frame rate or the screen size.
    if (instance) {
        Destroy(gameObject());
        return;
    }
    instance = this;
    DontDestroyOnLoad(gameObject());
    AppFrame::SetTargetFrameRate(60);
    const glm::ivec2 s = AppFrame::screen();
    // The full size that the frame-rate check later scales from.
    defaultScreen = {float(s.x), float(s.y)};
}

void DontDestroyOnload::OnDestroy() {
    if (instance.get() == this) {
        instance = nullptr;
        // Withdraws the shared pointer before live_ is freed with this object, but only if it
        // still points at this configuration.
        if (LiveConfiguration::Current() == live_.get()) LiveConfiguration::SetCurrent(nullptr);
    }
}

void DontDestroyOnload::Start() {
    // A duplicate that Awake has marked for destruction must not start a second set of routines.
    if (instance.get() != this) return;
    timeStartFirstScene = Time::realtimeSinceStartup();
    StartCoroutine(initConfigLater(0.1f));
    level = SaveGame::getValueNode(keyDataSave::Level, 0);
    StartCoroutine(showAppOpenAds());
    timeStartLoading = Time::realtimeSinceStartup();
}

void DontDestroyOnload::reloadLevel() { level = SaveGame::getValueNode(keyDataSave::Level, 0); }

Routine DontDestroyOnload::initConfigLater(float delay) {
    co_await WaitSeconds{delay};
    initConfig();
}

void DontDestroyOnload::initConfig() {
    if (live_) return;  // never replaced once made
    live_ = std::make_unique<LiveConfiguration>();
    // Made current before it is filled, so code reached from its initConfig already finds it
    // through Current().
    LiveConfiguration::SetCurrent(live_.get());
    live_->initConfig();  // resource, stored sections, cross-promotion check
    isInitConfig = live_->isInitConfig();
}

void DontDestroyOnload::configDomainCrossAds() {
    if (live_) live_->configDomainCrossAds();
}

ConfigureIntegration* DontDestroyOnload::configureIntegration() const {
    return live_ ? live_->configureIntegration() : nullptr;
}

Routine DontDestroyOnload::showAppOpenAds() {
    co_await WaitSeconds{2.0f};
    // Six tries a second apart, at about 2 to 7 seconds after the start. Each one checks the
    // conditions afresh and the routine ends for good once the configuration is absent or disables
    // these ads, the loading scene is gone, or play has begun.
    for (int attempt = 0; attempt < 6; ++attempt) {
        const ConfigureIntegration* config = configureIntegration();
        if (!config || !config->adsSettingConfig.isEnableAppOpenAds) co_return;
        if (!LoadingScene::instance) co_return;
        if (sessionControllerExists && sessionControllerExists()) co_return;
        AdsController* ads = AdsController::instance.get();
        if (ads && ads->checkAppOpenAds()) {
            ads->showAppOpenAds();
            co_return;
        }
        co_await WaitSeconds{1.0f};
    }
}

std::vector<float> DontDestroyOnload::getRateScaleResolution() { return {1.0f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f}; }

void DontDestroyOnload::checkFPSDefault(float delay) { StartCoroutine(checkFPSRoutine(delay)); }

void DontDestroyOnload::simpleRendering() {
    log::Info("DontDestroyOnload: the in-game camera takes the simplest rendering path");
    if (setSimpleRendering)
        setSimpleRendering();
    else
        log::UnwiredSeam("DontDestroyOnload::setSimpleRendering");
}

// Measures the frame rate and, if it is under 50, walks down the scale rates, measuring again
// after each one. The waits let a change take effect before it is judged.
Routine DontDestroyOnload::checkFPSRoutine(float delay) {
    auto sample = [] { return frameTime ? frameTime() : Time::unscaledDeltaTime(); };
    isCheckFPS = true;
    co_await NextFrame{};
    co_await WaitSeconds{delay};
    float sum = 0.0f;
    for (int i = 0; i < 6; ++i) {
        sum += sample();
        co_await NextFrame{};
        co_await NextFrame{};
    }
    co_await NextFrame{};
    co_await NextFrame{};
    // Six samples taken two frames apart are averaged: six of 0.025 seconds sum to 0.15, which
    // gives 40 frames a second. A zero sum counts as 1000, fast enough, and avoids the division.
    float fps = sum > 0.0f ? 1.0f / (sum / 6.0f) : 1000.0f;
    if (fps >= 50.0f) {
        isCheckFPS = false;
        co_return;
    }
    const std::vector<float> rates = getRateScaleResolution();
    // Starts from the rate in use, compared with a tolerance because these are floats. The first
    // check therefore applies 1.0 again before going lower, and a rate not in the list leads
    // straight to the simplest rendering.
    std::size_t pos = 0;
    while (pos < rates.size() && std::fabs(rates[pos] - currentRateScreen) > 1e-4f) ++pos;
    for (;; ++pos) {
        if (pos >= rates.size()) {
            simpleRendering();
            isCheckFPS = false;
            co_return;
        }
        const float r = rates[pos];
        co_await WaitSeconds{0.1f};
        // Scaled from the full size and not from the current one, so rates do not multiply up:
        // 1080x1920 at 0.7 gives 756x1344.
        const int w = int(std::nearbyint(double(defaultScreen.x) * r));
        const int h = int(std::nearbyint(double(defaultScreen.y) * r));
        log::Info("DontDestroyOnload: " + std::to_string(int(std::lround(fps))) + " frames a second; render resolution " +
                  std::to_string(w) + "x" + std::to_string(h));
        if (setScreenResolution)
            setScreenResolution(w, h);
        else
            log::UnwiredSeam("DontDestroyOnload::setScreenResolution");
        co_await WaitSeconds{0.3f};
        // Kept after the routine ends, so a later check resumes from this rate.
        currentRateScreen = r;
        sum = 0.0f;
        for (int i = 0; i < 6; ++i) {
            sum += sample();
            // No wait after the last sample; the result is used in the same frame.
            if (i < 5) {
                co_await NextFrame{};
                co_await NextFrame{};
            }
        }
        fps = sum > 0.0f ? 1.0f / (sum / 6.0f) : 1000.0f;
        // Stopping takes more than 55, although 50 was enough to skip the walk: a reading of 52
        // here moves on to the next rate.
        if (fps > 55.0f) {
            simpleRendering();
            isCheckFPS = false;
            co_return;
        }
    }
}

// Enable hook -----------------------------------------------------------------

void OnEnabledSceneObject::OnEnable() { InvokeAll(onStart); }

void OnEnabledSceneObject::finish(float time) { StartCoroutine(finishAfter(time)); }

// Runs as a coroutine of this object; onComplete is invoked once for each finish call whose wait
// runs out.
Routine OnEnabledSceneObject::finishAfter(float time) {
    co_await WaitSeconds{time};
    InvokeAll(onComplete);
}

// Content ---------------------------------------------------------------------

void RegisterBootContent() {
    // BootGame can run again in the same process; the types and operations are registered the
    // first time only.
    static bool done = false;
    if (done) return;
    done = true;
    InstallAdPlacements();
    ComponentRegistry::Register<LoadingScene>("LoadingScene", [](LoadingScene& c, Fields& f) {
        f.ref("loadingPanel", c.loadingPanel);
        f.get("sceneToLoad", c.sceneToLoad);
    });
    ComponentRegistry::Register<DontDestroyOnload>("DontDestroyOnload");
    ComponentRegistry::Register<OnEnabledSceneObject>("OnEnabledSceneObject", [](OnEnabledSceneObject& c, Fields& f) {
        f.actions("onStart", c.onStart);
        f.actions("onComplete", c.onComplete);
        f.get("finishTime", c.finishTime);
    });
    // App-wide services that live on the boot object.
    ComponentRegistry::Register<SaveGame>("SaveGame");
    ComponentRegistry::Register<RealTime>("RealTime");
    ComponentRegistry::Register<FirebaseAnalytist>("FirebaseAnalytist");
    ComponentRegistry::Register<AppsflyerAnalytist>("AppsflyerAnalytist");
    // The object named by the action serves only to carry the event key, which is its name.
    Operations::Register("LoadingScene", "logEvent", [](GameObject* named) {
        if (named) LoadingScene::logEvent(named->name());
    });
    // Does nothing while no boot object exists.
    Operations::Register("DontDestroyOnload", "checkFPSDefault", [] {
        if (auto* b = DontDestroyOnload::instance.get()) b->checkFPSDefault(0.0f);
    });
    Operations::Register("OnEnabledSceneObject", "finish", [](GameObject* g) {
        if (!g) return;
        if (auto* o = g->GetComponent<OnEnabledSceneObject>()) o->finish(o->finishTime);
    });
}

}  // namespace tb
