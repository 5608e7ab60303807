#pragma once

// Kernel of SXModalResonanceFilter: one `sp_mode` per channel at ramped, clamped values.

#include "Sonorix/Core/SXFilterDSP.hpp"
#include "Sonorix/DSP/Equalisers.hpp"

#include <memory>

/// Addresses 0 … 1: frequency, qualityFactor; address 2 (kernel only): the ramp duration in seconds.
inline constexpr SXParameterInfo SXModalResonanceFilterParameters[] = {
    {"frequency", "Resonant Frequency (Hz)", 0, 12.0, 20000.0, 500.0, AudioUnitParameterUnit::Hertz},
    {"qualityFactor", "Quality Factor", 1, 0.0, 100.0, 50.0, AudioUnitParameterUnit::Generic},
};

struct SXModalResonanceFilterModule
    : SXModuleFunctions<sp_mode, sp_mode_create, sp_mode_init, sp_mode_compute, sp_mode_destroy> {
    static void apply(sp_mode &module, const float *values) noexcept
    {
        module.freq = values[0];
        module.q = values[1];
    }
};

class SXModalResonanceFilterDSP final : public SXFilterDSP<SXModalResonanceFilterModule, 2> {
  public:
    SXModalResonanceFilterDSP() : SXFilterDSP(SXModalResonanceFilterParameters) {}
};

/// A new kernel, already initialised with the channel count and rate.
std::unique_ptr<SXDSPBase> createModalResonanceFilterDSP(int32_t channelCount, double sampleRate);
