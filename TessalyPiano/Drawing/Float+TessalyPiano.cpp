#include "TessalyPiano/Drawing/Float+TessalyPiano.hpp"

#include <cmath>
#include <limits>

std::string percentageString(float value)
{
    const float hundredfold = value * 100.0f;
    // Parameters are 0 … 1; a value beyond an integer's reach shows the nearest one it has.
    if (std::isnan(hundredfold)) {
        return "0%";
    }
    const double t = std::trunc(double(hundredfold));
    const double lo = double(std::numeric_limits<long>::min()), hi = double(std::numeric_limits<long>::max());
    const long whole = t <= lo ? std::numeric_limits<long>::min()
                       : t >= hi ? std::numeric_limits<long>::max()
                                 : long(t);
    return std::to_string(whole) + "%";
}
