#pragma once

// Kernel of SXThreePoleLowpassFilter: one `sp_lpf18` per channel at ramped, clamped values.

#include "Sonorix/Core/SXFilterDSP.hpp"
#include "Sonorix/DSP/LadderFilters.hpp"

#include <memory>

/// Addresses 0 … 2: distortion, cutoffFrequency, resonance; address 3 (kernel only): the ramp duration in
/// seconds.
inline constexpr SXParameterInfo SXThreePoleLowpassFilterParameters[] = {
    {"distortion", "Distortion (%)", 0, 0.0, 2.0, 0.5, AudioUnitParameterUnit::Percent},
    {"cutoffFrequency", "Cutoff Frequency (Hz)", 1, 12.0, 20000.0, 1500.0, AudioUnitParameterUnit::Hertz},
    {"resonance", "Resonance (%)", 2, 0.0, 2.0, 0.5, AudioUnitParameterUnit::Percent},
};

struct SXThreePoleLowpassFilterModule
    : SXModuleFunctions<sp_lpf18, sp_lpf18_create, sp_lpf18_init, sp_lpf18_compute, sp_lpf18_destroy> {
    static void apply(sp_lpf18 &module, const float *values) noexcept
    {
        module.distortion = values[0];
        module.cutoff = values[1];
        module.res = values[2];
    }
};

class SXThreePoleLowpassFilterDSP final : public SXFilterDSP<SXThreePoleLowpassFilterModule, 3> {
  public:
    SXThreePoleLowpassFilterDSP() : SXFilterDSP(SXThreePoleLowpassFilterParameters) {}
};

/// A new kernel, already initialised with the channel count and rate.
std::unique_ptr<SXDSPBase> createThreePoleLowpassFilterDSP(int32_t channelCount, double sampleRate);
