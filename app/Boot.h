#pragma once
// Bringing the app up: the loading scene's bar, the persistent boot object
// that outlives every scene (frame rate, screen size, the live
// configuration, start-up times, launch app-open tries, the frame-rate
// check) and the scene-wired enable hook.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/content/Operations.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace tb {

class Image;
class Text;
class LiveConfiguration;
class ConfigureIntegration;
struct AsyncOperation;

class LoadingScene : public Behaviour {
public:
    static inline Ref<LoadingScene> instance;

    // Its second child is the bar: child 0 the filled image, child 1 the percentage.
    Ref<GameObject> loadingPanel;
    std::string sceneToLoad = "Gameplay";

    // Development runs skip the opening count and the hold.
    static inline bool skipFakeCount = false;

    int fakeStep = 0;                           // drawn by the bar routine
    std::shared_ptr<AsyncOperation> loading;    // the scene load, once started

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    Routine loadScene(std::string nameScene, Ref<Image> imageProcess, Ref<Text> textProcess);
    // Logs an analytics event; a failure of the logging never escapes.
    static void logEvent(const std::string& key);

    // The opening count's length, 60 to 79, from the game's random generator.
    static int DrawFakeStep();
    // The percentage shown for a load progress (0..0.9 while loading).
    static int ShownPercent(int fakeStep, float progress);
};

class DontDestroyOnload : public Behaviour {
public:
    static inline Ref<DontDestroyOnload> instance;

    int level = 0;
    glm::vec2 defaultScreen{0.0f};
    float currentRateScreen = 1.0f;
    double timeStartFirstScene = 0.0;
    double timeStartLoading = 0.0;
    bool isInitConfig = false;
    bool isCheckFPS = false;

    // The play scene's session controller exists (installed by the session).
    static inline std::function<bool()> sessionControllerExists;
    // Applies a render resolution in pixels; switches the in-game camera to
    // its simplest rendering path. Both set by WireGame(); unset, the check
    // logs an unwired seam.
    static inline std::function<void(int width, int height)> setScreenResolution;
    static inline std::function<void()> setSimpleRendering;
    // The frame time the check samples (the engine's unscaled frame time when unset).
    static inline std::function<float()> frameTime;

    DontDestroyOnload();
    ~DontDestroyOnload() override;
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void initConfig();
    void configDomainCrossAds();
    Routine showAppOpenAds();
    static std::vector<float> getRateScaleResolution();
    void checkFPSDefault(float delay);

    ConfigureIntegration* configureIntegration() const;
    // The saved level read again into `level`.
    void reloadLevel();

private:
    Routine initConfigLater(float delay);
    Routine checkFPSRoutine(float delay);
    void simpleRendering();
    std::unique_ptr<LiveConfiguration> live_;
};

class OnEnabledSceneObject : public Behaviour {
public:
    std::vector<Action> onStart;
    std::vector<Action> onComplete;
    // The delay the scene's "finish" button action waits (content "finishTime").
    float finishTime = 0.0f;

    void OnEnable() override;
    void finish(float time);

private:
    Routine finishAfter(float time);
};

// The boot components' content types and operations (once).
void RegisterBootContent();

}  // namespace tb
