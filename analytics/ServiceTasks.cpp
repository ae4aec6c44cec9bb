/*
 * Holds delayed callbacks in one shared list and runs the due ones at the start of a frame. After
 * stores the callback with its due time and makes sure the frame hook exists; the hook calls Poll,
 * then pumps the analytics sink.
 */
#include "analytics/ServiceTasks.h"

#include <vector>

#include "analytics/AnalyticsSink.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace tb {
namespace {

struct Task {
    double due;
    std::uint64_t order;
    std::function<void()> fn;
};

struct State {
    std::vector<Task> tasks;
    std::uint64_t next = 0;
    bool hooked = false;
};

State& S() {
    static State s;
    return s;
}

}  // namespace

void ServiceTasks::InstallFrameHook() {
    if (S().hooked) return;
    S().hooked = true;
    Engine::Get().AddHook(FramePhase::BeginFrame, [](float) {
        ServiceTasks::Poll();
        AnalyticsSink::Pump();
    });
}

void ServiceTasks::After(double delaySeconds, std::function<void()> fn) {
    InstallFrameHook();
    // A negative or NaN delay counts as 0, and the task still waits for the next Poll.
    S().tasks.push_back({Time::realtimeSinceStartup() + (delaySeconds > 0 ? delaySeconds : 0), S().next++, std::move(fn)});
}

void ServiceTasks::Poll() {
    const double now = Time::realtimeSinceStartup();
    // Take the due tasks first: a completion may schedule more.
    std::vector<Task> due;
    // Moving tasks out keeps their insertion order. A task added by a running completion waits for
    // the next Poll even with delay 0, and Clear cannot stop those already taken.
    auto& tasks = S().tasks;
    for (auto it = tasks.begin(); it != tasks.end();) {
        if (it->due <= now + 1e-9) {
            due.push_back(std::move(*it));
            it = tasks.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& t : due) {
        // Caught per task, so one throwing completion does not stop the others.
        try {
            t.fn();
        } catch (const std::exception& e) {
            log::Error(std::string("Service completion failed: ") + e.what());
        } catch (...) {
            log::Error("Service completion failed");
        }
    }
}

std::size_t ServiceTasks::PendingCount() { return S().tasks.size(); }
void ServiceTasks::Clear() { S().tasks.clear(); }

}  // namespace tb
