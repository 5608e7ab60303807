#pragma once

// Kernel of SXStringResonator: one `sp_streson` per channel at ramped, clamped values.

#include "Sonorix/Core/SXFilterDSP.hpp"
#include "Sonorix/DSP/Equalisers.hpp"

#include <memory>

/// Addresses 0 … 1: fundamentalFrequency, feedback; address 2 (kernel only): the ramp duration in seconds.
inline constexpr SXParameterInfo SXStringResonatorParameters[] = {
    {"fundamentalFrequency", "Fundamental Frequency (Hz)", 0, 12.0, 10000.0, 100.0,
     AudioUnitParameterUnit::Hertz},
    {"feedback", "Feedback (%)", 1, 0.0, 1.0, 0.95, AudioUnitParameterUnit::Generic},
};

struct SXStringResonatorModule : SXModuleFunctions<sp_streson, sp_streson_create, sp_streson_init,
                                                   sp_streson_compute, sp_streson_destroy> {
    static void apply(sp_streson &module, const float *values) noexcept
    {
        module.freq = values[0];
        module.feedback = values[1];
    }
};

class SXStringResonatorDSP final : public SXFilterDSP<SXStringResonatorModule, 2> {
  public:
    SXStringResonatorDSP() : SXFilterDSP(SXStringResonatorParameters) {}
};

/// A new kernel, already initialised with the channel count and rate.
std::unique_ptr<SXDSPBase> createStringResonatorDSP(int32_t channelCount, double sampleRate);
