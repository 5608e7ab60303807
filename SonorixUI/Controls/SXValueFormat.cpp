/*
 * Prints a number with a format string that is only known at run time. The format is scanned
 * first, and only one that takes at most a single double reaches snprintf; otherwise the caller's
 * fallback is used, which is not scanned itself.
 */
#include "SonorixUI/Controls/SXValueFormat.hpp"

#include "Sonorix/Internals/SXLog.hpp"

#include <cctype>
#include <cstdio>
#include <vector>

namespace {

// True for text with no conversion or exactly one of f F e E g G a A (an `l` before it allowed).
bool takesOneDouble(const std::string &format)
{
    int conversions = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            continue;
        }
        if (++i >= format.size()) {
            return false;
        }
        if (format[i] == '%') {
            continue;
        }
        while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos) {
            ++i;
        }
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) {
            ++i;
        }
        if (i < format.size() && format[i] == '.') {
            ++i;
            while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) {
                ++i;
            }
        }
        if (i < format.size() && format[i] == 'l') {
            ++i;
        }
        // Whatever the steps above did not consume must be the conversion letter: "%.2f" passes,
        // while "%d", "%s" and "%*f" fail here.
        if (i >= format.size() || std::string_view("fFeEgGaA").find(format[i]) == std::string_view::npos) {
            return false;
        }
        ++conversions;
    }
    return conversions <= 1;
}

std::string print(const char *format, double value)
{
    // The first call only measures. "%.1f" with 2.5 gives n = 3, so the buffer holds 4 with the
    // terminator; an error or empty result gives an empty string.
    int n = std::snprintf(nullptr, 0, format, value);
    if (n <= 0) {
        return {};
    }
    std::vector<char> text(static_cast<std::size_t>(n) + 1);
    std::snprintf(text.data(), text.size(), format, value);
    return std::string(text.data(), static_cast<std::size_t>(n));
}

} // namespace

std::string SXFormatValue(const std::string &format, double value, const char *fallback, bool &warned)
{
    if (takesOneDouble(format)) {
        return print(format.c_str(), value);
    }
    // The flag belongs to the caller, so each flag gets its own single warning.
    if (!warned) {
        warned = true;
        SXLog({"The value format", format, "does not take one number; printing with", fallback});
    }
    return print(fallback, value);
}
