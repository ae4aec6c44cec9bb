/*
 * Vets a request's options before a backend acts on them, without touching the network. Check
 * looks at the URL, then the method, then the headers, and returns the first problem as text;
 * EffectiveTimeout replaces an unusable timeout instead of refusing it.
 */
#pragma once
// Checks shared by the web request backends (not for game code).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <string_view>

#include "engine/platform/WebRequest.h"

namespace tb::webrequest {

inline bool EqualsNoCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because this form of std::equal takes b to be at least as long
    // as a.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

inline bool IsToken(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u)) continue;
        if (std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos) return false;
    }
    return true;
}

// Zero, negative, infinite and NaN values all become 10 seconds.
inline double EffectiveTimeout(double seconds) { return std::isfinite(seconds) && seconds > 0 ? seconds : 10.0; }

// Empty when the request may go out; otherwise why not.
inline std::string Check(const WebRequestOptions& o) {
    const std::string_view url = o.url;
    for (char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) return "bad URL (blank or control character): only http and https addresses";
    }
    const std::size_t colon = url.find("://");
    const std::string_view scheme = colon == std::string_view::npos ? std::string_view() : url.substr(0, colon);
    if (!EqualsNoCase(scheme, "http") && !EqualsNoCase(scheme, "https")) {
        return "bad URL \"" + std::string(url.substr(0, 200)) + "\": only http and https addresses";
    }
    const std::string_view rest = url.substr(colon + 3);
    if (rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#') {
        return "bad URL \"" + std::string(url.substr(0, 200)) + "\": no host";
    }
    // The browser backend has room for 31 characters; no real method is longer.
    if (!IsToken(o.method) || o.method.size() > 31) return "bad method \"" + o.method.substr(0, 40) + "\"";
    for (const auto& [name, value] : o.headers) {
        if (!IsToken(name)) return "bad header name \"" + name.substr(0, 40) + "\"";
        for (char c : value) {
            // A line break would end the header early and let the value add another; a zero byte
            // would cut it short as a C string.
            if (c == '\r' || c == '\n' || c == '\0') return "bad value of header \"" + name + "\"";
        }
    }
    return {};
}

}  // namespace tb::webrequest
