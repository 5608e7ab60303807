#pragma once

// Kernel of SXKorgLowPassFilter: one `sp_wpkorg35` per channel at ramped, clamped values.

#include "Sonorix/Core/SXFilterDSP.hpp"
#include "Sonorix/DSP/LadderFilters.hpp"

#include <memory>

/// Addresses 0 … 2: cutoffFrequency, resonance, saturation; address 3 (kernel only): the ramp duration in
/// seconds.
inline constexpr SXParameterInfo SXKorgLowPassFilterParameters[] = {
    {"cutoffFrequency", "Filter cutoff", 0, 0.0, 22050.0, 1000.0, AudioUnitParameterUnit::Hertz},
    {"resonance", "Filter resonance (should be between 0-2)", 1, 0.0, 2.0, 1.0,
     AudioUnitParameterUnit::Generic},
    {"saturation", "Filter saturation.", 2, 0.0, 10.0, 0.0, AudioUnitParameterUnit::Generic},
};

struct SXKorgLowPassFilterModule : SXModuleFunctions<sp_wpkorg35, sp_wpkorg35_create, sp_wpkorg35_init,
                                                     sp_wpkorg35_compute, sp_wpkorg35_destroy> {
    static void apply(sp_wpkorg35 &module, const float *values) noexcept
    {
        // The module takes the cutoff a ten-thousandth of a hertz low.
        module.cutoff = float(double(values[0]) - 0.0001);
        module.res = values[1];
        module.saturation = values[2];
    }
};

class SXKorgLowPassFilterDSP final : public SXFilterDSP<SXKorgLowPassFilterModule, 3> {
  public:
    SXKorgLowPassFilterDSP() : SXFilterDSP(SXKorgLowPassFilterParameters) {}
};

/// A new kernel, already initialised with the channel count and rate.
std::unique_ptr<SXDSPBase> createKorgLowPassFilterDSP(int32_t channelCount, double sampleRate);
