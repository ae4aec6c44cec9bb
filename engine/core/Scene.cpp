/*
 * Swaps the running scene by name, using one process-wide state that holds the installed builder
 * and the waiting requests. LoadScene and LoadSceneAsync only store a request; ProcessPending
 * later hands it to swapTo, which destroys the non-persistent roots, flushes them and then runs
 * the builder inside an engine batch. LoadSceneImmediate takes the same path at once. SetBuilder
 * has to come before the first load, since swapTo fails without a builder and leaves the current
 * scene standing.
 */
#include "engine/core/Scene.h"

#include <algorithm>
#include <chrono>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace tb {
namespace {
struct SceneState {
    std::function<bool(const std::string&)> builder;
    std::string active = "Untitled";
    std::string pending;
    bool hasPending = false;
    std::shared_ptr<AsyncOperation> async;
    std::string asyncName;
    double buildSeconds = 0;  // not cleared by Reset: a process-wide figure
};
SceneState& st() {
    static SceneState s;
    return s;
}

bool swapTo(const std::string& name) {
    auto& s = st();
    if (!s.builder) {
        log::Error("scene load failed: no scene builder installed for " + name);
        return false;
    }
    for (GameObject* root : Engine::Get().roots())
        if (root->scene() != SceneManager::kPersistentScene) Destroy(root);
    Engine::Get().FlushDestroys();
    // Set before the builder runs, so code it calls already reads the new name; it stays set even
    // when the builder returns false.
    s.active = name;
    const auto start = std::chrono::steady_clock::now();
    Engine::Get().BeginBatch();
    bool ok = s.builder(name);
    Engine::Get().EndBatch();
    s.buildSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) log::Error("scene load failed: " + name);
    return ok;
}
}  // namespace

double SceneManager::buildSeconds() { return st().buildSeconds; }

void SceneManager::SetBuilder(std::function<bool(const std::string&)> builder) { st().builder = std::move(builder); }

void SceneManager::LoadScene(const std::string& name) {
    st().pending = name;
    st().hasPending = true;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    auto op = std::make_shared<AsyncOperation>();
    st().async = op;
    st().asyncName = name;
    return op;
}

const std::string& SceneManager::activeSceneName() { return st().active; }

bool SceneManager::LoadSceneImmediate(const std::string& name) {
    bool ok = swapTo(name);
    return ok;
}

void SceneManager::ProcessPending() {
    auto& s = st();
    if (s.async) {
        auto op = s.async;
        // From 0, three calls give 0.3, 0.6 and 0.9, so the swap comes on the fourth at the
        // earliest; while allowSceneActivation is false it waits at 0.9.
        if (op->progress < 0.9f) {
            // Content builds in one go; the figure still rises over a few frames.
            op->progress = std::min(0.9f, op->progress + 0.3f);
        } else if (op->allowSceneActivation) {
            s.async.reset();
            op->failed = !swapTo(s.asyncName);
            op->progress = 1.0f;
            op->isDone = true;
        }
    }
    if (s.hasPending) {
        // Lowered before the swap, so a LoadScene made by the builder raises it again for the next
        // call.
        s.hasPending = false;
        swapTo(s.pending);
    }
}

void SceneManager::Reset() {
    auto& s = st();
    s.active = "Untitled";
    s.hasPending = false;
    s.async.reset();
}

}  // namespace tb
