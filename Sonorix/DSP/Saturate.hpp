#pragma once

// The one conversion of a computed count or increment (hold lengths, phase steps, delay
// lengths) to an integer. A plain cast of a negative, huge or NaN float is undefined
// behaviour; this one answers 0 for negative values and NaN and the type's maximum for
// values too large, so an absurd parameter gives an absurd but defined result.

#include <concepts>
#include <limits>

namespace sp::detail {

template <std::integral Int> constexpr Int saturatingCast(double x) noexcept
{
    constexpr double top = static_cast<double>(std::numeric_limits<Int>::max());
    if (!(x > 0.0))
        return 0; // zero, negative or NaN
    if (x >= top)
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(x); // truncation toward zero
}

} // namespace sp::detail
