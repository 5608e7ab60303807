#pragma once

// The flat-frequency-response reverb's kernel: an all-pass loop per side (channel 0, and
// every other channel on the second). The loop time is fixed when the modules are made,
// the reverberation time ramps within 0 … 10 s.

#include "Sonorix/DSP/Equalisers.hpp"
#include "Sonorix/Nodes/Effects/SXModuleEffectDSP.hpp"

#include <array>
#include <memory>

inline constexpr std::array<SXParameterInfo, 1> SXFlatFrequencyResponseReverbParameters{{
    {"reverbDuration", "Reverb Duration (Seconds)", 0, 0, 10, 0.5, AudioUnitParameterUnit::Seconds},
}};

struct SXAllpassModule {
    using Record = sp_allpass;
    static constexpr auto create = sp_allpass_create;
    static constexpr auto destroy = sp_allpass_destroy;
    static constexpr auto compute = sp_allpass_compute;
    /// The loop time in seconds until the unit hands over another.
    static constexpr float defaultConstant = 0.1f;
    static int init(sp_data *sp, Record *module, float constant)
    {
        return sp_allpass_init(sp, module, constant);
    }
    static void apply(Record &module, const float *values) noexcept { module.rev_time = values[0]; }
};

class SXFlatFrequencyResponseReverbDSP final
    : public SXDualModuleDSP<SXFlatFrequencyResponseReverbDSP, SXAllpassModule, 1> {
  public:
    enum Address : AUParameterAddress { reverbDuration = 0, rampDuration = 1 };
    SXFlatFrequencyResponseReverbDSP() : SXDualModuleDSP(SXFlatFrequencyResponseReverbParameters, true) {}
};

std::unique_ptr<SXDSPBase> createFlatFrequencyResponseReverbDSP(int32_t channelCount, double sampleRate);
