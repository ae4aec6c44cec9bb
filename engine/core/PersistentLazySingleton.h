#pragma once
// A component that exists once per run: the first access creates an object
// named after it that survives scene loads. A second one destroys itself
// when it wakes. After the instance is destroyed (the game quitting) access
// returns null with a warning instead of bringing it back.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"

namespace tb {

template <class T>
class PersistentLazySingleton {
public:
    static T* Instance() {
        if (destroyed()) {
            log::Warning("[Singleton] Singleton was already destroyed by quiting game. Returning null");
            return nullptr;
        }
        if (T* t = slot().get()) return t;
        GameObject* go = GameObject::Create(T::kSingletonName);
        DontDestroyOnLoad(go);
        T* t = go->AddComponent<T>();
        if (!slot()) slot() = t;
        return slot().get();
    }
    static bool Exists() { return bool(slot()); }
    // Tests start over with a new instance.
    static void ResetForTests() {
        slot().reset();
        destroyed() = false;
    }

protected:
    // Call from Awake: true when this component is the instance.
    static bool Claim(T* self) {
        if (slot() && slot().get() != self) {
            Destroy(self->gameObject());
            return false;
        }
        slot() = self;
        return true;
    }
    // Call from OnDestroy.
    static void Release(T* self) {
        if (slot().get() == self || !slot()) {
            slot().reset();
            destroyed() = true;
        }
    }

private:
    static Ref<T>& slot() {
        static Ref<T> instance;
        return instance;
    }
    static bool& destroyed() {
        static bool gone = false;
        return gone;
    }
};

}  // namespace tb
