#pragma once

#include <string>

namespace Foundation {

/// A double as the platform prints it by default: the shortest text that reads back
/// to the same value, with ".0" on whole numbers ("440.0", "261.5", "1e-05", "inf").
std::string describe(double value);

/// A float as the platform prints it: the shortest text that reads back to the same float,
/// in the same notation as `describe` ("0.1", "2.0", "-1.0").
std::string describeFloat(float value);

/// As `describe`, always in plain decimal notation ("0.00001", "100000000000000000000.0").
std::string describePlain(double value);
std::string describePlainFloat(float value);

} // namespace Foundation
