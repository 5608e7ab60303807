#include "Platform/Foundation/NumberText.hpp"

#include <charconv>
#include <cmath>

namespace Foundation {

std::string describe(double value)
{
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    // Fixed notation between 1e-4 and 2^53, exponent form outside, as the platform does.
    const double magnitude = std::fabs(value);
    const bool fixed = magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < 9007199254740992.0);
    char text[64];
    auto result = fixed ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed)
                        : std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    std::string out(text, result.ptr);
    if (fixed && out.find('.') == std::string::npos) {
        out += ".0";
    }
    return out;
}

} // namespace Foundation
