#pragma once

// Kernel of SXLowPassButterworthFilter: one `sp_butlp` per channel at ramped, clamped values.

#include "Sonorix/Core/SXFilterDSP.hpp"
#include "Sonorix/DSP/Filters.hpp"

#include <memory>

/// Addresses 0 … 0: cutoffFrequency; address 1 (kernel only): the ramp duration in seconds.
inline constexpr SXParameterInfo SXLowPassButterworthFilterParameters[] = {
    {"cutoffFrequency", "Cutoff Frequency (Hz)", 0, 12.0, 20000.0, 1000.0, AudioUnitParameterUnit::Hertz},
};

struct SXLowPassButterworthFilterModule
    : SXModuleFunctions<sp_butlp, sp_butlp_create, sp_butlp_init, sp_butlp_compute, sp_butlp_destroy> {
    static void apply(sp_butlp &module, const float *values) noexcept { module.cutoff = values[0]; }
};

class SXLowPassButterworthFilterDSP final : public SXFilterDSP<SXLowPassButterworthFilterModule, 1> {
  public:
    SXLowPassButterworthFilterDSP() : SXFilterDSP(SXLowPassButterworthFilterParameters) {}
};

/// A new kernel, already initialised with the channel count and rate.
std::unique_ptr<SXDSPBase> createLowPassButterworthFilterDSP(int32_t channelCount, double sampleRate);
