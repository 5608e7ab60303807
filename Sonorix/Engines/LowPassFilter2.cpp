/*
 * Computes the coefficients of a low-pass section, reading sine and cosine from one table shared
 * by all filters. setParameters limits the request and shapes the resonance; setCoefficients takes
 * finished terms directly, for callers that shape their own.
 */
#include "Sonorix/Engines/LowPassFilter2.hpp"

#include <algorithm>
#include <cmath>

namespace SonorixCore {

namespace {
constexpr int sineTableSize = 2048;
constexpr double minimumCutoff = 12.0;
constexpr double minimumResonance = 0.10000000149011612; // the float 0.1
constexpr double maximumResonance = 10.0;
} // namespace

const FunctionTable &filterSineTable()
{
    static const FunctionTable table = [] {
        FunctionTable t;
        t.init(sineTableSize);
        t.sinusoid(1.0f);
        return t;
    }();
    return table;
}

LowPassFilter2::LowPassFilter2()
{
    // Builds the table by now at the latest, so later coefficient updates only read it.
    filterSineTable();
}

void LowPassFilter2::init(double sampleRate)
{
    rateHz = sampleRate;
    x1 = x2 = y1 = y2 = 0;
}

void LowPassFilter2::setParameters(double cutoffHz, double resonance) noexcept
{
    const double fc = std::max(cutoffHz, minimumCutoff);
    const double r = std::clamp(resonance, minimumResonance, maximumResonance);
    const double w = 2.0 * fc / rateHz;
    // In cycles, and kept below half a cycle.
    const double p = w > 0.99 ? 0.495 : 0.5 * w;
    const FunctionTable &sine = filterSineTable();
    const double s = sine.interpolate(p);
    const double c = sine.interpolate(p + 0.25);
    if (r != shapedFor) {
        shapedFor = r;
        resonanceShape = std::pow(r, 1.91);
    }
    setCoefficients(resonanceShape * s, c);
}

void LowPassFilter2::setCoefficients(double k, double c) noexcept
{
    // A k of 0 gives b2 = 1, no damping, and a k of 1 gives b2 = 0.
    const double beta = 0.5 * (1.0 - k) / (1.0 + k);
    const double gamma = (0.5 + beta) * c;
    a1 = 0.5 + beta - gamma;
    // With these gains a constant input comes out at its own level, whatever k and c are.
    a0 = a2 = a1 / 2.0;
    b1 = -2.0 * gamma;
    b2 = 2.0 * beta;
}

} // namespace SonorixCore
