#pragma once

// Kernel of SXRolandTB303Filter: one `sp_tbvcf` per channel at ramped, clamped values.

#include "Sonorix/Core/SXFilterDSP.hpp"
#include "Sonorix/DSP/LadderFilters.hpp"

#include <memory>

/// Addresses 0 … 3: cutoffFrequency, resonance, distortion, resonanceAsymmetry; address 4 (kernel only): the
/// ramp duration in seconds.
inline constexpr SXParameterInfo SXRolandTB303FilterParameters[] = {
    {"cutoffFrequency", "Cutoff Frequency (Hz)", 0, 12.0, 20000.0, 500.0, AudioUnitParameterUnit::Hertz},
    {"resonance", "Resonance", 1, 0.0, 2.0, 0.5, AudioUnitParameterUnit::Generic},
    {"distortion", "Distortion", 2, 0.0, 4.0, 2.0, AudioUnitParameterUnit::Generic},
    {"resonanceAsymmetry", "Resonance Asymmetry", 3, 0.0, 1.0, 0.5, AudioUnitParameterUnit::Generic},
};

struct SXRolandTB303FilterModule
    : SXModuleFunctions<sp_tbvcf, sp_tbvcf_create, sp_tbvcf_init, sp_tbvcf_compute, sp_tbvcf_destroy> {
    static void apply(sp_tbvcf &module, const float *values) noexcept
    {
        module.cutoff = values[0];
        module.res = values[1];
        module.distortion = values[2];
        module.asymmetry = values[3];
    }
};

class SXRolandTB303FilterDSP final : public SXFilterDSP<SXRolandTB303FilterModule, 4> {
  public:
    SXRolandTB303FilterDSP() : SXFilterDSP(SXRolandTB303FilterParameters) {}
};

/// A new kernel, already initialised with the channel count and rate.
std::unique_ptr<SXDSPBase> createRolandTB303FilterDSP(int32_t channelCount, double sampleRate);
