#pragma once
// Weak, checked handles. Every engine object carries a small life record that
// outlives it; a Ref reads as empty once its object is destroyed, so nothing
// ever holds a dangling pointer to a destroyed object.
#include <memory>
#include <type_traits>

namespace tb {

class Object;

struct ObjectLife {
    Object* object = nullptr;  // null once destroyed
};

class Object {
public:
    Object() : life_(std::make_shared<ObjectLife>(ObjectLife{this})) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { life_->object = nullptr; }

    const std::shared_ptr<ObjectLife>& life() const { return life_; }
    // True between Destroy() and the end of the frame that carries it out.
    bool destroyPending() const { return destroyPending_; }
    void markDestroyPending() { destroyPending_ = true; }

private:
    std::shared_ptr<ObjectLife> life_;
    bool destroyPending_ = false;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) {  // NOLINT: implicit on purpose, like a pointer
        if (object) {
            life_ = static_cast<const Object*>(object)->life();
            ptr_ = object;
        }
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const { return (life_ && life_->object) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() {
        life_.reset();
        ptr_ = nullptr;
    }

private:
    std::shared_ptr<ObjectLife> life_;
    T* ptr_ = nullptr;
};

template <class T>
bool IsAlive(const Ref<T>& r) {
    return static_cast<bool>(r);
}

}  // namespace tb
