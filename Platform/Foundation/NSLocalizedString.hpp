#pragma once

#include <string>

/// The main bundle's translation of a text; no translations ship here, so the key itself.
inline std::string NSLocalizedString(const std::string &key, const std::string &comment)
{
    (void)comment;
    return key;
}
