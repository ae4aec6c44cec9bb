#pragma once
// Scene objects: a GameObject has one Transform and a list of components.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace tb {

class GameObject final : public Object {
public:
    // Creates an active object under parent (or as a root of the active scene).
    static GameObject* Create(std::string name, Transform* parent = nullptr);

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) {
        tag_ = std::move(tag);
        SceneChanged(this);
    }
    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer < 0 ? 0 : (layer > 31 ? 31 : layer); }

    bool activeSelf() const { return activeSelf_; }
    // Kept up to date on every activation and re-parenting.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    // A new, reordered, re-tagged or destroyed object or component anywhere:
    // lookups cached on the scene's shape are stale. Given the object the
    // change is at, the region version moves too when that object is at,
    // above or below a region's root; without one it always moves.
    static void SceneChanged(const GameObject* where = nullptr) {
        ++sceneVersion_;
        if (regionVersion_ == regionVersionRead_ && (!where || nearRegion(*where))) ++regionVersion_;
    }
    // After an activation or re-parenting: the hierarchy flags of this
    // object and everything below it.
    void refreshActiveTree();
    static std::uint64_t sceneVersion() { return sceneVersion_; }
    // Moves only on changes that may touch a region (GameObject::SceneChanged):
    // plans of a region (the UI's) stay valid while the board's objects come
    // and go. Reading it arms the next change to move it again.
    static std::uint64_t regionVersion() {
        regionVersionRead_ = regionVersion_;
        return regionVersion_;
    }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    // The scene this root (or its root) belongs to; "DontDestroyOnLoad" for survivors.
    const std::string& scene() const;
    // Objects are numbered as they are made; the engine keeps them in that order.
    std::uint64_t serial() const { return serial_; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    // Answers are kept per type until this object's components change: the
    // engine and the UI ask the same objects for the same types every frame.
    template <class T>
    T* GetComponent() const {
        return static_cast<T*>(lookup<T>().found);
    }
    // A component was added, removed or marked destroyed.
    void componentsChanged() {
        ++componentsVersion_;
        SceneChanged(this);
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        ForEachComponent<T>([&](T* t) { out.push_back(t); });
        return out;
    }
    // GetComponents without the list: for per-frame walks.
    template <class T, class F>
    void ForEachComponent(F&& f) const {
        // The cached lookup says "none", or "just this one", without a cast per component.
        Lookup& l = lookup<T>();
        if (!l.found) return;
        if (l.more == Lookup::kNoMore) {
            f(static_cast<T*>(l.found));
            return;
        }
        int seen = 0;
        for (auto& c : components_)
            if (!c->destroyPending())
                if (auto* t = dynamic_cast<T*>(c.get())) {
                    ++seen;
                    f(t);
                }
        // Looked up again: f may have changed the components (and so the cache).
        Lookup& again = lookup<T>();
        if (again.found && again.more == Lookup::kUnknown && lookupsVersion_ == componentsVersion_)
            again.more = seen > 1 ? Lookup::kMore : Lookup::kNoMore;
    }
    // Depth first, this object first; includeInactive as the engine's usual flag.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) {
        if (includeInactive || activeInHierarchy())
            if (auto* t = GetComponent<T>()) return t;
        for (int i = 0; i < transform_.childCount(); ++i)
            if (auto* t = transform_.GetChild(i)->gameObject()->GetComponentInChildren<T>(includeInactive))
                return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Offers a named request to every enabled behaviour of this object; the
    // number of behaviours that handled it.
    int SendMessage(std::string_view name, const struct MessageArg& arg);
    int SendMessage(std::string_view name);

    // Engine side.
    explicit GameObject(std::string name);
    ~GameObject() override;
    void attach(std::unique_ptr<Component> c);
    void removeDestroyedComponents();
    void setSceneName(std::string scene) { scene_ = std::move(scene); }
    // Runs OnEnable/OnDisable on the behaviours below when the hierarchy flag flips.
    void propagateActive(bool wasActive);

private:
    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) {
        if (!includeInactive && !activeInHierarchy()) return;
        // Most objects have none: the cached lookup says so without a cast per component.
        ForEachComponent<T>([&](T* t) { out.push_back(t); });
        for (int i = 0; i < transform_.childCount(); ++i)
            transform_.GetChild(i)->gameObject()->collectInChildren<T>(out, includeInactive);
    }

    std::string name_;
    std::string tag_ = "Untagged";
    std::string scene_;
    int layer_ = 0;
    bool activeSelf_ = true;
    std::uint64_t serial_;
    static inline std::uint64_t nextSerial_ = 1;
    static inline std::uint64_t sceneVersion_ = 1;
    static inline std::uint64_t regionVersion_ = 1, regionVersionRead_ = 0;
    // Objects holding a region root, once per such component.
    static inline std::vector<const GameObject*> regionRoots_;
    static bool nearRegion(const GameObject& go);
    void forgetRegionRoots(bool pendingOnly);
    bool activeInHierarchy_ = true;
    std::uint32_t componentsVersion_ = 1;
    // One answer per type asked: the first live component of it, stored as
    // the component itself so the cast back is exact, and whether a walk
    // found others beside it.
    struct Lookup {
        enum : std::uint8_t { kUnknown, kNoMore, kMore };
        const std::type_info* type;
        void* found;
        std::uint8_t more;
    };
    template <class T>
    Lookup& lookup() const {
        const std::type_info* type = &typeid(T);
        if (lookupsVersion_ != componentsVersion_) {
            lookups_.clear();
            lookupsVersion_ = componentsVersion_;
        }
        for (Lookup& l : lookups_)
            if (l.type == type) return l;
        T* found = nullptr;
        for (auto& c : components_)
            if (!c->destroyPending())
                if (auto* t = dynamic_cast<T*>(c.get())) {
                    found = t;
                    break;
                }
        lookups_.push_back({type, found, Lookup::kUnknown});
        return lookups_.back();
    }
    mutable std::uint32_t lookupsVersion_ = 0;
    mutable std::vector<Lookup> lookups_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

// Deferred to the end of the frame. Destroying an object destroys its children.
void Destroy(GameObject* object);
void Destroy(Component* component);
// Destroys after a delay in seconds of scaled time.
void Destroy(GameObject* object, float delay);

}  // namespace tb
