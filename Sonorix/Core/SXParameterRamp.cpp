/*
 * Computes the in-between values of a running ramp, either on a straight line or along a curve
 * that maps elapsed time to the share of the change made.
 */
#include "Sonorix/Core/SXParameterRamp.hpp"

#include <cmath>

void SXLinearParameterRamp::update(int64_t sampleTime) noexcept
{
    // advanceTo calls this only while 0 <= elapsed < duration, so the divisor is never zero. From
    // 2 to 4 over 100 samples, sample 25 gives 2.5.
    const float fraction = float(sampleTime - startTime) / float(duration);
    value = std::fma(goal - startValue, fraction, startValue);
}

namespace {

enum class Curve { linear, quarterSine, raisedCosine, exponential };

// Type 2 stays near the higher value both ways: halfway, a rise from 0 to 1 is at 0.71 and a fall
// from 1 to 0 at 0.9. Type 1 stays near the lower.
Curve curveFor(int32_t rampType, bool rising) noexcept
{
    switch (rampType) {
    case 3:
        return Curve::raisedCosine;
    case 2:
        return rising ? Curve::quarterSine : Curve::exponential;
    case 1:
        return rising ? Curve::exponential : Curve::quarterSine;
    default:
        return Curve::linear;
    }
}

double curveValue(Curve curve, double x) noexcept
{
    switch (curve) {
    case Curve::quarterSine:
        return std::sin(x * 1.5707963267948966);
    case Curve::raisedCosine:
        return (1.0 - std::cos(x * 3.141592653589793)) * 0.5;
    case Curve::exponential:
        // 1 % of the change on the first sample, all of it at the end.
        return std::pow(0.1, (1.0 - x) * 2.0);
    case Curve::linear:
        break;
    }
    return x;
}

} // namespace

void SXParameterRamp::update(int64_t sampleTime) noexcept
{
    const double x = double(sampleTime - startTime) / double(float(duration));
    const double c = curveValue(curveFor(rampType, goal > startValue), x);
    const float change = goal - startValue;
    value = float(double(startValue) + double(change) * c);
}
