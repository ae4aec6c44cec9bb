/*
 * Runs a behaviour's lifecycle handlers and records which frame phases its class leaves empty.
 * Each run method sets its flag before calling the handler, so a nested call finds the work
 * already done. Awake and Start happen once, while OnEnable and OnDisable alternate through
 * enableCalled_. Exceptions from these four handlers are logged here and do not reach the caller.
 */
#include "engine/core/Behaviour.h"

#include <exception>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace tb {

Behaviour::Behaviour() = default;
Behaviour::~Behaviour() = default;

namespace {
// A failing handler is logged and the frame goes on.
template <class F>
void guarded(const char* what, Behaviour* b, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        log::Error(std::string(what) + " of " + b->gameObject()->name() + ": " + e.what());
    } catch (...) {
        log::Error(std::string(what) + " of " + b->gameObject()->name() + ": unknown exception");
    }
}
}  // namespace

namespace {
std::uint8_t& emptyPhasesOf(const std::type_info& type) {
    static std::unordered_map<std::type_index, std::uint8_t> byClass;
    return byClass[std::type_index(type)];  // nodes stay put: the address is kept
}
}  // namespace

void Behaviour::bindClass() {
    // typeid names the complete class only after construction; called from a constructor, this
    // would bind the byte of a base class.
    if (!classEmptyPhases_) classEmptyPhases_ = &emptyPhasesOf(typeid(*this));
}

void Behaviour::leavesEmpty(Phase phase) {
    if (!classEmptyPhases_) bindClass();
    // The version moves only when a bit is new for the class, so later objects of it do not make
    // the engine prune again.
    if (*classEmptyPhases_ & phase) return;
    *classEmptyPhases_ |= phase;
    ++emptyPhasesVersion_;
}

bool Behaviour::isActiveAndEnabled() const {
    return enabled_ && !destroyPending() && gameObject() && gameObject()->activeInHierarchy();
}

void Behaviour::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Before Awake, or on an inactive object, only the flag changes and no handler runs.
    if (!awoken_ || !gameObject()->activeInHierarchy()) return;
    if (enabled)
        runEnable();
    else
        runDisable();
}

void Behaviour::runAwake() {
    if (awoken_) return;
    awoken_ = true;
    // The engine lists the behaviour before the handler runs, so an Awake that throws still leaves
    // it due for Start.
    Engine::Get().behaviourAwoke(this);
    guarded("Awake", this, [&] { Awake(); });
}

void Behaviour::runStart() {
    if (started_) return;
    started_ = true;
    Engine::Get().behaviourStarted(this);
    guarded("Start", this, [&] { Start(); });
}

void Behaviour::runEnable() {
    if (enableCalled_ || destroyPending()) return;
    enableCalled_ = true;
    guarded("OnEnable", this, [&] { OnEnable(); });
}

void Behaviour::runDisable() {
    if (!enableCalled_) return;
    enableCalled_ = false;
    guarded("OnDisable", this, [&] { OnDisable(); });
}

}  // namespace tb
