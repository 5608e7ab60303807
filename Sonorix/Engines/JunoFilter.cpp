#include "Sonorix/Engines/JunoFilter.hpp"

#include "Sonorix/Engines/LowPassFilter2.hpp"

#include <algorithm>
#include <cmath>

namespace SonorixCore {

namespace {
constexpr double smoothing = 0.1;
constexpr double minimumCutoff = 12.0;
constexpr double minimumResonance = 0.10000000149011612; // the float 0.1
constexpr double maximumResonance = 10.0;
} // namespace

JunoFilter::JunoFilter() { filterSineTable(); }

void JunoFilter::init(double sampleRate)
{
    rateHz = sampleRate;
    x1 = x2 = y1 = y2 = 0;
    u1 = z1 = z2 = 0;
    previousCutoff = previousResonance = -1;
}

void JunoFilter::setParameters(double cutoffHz, double resonance) noexcept
{
    // The previous values are the smoothed cutoff and shaped resonance, so while the
    // smoothing still moves, this comparison fails and the coefficients follow.
    if (cutoffHz == previousCutoff && resonance == previousResonance) {
        return;
    }
    double s = smoothedCutoff == 0.0 ? cutoffHz : smoothedCutoff;
    s += smoothing * (cutoffHz - s);
    s = std::max(s, minimumCutoff);
    smoothedCutoff = s;
    const double r = std::max(std::pow(std::min(resonance, maximumResonance), 1.1), minimumResonance);
    previousCutoff = s;
    previousResonance = r;
    computeCoefficients(rateHz);
}

void JunoFilter::computeCoefficients(double sampleRate) noexcept
{
    if (sampleRate != rateHz) {
        rateHz = sampleRate;
    }
    const double w = std::min(2.0 * previousCutoff / sampleRate, 0.99);
    const float p = float(0.5 * w);
    const FunctionTable &sine = filterSineTable();
    const double s = sine.interpolate(p);
    const double c = sine.interpolate(double(p) + 0.25);
    const double k = previousResonance * 0.505 * s;
    const double beta = 0.5 * (1.0 - k) / (1.0 + k);
    const double gamma = (0.5 + beta) * c;
    a1 = 0.5 + beta - gamma;
    a0 = a2 = a1 / 2.0;
    b1 = -2.0 * gamma;
    b2 = 2.0 * beta;
    c0 = a0;
    c1 = a1;
    d1 = b1;
    d2 = b2;
}

} // namespace SonorixCore
