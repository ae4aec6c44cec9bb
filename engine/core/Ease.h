#pragma once
// The standard easing curves, by the names designers write in content.
#include <optional>
#include <string_view>

namespace tb {

#define TB_EASES(X)                                                                                     \
    X(easeInQuad) X(easeOutQuad) X(easeInOutQuad) X(easeInCubic) X(easeOutCubic) X(easeInOutCubic)      \
    X(easeInQuart) X(easeOutQuart) X(easeInOutQuart) X(easeInQuint) X(easeOutQuint) X(easeInOutQuint)   \
    X(easeInSine) X(easeOutSine) X(easeInOutSine) X(easeInExpo) X(easeOutExpo) X(easeInOutExpo)         \
    X(easeInCirc) X(easeOutCirc) X(easeInOutCirc) X(linear) X(spring) X(easeInBounce) X(easeOutBounce)  \
    X(easeInOutBounce) X(easeInBack) X(easeOutBack) X(easeInOutBack) X(easeInElastic) X(easeOutElastic) \
    X(easeInOutElastic) X(punch)

enum class Ease {
#define TB_EASE_MEMBER(n) n,
    TB_EASES(TB_EASE_MEMBER)
#undef TB_EASE_MEMBER
};

constexpr int kEaseCount = 33;

// Eased progress for t in [0, 1]. Every curve starts at 0 and ends at 1;
// back, elastic, spring and punch overshoot in between.
float Evaluate(Ease ease, float t);
std::string_view EaseName(Ease ease);
// Accepts "easeOutBack" and the short "OutBack"; nullopt for unknown names.
std::optional<Ease> EaseFromName(std::string_view name);

}  // namespace tb
