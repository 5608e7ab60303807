/*
 * The module struct adapts the C functions of `sp_autowah` to the dual-module template, which
 * supplies the processing; the kernel class adds only its addresses and its table.
 */
#pragma once

// The auto-wah's kernel: an envelope-steered band-pass per side (channel 0, and every
// other channel on the second); the module takes its mix in percent.

#include "Sonorix/DSP/PhaserAutoWah.hpp"
#include "Sonorix/Nodes/Effects/SXModuleEffectDSP.hpp"

#include <array>
#include <memory>

// The order fixes the addresses and the positions `apply` reads.
inline constexpr std::array<SXParameterInfo, 3> SXAutoWahParameters{{
    {"wah", "Wah Amount", 0, 0, 1, 0, AudioUnitParameterUnit::Generic},
    {"mix", "Dry/Wet Mix", 1, 0, 1, 1, AudioUnitParameterUnit::Percent},
    {"amplitude", "Overall level", 2, 0, 1, 0.1, AudioUnitParameterUnit::Generic},
}};

struct SXAutoWahModule {
    using Record = sp_autowah;
    static constexpr auto create = sp_autowah_create;
    static constexpr auto destroy = sp_autowah_destroy;
    static constexpr auto compute = sp_autowah_compute;
    // The float is ignored, as this module's own init takes no such value.
    static int init(sp_data *sp, Record *module, float) { return sp_autowah_init(sp, module); }
    static void apply(Record &module, const float *values) noexcept
    {
        // The settings are written through pointers held by the module; the test of `wah` stands
        // for all three.
        if (module.wah == nullptr) {
            return;
        }
        *module.wah = values[0];
        *module.wet_dry = values[1] * 100.0f;
        *module.level = values[2];
    }
};

class SXAutoWahDSP final : public SXDualModuleDSP<SXAutoWahDSP, SXAutoWahModule, 3> {
  public:
    // `rampDuration` takes the address just past the last parameter.
    enum Address : AUParameterAddress { wah = 0, mix = 1, amplitude = 2, rampDuration = 3 };
    SXAutoWahDSP() : SXDualModuleDSP(SXAutoWahParameters, true) {}
};

std::unique_ptr<SXDSPBase> createAutoWahDSP(int32_t channelCount, double sampleRate);
