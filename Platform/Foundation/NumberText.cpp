/*
 * Turns floating-point numbers into their shortest round-trip text, with one template choosing the
 * notation and four thin wrappers setting its limits.
 */
#include "Platform/Foundation/NumberText.hpp"

#include <charconv>
#include <cmath>

namespace Foundation {

namespace {

template <class Real> std::string shortestText(Real value, double limit, bool plain = false)
{
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    // Fixed notation between 1e-4 and the largest exact integer, exponent form outside, as the
    // platform does.
    const double magnitude = std::fabs(static_cast<double>(value));
    const bool fixed = plain || magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < limit);
    char text[64];
    auto result = fixed ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed)
                        : std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    std::string out(text, result.ptr);
    // Fixed notation writes whole numbers without a point, so 440 becomes "440.0"; exponent text
    // such as "1e-05" is left as it is.
    if (fixed && out.find('.') == std::string::npos) {
        out += ".0";
    }
    return out;
}

} // namespace

std::string describe(double value)
{
    // The limit is 2^53 and is itself outside the fixed range.
    return shortestText(value, 9007199254740992.0);
}

std::string describeFloat(float value)
{
    // The limit is 2^24. The value stays a float: widened to double first, 0.1f would print as
    // "0.10000000149011612".
    return shortestText(value, 16777216.0);
}

std::string describePlain(double value)
{
    return shortestText(value, 0.0, true);
}

std::string describePlainFloat(float value)
{
    return shortestText(value, 0.0, true);
}

} // namespace Foundation
