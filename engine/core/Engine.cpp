/*
 * Owns the game objects and drives each frame over four lists of behaviours kept in creation
 * order. A behaviour gets its serial on registration, joins the unstarted and fixed lists when it
 * wakes, and joins the update lists when it starts. Destroying marks a whole tree at once, while
 * handlers and freeing wait for processDestroys near the end of Tick or in FlushDestroys. Hooks
 * run between the walks, and their removal is also deferred while a phase is running.
 */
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

namespace {

// Behaviours in creation order, of those that may take part in one phase.
// Members join while the list is walked (an object activated by a handler);
// a walk visits each once, in order, and only those created before it began.
class BehaviourList {
public:
    // Serials rise with registration, so most inserts could append, but an object woken late
    // belongs before younger ones. The binary search finds that place and also detects a behaviour
    // already listed.
    void insert(Behaviour* b) {
        const std::uint64_t serial = b->serial();
        auto at = std::upper_bound(items_.begin(), items_.end(), serial,
                                   [](std::uint64_t s, const Entry& e) { return s < e.serial; });
        if (at != items_.begin() && std::prev(at)->serial == serial) return;  // already in
        if (at != items_.end()) ++edits_;  // not at the end: a walk must find its place again
        items_.insert(at, Entry{serial, Ref<Behaviour>(b)});
    }

    template <class F>
    void forEach(std::uint64_t before, F&& f) {
        // Serial of the last entry visited; real serials start at 1, so 0 lies before them all.
        // After an edit the walk resumes at the first greater serial. With 2, 5, 9 and the walk at
        // 5, inserting 7 makes it next, while inserting 3 puts it behind the walk, to be visited
        // in a later one.
        std::uint64_t last = 0;
        std::uint64_t seen = edits_;
        for (std::size_t i = 0;; ++i) {
            if (seen != edits_) {
                seen = edits_;
                i = static_cast<std::size_t>(
                    std::upper_bound(items_.begin(), items_.end(), last,
                                     [](std::uint64_t s, const Entry& e) { return s < e.serial; }) -
                    items_.begin());
            }
            // The list is sorted, so the first serial at or past the limit ends the walk.
            if (i >= items_.size() || items_[i].serial >= before) return;
            // The serial and the pointer are read out before f runs, since an insert made by f may
            // move the vector's storage.
            last = items_[i].serial;
            if (Behaviour* b = items_[i].behaviour.get()) f(b);
        }
    }

    template <class Pred>
    void removeIf(Pred&& drop) {
        // The predicate may be handed null for a behaviour that no longer exists, so each caller's
        // test checks for that first.
        auto end = std::remove_if(items_.begin(), items_.end(), [&](const Entry& e) { return drop(e.behaviour.get()); });
        if (end != items_.end()) {
            items_.erase(end, items_.end());
            ++edits_;
        }
    }
    void clear() {
        items_.clear();
        ++edits_;
    }
    std::size_t size() const { return items_.size(); }

private:
    struct Entry {
        std::uint64_t serial;
        Ref<Behaviour> behaviour;
    };
    std::vector<Entry> items_;
    std::uint64_t edits_ = 0;
};

}  // namespace

