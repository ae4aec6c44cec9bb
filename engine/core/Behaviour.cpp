#include "engine/core/Behaviour.h"

#include <exception>
#include <string>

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

bool Behaviour::isActiveAndEnabled() const {
    return enabled_ && !destroyPending() && gameObject() && gameObject()->activeInHierarchy();
}

void Behaviour::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (!awoken_ || !gameObject()->activeInHierarchy()) return;
    if (enabled)
        runEnable();
    else
        runDisable();
}

void Behaviour::runAwake() {
    if (awoken_) return;
    awoken_ = true;
    guarded("Awake", this, [&] { Awake(); });
}

void Behaviour::runStart() {
    if (started_) return;
    started_ = true;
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
