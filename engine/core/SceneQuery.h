#pragma once
// Lookups over the whole scene that frames ask for again and again; they are
// found again only after the scene's shape changed (GameObject::SceneChanged),
// from the live components of the matching classes rather than by walking
// every object.
#include <cstdint>
#include <typeinfo>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace tb {

// Every live component, kept by its own class as it is attached and removed.
class ComponentIndex {
public:
    struct Class {
        const std::type_info* type;
        std::vector<Component*> members;  // in no particular order
    };
    // Indices stay put: classes are only ever added.
    static const std::vector<Class>& classes() { return classes_; }

    // Engine side (GameObject): attach, and removal or the object's end.
    static void Enrol(Component* c);
    static void Withdraw(Component* c);

    // Keeps those on active objects of the scene that are not being destroyed,
    // in the order a walk of the roots (depth first, components in order) meets them.
    static void KeepActiveInWalkOrder(std::vector<Component*>& found);

private:
    static inline std::vector<Class> classes_;
};

// Every T on an active object: roots in order, each depth first, as
// GetComponentsInChildren<T>() over the roots. The list is rebuilt by the
// next call after a change, so copy it before running code that may change the scene.
template <class T>
const std::vector<T*>& ActiveComponentsInScene() {
    static std::uint64_t version = 0;
    static std::vector<T*> list;
    // Per class of the index: not known yet, not a T, a T.
    static std::vector<std::int8_t> isT;
    static std::vector<Component*> found;
    if (version != GameObject::sceneVersion()) {
        const auto& classes = ComponentIndex::classes();
        isT.resize(classes.size(), -1);
        found.clear();
        for (std::size_t i = 0; i < classes.size(); ++i) {
            const auto& members = classes[i].members;
            if (isT[i] < 0 && !members.empty()) isT[i] = dynamic_cast<T*>(members.front()) ? 1 : 0;
            if (isT[i] == 1) found.insert(found.end(), members.begin(), members.end());
        }
        ComponentIndex::KeepActiveInWalkOrder(found);
        list.clear();
        for (Component* c : found)
            list.push_back(typeid(*c) == typeid(T) ? static_cast<T*>(c) : dynamic_cast<T*>(c));
        version = GameObject::sceneVersion();
    }
    return list;
}

}  // namespace tb
