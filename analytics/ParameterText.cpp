#include "analytics/ParameterText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tb {

namespace {

// Fewest significant digits that read back as the same value; whole
// numbers without an exponent.
template <class T>
std::string Shortest(T value, int maxDigits) {
    if (!std::isfinite(value)) return value != value ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
    char buf[64];
    if (value == std::trunc(value) && std::fabs(value) < T(1e15)) {
        std::snprintf(buf, sizeof buf, "%.0f", double(value));
        return buf;
    }
    for (int digits = 1; digits <= maxDigits; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, double(value));
        if (T(std::strtod(buf, nullptr)) == value) break;
    }
    return buf;
}

}  // namespace

std::string FloatDefaultText(float value) { return Shortest(value, 9); }
std::string DoubleDefaultText(double value) { return Shortest(value, 17); }

std::optional<AnalyticsValue> TypedValue(const Parameter& p) {
    if (p.is_int_value) return AnalyticsValue::Int(p.int_value);
    if (p.is_float_value) {
        // Recorded as the decimal the float stands for, not its binary widening.
        return AnalyticsValue::Float(std::strtod(FloatDefaultText(p.float_value).c_str(), nullptr));
    }
    if (p.is_string_value) return AnalyticsValue::Text(p.string_value);
    return std::nullopt;
}

std::optional<std::string> TextValue(const Parameter& p) {
    if (p.is_int_value) return std::to_string(p.int_value);
    if (p.is_float_value) return FloatDefaultText(p.float_value);
    if (p.is_string_value) return p.string_value;
    return std::nullopt;
}

}  // namespace tb
