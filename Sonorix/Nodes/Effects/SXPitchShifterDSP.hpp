#pragma once

// The pitch shifter's kernel: a time-domain shifter per side (channel 0, and every other
// channel on the second), with a ramped shift, window and crossfade.

#include "Sonorix/DSP/PitchTracking.hpp"
#include "Sonorix/Nodes/Effects/SXModuleEffectDSP.hpp"

#include <algorithm>
#include <array>
#include <memory>

/// Window and crossfade count samples; their unit is hertz in the tree, as it always was.
inline constexpr std::array<SXParameterInfo, 3> SXPitchShifterParameters{{
    {"shift", "Pitch shift (in semitones)", 0, -24, 24, 0, AudioUnitParameterUnit::RelativeSemiTones},
    {"windowSize", "Window size (in samples)", 1, 0, 10000, 1024, AudioUnitParameterUnit::Hertz},
    {"crossfade", "Crossfade (in samples)", 2, 0, 10000, 512, AudioUnitParameterUnit::Hertz},
}};

struct SXPitchShiftModule {
    using Record = sp_pshift;
    static constexpr auto create = sp_pshift_create;
    static constexpr auto destroy = sp_pshift_destroy;
    static constexpr auto compute = sp_pshift_compute;
    static int init(sp_data *sp, Record *module, float) { return sp_pshift_init(sp, module); }
    /// A window or crossfade of 0 samples is in range, but the shifter divides by both: it
    /// gets at least one sample of each.
    static void apply(Record &module, const float *values) noexcept
    {
        if (module.shift == nullptr) {
            return;
        }
        *module.shift = values[0];
        *module.window = std::max(values[1], 1.0f);
        *module.crossfade = std::max(values[2], 1.0f);
    }
};

class SXPitchShifterDSP final : public SXDualModuleDSP<SXPitchShifterDSP, SXPitchShiftModule, 3> {
  public:
    enum Address : AUParameterAddress { shift = 0, windowSize = 1, crossfade = 2, rampDuration = 3 };
    SXPitchShifterDSP() : SXDualModuleDSP(SXPitchShifterParameters, true) {}
};

std::unique_ptr<SXDSPBase> createPitchShifterDSP(int32_t channelCount, double sampleRate);
