#pragma once
#include "engine/core/Ref.h"

namespace tb {

class GameObject;
class Transform;

class Component : public Object {
public:
    ~Component() override = default;
    GameObject* gameObject() const { return gameObject_; }
    Transform& transform() const;
    // Behaviours override; plain components are always "enabled".
    virtual bool isBehaviour() const { return false; }
    // A component whose object roots a region other systems keep plans of
    // (a UI canvas): changes at, above or below it move GameObject::regionVersion.
    virtual bool rootsRegion() const { return false; }

private:
    friend class GameObject;
    friend class ComponentIndex;
    GameObject* gameObject_ = nullptr;
    // Where ComponentIndex keeps it: its class and its place in that class's list.
    static constexpr unsigned kNotIndexed = ~0u;
    unsigned indexClass_ = kNotIndexed, indexSlot_ = 0;
};

}  // namespace tb
