#pragma once

// Kernel of SXFormantFilter: one `sp_fofilt` per channel at ramped, clamped values.

#include "Sonorix/Core/SXFilterDSP.hpp"
#include "Sonorix/DSP/Equalisers.hpp"

#include <memory>

/// Addresses 0 … 2: centerFrequency, attackDuration, decayDuration; address 3 (kernel only): the ramp
/// duration in seconds.
inline constexpr SXParameterInfo SXFormantFilterParameters[] = {
    {"centerFrequency", "Center Frequency (Hz)", 0, 12.0, 20000.0, 1000.0, AudioUnitParameterUnit::Hertz},
    {"attackDuration", "Impulse response attack time (Seconds)", 1, 0.0, 0.1, 0.007,
     AudioUnitParameterUnit::Seconds},
    {"decayDuration", "Impulse reponse decay time (Seconds)", 2, 0.0, 0.1, 0.04,
     AudioUnitParameterUnit::Seconds},
};

struct SXFormantFilterModule
    : SXModuleFunctions<sp_fofilt, sp_fofilt_create, sp_fofilt_init, sp_fofilt_compute, sp_fofilt_destroy> {
    static void apply(sp_fofilt &module, const float *values) noexcept
    {
        module.freq = values[0];
        module.attack = values[1];
        module.decay = values[2];
    }
};

class SXFormantFilterDSP final : public SXFilterDSP<SXFormantFilterModule, 3> {
  public:
    SXFormantFilterDSP() : SXFilterDSP(SXFormantFilterParameters) {}
};

/// A new kernel, already initialised with the channel count and rate.
std::unique_ptr<SXDSPBase> createFormantFilterDSP(int32_t channelCount, double sampleRate);
