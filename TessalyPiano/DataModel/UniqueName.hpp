#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// The name itself when it is free among the existing names; otherwise the name with a space
/// and the first number that makes it free, counting on from a number that already ends it.
std::string uniqueName(const std::string &name, const std::vector<std::string> &existingNames);

/// a modulo n in 0 … n − 1 for a count n > 0 (so −1 gives n − 1).
std::int64_t positiveModulo(std::int64_t a, std::int64_t n);
