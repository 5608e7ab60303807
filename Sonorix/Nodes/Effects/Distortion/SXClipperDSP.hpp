/*
 * Describes the clipper's one parameter and adapts the sp_clip functions to the dual-module
 * template, which supplies the processing.
 */
#pragma once

// The clipper's kernel: a sine-shaped clipper per side (channel 0, and every other
// channel on the second) at a ramped limit.

#include "Sonorix/DSP/Distortion.hpp"
#include "Sonorix/Nodes/Effects/SXModuleEffectDSP.hpp"

#include <array>
#include <memory>

// SXClipper takes its range and default from entry 0, so the order matters.
inline constexpr std::array<SXParameterInfo, 1> SXClipperParameters{{
    {"limit", "Threshold", 0, 0, 1, 1, AudioUnitParameterUnit::Generic},
}};

struct SXClipModule {
    using Record = sp_clip;
    static constexpr auto create = sp_clip_create;
    static constexpr auto destroy = sp_clip_destroy;
    static constexpr auto compute = sp_clip_compute;
    // The float is ignored, since sp_clip_init takes only the context and the module.
    static int init(sp_data *sp, Record *module, float) { return sp_clip_init(sp, module); }
    // Values arrive in table order, so index 0 is the limit.
    static void apply(Record &module, const float *values) noexcept { module.limit = values[0]; }
};

class SXClipperDSP final : public SXDualModuleDSP<SXClipperDSP, SXClipModule, 1> {
  public:
    // limit must match its index in the table; rampDuration comes just after the last entry.
    enum Address : AUParameterAddress { limit = 0, rampDuration = 1 };
    SXClipperDSP() : SXDualModuleDSP(SXClipperParameters, true) {}
};

std::unique_ptr<SXDSPBase> createClipperDSP(int32_t channelCount, double sampleRate);
