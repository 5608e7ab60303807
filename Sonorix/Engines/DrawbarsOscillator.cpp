/*
 * Prepares sixteen harmonic phase steps and picks each one's wave table level, which getSample
 * then reads.
 */
#include "Sonorix/Engines/DrawbarsOscillator.hpp"

namespace SonorixCore {

void DrawbarsOscillator::init(double sampleRate, const WaveStack *stack) noexcept
{
    rateHz = sampleRate;
    sharedWaveStack = stack;
    phaseStepMultiplier = 1.0f;
    phase.fill(0.0f);
    phaseStep.fill(0.0f);
    ownLevels.fill(0.0f);
    octave.fill(0);
    leftOut.fill(false);
    levelTables = ownLevels.data();
}

void DrawbarsOscillator::setFrequency(float frequency) noexcept
{
    const float base = float(frequency / rateHz);
    for (int i = 0; i < harmonicCount; ++i) {
        phaseStep[i] = base * float(i + 1);
        const int level = WaveStack::levelFor(phaseStep[i]);
        // A level past the last table silences the harmonic, and its octave falls back to 0 to
        // stay a valid index.
        leftOut[i] = level >= WaveStack::levelCount;
        octave[i] = leftOut[i] ? 0 : level;
    }
}

} // namespace SonorixCore
