#pragma once
// Scripted components: the engine calls these in the frame order of the
// architecture notes. A disabled behaviour, or one on an inactive object,
// gets no updates.
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace tb {

struct MessageArg {
    float number = 0;
    std::string text;
    Object* object = nullptr;
};

class Behaviour : public Component {
public:
    Behaviour();
    ~Behaviour() override;
    bool isBehaviour() const final { return true; }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // A named request sent to an object's components (animation events,
    // tween completions). Return true when handled.
    virtual bool OnMessage(std::string_view name, const MessageArg& arg) {
        (void)name;
        (void)arg;
        return false;
    }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled and on an object active in the hierarchy.
    bool isActiveAndEnabled() const;

    RoutineHandle StartCoroutine(Routine routine) { return routines::Start(std::move(routine), this); }
    void StopCoroutine(RoutineHandle h) { routines::Stop(h); }
    void StopAllCoroutines() { routines::StopAllOf(this); }

    // Engine side.
    bool awoken() const { return awoken_; }
    bool started() const { return started_; }
    void runAwake();
    void runStart();
    void runEnable();
    void runDisable();

private:
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;
};

}  // namespace tb