struct Engine::Impl {
    // The owning list. The queues and behaviour lists hold Refs, so erasing an entry here is what
    // frees an object.
    std::vector<std::unique_ptr<GameObject>> objects;
    // Woken but not started; started, for Update and LateUpdate; woken, for
    // FixedUpdate. A class found to leave a phase empty leaves its list.
    BehaviourList unstarted, updating, lateUpdating, fixedUpdating;
    // Starts at 1 because serial 0 marks a behaviour the engine has not taken in.
    std::uint64_t nextSerial = 1;
    std::uint64_t emptyPhasesSeen = 0;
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
        bool removed;
        std::uint64_t removedAt;  // the phase run that was the latest when it was removed
        std::function<void(float)> fn;
    };
    // Held by pointer, and removals wait while any phase runs: a running
    // hook may add or remove hooks without its own function moving under it.
    std::vector<std::unique_ptr<Hook>> hooks;
    int hooksRunning = 0;
    std::uint64_t phaseRuns = 0;
    bool hooksRemoved = false;
    int nextHook = 1;
    int batchDepth = 0;
    bool inFrame = false;
    // Scaled time not yet used up by fixed steps, carried from frame to frame.
    double fixedAccumulator = 0;

    // The hooks of the phase as they stand when it begins: one added meanwhile
    // waits for the next, one removed meanwhile still runs this once.
    void runHooks(FramePhase phase, float arg) {
        // Counts nested runs and lowers the count even when an exception leaves the loop. Only the
        // outermost run erases removed hooks, since an inner one would shift the indexes of the
        // loops around it.
        struct Running {
            Impl& m;
            explicit Running(Impl& impl) : m(impl) { ++m.hooksRunning; }
            ~Running() {
                if (--m.hooksRunning == 0 && m.hooksRemoved) m.dropRemovedHooks();
            }
        } running(*this);
        // Numbers this run so it can tell old removals from new ones. If this is run 7, a hook
        // removed earlier carries 6 or less and is skipped; one removed during the run carries at
        // least 7 and still gets its call. Skipping matters in nested runs, where removed hooks
        // are still in the vector.
        const std::uint64_t run = ++phaseRuns;
        // Fixed at the start: hooks added by a hook are appended beyond this count.
        const std::size_t count = hooks.size();
        for (std::size_t i = 0; i < count; ++i) {
            Hook& h = *hooks[i];
            if (h.phase != phase || (h.removed && h.removedAt < run)) continue;
            try {
                h.fn(arg);
            } catch (const std::exception& e) {
                log::Error(std::string("engine hook failed: ") + e.what());
            }
        }
    }
    void dropRemovedHooks() {
        hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [](const std::unique_ptr<Hook>& h) { return h->removed; }),
                    hooks.end());
        hooksRemoved = false;
    }

    // Asked just before each call, so a behaviour that an earlier handler disabled, deactivated or
    // destroyed is passed over in the same walk.
    static bool takesPart(const Behaviour* b) {
        return b->enabled() && !b->destroyPending() && b->gameObject() && b->gameObject()->activeInHierarchy() &&
               b->awoken();
    }

    // New ones join next frame.
    template <class F>
    void forEach(BehaviourList& list, F&& f) {
        list.forEach(nextSerial, [&](Behaviour* b) {
            if (takesPart(b)) f(b);
        });
    }

    // An empty base hook sets its class's bit on the first call; the next prune then drops every
    // object of that class from the phase's list. Comparing versions keeps this to one test in
    // frames where nothing new was found. The unstarted list is left out because Start has no such
    // bit.
    void pruneEmptyPhases() {
        if (emptyPhasesSeen == Behaviour::emptyPhasesVersion()) return;
        emptyPhasesSeen = Behaviour::emptyPhasesVersion();
        auto pruneFor = [](BehaviourList& list, std::uint8_t phase) {
            list.removeIf([phase](const Behaviour* b) { return !b || (b->emptyPhases() & phase); });
        };
        pruneFor(updating, Behaviour::kPhaseUpdate);
        pruneFor(lateUpdating, Behaviour::kPhaseLateUpdate);
        pruneFor(fixedUpdating, Behaviour::kPhaseFixedUpdate);
    }

    // Marks objects and components alike, because takesPart asks the behaviour itself and not its
    // object whether a destroy is pending.
    void markTree(GameObject* go) {
        if (go->destroyPending()) return;
        go->markDestroyPending();
        for (auto& c : go->components()) c->markDestroyPending();
        go->componentsChanged();
        for (auto* child : go->transform().children()) markTree(child->gameObject());
    }

    // The order matters: move due objects into the queue, run handlers, gather the doomed trees,
    // unlink them from their parents, free them, then drop their behaviours from the lists.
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
        // Objects whose handlers have run. If a parent and its child are both queued, the child is
        // handled with the parent and its own entry does nothing more.
        std::unordered_set<GameObject*> handled;
        for (auto& r : destroyQueue)
            if (auto* go = r.get()) {
                collectHandlers(go, go->activeInHierarchy(), handled);
                doomed.push_back(go);
            }
        destroyQueue.clear();
        for (auto& r : componentDestroyQueue)
            if (auto* c = r.get()) {
                // The object's own pass has already run this component's handlers.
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
        // All trees are gathered before any is detached: unlinking a doomed child first would hide
        // it from a walk that starts at its doomed parent.
        for (auto* go : doomed) addTree(go, gone);
        // Done before the erase so that a surviving parent does not keep a link to a freed child.
        for (auto* go : doomed) go->transform().detachFromParent();
        objects.erase(std::remove_if(objects.begin(), objects.end(),
                                     [&](const std::unique_ptr<GameObject>& o) { return gone.count(o.get()) != 0; }),
                      objects.end());
        for (BehaviourList* list : {&unstarted, &updating, &lateUpdating, &fixedUpdating})
            list->removeIf([](const Behaviour* b) { return !b || b->destroyPending(); });
    }

    void addTree(GameObject* go, std::unordered_set<GameObject*>& out) {
        out.insert(go);
        for (auto* c : go->transform().children()) addTree(c->gameObject(), out);
    }

    // Visits a parent before its children. The active argument carries the state of the branch
    // down, so OnDisable runs only where the object and everything above it were active.
    void collectHandlers(GameObject* go, bool active, std::unordered_set<GameObject*>& handled) {
        if (!handled.insert(go).second) return;
        bool here = active && go->activeSelf();
        for (auto& c : go->components()) {
            if (!c->isBehaviour()) continue;
            auto* b = static_cast<Behaviour*>(c.get());
            if (here) b->runDisable();
            b->StopAllCoroutines();
            // OnDestroy pairs with Awake: a behaviour that never woke is not told.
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
    // With 0.02 s steps and 1/60 s frames at normal time scale, the first frame runs no step and
    // the next five run one each, so six frames give five steps. The small margin keeps rounding
    // from delaying a step that is due.
    while (m.fixedAccumulator + 1e-9 >= fixed && steps < 20) {
        m.fixedAccumulator -= fixed;
        ++steps;
        m.forEach(m.fixedUpdating, [](Behaviour* b) {
            try {
                b->FixedUpdate();
            } catch (const std::exception& e) {
                log::Error(std::string("FixedUpdate of ") + b->gameObject()->name() + ": " + e.what());
            }
        });
        m.runHooks(FramePhase::FixedStep, fixed);
    }
    // Time left after 20 steps is dropped, so a long stall slows the simulation and does not pile
    // up more steps for later frames.
    if (steps == 20) m.fixedAccumulator = 0;

    // Start runs once, before the first Update a behaviour takes part in.
    bool startedAny = false;
    // runStart adds the behaviour to the update lists, and the Update walk begins after this one,
    // so it gets Start and Update in the same frame. Disabled or inactive ones stay listed until
    // they can take part.
    m.forEach(m.unstarted, [&](Behaviour* b) {
        if (b->started()) return;
        b->runStart();
        startedAny = true;
    });
    // Removal waits until the walk is over and is skipped in frames where nothing started.
    if (startedAny) m.unstarted.removeIf([](const Behaviour* b) { return !b || b->started(); });
    m.pruneEmptyPhases();
    m.forEach(m.updating, [](Behaviour* b) {
        if (!b->started()) return;  // forEach has asked takesPart
        try {
            b->Update();
        } catch (const std::exception& e) {
            log::Error(std::string("Update of ") + b->gameObject()->name() + ": " + e.what());
        }
    });

    routines::ResumeTimed();
    Tweens::Update(Time::deltaTime(), Time::unscaledDeltaTime());
    m.runHooks(FramePhase::Tweens, Time::deltaTime());

    // Pruned again because the Update walk may just have found more empty hooks.
    m.pruneEmptyPhases();
    m.forEach(m.lateUpdating, [](Behaviour* b) {
        if (!b->started()) return;  // forEach has asked takesPart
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
    // Runs after the frame flag is cleared, when none of this frame's walks is in progress.
    SceneManager::ProcessPending();
}

void Engine::TickSeconds(double seconds) {
    // The margin keeps a sum that rounds to just under the target from costing an extra frame.
    double target = Time::time() + seconds - 1e-9;
    int guard = 0;
    while (Time::time() < target && guard++ < 10'000'000) {
        // Scaled time stands still here, but frames must go on because something in them may
        // restore the scale. The wait is given up once the loop has passed 100000 rounds.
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
    impl_->hooks.push_back(std::make_unique<Impl::Hook>(Impl::Hook{id, phase, false, 0, std::move(fn)}));
    return id;
}

// Flags the hook and erases it at once only if no phase is running; otherwise the outermost run
// does so when it ends. An unknown id removes nothing.
void Engine::RemoveHook(int id) {
    auto& m = *impl_;
    for (auto& h : m.hooks)
        if (h->id == id && !h->removed) {
            h->removed = true;
            h->removedAt = m.phaseRuns;
        }
    m.hooksRemoved = true;
    if (m.hooksRunning == 0) m.dropRemovedHooks();
}

void Engine::Reset() {
    auto& m = *impl_;
    routines::Clear();
    Tweens::Clear();
    m.pendingAwake.clear();
    m.destroyQueue.clear();
    m.componentDestroyQueue.clear();
    m.delayed.clear();
    // The lists and queues are emptied before the objects they refer to are freed. Hooks and the
    // serial counter carry on across a reset.
    for (BehaviourList* list : {&m.unstarted, &m.updating, &m.lateUpdating, &m.fixedUpdating}) list->clear();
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
    // Batches nest, and only the outermost end releases the waiting behaviours. An end without a
    // begin is ignored.
    if (m.batchDepth == 0 || --m.batchDepth > 0) return;
    // Taken out first, so an Awake that queues more behaviours does not change the vector being
    // walked.
    auto pending = std::move(m.pendingAwake);
    m.pendingAwake.clear();
    // Two passes: every Awake of the batch comes before its first OnEnable. Activity and enabled
    // state are read at each turn, since an earlier handler may have changed them.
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
    // Without a slash this is the whole path. "Canvas/WinPanel" gives root "Canvas" and leaves
    // "WinPanel" to the transform lookup; if that fails, the search goes on to the next root of
    // the same name.
    std::string root = path.substr(0, slash);
    for (auto& o : impl_->objects) {
        if (o->transform().parent() || o->destroyPending() || o->name() != root) continue;
        if (slash == std::string::npos) return o.get();
        if (Transform* t = o->transform().Find(path.substr(slash + 1))) return t->gameObject();
    }
    return nullptr;
}

void Engine::registerObject(std::unique_ptr<GameObject> object) { impl_->objects.push_back(std::move(object)); }
void Engine::registerBehaviour(Behaviour* b) {
    b->bindClass();
    b->setSerial(impl_->nextSerial++);
}
void Engine::behaviourAwoke(Behaviour* b) {
    auto& m = *impl_;
    // Serial 0 means the behaviour was not registered and has no place in the creation order.
    if (!b->serial()) return;
    if (!b->started()) m.unstarted.insert(b);
    // Joined on waking, not on starting, so FixedUpdate can run before Start.
    if (!(b->emptyPhases() & Behaviour::kPhaseFixedUpdate)) m.fixedUpdating.insert(b);
}
void Engine::behaviourStarted(Behaviour* b) {
    auto& m = *impl_;
    if (!b->serial()) return;
    // Classes already known to leave a phase empty are kept out here, so pruning has to deal only
    // with later discoveries.
    if (!(b->emptyPhases() & Behaviour::kPhaseUpdate)) m.updating.insert(b);
    if (!(b->emptyPhases() & Behaviour::kPhaseLateUpdate)) m.lateUpdating.insert(b);
}
void Engine::queueAwake(Behaviour* b) { impl_->pendingAwake.emplace_back(b); }
void Engine::queueDestroy(GameObject* object) {
    // Marked at once: no later update, lookup or routine sees it; freed at the frame's end.
    if (object->destroyPending()) return;
    impl_->markTree(object);
    // Only the top object is queued; processDestroys reaches the rest through its children.
    impl_->destroyQueue.emplace_back(object);
}
void Engine::queueDestroyComponent(Component* component) {
    if (component->destroyPending()) return;
    component->markDestroyPending();
    if (GameObject* go = component->gameObject()) go->componentsChanged();
    else GameObject::SceneChanged();
    impl_->componentDestroyQueue.emplace_back(component);
}
// Nothing is marked yet, so the object lives on normally until processDestroys finds the time
// reached.
void Engine::queueDelayedDestroy(GameObject* object, float delay) {
    impl_->delayed.push_back({Ref<GameObject>(object), Time::time() + delay});
}
void Engine::FlushDestroys() { impl_->processDestroys(); }
// True from the start of Tick until its destroys are done, and false again during the scene change
// that follows.
bool Engine::inFrame() const { return impl_->inFrame; }

}  // namespace tb
