#pragma once

// Kernel of the tone filter: a first-order low-pass per channel at a ramped half-power point.

#include "Sonorix/Core/SXFilterDSP.hpp"
#include "Sonorix/DSP/Filters.hpp"

#include <memory>

/// Address 0: the half-power point; address 1 (kernel only): the ramp duration in seconds.
inline constexpr SXParameterInfo SXToneFilterParameters[] = {
    {"halfPowerPoint", "Half-Power Point (Hz)", 0, 12.0, 20000.0, 1000.0, AudioUnitParameterUnit::Hertz},
};

struct SXToneModule
    : SXModuleFunctions<sp_tone, sp_tone_create, sp_tone_init, sp_tone_compute, sp_tone_destroy> {
    static void apply(sp_tone &module, const float *values) noexcept { module.cutoff = values[0]; }
    static void computeFrames(sp_tone &module, const float *in, float *out, uint32_t count) noexcept
    {
        sp_tone_compute_frames(&module, in, out, count);
    }
};

class SXToneFilterDSP final : public SXFilterDSP<SXToneModule, 1> {
  public:
    SXToneFilterDSP() : SXFilterDSP(SXToneFilterParameters) {}
};

/// A new kernel, already initialised with the channel count and rate.
std::unique_ptr<SXDSPBase> createToneFilterDSP(int32_t channelCount, double sampleRate);
