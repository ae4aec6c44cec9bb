#pragma once
// Loader state shared by Fields.cpp and Content.cpp (not for other modules).
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/Fields.h"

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
    std::string where;  // node path and component being read
};

std::string DescribeJsonType(const Json& j);

}  // namespace tb
