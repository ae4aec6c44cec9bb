#pragma once
#include <cstdint>
#include <string_view>

namespace tb {

// Straight (not premultiplied) colour, components 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    // "#RRGGBB" or "#RRGGBBAA" (the '#' is optional). False on anything else.
    static bool Parse(std::string_view text, Color* out);
    // Constant colours in code; an invalid text gives magenta so it shows.
    static Color Hex(std::string_view text);

    constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr bool operator==(const Color&) const = default;
    // Packed as bytes r, g, b, a in memory order.
    uint32_t Pack() const;
    static constexpr Color Unpack(uint32_t rgba) {
        return {float(rgba & 0xFF) / 255.0f, float((rgba >> 8) & 0xFF) / 255.0f, float((rgba >> 16) & 0xFF) / 255.0f,
                float(rgba >> 24) / 255.0f};
    }

    static Color Lerp(const Color& x, const Color& y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
};

namespace colors {
constexpr Color White{1, 1, 1, 1};
constexpr Color Black{0, 0, 0, 1};
constexpr Color Clear{0, 0, 0, 0};
}  // namespace colors

}  // namespace tb
