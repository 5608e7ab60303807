/*
 * Declares the parameter rows and the kernel that reads them. The unit and the node share the same
 * rows, and the kernel finds its current values by Address, which matches each row's third entry.
 * applyParameters and computeSample are not virtual: the base template is given this class as an
 * argument and can reach them directly.
 */
#pragma once

// The pulse-width oscillator's kernel: a band-limited pulse (sp_blsquare), nothing clamped.

#include "Sonorix/Nodes/Generators/SXGeneratorDSP.hpp"

#include <array>
#include <memory>

struct sp_blsquare;

// Each row ends with minimum, maximum, default and unit, so width runs 0 to 1 and defaults to 0.5.
inline constexpr std::array<SXParameterInfo, 5> SXPWMOscillatorParameters{{
    {"frequency", "Frequency (Hz)", 0, 0.0, 20000.0, 440.0, AudioUnitParameterUnit::Hertz},
    {"amplitude", "Amplitude", 1, 0.0, 10.0, 1.0, AudioUnitParameterUnit::Hertz},
    {"pulseWidth", "Pulse Width", 2, 0.0, 1.0, 0.5, AudioUnitParameterUnit::Generic},
    {"detuningOffset", "Frequency offset (Hz)", 3, -1000.0, 1000.0, 0.0, AudioUnitParameterUnit::Hertz},
    {"detuningMultiplier", "Frequency detuning multiplier", 4, 0.9, 1.11, 1.0, AudioUnitParameterUnit::Generic},
}};

class SXPWMOscillatorDSP final : public SXGeneratorDSP<SXPWMOscillatorDSP, 5> {
  public:
    enum Address : AUParameterAddress {
        frequency = 0,
        amplitude = 1,
        pulseWidth = 2,
        detuningOffset = 3,
        detuningMultiplier = 4,
        // One past the last row: it has no entry in the table above.
        rampDuration = 5
    };

    /// The width ramp starts at 0: a unit's tree setting its 0.5 glides there.
    SXPWMOscillatorDSP() : SXGeneratorDSP(SXPWMOscillatorParameters, false, true, {{pulseWidth, 0.0f}}) {}
    ~SXPWMOscillatorDSP() override;

    void init(int32_t channelCount, double rate) override;
    void deinit() override;

    void applyParameters() noexcept;
    float computeSample() noexcept;

  private:
    sp_blsquare *square_ = nullptr;
};

std::unique_ptr<SXDSPBase> createPWMOscillatorDSP(int32_t channelCount, double sampleRate);
