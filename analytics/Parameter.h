#pragma once
// One analytics parameter. When sent, the first set flag in the order int,
// float, text decides its type; a parameter with no flag set is skipped.
#include <cstdint>
#include <string>
#include <utility>

namespace tb {

struct Parameter {
    std::string key;
    std::string string_value;
    std::int32_t int_value = -1;
    float float_value = -1.0f;
    bool is_int_value = false;
    bool is_float_value = false;
    bool is_string_value = false;

    Parameter() = default;
    Parameter(std::string key_, std::string value)
        : key(std::move(key_)), string_value(std::move(value)), is_string_value(true) {}
    Parameter(std::string key_, const char* value) : Parameter(std::move(key_), std::string(value ? value : "")) {}
    Parameter(std::string key_, std::int32_t value) : key(std::move(key_)), int_value(value), is_int_value(true) {}
    Parameter(std::string key_, float value) : key(std::move(key_)), float_value(value), is_float_value(true) {}
    Parameter(std::string key_, double value) : Parameter(std::move(key_), static_cast<float>(value)) {}
    Parameter(std::string key_, std::int32_t i, float f, std::string s)
        : key(std::move(key_)),
          string_value(std::move(s)),
          int_value(i),
          float_value(f),
          is_int_value(true),
          is_float_value(true),
          is_string_value(true) {}
};

}  // namespace tb
