#pragma once

// Arithmetic of the 24-bit table phase shared by the table oscillators. Phases advance in
// unsigned arithmetic, so that any increment wraps instead of overflowing, and increments
// are brought into range before they become integers, so that an absurd frequency gives an
// absurd pitch, never undefined behaviour.

#include "Sonorix/DSP/FunctionTable.hpp"

#include <cmath>
#include <cstdint>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace sp::detail {

inline constexpr float phaseRange = 16777216.0f; // 2^24
inline constexpr float integerLimit = 2147483648.0f;

/// Only the low 24 bits of an increment matter; larger or non-finite values are folded first.
inline float foldIncrement(float x) noexcept
{
    const double folded = std::fmod(static_cast<double>(x), static_cast<double>(phaseRange));
    return std::isnan(folded) ? 0.0f : static_cast<float>(folded);
}

/// Increment rounded to the nearest integer, ties to even.
inline int32_t roundedIncrement(float x) noexcept
{
    if (!(std::fabs(x) < integerLimit))
        x = foldIncrement(x);
#if defined(__SSE__) || defined(__x86_64__)
    return _mm_cvtss_si32(_mm_set_ss(x)); // lrint's own rounding, without the call
#else
    return static_cast<int32_t>(std::lrint(x));
#endif
}

/// Increment truncated toward zero.
inline int32_t truncatedIncrement(float x) noexcept
{
    if (!(std::fabs(x) < integerLimit))
        x = foldIncrement(x);
    return static_cast<int32_t>(x);
}

inline int32_t advance(int32_t phase, int32_t increment, uint32_t mask = SP_FT_PHMASK) noexcept
{
    return static_cast<int32_t>((static_cast<uint32_t>(phase) + static_cast<uint32_t>(increment)) & mask);
}

/// Start phase in cycles to a 24-bit phase: the absolute value's fraction of a cycle.
inline int32_t phaseFromCycles(float cycles) noexcept
{
    const double fraction = std::fmod(std::fabs(static_cast<double>(cycles)), 1.0);
    if (std::isnan(fraction))
        return 0;
    return static_cast<int32_t>(fraction * phaseRange) & static_cast<int32_t>(SP_FT_PHMASK);
}

} // namespace sp::detail
