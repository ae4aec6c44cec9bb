#include "engine/core/Engine.h"

#include <algorithm>
#include <exception>
#include <string>
#include <unordered_set>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Tween.h"

namespace tb {

struct Engine::Impl {
    std::vector<std::unique_ptr<GameObject>> objects;
    std::vector<Ref<Behaviour>> behaviours;  // creation order
    std::vector<Ref<Behaviour>> pendingAwake;
    std::vector<Ref<GameObject>> destroyQueue;
    std::vector<Ref<Component>> componentDestroyQueue;
    struct Delayed {
        Ref<GameObject> object;
        double at;
    };
    std::vector<Delayed> delayed;
    struct Hook {
        int id;
        FramePhase phase;
        std::function<void(float)> fn;
    };
    std::vector<Hook> hooks;
    int nextHook = 1;
    int batchDepth = 0;
    bool inFrame = false;
    double fixedAccumulator = 0;

    void runHooks(FramePhase phase, float arg) {
        // Hooks may add hooks; iterate over a snapshot of ids.
        std::vector<std::function<void(float)>*> fns;
        for (auto& h : hooks)
            if (h.phase == phase) fns.push_back(&h.fn);
        auto copy = std::vector<std::function<void(float)>>();
        copy.reserve(fns.size());
        for (auto* f : fns) copy.push_back(*f);
        for (auto& f : copy) {
            try {
                f(arg);
            } catch (const std::exception& e) {
                log::Error(std::string("engine hook failed: ") + e.what());
            }
        }
    }

    template <class F>
    void forEachBehaviour(F&& f) {
        const size_t n = behaviours.size();  // new ones join next frame
        for (size_t i = 0; i < n; ++i) {
            Behaviour* b = behaviours[i].get();
            if (!b || !b->isActiveAndEnabled() || !b->awoken()) continue;
            f(b);
        }
    }

    void markTree(GameObject* go) {
        if (go->destroyPending()) return;
        go->markDestroyPending();
        for (auto& c : go->components()) c->markDestroyPending();
        go->componentsChanged();
        for (auto* child : go->transform().children()) markTree(child->gameObject());
    }

    void processDestroys() {
        // Delayed destroys that are due.
        double now = Time::time();
        for (auto& d : delayed)
            if (d.object && now >= d.at) destroyQueue.push_back(d.object);
        delayed.erase(std::remove_if(delayed.begin(), delayed.end(),
                                     [&](const Delayed& d) { return !d.object || now >= d.at; }),
                      delayed.end());
        if (destroyQueue.empty() && componentDestroyQueue.empty()) return;

        // Handlers first, while every object still exists.
        std::vector<GameObject*> doomed;
        std::unordered_set<GameObject*> handled;
        for (auto& r : destroyQueue)
            if (auto* go = r.get()) {
                collectHandlers(go, go->activeInHierarchy(), handled);
                doomed.push_back(go);
            }
        destroyQueue.clear();
        for (auto& r : componentDestroyQueue)
            if (auto* c = r.get()) {
                if (handled.count(c->gameObject())) continue;
                if (c->isBehaviour()) {
                    auto* b = static_cast<Behaviour*>(c);
                    b->runDisable();
                    b->StopAllCoroutines();
                    if (b->awoken()) b->OnDestroy();
                }
                c->gameObject()->removeDestroyedComponents();
            }
        componentDestroyQueue.clear();

        std::unordered_set<GameObject*> gone;
        for (auto* go : doomed) addTree(go, gone);
        for (auto* go : doomed) go->transform().detachFromParent();
        objects.erase(std::remove_if(objects.begin(), objects.end(),
                                     [&](const std::unique_ptr<GameObject>& o) { return gone.count(o.get()) != 0; }),
                      objects.end());
        behaviours.erase(std::remove_if(behaviours.begin(), behaviours.end(),
                                        [](const Ref<Behaviour>& b) { return !b || b->destroyPending(); }),
                         behaviours.end());
    }

    void addTree(GameObject* go, std::unordered_set<GameObject*>& out) {
        out.insert(go);
        for (auto* c : go->transform().children()) addTree(c->gameObject(), out);
    }

