/*
 * Reads hex text into float colours and packs float colours into 32-bit words, leaving alpha
 * unmultiplied.
 */
#include "engine/render/Color.h"

#include <algorithm>

namespace tb {
namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// Writes *out only once all digits have passed, which lets Hex preload magenta and ignore the
// result.
bool Color::Parse(std::string_view t, Color* out) {
    if (!t.empty() && t[0] == '#') t.remove_prefix(1);
    if (t.size() != 6 && t.size() != 8) return false;
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < t.size() / 2; ++i) {
        int hi = HexDigit(t[2 * i]), lo = HexDigit(t[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        c[i] = float(hi * 16 + lo) / 255.0f;
    }
    if (out) *out = {c[0], c[1], c[2], c[3]};
    return true;
}

Color Color::Hex(std::string_view text) {
    Color c{1, 0, 1, 1};
    Parse(text, &c);
    return c;
}

// Clamping keeps each value within its byte, and the added 0.5 rounds to nearest: 0.5 becomes
// 127.5 + 0.5 = 128.
uint32_t Color::Pack() const {
    auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return byte(r) | (byte(g) << 8) | (byte(b) << 16) | (byte(a) << 24);
}

}  // namespace tb
