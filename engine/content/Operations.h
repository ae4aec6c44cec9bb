#pragma once
// Operations that scene buttons and scene-wired actions call, by controller
// type name and operation name. Controllers register them at start-up:
//
//   Operations::Register("UIController", "OpenShop", [] { if (auto* c = UIController::instance) c->OpenShop(); });
//   Operations::Register("UIController", "Show", [](GameObject* panel) { ... });
//   Operations::Register<Image>("UIController", "Flash", [](Image* image) { ... });
//
// Content names them; the loader checks them when it loads, so a typo is a
// load error and never a dead button.
#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace tb {

enum class OperationArg { None, Object, Component };

struct Operation {
    OperationArg arg = OperationArg::None;
    std::string argType;                        // component type name (Component arguments)
    std::function<bool(GameObject*)> accepts;   // the argument node fits
    std::function<void(GameObject*)> call;
};

class Operations {
public:
    static void Register(const std::string& controller, const std::string& operation, std::function<void()> fn);
    static void Register(const std::string& controller, const std::string& operation,
                         std::function<void(GameObject*)> fn);
    // One component argument: content names a node; the call gets its C.
    template <class C>
    static void Register(const std::string& controller, const std::string& operation, std::function<void(C*)> fn) {
        Operation op;
        op.arg = OperationArg::Component;
        op.argType = typeName(typeid(C));
        op.accepts = [](GameObject* go) { return go && go->GetComponent<C>() != nullptr; };
        op.call = [fn = std::move(fn)](GameObject* go) { fn(go ? go->GetComponent<C>() : nullptr); };
        add(controller, operation, std::move(op));
    }

    // Null when not registered.
    static std::shared_ptr<const Operation> Find(std::string_view controller, std::string_view operation);
    // Calls from code or the driver; false (logged) when not registered.
    static bool Call(std::string_view controller, std::string_view operation, GameObject* arg = nullptr);
    static void Unregister(std::string_view controller, std::string_view operation);

private:
    static void add(const std::string& controller, const std::string& operation, Operation op);
    static std::string typeName(const std::type_info& type);
};

// A resolved action from content. Invoking one whose argument object was
// destroyed passes null; failures inside the operation are logged.
struct Action {
    std::string controller;
    std::string operation;
    std::shared_ptr<const Operation> op;
    Ref<GameObject> arg;
    bool hasArg = false;

    explicit operator bool() const { return op != nullptr; }
    void Invoke() const;
};

void InvokeAll(const std::vector<Action>& actions);

}  // namespace tb
