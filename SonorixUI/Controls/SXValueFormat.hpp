#pragma once

#include <string>

/// A value printed with a printf-style format that may hold at most one floating conversion
/// (flags, width and precision as digits, `%%` anywhere). Any other format would hand printf
/// arguments it does not expect, so it prints with `fallback` instead and, when `warned` is
/// still false, logs once and sets it.
std::string SXFormatValue(const std::string &format, double value, const char *fallback, bool &warned);
