#include "analytics/ParameterText.h"

#include <charconv>
#include <cstdlib>

namespace tb {

std::string FloatDefaultText(float value) {
    char buf[48];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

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
