#include "engine/core/JsonLimits.h"

namespace tb::json_limits {

std::string Check(std::string_view text, std::size_t maxBytes, int maxDepth) {
    if (text.size() > maxBytes) return "larger than " + std::to_string(maxBytes) + " bytes";
    // Brackets outside strings; malformed texts are the parser's business.
    int depth = 0;
    bool inString = false, escape = false;
    for (char c : text) {
        if (inString) {
            if (escape)
                escape = false;
            else if (c == '\\')
                escape = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > maxDepth) return "nested deeper than " + std::to_string(maxDepth) + " levels";
        } else if (c == '}' || c == ']') {
            if (depth > 0) --depth;
        }
    }
    return {};
}

}  // namespace tb::json_limits
