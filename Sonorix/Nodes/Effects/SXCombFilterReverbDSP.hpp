#pragma once

// The comb-filter reverb's kernel: a feedback comb per side (channel 0, and every other
// channel on the second). The loop time is fixed when the modules are made, the
// reverberation time ramps and is not clamped above.

#include "Sonorix/DSP/Equalisers.hpp"
#include "Sonorix/Nodes/Effects/SXModuleEffectDSP.hpp"

#include <array>
#include <memory>

inline constexpr std::array<SXParameterInfo, 1> SXCombFilterReverbParameters{{
    {"reverbDuration", "Reverb Duration (Seconds)", 0, 0, 10, 1, AudioUnitParameterUnit::Seconds},
}};

struct SXCombModule {
    using Record = sp_comb;
    static constexpr auto create = sp_comb_create;
    static constexpr auto destroy = sp_comb_destroy;
    static constexpr auto compute = sp_comb_compute;
    /// The loop time in seconds until the unit hands over another.
    static constexpr float defaultConstant = 0.1f;
    static int init(sp_data *sp, Record *module, float constant)
    {
        return sp_comb_init(sp, module, constant);
    }
    static void apply(Record &module, const float *values) noexcept { module.rev_time = values[0]; }
};

class SXCombFilterReverbDSP final : public SXDualModuleDSP<SXCombFilterReverbDSP, SXCombModule, 1> {
  public:
    enum Address : AUParameterAddress { reverbDuration = 0, rampDuration = 1 };
    SXCombFilterReverbDSP() : SXDualModuleDSP(SXCombFilterReverbParameters, false) {}

    /// A negative time would make the loop gain exceed 1 and the output grow without bound:
    /// it becomes 0. There is no upper bound.
    void setParameter(uint64_t address, float value, bool immediate) override
    {
        if (address == reverbDuration && !(value >= 0.0f)) {
            value = 0.0f;
        }
        SXDualModuleDSP::setParameter(address, value, immediate);
    }
};

std::unique_ptr<SXDSPBase> createCombFilterReverbDSP(int32_t channelCount, double sampleRate);
