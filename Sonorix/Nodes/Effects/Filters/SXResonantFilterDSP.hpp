#pragma once

// Kernel of SXResonantFilter: one `sp_reson` per channel at ramped, clamped values.

#include "Sonorix/Core/SXFilterDSP.hpp"
#include "Sonorix/DSP/Equalisers.hpp"

#include <memory>

/// Addresses 0 … 1: frequency, bandwidth; address 2 (kernel only): the ramp duration in seconds.
inline constexpr SXParameterInfo SXResonantFilterParameters[] = {
    {"frequency", "Center frequency of the filter, or frequency position of the peak response.", 0, 100.0,
     20000.0, 4000.0, AudioUnitParameterUnit::Hertz},
    {"bandwidth", "Bandwidth of the filter.", 1, 0.0, 10000.0, 1000.0, AudioUnitParameterUnit::Hertz},
};

struct SXResonantFilterModule
    : SXModuleFunctions<sp_reson, sp_reson_create, sp_reson_init, sp_reson_compute, sp_reson_destroy> {
    static void apply(sp_reson &module, const float *values) noexcept
    {
        module.freq = values[0];
        module.bandwidth = values[1];
    }
};

class SXResonantFilterDSP final : public SXFilterDSP<SXResonantFilterModule, 2> {
  public:
    SXResonantFilterDSP() : SXFilterDSP(SXResonantFilterParameters) {}
};

/// A new kernel, already initialised with the channel count and rate.
std::unique_ptr<SXDSPBase> createResonantFilterDSP(int32_t channelCount, double sampleRate);
