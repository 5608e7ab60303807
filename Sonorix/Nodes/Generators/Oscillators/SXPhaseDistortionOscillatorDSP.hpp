/*
 * Holds the parameter rows and declares the kernel class. The kernel gets its uploaded table
 * through bindTable, takes its settings from the current parameter values in applyParameters, and
 * returns one sample from computeSample. Each Address equals the third entry of its row, so
 * reordering one calls for the same change in the other.
 */
#pragma once

// The phase-distortion oscillator's kernel: a 0 … 1 ramp (sp_phasor) bent by sp_pdhalf indexes
// the uploaded table (sp_tabread, normalised). Nothing clamped.

#include "Sonorix/Nodes/Generators/SXGeneratorDSP.hpp"

#include <array>
#include <memory>

// Declared by name only, which is enough for pointers, so this header need not include the module
// definitions.
struct sp_phasor;
struct sp_pdhalf;
struct sp_tabread;

inline constexpr std::array<SXParameterInfo, 5> SXPhaseDistortionOscillatorParameters{{
    {"frequency", "Frequency (Hz)", 0, 0.0, 20000.0, 440.0, AudioUnitParameterUnit::Hertz},
    {"amplitude", "Amplitude", 1, 0.0, 10.0, 1.0, AudioUnitParameterUnit::Generic},
    {"phaseDistortion", "Amount of distortion, within the range [-1, 1]. 0 is no distortion.", 2, -1.0, 1.0,
     0.0, AudioUnitParameterUnit::Generic},
    {"detuningOffset", "Frequency offset (Hz)", 3, -1000.0, 1000.0, 0.0, AudioUnitParameterUnit::Hertz},
    {"detuningMultiplier", "Frequency detuning multiplier", 4, 0.9, 1.11, 1.0, AudioUnitParameterUnit::Generic},
}};

class SXPhaseDistortionOscillatorDSP final : public SXTableGeneratorDSP<SXPhaseDistortionOscillatorDSP, 5> {
  public:
    enum Address : AUParameterAddress {
        frequency = 0,
        amplitude = 1,
        phaseDistortion = 2,
        detuningOffset = 3,
        detuningMultiplier = 4,
        // Follows the last parameter and has no row of its own.
        rampDuration = 5
    };

    SXPhaseDistortionOscillatorDSP() : SXTableGeneratorDSP(SXPhaseDistortionOscillatorParameters, false, true) {}
    ~SXPhaseDistortionOscillatorDSP() override;

    /// Binds the reader to the table uploaded so far.
    void init(int32_t channelCount, double rate) override;
    void deinit() override;

    // Accepts null, which leaves the reader without a table.
    void bindTable(sp_ftbl *table) noexcept;
    void applyParameters() noexcept;
    float computeSample() noexcept;

  private:
    sp_phasor *phasor_ = nullptr;
    sp_pdhalf *distorter_ = nullptr;
    sp_tabread *reader_ = nullptr;
};

std::unique_ptr<SXDSPBase> createPhaseDistortionOscillatorDSP(int32_t channelCount, double sampleRate);