    void collectHandlers(GameObject* go, bool active, std::unordered_set<GameObject*>& handled) {
        if (!handled.insert(go).second) return;
        bool here = active && go->activeSelf();
        for (auto& c : go->components()) {
            if (!c->isBehaviour()) continue;
            auto* b = static_cast<Behaviour*>(c.get());
            if (here) b->runDisable();
            b->StopAllCoroutines();
            if (b->awoken()) {
                try {
                    b->OnDestroy();
                } catch (const std::exception& e) {
                    log::Error(std::string("OnDestroy failed: ") + e.what());
                }
            }
        }
        auto children = go->transform().children();
        for (auto* c : children) collectHandlers(c->gameObject(), here, handled);
    }
};

Engine& Engine::Get() {
    static Engine e;
    return e;
}

Engine::Engine() : impl_(std::make_unique<Impl>()) {}

void Engine::Tick(double realDelta) {
    auto& m = *impl_;
    m.inFrame = true;
    Time::Advance(realDelta);

    m.runHooks(FramePhase::BeginFrame, Time::unscaledDeltaTime());

    m.fixedAccumulator += Time::deltaTime();
    const float fixed = Time::fixedDeltaTime();
    int steps = 0;
    while (m.fixedAccumulator + 1e-9 >= fixed && steps < 20) {
        m.fixedAccumulator -= fixed;
        ++steps;
        m.forEachBehaviour([](Behaviour* b) {
            try {
                b->FixedUpdate();
            } catch (const std::exception& e) {
                log::Error(std::string("FixedUpdate of ") + b->gameObject()->name() + ": " + e.what());
            }
        });
        m.runHooks(FramePhase::FixedStep, fixed);
    }
    if (steps == 20) m.fixedAccumulator = 0;

    // Start runs once, before the first Update a behaviour takes part in.
    m.forEachBehaviour([](Behaviour* b) {
        if (!b->started()) b->runStart();
    });
    m.forEachBehaviour([](Behaviour* b) {
        if (!b->started() || !b->isActiveAndEnabled()) return;
        try {
            b->Update();
        } catch (const std::exception& e) {
            log::Error(std::string("Update of ") + b->gameObject()->name() + ": " + e.what());
        }
    });

    routines::ResumeTimed();
    Tweens::Update(Time::deltaTime(), Time::unscaledDeltaTime());
    m.runHooks(FramePhase::Tweens, Time::deltaTime());

    m.forEachBehaviour([](Behaviour* b) {
        if (!b->started() || !b->isActiveAndEnabled()) return;
        try {
            b->LateUpdate();
        } catch (const std::exception& e) {
            log::Error(std::string("LateUpdate of ") + b->gameObject()->name() + ": " + e.what());
        }
    });

    m.runHooks(FramePhase::Render, Time::unscaledDeltaTime());
    routines::ResumeEndOfFrame();
    m.runHooks(FramePhase::EndOfFrame, 0.0f);
    m.processDestroys();
    m.inFrame = false;
    SceneManager::ProcessPending();
}

void Engine::TickSeconds(double seconds) {
    double target = Time::time() + seconds - 1e-9;
    int guard = 0;
    while (Time::time() < target && guard++ < 10'000'000) {
        if (Time::timeScale() <= 0) {
            Tick();
            if (guard > 100000) break;
            continue;
        }
        Tick();
    }
}

int Engine::AddHook(FramePhase phase, std::function<void(float)> fn) {
    int id = impl_->nextHook++;
    impl_->hooks.push_back({id, phase, std::move(fn)});
    return id;
}

void Engine::RemoveHook(int id) {
    auto& h = impl_->hooks;
    h.erase(std::remove_if(h.begin(), h.end(), [&](const Impl::Hook& x) { return x.id == id; }), h.end());
}

void Engine::Reset() {
    auto& m = *impl_;
    routines::Clear();
    Tweens::Clear();
    m.pendingAwake.clear();
    m.destroyQueue.clear();
    m.componentDestroyQueue.clear();
    m.delayed.clear();
    m.behaviours.clear();
    // Children first is not needed: destructors only unlink.
    m.objects.clear();
    m.batchDepth = 0;
    m.fixedAccumulator = 0;
    Time::Reset();
    SceneManager::Reset();
}

void Engine::BeginBatch() { ++impl_->batchDepth; }

void Engine::EndBatch() {
    auto& m = *impl_;
    if (m.batchDepth == 0 || --m.batchDepth > 0) return;
    auto pending = std::move(m.pendingAwake);
    m.pendingAwake.clear();
    for (auto& r : pending)
        if (auto* b = r.get())
            if (b->gameObject()->activeInHierarchy()) b->runAwake();
    for (auto& r : pending)
        if (auto* b = r.get())
            if (b->awoken() && b->enabled() && b->gameObject()->activeInHierarchy()) b->runEnable();
}

bool Engine::batching() const { return impl_->batchDepth > 0; }

int Engine::objectCount() const {
    int n = 0;
    for (auto& o : impl_->objects)
        if (!o->destroyPending()) ++n;
    return n;
}

std::vector<GameObject*> Engine::roots() const {
    std::vector<GameObject*> out;
    for (auto& o : impl_->objects)
        if (!o->transform().parent() && !o->destroyPending()) out.push_back(o.get());
    return out;
}

GameObject* Engine::FindPath(const std::string& path) const {
    auto slash = path.find('/');
    std::string root = path.substr(0, slash);
    for (auto& o : impl_->objects) {
        if (o->transform().parent() || o->destroyPending() || o->name() != root) continue;
        if (slash == std::string::npos) return o.get();
        if (Transform* t = o->transform().Find(path.substr(slash + 1))) return t->gameObject();
    }
    return nullptr;
}

void Engine::registerObject(std::unique_ptr<GameObject> object) { impl_->objects.push_back(std::move(object)); }
void Engine::registerBehaviour(Behaviour* b) { impl_->behaviours.emplace_back(b); }
void Engine::queueAwake(Behaviour* b) { impl_->pendingAwake.emplace_back(b); }
void Engine::queueDestroy(GameObject* object) {
    // Marked at once: no later update, lookup or routine sees it; freed at the frame's end.
    if (object->destroyPending()) return;
    impl_->markTree(object);
    impl_->destroyQueue.emplace_back(object);
}
void Engine::queueDestroyComponent(Component* component) {
    if (component->destroyPending()) return;
    component->markDestroyPending();
    if (GameObject* go = component->gameObject()) go->componentsChanged();
    else GameObject::SceneChanged();
    impl_->componentDestroyQueue.emplace_back(component);
}
void Engine::queueDelayedDestroy(GameObject* object, float delay) {
    impl_->delayed.push_back({Ref<GameObject>(object), Time::time() + delay});
}
void Engine::FlushDestroys() { impl_->processDestroys(); }
bool Engine::inFrame() const { return impl_->inFrame; }

}  // namespace tb
