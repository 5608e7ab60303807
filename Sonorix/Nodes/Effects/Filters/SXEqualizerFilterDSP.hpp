#pragma once

// Kernel of SXEqualizerFilter: one `sp_eqfil` per channel at ramped, clamped values.

#include "Sonorix/Core/SXFilterDSP.hpp"
#include "Sonorix/DSP/Equalisers.hpp"

#include <memory>

/// Addresses 0 … 2: centerFrequency, bandwidth, gain; address 3 (kernel only): the ramp duration in seconds.
inline constexpr SXParameterInfo SXEqualizerFilterParameters[] = {
    {"centerFrequency", "Center Frequency (Hz)", 0, 12.0, 20000.0, 1000.0, AudioUnitParameterUnit::Hertz},
    {"bandwidth", "Bandwidth (Hz)", 1, 0.0, 20000.0, 100.0, AudioUnitParameterUnit::Hertz},
    {"gain", "Gain (%)", 2, 0.0, 10.0, 10.0, AudioUnitParameterUnit::Percent},
};

struct SXEqualizerFilterModule
    : SXModuleFunctions<sp_eqfil, sp_eqfil_create, sp_eqfil_init, sp_eqfil_compute, sp_eqfil_destroy> {
    static void apply(sp_eqfil &module, const float *values) noexcept
    {
        module.freq = values[0];
        module.bandwidth = values[1];
        module.gain = values[2];
    }
};

class SXEqualizerFilterDSP final : public SXFilterDSP<SXEqualizerFilterModule, 3> {
  public:
    SXEqualizerFilterDSP() : SXFilterDSP(SXEqualizerFilterParameters) {}
};

/// A new kernel, already initialised with the channel count and rate.
std::unique_ptr<SXDSPBase> createEqualizerFilterDSP(int32_t channelCount, double sampleRate);
