/*
 * Adapts the sp_dist module to the shared dual-module kernel. The table describes four parameters,
 * and the base passes their current values to apply() as an array, which copies them into the
 * module's record before compute uses them. Table rows, Address values and the indices in apply()
 * must agree.
 */
#pragma once

// The hyperbolic-tangent distortion's kernel: one curve per side (channel 0, and every
// other channel on the second) with ramped gains and shapes.

#include "Sonorix/DSP/Distortion.hpp"
#include "Sonorix/Nodes/Effects/SXModuleEffectDSP.hpp"

#include <array>
#include <memory>

// The number after each display name is the parameter's address and equals its row, 0 to 3.
inline constexpr std::array<SXParameterInfo, 4> SXTanhDistortionParameters{{
    {"pregain", "Pregain", 0, 0, 10, 2, AudioUnitParameterUnit::Generic},
    {"postgain", "Postgain", 1, 0, 10, 0.5, AudioUnitParameterUnit::Generic},
    {"positiveShapeParameter", "Positive Shape Parameter", 2, -10, 10, 0, AudioUnitParameterUnit::Generic},
    {"negativeShapeParameter", "Negative Shape Parameter", 3, -10, 10, 0, AudioUnitParameterUnit::Generic},
}};

struct SXTanhDistortionModule {
    using Record = sp_dist;
    static constexpr auto create = sp_dist_create;
    static constexpr auto destroy = sp_dist_destroy;
    static constexpr auto compute = sp_dist_compute;
    // sp_dist_init has no use for the third argument, so the float is accepted only to fit the
    // call and then ignored.
    static int init(sp_data *sp, Record *module, float) { return sp_dist_init(sp, module); }
    static void apply(Record &module, const float *values) noexcept
    {
        // Indices follow the table rows; swapping two would silently exchange their controls.
        module.pregain = values[0];
        module.postgain = values[1];
        module.positive_shape = values[2];
        module.negative_shape = values[3];
    }
};

class SXTanhDistortionDSP final : public SXDualModuleDSP<SXTanhDistortionDSP, SXTanhDistortionModule, 4> {
  public:
    enum Address : AUParameterAddress {
        pregain = 0,
        postgain = 1,
        positiveShapeParameter = 2,
        negativeShapeParameter = 3,
        // Follows the four table rows and has no row of its own.
        rampDuration = 4
    };
    SXTanhDistortionDSP() : SXDualModuleDSP(SXTanhDistortionParameters, true) {}
};

std::unique_ptr<SXDSPBase> createTanhDistortionDSP(int32_t channelCount, double sampleRate);
