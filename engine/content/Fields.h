#pragma once
// Reading the members of one JSON object without seeing the JSON library.
// Component loaders and driver steps use it:
//
//   void Mover::LoadFields(Fields& f) {
//       f.get("speed", speed);          // number
//       f.ref("target", target);        // scene path, filled after the whole load
//   }
//
// Every get returns true when the member is present and leaves the value
// alone otherwise. A member of the wrong type throws ContentError; members
// nobody read are reported as unknown fields by the caller.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace tb {

struct Action;
namespace doc {
struct Value;
class Arena;
}  // namespace doc

// A content or script problem; the loader prefixes the file and node path.
class ContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class JsonFields {
public:
    // node: an nlohmann::ordered_json object (a driver step), read from a copy.
    explicit JsonFields(const void* node);
    // A content document's object, read in place.
    explicit JsonFields(const doc::Value& node);
    virtual ~JsonFields();

    bool has(std::string_view name) const;
    bool isNull(std::string_view name) const;
    bool isText(std::string_view name) const;
    bool isArray(std::string_view name) const;

    bool get(std::string_view name, bool& value);
    bool get(std::string_view name, int& value);
    bool get(std::string_view name, float& value);
    bool get(std::string_view name, double& value);
    bool get(std::string_view name, std::string& value);
    // [x, y] (and z) numbers.
    bool get(std::string_view name, glm::vec2& value);
    // [x, y] or [x, y, z]; a missing z is 0.
    bool get(std::string_view name, glm::vec3& value);
    // [x, y, z] (w = 1), [x, y, z, w], or a colour text "#rrggbb" / "#rrggbbaa".
    bool get(std::string_view name, glm::vec4& value);
    bool get(std::string_view name, std::vector<int>& value);
    bool get(std::string_view name, std::vector<float>& value);
    bool get(std::string_view name, std::vector<std::string>& value);
    bool get(std::string_view name, std::vector<glm::vec2>& value);
    bool get(std::string_view name, std::vector<glm::vec3>& value);

    // A member written as one of the given texts.
    template <class E>
    bool getEnum(std::string_view name, E& value, std::initializer_list<std::pair<std::string_view, E>> members) {
        std::string text;
        if (!get(name, text)) return false;
        for (const auto& [label, member] : members)
            if (label == text) {
                value = member;
                return true;
            }
        std::string known;
        for (const auto& m : members) known += (known.empty() ? "" : ", ") + std::string(m.first);
        fail(name, "unknown member '" + text + "' (expected one of: " + known + ")");
    }

    // The member as JSON text, for nested data a component parses itself.
    bool raw(std::string_view name, std::string& jsonText);

    // Marks a member as handled without reading it.
    void skip(std::string_view name);
    // Member names present but never read (keys starting with "//" are notes
    // and never count).
    std::vector<std::string> unread() const;
    // Every member name, in file order.
    std::vector<std::string> names() const;

    [[noreturn]] void fail(std::string_view name, std::string_view message) const;

protected:
    const doc::Value* member(std::string_view name);  // marks it read; null when absent
    const doc::Value* node_;
    // The copy read for an nlohmann object, and that object (for raw()).
    std::unique_ptr<doc::Arena> copy_;
    const void* json_ = nullptr;
    // One flag per member of the node, in file order: read or skipped. The
    // first 64 need no allocation (a node rarely has more).
    std::uint64_t readFirst_ = 0;
    std::vector<bool> readMore_;
    bool wasRead(std::size_t i) const;
    // One bit per member name's length and end letters, made on the first
    // look-up: most asked-for fields are absent and need no search.
    std::uint64_t names_ = 0;
    bool namesMade_ = false;
};

// A component's fields inside a scene or prefab load.
class Fields : public JsonFields {
public:
    // What a deferred reference does once its path is found: store the
    // object, or return an error text.
    using Assign = std::function<std::string(GameObject*)>;
    struct Context;  // owned by the loader

    Fields(const doc::Value& node, Context* ctx, GameObject* owner);

    GameObject& gameObject() const { return *owner_; }

    // A reference by scene path: "Canvas/Panel/Button" from a scene root,
    // "./Child", "../Sibling" or "." from this node. null leaves it empty.
    // Resolved after the whole scene or prefab is built; a path that finds
    // nothing (or a node without the wanted component) fails the load.
    template <class T>
    bool ref(std::string_view name, Ref<T>& out) {
        return refImpl(name, [&out](GameObject* go) { return assignTo(go, out); });
    }
    template <class T>
    bool refs(std::string_view name, std::vector<Ref<T>>& out) {
        return refListImpl(name, [&out](std::size_t n) { out.assign(n, Ref<T>()); },
                           [&out](std::size_t i, GameObject* go) { return assignTo(go, out[i]); });
    }

    // A button action: {"controller": "UIController", "operation": "OpenShop"}
    // with "arg": "scene/path" for operations taking one object.
    bool action(std::string_view name, Action& out);
    // One action or an array of them.
    bool actions(std::string_view name, std::vector<Action>& out);

    // Nested objects read with the same rules (unknown members fail).
    bool object(std::string_view name, const std::function<void(Fields&)>& read);
    bool each(std::string_view name, const std::function<void(Fields&)>& read);

    // Registered name of a component type ("the wanted component" when unknown).
    static std::string TypeName(std::type_index type);

private:
    template <class T>
    static std::string assignTo(GameObject* go, Ref<T>& out) {
        if (!go) {
            out.reset();
            return {};
        }
        if constexpr (std::is_same_v<T, GameObject>) {
            out = go;
        } else if constexpr (std::is_same_v<T, Transform>) {
            out = &go->transform();
        } else {
            T* c = go->template GetComponent<T>();
            if (!c) return "has no " + TypeName(typeid(T)) + " component";
            out = c;
        }
        return {};
    }
    bool refImpl(std::string_view name, Assign assign);
    bool refListImpl(std::string_view name, std::function<void(std::size_t)> resize,
                     std::function<std::string(std::size_t, GameObject*)> assign);
    void readChild(const doc::Value& child, std::string_view name, const std::function<void(Fields&)>& read);

    Context* ctx_;
    GameObject* owner_;
};

}  // namespace tb
