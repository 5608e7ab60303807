#pragma once

// The table oscillator's kernel: sp_osc on the uploaded table, detuned by a multiplier and an
// offset.

#include "Sonorix/Nodes/Generators/SXGeneratorDSP.hpp"

#include <array>
#include <memory>

struct sp_osc;

inline constexpr std::array<SXParameterInfo, 4> SXOscillatorParameters{{
    {"frequency", "Frequency (Hz)", 0, 0.0, 20000.0, 440.0, AudioUnitParameterUnit::Hertz},
    {"amplitude", "Amplitude", 1, 0.0, 10.0, 1.0, AudioUnitParameterUnit::Generic},
    {"detuningOffset", "Frequency offset (Hz)", 2, -1000.0, 1000.0, 0.0, AudioUnitParameterUnit::Hertz},
    {"detuningMultiplier", "Frequency detuning multiplier", 3, 0.9, 1.11, 1.0, AudioUnitParameterUnit::Generic},
}};

class SXOscillatorDSP final : public SXTableGeneratorDSP<SXOscillatorDSP, 4> {
  public:
    enum Address : AUParameterAddress {
        frequency = 0,
        amplitude = 1,
        detuningOffset = 2,
        detuningMultiplier = 3,
        rampDuration = 4
    };

    SXOscillatorDSP() : SXTableGeneratorDSP(SXOscillatorParameters, true, true) {}
    ~SXOscillatorDSP() override;

    /// A fresh context and an oscillator on the table uploaded so far; stopped.
    void init(int32_t channelCount, double rate) override;
    void deinit() override;

    void bindTable(sp_ftbl *table) noexcept;
    void applyParameters() noexcept;
    float computeSample() noexcept;

  private:
    sp_osc *osc_ = nullptr;
};

std::unique_ptr<SXDSPBase> createOscillatorDSP(int32_t channelCount, double sampleRate);
