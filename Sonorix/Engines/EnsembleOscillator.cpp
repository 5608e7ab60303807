/*
 * Sets up what getSamples reads for each sample: every phase's step, wave level and pair of gains.
 * setPhases changes only the count, so setPanSpread and setFrequency must run again after it, and
 * setFrequency also after spreadCents changes.
 */
#include "Sonorix/Engines/EnsembleOscillator.hpp"

#include "Sonorix/Engines/OscillatorPhase.hpp"

#include <algorithm>
#include <cmath>

namespace SonorixCore {

std::mt19937 &ensembleRandom()
{
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

void EnsembleOscillator::init(double sampleRate, const WaveStack *stack)
{
    rateHz = sampleRate;
    sharedWaveStack = stack;
    phaseCount = 1;
    phaseStepMultiplier = 1.0f;
    for (int i = 0; i < maxPhases; ++i) {
        // All ten phases get a random start, so those that setPhases adds later are already
        // scattered. Their steps stay 0 until setFrequency runs.
        phase[i] = dis(ensembleRandom());
        phaseStep[i] = 0.0f;
        octave[i] = 0;
        leftOut[i] = false;
        leftGain[i] = rightGain[i] = 0.5f;
    }
}

void EnsembleOscillator::setPhases(int count) noexcept
{
    phaseCount = std::clamp(count, 0, maxPhases);
}

void EnsembleOscillator::setPanSpread(float spread) noexcept
{
    const int n = phaseCount;
    if (n == 0) {
        return;
    }
    const float g = 1.0f / float(n);
    if (n == 1) {
        leftGain[0] = rightGain[0] = 0.5f * g;
        return;
    }
    spread = std::clamp(spread, 0.0f, 1.0f);
    // Three phases at spread 1 give a step of 1 and pans of −1, 0 and 1, so the right gains are 0,
    // 1/6 and 1/3.
    const float step = 2.0f * spread / float(n - 1);
    float pan = -spread;
    for (int i = 0; i < n; ++i) {
        const float p = (pan + 1.0f) * 0.5f;
        rightGain[i] = g * p;
        leftGain[i] = g * (1.0f - p);
        pan += step;
    }
}

void EnsembleOscillator::setFrequency(float frequency) noexcept
{
    const int n = phaseCount;
    if (n == 0) {
        return;
    }
    double d = frequency / rateHz;
    const auto place = [this](int i, double increment) {
        phaseStep[i] = float(increment);
        const int level = WaveStack::levelFor(phaseStep[i]);
        // A phase at half the sample rate or above has no level to read: it is left out
        // and holds, like a drawbar harmonic.
        leftOut[i] = level >= WaveStack::levelCount;
        // Level 0 keeps the index valid while the phase is left out.
        octave[i] = leftOut[i] ? 0 : level;
    };
    if (n == 1) {
        place(0, d);
        return;
    }
    const double stepCents = spreadCents / double(n - 1);
    const double ratio = std::pow(2.0, stepCents / 1200.0);
    // Half a step, taken off n − 1 times, lowers the first phase by half the whole spread. Three
    // phases over 20 cents start at −10, then go to 0 and +10.
    const double half = std::pow(2.0, stepCents / 2400.0);
    for (int i = 0; i < n - 1; ++i) {
        d /= half;
    }
    for (int i = 0; i < n; ++i) {
        place(i, d);
        d *= ratio;
    }
}

} // namespace SonorixCore
