#include "Sonorix/Engines/DrawbarsOscillator.hpp"

#include "Sonorix/Engines/OscillatorPhase.hpp"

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
        leftOut[i] = level >= WaveStack::levelCount;
        octave[i] = leftOut[i] ? 0 : level;
    }
}

float DrawbarsOscillator::getSample() noexcept
{
    float sum = 0.0f;
    for (int i = 0; i < harmonicCount; ++i) {
        const float level = levelTables[i];
        if (level == 0.0f || leftOut[i]) {
            continue;
        }
        sum += level * sharedWaveStack->interp(octave[i], phase[i]);
        phase[i] = advancePhase(phase[i], phaseStepMultiplier, phaseStep[i]);
    }
    return sum;
}

} // namespace SonorixCore
