/*
 * Defines the five FM parameters once, for node, unit and kernel alike, and declares the kernel
 * that reads them. The kernel's base is a template over the kernel class itself and works with its
 * table, parameter and sample methods.
 */
#pragma once

// The FM oscillator's kernel: sp_fosc, modulator and carrier on the one uploaded table.

#include "Sonorix/Nodes/Generators/SXGeneratorDSP.hpp"

#include <array>
#include <memory>

struct sp_fosc;

// A row's position, its address and the node's accessor number must all agree: row 3 has address 3
// and is read as parameters[modulationIndex]. The three numbers after the address are minimum,
// maximum and default.
inline constexpr std::array<SXParameterInfo, 5> SXFMOscillatorParameters{{
    {"baseFrequency", "Base Frequency (Hz)", 0, 0.0, 20000.0, 440.0, AudioUnitParameterUnit::Hertz},
    {"carrierMultiplier", "Carrier Multiplier", 1, 0.0, 1000.0, 1.0, AudioUnitParameterUnit::Generic},
    {"modulatingMultiplier", "Modulating Multiplier", 2, 0.0, 1000.0, 1.0, AudioUnitParameterUnit::Generic},
    {"modulationIndex", "Modulation Index", 3, 0.0, 1000.0, 1.0, AudioUnitParameterUnit::Generic},
    {"amplitude", "Amplitude", 4, 0.0, 10.0, 1.0, AudioUnitParameterUnit::Generic},
}};

class SXFMOscillatorDSP final : public SXTableGeneratorDSP<SXFMOscillatorDSP, 5> {
  public:
    // The first five values index the parameters array; rampDuration follows them at 5 and has no
    // row in the table.
    enum Address : AUParameterAddress {
        baseFrequency = 0,
        carrierMultiplier = 1,
        modulatingMultiplier = 2,
        modulationIndex = 3,
        amplitude = 4,
        rampDuration = 5
    };

    SXFMOscillatorDSP() : SXTableGeneratorDSP(SXFMOscillatorParameters, true, true) {}
    ~SXFMOscillatorDSP() override;

    void init(int32_t channelCount, double rate) override;
    void deinit() override;

    void bindTable(sp_ftbl *table) noexcept;
    void applyParameters() noexcept;
    float computeSample() noexcept;

  private:
    // Owned by this kernel: created in init, freed in deinit, null otherwise.
    sp_fosc *fosc_ = nullptr;
};

std::unique_ptr<SXDSPBase> createFMOscillatorDSP(int32_t channelCount, double sampleRate);
