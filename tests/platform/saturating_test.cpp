/*
 * Checks that arithmetic and conversion to int32_t stop at the ends of the range instead of
 * wrapping or being undefined. The tests share no state: tables or direct calls give inputs and
 * exact results.
 */
#include "platform/core/Saturating.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace hv::sat {
namespace {

TEST(Saturating, IntegerArithmeticStopsAtTheEnds) {
    struct Case {
        const char* op;
        int32_t a, b, expected;
    };
    // Two rows miss by one: 0 - INT_MIN and INT_MIN * -1 are both 2147483648, one past INT_MAX.
    // 65536 * 65536 is 2^32, which would wrap to 0 in 32 bits.
    const Case cases[] = {
        {"+", 2, 3, 5},
        {"+", INT_MAX, 1, INT_MAX},
        {"+", INT_MIN, -1, INT_MIN},
        {"+", INT_MAX, INT_MIN, -1},
        {"-", 2, 3, -1},
        {"-", INT_MIN, 1, INT_MIN},
        {"-", 0, INT_MIN, INT_MAX},
        {"-", INT_MAX, -1, INT_MAX},
        {"*", -4, 5, -20},
        {"*", INT_MAX, 2, INT_MAX},
        {"*", INT_MIN, -1, INT_MAX},
        {"*", INT_MIN, 2, INT_MIN},
        {"*", 65536, 65536, INT_MAX},
    };
    for (const Case& c : cases) {
        const int32_t got = c.op[0] == '+' ? add(c.a, c.b) : c.op[0] == '-' ? sub(c.a, c.b) : mul(c.a, c.b);
        EXPECT_EQ(got, c.expected) << c.a << " " << c.op << " " << c.b;
    }
}

TEST(Saturating, FloatsTruncateTowardZeroAndClamp) {
    struct Case {
        double value;
        int32_t expected;
    };
    // 2147483520 is the largest float below 2^31 and -2147483904 the next one below -2^31, so both
    // survive the cast to float unchanged. NaN has no nearest end and gives the fallback, 7.
    const Case cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {2147483520.0, 2147483520},
        {2147483648.0, INT_MAX},
        {-2147483648.0, INT_MIN},
        {-2147483904.0, INT_MIN},
        {1e30, INT_MAX},
        {-1e30, INT_MIN},
        {INFINITY, INT_MAX},
        {-INFINITY, INT_MIN},
        {NAN, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(truncate(c.value, 7), c.expected) << c.value << " as double";
        EXPECT_EQ(truncate(static_cast<float>(c.value), 7), c.expected) << c.value << " as float";
    }
}

TEST(Saturating, FloatClampAndFinite) {
    // clamp uses its last argument for NaN alone, while finite replaces infinities too.
    EXPECT_EQ(clamp(2.0f, 0.0f, 1.0f, 0.5f), 1.0f);
    EXPECT_EQ(clamp(-INFINITY, 0.0f, 1.0f, 0.5f), 0.0f);
    EXPECT_EQ(clamp(NAN, 0.0f, 1.0f, 0.5f), 0.5f);
    EXPECT_EQ(clamp(0.25f, 0.0f, 1.0f, 0.5f), 0.25f);
    EXPECT_EQ(finite(INFINITY, 3.0f), 3.0f);
    EXPECT_EQ(finite(NAN, 3.0f), 3.0f);
    EXPECT_EQ(finite(-2.5f, 3.0f), -2.5f);
    EXPECT_EQ(narrow(int64_t{1} << 40), INT_MAX);
    EXPECT_EQ(narrow(-(int64_t{1} << 40)), INT_MIN);
}

}  // namespace
}  // namespace hv::sat
