#pragma once

#include "Sonorix/Engines/FusedMultiplyAdd.hpp"

#include "Sonorix/Engines/OscillatorPhase.hpp"
#include "Sonorix/Engines/WaveStack.hpp"

#include <array>

namespace SonorixCore {

/// Sixteen harmonics of one waveform with their own levels, like an organ's drawbars; mono.
/// Harmonic i is partial i + 1 of the played frequency.
struct DrawbarsOscillator {
    static constexpr int harmonicCount = 16;

    double rateHz = 44100;
    const WaveStack *sharedWaveStack = nullptr;
    std::array<int, harmonicCount> octave{};
    std::array<float, harmonicCount> phase{};
    std::array<float, harmonicCount> phaseStep{};
    /// The levels read; the oscillator's own until the owner points it at shared ones.
    const float *levelTables = nullptr;
    std::array<float, harmonicCount> ownLevels{};
    /// Harmonics at or above half the sample rate for the current note.
    std::array<bool, harmonicCount> leftOut{};
    float phaseStepMultiplier = 1.0f;

    void init(double sampleRate, const WaveStack *stack) noexcept;
    void setFrequency(float frequency) noexcept;
    /// The sum of the audible harmonics; a harmonic at level 0 neither sounds nor moves.
    float getSample() noexcept;
    /// Adds the sample times the gain to both sides; a gain of 0 moves nothing.
    SX_INLINE_INTO_CLONES void getSamples(float *left, float *right, float gain) noexcept
    {
        if (gain == 0.0f) {
            return;
        }
        const float s = getSample() * gain;
        *left += s;
        *right += s;
    }
};

SX_INLINE_INTO_CLONES inline float DrawbarsOscillator::getSample() noexcept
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
