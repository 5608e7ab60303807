#pragma once

// Limits for parameters that enter a formula with a singular point. std::fmax and std::fmin
// drop a NaN operand, so NaN lands on the lower bound.

#include <cmath>

namespace sp::detail {

/// Highest frequency a filter design is asked for, as a fraction of the sample rate: tangent
/// prewarps and sr / f periods are singular at exactly one half.
inline constexpr float kBelowNyquist = 0.499f;

/// 0 … just below half the rate; NaN and −∞ count as 0. Comparisons rather than the library's
/// fmin and fmax, which are calls: the same result, NaN dropped as they drop it.
inline float clampFrequency(float f, float sampleRate) noexcept
{
    const float low = f > 0.0f ? f : 0.0f;
    const float high = kBelowNyquist * sampleRate;
    return high < low ? high : low;
}

/// At least `floor`; NaN counts as `floor`.
inline float atLeast(float x, float floor) noexcept
{
    return x > floor ? x : floor;
}

} // namespace sp::detail
