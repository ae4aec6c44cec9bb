/*
 * Maps progress to eased progress and converts between curves and their content names. Evaluate
 * clamps its input, then picks a formula; the bounce and elastic families are all built from one
 * "out" function each by mirroring and halving. The name table and the enum expand from the same
 * list, so a curve's value is also its index in the table.
 */
#include "engine/core/Ease.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace tb {
namespace {
constexpr float kPi = 3.14159265358979f;

// Four parabolas of the same steepness. Since n = d * d, the first reaches 1 at t = 1/d (about
// 0.364); the later ones dip to 0.75, 0.9375 and 0.984375 and meet at 1.
float bounceOut(float t) {
    const float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

float elasticOut(float t) {
    // The ends are exact here because the formula leaves about 0.0005 over at t = 1. In between it
    // overshoots: t = 0.15 gives about 1.354.
    if (t <= 0 || t >= 1) return t <= 0 ? 0.0f : 1.0f;
    return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * (2 * kPi / 3)) + 1;
}

constexpr std::array<std::string_view, kEaseCount> kNames = {
#define TB_EASE_NAME(n) #n,
    TB_EASES(TB_EASE_NAME)
#undef TB_EASE_NAME
};
}  // namespace

float Evaluate(Ease e, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // c3 = c1 + 1 makes easeInBack end on c3 - c1 = 1; changing one without the other moves the
    // end point. c2 does the same job for the in-out form.
    const float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1;
    switch (e) {
        case Ease::linear: return t;
        case Ease::easeInQuad: return t * t;
        case Ease::easeOutQuad: return 1 - (1 - t) * (1 - t);
        // The in-out curves join two halves at 0.5, where both formulas must agree: here 2 * 0.25
        // and 1 - 1/2 both give 0.5.
        case Ease::easeInOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
        case Ease::easeInCubic: return t * t * t;
        case Ease::easeOutCubic: return 1 - std::pow(1 - t, 3.0f);
        case Ease::easeInOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
        case Ease::easeInQuart: return t * t * t * t;
        case Ease::easeOutQuart: return 1 - std::pow(1 - t, 4.0f);
        case Ease::easeInOutQuart: return t < 0.5f ? 8 * std::pow(t, 4.0f) : 1 - std::pow(-2 * t + 2, 4.0f) / 2;
        case Ease::easeInQuint: return std::pow(t, 5.0f);
        case Ease::easeOutQuint: return 1 - std::pow(1 - t, 5.0f);
        case Ease::easeInOutQuint: return t < 0.5f ? 16 * std::pow(t, 5.0f) : 1 - std::pow(-2 * t + 2, 5.0f) / 2;
        case Ease::easeInSine: return 1 - std::cos(t * kPi / 2);
        case Ease::easeOutSine: return std::sin(t * kPi / 2);
        case Ease::easeInOutSine: return -(std::cos(kPi * t) - 1) / 2;
        // 2^-10 is about 0.001, not 0, so the start is set by hand; easeOutExpo does the same for
        // its end.
        case Ease::easeInExpo: return t <= 0 ? 0.0f : std::pow(2.0f, 10 * t - 10);
        case Ease::easeOutExpo: return t >= 1 ? 1.0f : 1 - std::pow(2.0f, -10 * t);
        case Ease::easeInOutExpo:
            if (t <= 0 || t >= 1) return t;
            return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
        case Ease::easeInCirc: return 1 - std::sqrt(1 - t * t);
        case Ease::easeOutCirc: return std::sqrt(1 - (t - 1) * (t - 1));
        case Ease::easeInOutCirc:
            return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                            : (std::sqrt(1 - std::pow(-2 * t + 2, 2.0f)) + 1) / 2;
        case Ease::spring:
            // Overshoots and settles on 1.
            return (std::sin(t * kPi * (0.2f + 2.5f * t * t * t)) * std::pow(1 - t, 2.2f) + t) * (1 + 1.2f * (1 - t));
        // An "in" curve is the "out" curve turned around: t = 0.25 gives 1 - bounceOut(0.75),
        // about 0.027.
        case Ease::easeInBounce: return 1 - bounceOut(1 - t);
        case Ease::easeOutBounce: return bounceOut(t);
        case Ease::easeInOutBounce: return t < 0.5f ? (1 - bounceOut(1 - 2 * t)) / 2 : (1 + bounceOut(2 * t - 1)) / 2;
        case Ease::easeInBack: return c3 * t * t * t - c1 * t * t;
        case Ease::easeOutBack: return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
        case Ease::easeInOutBack:
            return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c2 + 1) * 2 * t - c2)) / 2
                            : (std::pow(2 * t - 2, 2.0f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
        case Ease::easeInElastic: return 1 - elasticOut(1 - t);
        case Ease::easeOutElastic: return elasticOut(t);
        case Ease::easeInOutElastic:
            return t < 0.5f ? (1 - elasticOut(1 - 2 * t)) / 2 : (1 + elasticOut(2 * t - 1)) / 2;
        case Ease::punch:
            // A hit that swings past the end a few times, dying out.
            if (t <= 0 || t >= 1) return t <= 0 ? 0.0f : 1.0f;
            // The sine makes three full swings whose size shrinks with 1 - t. At t = 0.25 the
            // result is 0.25 - 0.375 = -0.125, so callers must accept values below 0.
            return t + std::sin(t * kPi * 6) * (1 - t) * 0.5f;
    }
    return t;
}

// The index is not checked, so e must be one of the listed curves.
std::string_view EaseName(Ease e) { return kNames[static_cast<size_t>(e)]; }

std::optional<Ease> EaseFromName(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i) {
        std::string_view n = kNames[i];
        if (n == name) return static_cast<Ease>(i);
        // Matching is case-sensitive. The length test keeps an empty name from matching through
        // the short form.
        if (n.size() > 4 && n.substr(0, 4) == "ease" && n.substr(4) == name) return static_cast<Ease>(i);
    }
    return std::nullopt;
}

}  // namespace tb
