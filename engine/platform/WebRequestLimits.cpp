// The answer size cap shared by both web request backends.
#include "engine/platform/WebRequest.h"

namespace tb {
namespace {
std::size_t& defaultCap() {
    static std::size_t cap = 1u << 20;
    return cap;
}
}  // namespace

void WebRequests::SetDefaultMaxResponseBytes(std::size_t bytes) { defaultCap() = bytes ? bytes : (1u << 20); }
std::size_t WebRequests::DefaultMaxResponseBytes() { return defaultCap(); }

std::string webrequest::TooLargeError(std::size_t cap) {
    return "the answer is larger than " + std::to_string(cap) + " bytes";
}

}  // namespace tb
