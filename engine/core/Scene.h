#pragma once
// Scenes by name. The content loader installs the builder that makes a
// scene's objects; loading replaces every object not marked to survive.
#include <functional>
#include <memory>
#include <string>

namespace tb {

class GameObject;

struct AsyncOperation {
    float progress = 0.0f;  // rises to 0.9 while loading, 1 when activated
    bool isDone = false;
    bool allowSceneActivation = true;
    bool failed = false;
};

class SceneManager {
public:
    static constexpr const char* kPersistentScene = "DontDestroyOnLoad";

    // builder(name) creates the scene's objects; false when it has no such scene.
    static void SetBuilder(std::function<bool(const std::string&)> builder);
    // Replaces the scene at the end of this frame.
    static void LoadScene(const std::string& name);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
    static const std::string& activeSceneName();
    // Loads now (outside a frame: start-up and tests).
    static bool LoadSceneImmediate(const std::string& name);

    // Wall seconds spent building scenes since the process started (benchmarks
    // tell loading from playing with it).
    static double buildSeconds();

    // Engine side: called in the last phase of a frame.
    static void ProcessPending();
    static void Reset();
};

// Marks the root of object to survive scene changes.
void DontDestroyOnLoad(GameObject* object);

}  // namespace tb
