#pragma once
// Lookups over the whole scene that frames ask for again and again; they are
// walked again only after the scene's shape changed (GameObject::SceneChanged).
#include <cstdint>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace tb {

// Every T on an active object: roots in order, each depth first, as
// GetComponentsInChildren<T>() over the roots. The list is rebuilt by the
// next call after a change, so copy it before running code that may change the scene.
template <class T>
const std::vector<T*>& ActiveComponentsInScene() {
    static std::uint64_t version = 0;
    static std::vector<T*> list;
    if (version != GameObject::sceneVersion()) {
        list.clear();
        for (GameObject* root : Engine::Get().roots())
            if (root->activeSelf())
                for (T* c : root->GetComponentsInChildren<T>()) list.push_back(c);
        version = GameObject::sceneVersion();
    }
    return list;
}

}  // namespace tb
