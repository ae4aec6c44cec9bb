/*
 * Feeds fixed operand pairs to the add, multiply and subtract functions for power and compares
 * each result with a known value. Small sums come first, then operands that a plain int
 * calculation could not hold.
 */
#include <gtest/gtest.h>

#include <climits>

#include "game/data/Power.h"

using namespace tb;

// Whatever numbers reach it, power arithmetic stays between 0 and the
// maximum (no wrap-round, no undefined overflow).
TEST(Power, EveryOperatorStaysBetweenZeroAndTheMaximum) {
    // For 50000 x 50000 the true product is 2500000000, above INT_MAX, so the row passes only if
    // the limit is applied without wrapping.
    struct Case {
        const char* what;
        int result, expected;
    } cases[] = {
        {"7 + 5", AddPower(7, 5), 12},
        {"7 x 3", MultiplyPower(7, 3), 21},
        {"5 - 9", SubtractPower(5, 9), 0},
        {"5 - 4", SubtractPower(5, 4), 1},
        {"50000 x 50000", MultiplyPower(50000, 50000), kPowerMax},
        {"max + 1", AddPower(kPowerMax, 1), kPowerMax},
        {"INT_MAX + INT_MAX", AddPower(INT_MAX, INT_MAX), kPowerMax},
        {"INT_MIN + INT_MIN", AddPower(INT_MIN, INT_MIN), 0},
        {"INT_MAX x INT_MAX", MultiplyPower(INT_MAX, INT_MAX), kPowerMax},
        {"INT_MIN x INT_MIN", MultiplyPower(INT_MIN, INT_MIN), kPowerMax},
        {"INT_MAX x INT_MIN", MultiplyPower(INT_MAX, INT_MIN), 0},
        {"5 - INT_MIN", SubtractPower(5, INT_MIN), kPowerMax},
        {"INT_MIN - INT_MAX", SubtractPower(INT_MIN, INT_MAX), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
}
