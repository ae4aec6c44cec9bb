#pragma once
// Scripted components: the engine calls these in the frame order of the
// architecture notes. A disabled behaviour, or one on an inactive object,
// gets no updates.
#include <cstdint>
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
    // The empty hooks tell the engine that this class has nothing to run in
    // that phase, so the frame loop stops visiting its objects there.
    virtual void Update() { leavesEmpty(kPhaseUpdate); }
    virtual void LateUpdate() { leavesEmpty(kPhaseLateUpdate); }
    virtual void FixedUpdate() { leavesEmpty(kPhaseFixedUpdate); }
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
    enum Phase : std::uint8_t { kPhaseUpdate = 1, kPhaseLateUpdate = 2, kPhaseFixedUpdate = 4 };
    // Phases this behaviour's class is known to leave empty; shared by every
    // object of the class.
    std::uint8_t emptyPhases() const { return classEmptyPhases_ ? *classEmptyPhases_ : 0; }
    // Called once when the engine takes the behaviour in (its class is complete then).
    void bindClass();
    // Bumped whenever a class is found to leave a phase empty.
    static std::uint64_t emptyPhasesVersion() { return emptyPhasesVersion_; }
    // Creation order among behaviours; 0 until the engine takes it in.
    std::uint64_t serial() const { return serial_; }
    void setSerial(std::uint64_t serial) { serial_ = serial; }
    bool awoken() const { return awoken_; }
    bool started() const { return started_; }
    void runAwake();
    void runStart();
    void runEnable();
    void runDisable();

private:
    void leavesEmpty(Phase phase);

    static inline std::uint64_t emptyPhasesVersion_ = 0;
    std::uint8_t* classEmptyPhases_ = nullptr;
    std::uint64_t serial_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;
};

}  // namespace tb
