#pragma once
// Loader state shared by Fields.cpp and Content.cpp (not for other modules).
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/Document.h"
#include "engine/content/Fields.h"

namespace tb {

using Json = nlohmann::ordered_json;

struct Fields::Context {
    struct PendingRef {
        GameObject* from = nullptr;
        std::string path;
        std::string where;  // "<node path>: component X: field 'y'"
        Assign assign;
    };
    std::vector<PendingRef> refs;
    // The node being read says where it is only when a reference needs it
    // (most components have none): `node` puts its path together once.
    const void* loader = nullptr;
    std::string (*node)(const void* loader) = nullptr;
    std::string_view component;
    std::string where() const {
        std::string s = node ? node(loader) : std::string();
        s.append(": component ").append(component);
        return s;
    }
};

// "a text", "an object", ... as load errors name a value's kind.
std::string DescribeValue(const doc::Value& v);

// A document value from nlohmann's, and back (same kinds, same member order).
doc::Value FromJson(const Json& j, doc::Arena& arena);
Json ToJson(const doc::Value& v);

}  // namespace tb
