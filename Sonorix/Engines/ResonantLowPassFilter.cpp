/*
 * Derives the coefficients of a two-pole low-pass section from cutoff and damping, reading sine
 * and cosine from a shared table. init sets the rate and clears the history; setParameters then
 * works for that rate and leaves its results for process.
 */
#include "Sonorix/Engines/ResonantLowPassFilter.hpp"

#include "Sonorix/Engines/LowPassFilter2.hpp"
#include "Sonorix/Engines/OscillatorPhase.hpp"

#include <algorithm>
#include <cmath>

namespace SonorixCore {

float sineLookup(float x) noexcept
{
    const FunctionTable &table = filterSineTable();
    return interpolateCycle(table.table.data(), table.size, x);
}

ResonantLowPassFilter::ResonantLowPassFilter()
{
    filterSineTable();
}

void ResonantLowPassFilter::init(double sampleRate) noexcept
{
    rateHz = sampleRate;
    x1 = x2 = y1 = y2 = 0;
    // Clamped settings are positive, so −1 makes the next one compute coefficients for the new
    // rate.
    previousCutoff = previousLinearResonance = -1;
}

void ResonantLowPassFilter::setParameters(double cutoffHz, double resLinear) noexcept
{
    if (cutoffHz == previousCutoff && resLinear == previousLinearResonance) {
        return;
    }
    // Written so that a value that is not a number takes the bound it cannot pass.
    const double c = cutoffHz >= lowestCutoff ? cutoffHz : lowestCutoff;
    const double r = resLinear >= leastDamping ? std::min(resLinear, mostDamping) : double(leastDamping);
    previousCutoff = c;
    previousLinearResonance = r;

    const double t = 2.0 * c / rateHz;
    // Cycles per sample, capped just under one half: 11025 Hz at 44100 gives 0.25, where s is 1
    // and k, a quarter cycle on, is 0.
    const float theta = t > 0.99 ? 0.495f : float(t * 0.5);
    const double s = sineLookup(theta);
    const double d = r * 0.5 * s;
    const double beta = 0.5 * (1.0 - d) / (1.0 + d);
    const double k = sineLookup(theta + 0.25f);
    const double gamma = (0.5 + beta) * k;
    const double alpha = (0.5 + beta - gamma) * 0.25;
    a0 = 2.0 * alpha;
    a1 = 4.0 * alpha;
    a2 = 2.0 * alpha;
    b1 = -2.0 * gamma;
    b2 = 2.0 * beta;
}

} // namespace SonorixCore
