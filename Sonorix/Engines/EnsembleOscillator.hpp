#pragma once

#include "Sonorix/Engines/FusedMultiplyAdd.hpp"

#include "Sonorix/Engines/OscillatorPhase.hpp"
#include "Sonorix/Engines/WaveStack.hpp"

#include <array>
#include <cstdint>
#include <random>

namespace SonorixCore {

/// Uniform floats in [0, 1) from a 32-bit draw: draw × 2^−32. The few largest draws, which
/// round to 1 in float, give the float just below 1.
struct UnitDistribution {
    float operator()(std::mt19937 &generator) const noexcept
    {
        const float value = float(double(generator()) * 0x1p-32);
        return value < 1.0f ? value : 0x1.fffffep-1f;
    }
};

/// The start phases of every ensemble oscillator of the process: one generator, seeded once
/// from the system's random device. Tests reseed it.
std::mt19937 &ensembleRandom();
inline constexpr UnitDistribution dis{};

/// Up to ten detuned copies ("phases") of one waveform, spread evenly in cents around the
/// note and across the stereo field.
struct EnsembleOscillator {
    static constexpr int maxPhases = 10;

    double rateHz = 44100;
    const WaveStack *sharedWaveStack = nullptr;
    int phaseCount = 1;
    /// Cents between the lowest and the highest phase; written by the owner.
    float spreadCents = 0.0f;
    std::array<int, maxPhases> octave{};
    std::array<float, maxPhases> phase{};
    std::array<float, maxPhases> phaseStep{};
    std::array<float, maxPhases> leftGain{};
    std::array<float, maxPhases> rightGain{};
    /// Phases at or above half the sample rate for the current note.
    std::array<bool, maxPhases> leftOut{};
    float phaseStepMultiplier = 1.0f;

    /// Random start phases, one phase, centred at half gain.
    void init(double sampleRate, const WaveStack *stack);
    /// Clamped to 0…10.
    void setPhases(int count) noexcept;
    /// 0 (all centred) … 1 (first phase hard left, last hard right); the gains of all phases
    /// together sum to 1.
    void setPanSpread(float spread) noexcept;
    void setFrequency(float frequency) noexcept;
    /// Adds the phases to left and right; the phases move even at gain 0, except those left out.
    void getSamples(float *left, float *right, float gain) noexcept;
};

SX_INLINE_INTO_CLONES inline void EnsembleOscillator::getSamples(float *left, float *right,
                                                                 float gain) noexcept
{
    float leftSum = 0.0f;
    float rightSum = 0.0f;
    for (int i = 0; i < phaseCount; ++i) {
        if (leftOut[i]) {
            continue;
        }
        const float s = sharedWaveStack->interp(octave[i], phase[i]);
        phase[i] = advancePhase(phase[i], phaseStepMultiplier, phaseStep[i]);
        leftSum += leftGain[i] * gain * s;
        rightSum += rightGain[i] * gain * s;
    }
    *left += leftSum;
    *right += rightSum;
}

} // namespace SonorixCore
