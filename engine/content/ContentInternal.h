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
    // Where a reference was written, put into words only when it fails.
    struct Place {
        const void* node = nullptr;  // the loader's note of the node
        std::string_view component;
        std::string field;
        int index = -1;    // an item of a list of references
        bool arg = false;  // an action's "arg"
    };
    struct PendingRef {
        GameObject* from = nullptr;
        std::string path;
        Place place;
        Assign assign;
    };
    std::vector<PendingRef> refs;
    // The node being read is noted by the loader only when a reference
    // needs it (most components have none), and described from the note.
    const void* loader = nullptr;
    const void* (*node)(const void* loader) = nullptr;
    std::string (*describe)(const void* node) = nullptr;
    std::string_view component;
    Place place(std::string_view field, int index = -1, bool arg = false) const {
        return {node ? node(loader) : nullptr, component, std::string(field), index, arg};
    }
    // "<node path>: component X: field 'y'" (with "[i]" or " arg").
    std::string where(const Place& p) const {
        std::string s = p.node && describe ? describe(p.node) : std::string();
        s.append(": component ").append(p.component).append(": field '").append(p.field);
        if (p.index >= 0) s.append("[").append(std::to_string(p.index)).append("]");
        s.append(p.arg ? "' arg" : "'");
        return s;
    }
};

// "a text", "an object", ... as load errors name a value's kind.
std::string DescribeValue(const doc::Value& v);

// A document value from nlohmann's, and back (same kinds, same member order).
doc::Value FromJson(const Json& j, doc::Arena& arena);
Json ToJson(const doc::Value& v);

}  // namespace tb
