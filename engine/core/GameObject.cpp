/*
 * Builds and tears down scene objects, keeps their active state in step with the hierarchy, and
 * delivers lifecycle calls and messages to their behaviours. An object's effective state combines
 * its own flag with its parent's, so a change is first refreshed down the tree and then walked
 * again to run the handlers. Components join through attach(), which enrols them in the shared
 * index and region list; removal has to undo both before the component is freed. The Destroy
 * functions only queue work with the engine.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneQuery.h"

namespace tb {

GameObject::GameObject(std::string name) : name_(std::move(name)), serial_(nextSerial_++) {
    // The transform is a direct member and does not pass through attach(), so its owner is set
    // here.
    static_cast<Component&>(transform_).gameObject_ = this;
}

// Children outlive their parent: each becomes a root, and its effective state then depends on its
// own flag alone. No enable handlers run for that change.
GameObject::~GameObject() {
    SceneChanged(this);
    forgetRegionRoots(false);
    for (auto& c : components_) ComponentIndex::Withdraw(c.get());
    for (auto* c : transform_.children_) {
        c->parent_ = nullptr;
        c->invalidateWorld();
        c->gameObject()->refreshActiveTree();
    }
    transform_.children_.clear();
    transform_.detachFromParent();
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
    auto obj = std::make_unique<GameObject>(std::move(name));
    GameObject* raw = obj.get();
    raw->scene_ = SceneManager::activeSceneName();
    Engine::Get().registerObject(std::move(obj));
    SceneChanged(raw);
    if (parent) {
        raw->transform_.parent_ = parent;
        parent->children_.push_back(&raw->transform_);
        raw->refreshActiveTree();
        SceneChanged(raw);
    }
    return raw;
}

// The root's scene counts for the whole tree; a parented object's own scene_ is ignored.
const std::string& GameObject::scene() const {
    const Transform* t = &transform_;
    while (t->parent()) t = t->parent();
    return t->gameObject()->scene_;
}

// Works from the top down, because each child reads its parent's freshly computed flag.
void GameObject::refreshActiveTree() {
    const Transform* p = transform_.parent();
    activeInHierarchy_ = activeSelf_ && (!p || p->gameObject()->activeInHierarchy_);
    for (Transform* c : transform_.children_) c->gameObject()->refreshActiveTree();
}

void GameObject::SetActive(bool active) {
    if (active == activeSelf_) return;
    // Taken before the flag changes, since propagateActive() needs the old state to tell which
    // handlers are due.
    bool was = activeInHierarchy();
    activeSelf_ = active;
    refreshActiveTree();
    SceneChanged(this);
    propagateActive(was);
}

namespace {
void walk(GameObject* go, bool was, bool now) {
    if (go->destroyPending()) return;
    if (was != now) {
        for (auto& c : go->components()) {
            if (!c->isBehaviour() || c->destroyPending()) continue;
            auto* b = static_cast<Behaviour*>(c.get());
            if (now) {
                if (!b->awoken()) {
                    if (Engine::Get().batching()) {
                        Engine::Get().queueAwake(b);
                        continue;
                    }
                    b->runAwake();
                }
                if (b->enabled() && go->activeInHierarchy()) b->runEnable();
            } else {
                b->runDisable();
                b->StopAllCoroutines();
            }
        }
    }
    auto children = go->transform().children();  // handlers may re-parent
    for (auto* c : children) {
        GameObject* child = c->gameObject();
        // A child that is itself inactive gets false for both states, so switching its parent on
        // or off calls none of its handlers.
        walk(child, was && child->activeSelf(), now && child->activeSelf());
    }
}
}  // namespace

void GameObject::propagateActive(bool wasActive) {
    walk(this, wasActive, activeInHierarchy());
}

bool GameObject::nearRegion(const GameObject& go) {
    for (const GameObject* root : regionRoots_)
        if (root->transform_.IsChildOf(&go.transform_) || go.transform_.IsChildOf(&root->transform_)) return true;
    return false;
}

// Drops one entry per matching component, mirroring the one attach() adds: an object with two
// region components stays listed until both are gone.
void GameObject::forgetRegionRoots(bool pendingOnly) {
    for (auto& c : components_)
        if (c->rootsRegion() && (!pendingOnly || c->destroyPending()))
            if (auto at = std::find(regionRoots_.begin(), regionRoots_.end(), this); at != regionRoots_.end())
                regionRoots_.erase(at);
}

void GameObject::attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->gameObject_ = this;
    if (raw->rootsRegion()) regionRoots_.push_back(this);
    components_.push_back(std::move(c));
    ComponentIndex::Enrol(raw);
    componentsChanged();
    if (!raw->isBehaviour()) return;
    auto* b = static_cast<Behaviour*>(raw);
    Engine::Get().registerBehaviour(b);
    // Under an inactive object, waking waits until walk() finds the object active.
    if (!activeInHierarchy()) return;
    if (Engine::Get().batching()) {
        Engine::Get().queueAwake(b);
        return;
    }
    b->runAwake();
    // Checked again because runAwake() may have disabled the behaviour, deactivated the object or
    // queued a destroy.
    if (b->enabled() && activeInHierarchy() && !b->destroyPending()) b->runEnable();
}

void GameObject::removeDestroyedComponents() {
    componentsChanged();
    // Both withdrawals need the pending components alive, so the erase that frees them comes last.
    forgetRegionRoots(true);
    for (auto& c : components_)
        if (c->destroyPending()) ComponentIndex::Withdraw(c.get());
    components_.erase(std::remove_if(components_.begin(), components_.end(),
                                     [](const std::unique_ptr<Component>& c) { return c->destroyPending(); }),
                      components_.end());
}

int GameObject::SendMessage(std::string_view name, const MessageArg& arg) {
    int handled = 0;
    // Handlers may add components; walk a snapshot.
    std::vector<Ref<Behaviour>> targets;
    for (auto& c : components_)
        if (c->isBehaviour() && !c->destroyPending()) targets.emplace_back(static_cast<Behaviour*>(c.get()));
    // Enabled is tested at delivery, so an earlier handler can still silence a later behaviour.
    for (auto& r : targets)
        if (auto* b = r.get())
            if (b->enabled() && b->OnMessage(name, arg)) ++handled;
    return handled;
}

int GameObject::SendMessage(std::string_view name) { return SendMessage(name, MessageArg{}); }

void Destroy(GameObject* object) {
    if (object) Engine::Get().queueDestroy(object);
}
void Destroy(Component* component) {
    if (!component) return;
    // A transform cannot go alone; its whole object is destroyed instead.
    if (auto* t = dynamic_cast<Transform*>(component)) {
        Destroy(t->gameObject());
        return;
    }
    Engine::Get().queueDestroyComponent(component);
}
void Destroy(GameObject* object, float delay) {
    if (object) Engine::Get().queueDelayedDestroy(object, delay);
}

void DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    Transform* t = &object->transform();
    while (t->parent()) t = t->parent();
    t->gameObject()->setSceneName(SceneManager::kPersistentScene);
}

}  // namespace tb
