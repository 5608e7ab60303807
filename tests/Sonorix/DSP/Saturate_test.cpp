/*
 * Runs one table of doubles through saturatingCast as int32_t and uint32_t, then tries a narrower
 * and a wider type: fractions drop towards zero, excess clamps to the nearest limit and NaN gives
 * 0.
 */
#include "Sonorix/DSP/Saturate.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(SaturatingCast, OutOfRangeValuesSaturateInsteadOfWrapping)
{
    using sp::detail::saturatingCast;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x;
        int32_t asInt32;
        uint32_t asUint32;
    };
    const Case cases[] = {
        {0.0, 0, 0},
        {2.9, 2, 2},
        {4411.0, 4411, 4411},
        {-0.5, 0, 0},
        {-1e20, 0, 0},
        {nan, 0, 0},
        {-inf, 0, 0},
        {2147483646.5, 2147483646, 2147483646u},
        {2147483647.0, 2147483647, 2147483647u},
        {3e9, 2147483647, 3000000000u},
        {1e30, 2147483647, 4294967295u},
        {inf, 2147483647, 4294967295u},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(saturatingCast<int32_t>(c.x), c.asInt32) << c.x;
        EXPECT_EQ(saturatingCast<uint32_t>(c.x), c.asUint32) << c.x;
    }
    EXPECT_EQ(saturatingCast<int16_t>(1e6), 32767);
    // The largest int64_t has no exact double and rounds up to 2^63, so the upper limit needs its
    // own check at this width.
    EXPECT_EQ(saturatingCast<int64_t>(1e300), std::numeric_limits<int64_t>::max());
}

} // namespace
