#pragma once

// Kernel of SXHighPassButterworthFilter: one `sp_buthp` per channel at ramped, clamped values.

#include "Sonorix/Core/SXFilterDSP.hpp"
#include "Sonorix/DSP/Filters.hpp"

#include <memory>

/// Addresses 0 … 0: cutoffFrequency; address 1 (kernel only): the ramp duration in seconds.
inline constexpr SXParameterInfo SXHighPassButterworthFilterParameters[] = {
    {"cutoffFrequency", "Cutoff Frequency (Hz)", 0, 12.0, 20000.0, 500.0, AudioUnitParameterUnit::Hertz},
};

struct SXHighPassButterworthFilterModule
    : SXModuleFunctions<sp_buthp, sp_buthp_create, sp_buthp_init, sp_buthp_compute, sp_buthp_destroy> {
    static void apply(sp_buthp &module, const float *values) noexcept { module.cutoff = values[0]; }
};

class SXHighPassButterworthFilterDSP final : public SXFilterDSP<SXHighPassButterworthFilterModule, 1> {
  public:
    SXHighPassButterworthFilterDSP() : SXFilterDSP(SXHighPassButterworthFilterParameters) {}
};

/// A new kernel, already initialised with the channel count and rate.
std::unique_ptr<SXDSPBase> createHighPassButterworthFilterDSP(int32_t channelCount, double sampleRate);
