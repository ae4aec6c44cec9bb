/*
 * Keeps one table of callables under controller and operation names, and runs them. The Register
 * overloads wrap each function so that it takes a GameObject pointer, then store it through add.
 * Call finds an entry and runs it through a temporary Action, so direct calls share the exception
 * logging in Invoke.
 */
#include "engine/content/Operations.h"

#include <exception>
#include <map>
#include <typeindex>

#include "engine/content/Content.h"
#include "engine/core/Log.h"

namespace tb {
namespace {
using Key = std::pair<std::string, std::string>;
// Controller, then operation, as the pair orders; looked up by views
// without making the strings.
struct KeyOrder {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        // The controller decides first: ("A", "Z") sorts before ("B", "A"), and operations are
        // compared only when controllers are equal.
        const std::string_view ac = a.first, bc = b.first;
        if (ac != bc) return ac < bc;
        return std::string_view(a.second) < std::string_view(b.second);
    }
};
std::map<Key, std::shared_ptr<const Operation>, KeyOrder>& table() {
    // Built on first use, so registering during static initialisation elsewhere is fine.
    static std::map<Key, std::shared_ptr<const Operation>, KeyOrder> t;
    return t;
}
}  // namespace

void Operations::add(const std::string& controller, const std::string& operation, Operation op) {
    // A second registration under the same names replaces the entry. Actions already holding the
    // old pointer keep running the old function.
    table()[{controller, operation}] = std::make_shared<const Operation>(std::move(op));
}

std::string Operations::typeName(const std::type_info& type) {
    std::string n = ComponentRegistry::NameOf(std::type_index(type));
    return n.empty() ? type.name() : n;
}

void Operations::Register(const std::string& controller, const std::string& operation, std::function<void()> fn) {
    Operation op;
    op.arg = OperationArg::None;
    op.accepts = [](GameObject*) { return true; };
    op.call = [fn = std::move(fn)](GameObject*) { fn(); };
    add(controller, operation, std::move(op));
}

void Operations::Register(const std::string& controller, const std::string& operation,
                          std::function<void(GameObject*)> fn) {
    Operation op;
    op.arg = OperationArg::Object;
    op.accepts = [](GameObject*) { return true; };
    op.call = std::move(fn);
    add(controller, operation, std::move(op));
}

std::shared_ptr<const Operation> Operations::Find(std::string_view controller, std::string_view operation) {
    auto& t = table();
    auto it = t.find(std::pair<std::string_view, std::string_view>{controller, operation});
    return it == t.end() ? nullptr : it->second;
}

bool Operations::Call(std::string_view controller, std::string_view operation, GameObject* arg) {
    // This shared pointer keeps the callable alive even if the operation unregisters itself while
    // running.
    auto op = Find(controller, operation);
    if (!op) {
        log::Error("no operation " + std::string(controller) + "." + std::string(operation) + " is registered");
        return false;
    }
    Action a;
    a.controller = std::string(controller);
    a.operation = std::string(operation);
    a.op = op;
    a.arg = arg;
    a.hasArg = arg != nullptr;
    a.Invoke();
    // True means the operation was found; one that threw a std::exception is logged in Invoke and
    // still gives true.
    return true;
}

void Operations::Unregister(std::string_view controller, std::string_view operation) {
    table().erase(Key{std::string(controller), std::string(operation)});
}

void Action::Invoke() const {
    if (!op) return;
    try {
        op->call(hasArg ? arg.get() : nullptr);
    } catch (const std::exception& e) {
        log::Error(controller + "." + operation + " failed: " + e.what());
    }
}

void InvokeAll(const std::vector<Action>& actions) {
    // Runs in list order; a std::exception from one action is logged and the rest still run.
    for (const auto& a : actions) a.Invoke();
}

}  // namespace tb
