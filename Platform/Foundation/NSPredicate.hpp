#pragma once

#include <string>
#include <utility>

/// A query as text. Who evaluates it decides which forms it understands.
struct NSPredicate {
    std::string predicateFormat;
    static NSPredicate predicateWithFormat(std::string format) { return NSPredicate{std::move(format)}; }
};
