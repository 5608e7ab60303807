#pragma once

// Kernel of SXBandPassButterworthFilter: one `sp_butbp` per channel at ramped, clamped values.

#include "Sonorix/Core/SXFilterDSP.hpp"
#include "Sonorix/DSP/Filters.hpp"

#include <memory>

/// Addresses 0 … 1: centerFrequency, bandwidth; address 2 (kernel only): the ramp duration in seconds.
inline constexpr SXParameterInfo SXBandPassButterworthFilterParameters[] = {
    {"centerFrequency", "Center Frequency (Hz)", 0, 12.0, 20000.0, 2000.0, AudioUnitParameterUnit::Hertz},
    {"bandwidth", "Bandwidth (Hz)", 1, 0.0, 20000.0, 100.0, AudioUnitParameterUnit::Hertz},
};

struct SXBandPassButterworthFilterModule
    : SXModuleFunctions<sp_butbp, sp_butbp_create, sp_butbp_init, sp_butbp_compute, sp_butbp_destroy> {
    static void apply(sp_butbp &module, const float *values) noexcept
    {
        module.freq = values[0];
        module.bandwidth = values[1];
    }
};

class SXBandPassButterworthFilterDSP final : public SXFilterDSP<SXBandPassButterworthFilterModule, 2> {
  public:
    SXBandPassButterworthFilterDSP() : SXFilterDSP(SXBandPassButterworthFilterParameters) {}
};

/// A new kernel, already initialised with the channel count and rate.
std::unique_ptr<SXDSPBase> createBandPassButterworthFilterDSP(int32_t channelCount, double sampleRate);
