#pragma once
// Loader state shared by Fields.cpp and Content.cpp (not for other modules).
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/Fields.h"
#include "engine/core/FastJson.h"

namespace tb {

using Json = nlohmann::ordered_json;

inline const Json& AsJson(const void* node) { return *static_cast<const Json*>(node); }

struct Fields::Context {
    struct PendingRef {
        GameObject* from = nullptr;
        std::string path;
        std::string where;  // "<node path>: component X: field 'y'"
        Assign assign;
    };
    std::vector<PendingRef> refs;
    // The node path and component being read, put together only when a
    // reference needs it (most components have none).
    const std::string* node = nullptr;
    const std::string* component = nullptr;
    std::string where() const { return (node ? *node : std::string()) + ": component " + (component ? *component : std::string()); }
};

std::string DescribeJsonType(const Json& j);

// An object's member by name, or null; no text is made of the name.
inline const Json* FindMember(const Json& j, std::string_view name) {
    if (!j.is_object()) return nullptr;
    for (const auto& m : j.get_ref<const Json::object_t&>())
        if (fast_json::SameText(m.first, name)) return &m.second;
    return nullptr;
}

}  // namespace tb
