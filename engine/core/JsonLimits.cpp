#include "engine/core/JsonLimits.h"

namespace tb::json_limits {

std::string Check(std::string_view text, std::size_t maxBytes, int maxDepth) {
    if (text.size() > maxBytes) return "larger than " + std::to_string(maxBytes) + " bytes";
    // Brackets outside strings; malformed texts are the parser's business.
    // Every content file passes here before it is parsed, so strings are
    // skipped a run at a time rather than a character at a time.
    int depth = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char c = *p++;
        if (c == '"') {
            while (p < end) {
                const char* stop = p;
                while (stop < end && *stop != '"' && *stop != '\\') ++stop;
                if (stop == end) return {};  // unterminated: the parser says so
                if (*stop == '"') {
                    p = stop + 1;
                    break;
                }
                if (end - stop < 2) return {};
                p = stop + 2;  // an escape and the character it escapes
            }
        } else if (c == '{' || c == '[') {
            if (++depth > maxDepth) return "nested deeper than " + std::to_string(maxDepth) + " levels";
        } else if (c == '}' || c == ']') {
            if (depth > 0) --depth;
        }
    }
    return {};
}

}  // namespace tb::json_limits
