#pragma once
// Power arithmetic. Powers are whole numbers from 0 to kPowerMax: every
// result is worked out in 64 bits and held inside that range, so a long run
// of multipliers tops out at the maximum instead of wrapping round, and the
// label never has to show a sign.
#include <algorithm>
#include <cstdint>

namespace tb {

// The largest power a character can reach (nine digits fit every label).
inline constexpr int kPowerMax = 999'999'999;

inline int ClampPower(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, 0, kPowerMax));
}

// A fight won or a "+" item: the sum.
inline int AddPower(int power, int gain) {
    return ClampPower(static_cast<std::int64_t>(power) + gain);
}

// A trap: the difference, never below 0.
inline int SubtractPower(int power, int damage) {
    return ClampPower(static_cast<std::int64_t>(power) - damage);
}

// An "x" item: the product.
inline int MultiplyPower(int power, int factor) {
    return ClampPower(static_cast<std::int64_t>(power) * factor);
}

}  // namespace tb
