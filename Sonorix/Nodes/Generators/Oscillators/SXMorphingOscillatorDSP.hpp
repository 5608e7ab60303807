#pragma once

// The morphing oscillator's kernel: sp_oscmorph over four uploaded tables of one size. The
// index runs 0 … 3 (one step a table) and reaches the module as a position 0 … 1.

#include "Sonorix/Nodes/Generators/SXGeneratorDSP.hpp"

#include <array>
#include <memory>

struct sp_oscmorph;

inline constexpr std::array<SXParameterInfo, 5> SXMorphingOscillatorParameters{{
    {"frequency", "Frequency (in Hz)", 0, 0.0, 22050.0, 440.0, AudioUnitParameterUnit::Hertz},
    {"amplitude", "Amplitude (typically a value between 0 and 1).", 1, 0.0, 1.0, 0.5, AudioUnitParameterUnit::Hertz},
    {"index", "Index of the wavetable to use (fractional are okay).", 2, 0.0, 3.0, 0.0,
     AudioUnitParameterUnit::Hertz},
    {"detuningOffset", "Frequency offset (Hz)", 3, -1000.0, 1000.0, 0.0, AudioUnitParameterUnit::Hertz},
    {"detuningMultiplier", "Frequency detuning multiplier", 4, 0.9, 1.11, 1.0, AudioUnitParameterUnit::Generic},
}};

class SXMorphingOscillatorDSP final : public SXGeneratorDSP<SXMorphingOscillatorDSP, 5> {
  public:
    static constexpr uint32_t tableCount = 4;
    enum Address : AUParameterAddress {
        frequency = 0,
        amplitude = 1,
        index = 2,
        detuningOffset = 3,
        detuningMultiplier = 4,
        rampDuration = 5
    };

    SXMorphingOscillatorDSP() : SXGeneratorDSP(SXMorphingOscillatorParameters, true, true) {}
    ~SXMorphingOscillatorDSP() override;

    /// Makes the module; it stays silent until `reset` binds it to the tables.
    void init(int32_t channelCount, double rate) override;
    void deinit() override;
    /// Binds the module to the four tables; silent while one is missing or the sizes differ.
    void reset() override;
    /// Slots past the fourth and points past a table are ignored. A new table unbinds the
    /// module until the next reset.
    void setupIndividualWaveform(uint32_t waveform, uint32_t size) override;
    void setIndividualWaveformValue(uint32_t waveform, uint32_t index, float value) override;

    void applyParameters() noexcept;
    float computeSample() noexcept;

  private:
    sp_oscmorph *morph_ = nullptr;
    std::array<SXKernelTable, tableCount> tables_;
    std::array<sp_ftbl *, tableCount> slots_{};
};

std::unique_ptr<SXDSPBase> createMorphingOscillatorDSP(int32_t channelCount, double sampleRate);
