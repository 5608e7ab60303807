#pragma once

// Kernel of SXBandRejectButterworthFilter: one `sp_butbr` per channel at ramped, clamped values.

#include "Sonorix/Core/SXFilterDSP.hpp"
#include "Sonorix/DSP/Filters.hpp"

#include <memory>

/// Addresses 0 … 1: centerFrequency, bandwidth; address 2 (kernel only): the ramp duration in seconds.
inline constexpr SXParameterInfo SXBandRejectButterworthFilterParameters[] = {
    {"centerFrequency", "Center Frequency (Hz)", 0, 12.0, 20000.0, 3000.0, AudioUnitParameterUnit::Hertz},
    {"bandwidth", "Bandwidth (Hz)", 1, 0.0, 20000.0, 2000.0, AudioUnitParameterUnit::Hertz},
};

struct SXBandRejectButterworthFilterModule
    : SXModuleFunctions<sp_butbr, sp_butbr_create, sp_butbr_init, sp_butbr_compute, sp_butbr_destroy> {
    static void apply(sp_butbr &module, const float *values) noexcept
    {
        module.freq = values[0];
        module.bandwidth = values[1];
    }
};

class SXBandRejectButterworthFilterDSP final : public SXFilterDSP<SXBandRejectButterworthFilterModule, 2> {
  public:
    SXBandRejectButterworthFilterDSP() : SXFilterDSP(SXBandRejectButterworthFilterParameters) {}
};

/// A new kernel, already initialised with the channel count and rate.
std::unique_ptr<SXDSPBase> createBandRejectButterworthFilterDSP(int32_t channelCount, double sampleRate);
