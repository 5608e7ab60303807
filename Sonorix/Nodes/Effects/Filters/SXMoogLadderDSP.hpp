#pragma once

// Kernel of SXMoogLadder: one `sp_moogladder` per channel at ramped, clamped values.

#include "Sonorix/Core/SXFilterDSP.hpp"
#include "Sonorix/DSP/LadderFilters.hpp"

#include <memory>

/// Addresses 0 … 1: cutoffFrequency, resonance; address 2 (kernel only): the ramp duration in seconds.
inline constexpr SXParameterInfo SXMoogLadderParameters[] = {
    {"cutoffFrequency", "Cutoff Frequency (Hz)", 0, 12.0, 22050.0, 1000.0, AudioUnitParameterUnit::Hertz},
    {"resonance", "Resonance (%)", 1, 0.0, 2.0, 0.5, AudioUnitParameterUnit::Percent},
};

struct SXMoogLadderModule : SXModuleFunctions<sp_moogladder, sp_moogladder_create, sp_moogladder_init,
                                              sp_moogladder_compute, sp_moogladder_destroy> {
    static void apply(sp_moogladder &module, const float *values) noexcept
    {
        module.freq = values[0];
        module.res = values[1];
    }
};

class SXMoogLadderDSP final : public SXFilterDSP<SXMoogLadderModule, 2> {
  public:
    SXMoogLadderDSP() : SXFilterDSP(SXMoogLadderParameters) {}
};

/// A new kernel, already initialised with the channel count and rate.
std::unique_ptr<SXDSPBase> createMoogLadderDSP(int32_t channelCount, double sampleRate);
