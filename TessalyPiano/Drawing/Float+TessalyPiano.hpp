#pragma once

#include <string>

/// The value × 100 (single precision) truncated toward zero, with "%": 0.999 gives "99%".
std::string percentageString(float value);
