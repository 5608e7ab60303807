#pragma once

// Kernel of SXPeakingParametricEqualizerFilter: one `sp_pareq` per channel at ramped, clamped values.

#include "Sonorix/Core/SXFilterDSP.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXParametricEqualizerModule.hpp"

#include <memory>

/// Addresses 0 … 2: centerFrequency, gain, q; address 3 (kernel only): the ramp duration in seconds.
inline constexpr SXParameterInfo SXPeakingParametricEqualizerFilterParameters[] = {
    {"centerFrequency", "Center Frequency (Hz)", 0, 12.0, 20000.0, 1000.0, AudioUnitParameterUnit::Hertz},
    {"gain", "Gain", 1, 0.0, 10.0, 1.0, AudioUnitParameterUnit::Generic},
    {"q", "Q", 2, 0.0, 2.0, 0.707, AudioUnitParameterUnit::Generic},
};

using SXPeakingParametricEqualizerFilterModule = SXParametricEqualizerModule<0>;

class SXPeakingParametricEqualizerFilterDSP final
    : public SXFilterDSP<SXPeakingParametricEqualizerFilterModule, 3> {
  public:
    SXPeakingParametricEqualizerFilterDSP() : SXFilterDSP(SXPeakingParametricEqualizerFilterParameters) {}
};

/// A new kernel, already initialised with the channel count and rate.
std::unique_ptr<SXDSPBase> createPeakingParametricEqualizerFilterDSP(int32_t channelCount, double sampleRate);
