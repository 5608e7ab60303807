/*
 * Adapts the sp_dcblock functions to the shared filter kernel template.
 */
#pragma once

// Kernel of the DC blocker: a DC-blocking filter per channel, without parameters.

#include "Sonorix/Core/SXFilterDSP.hpp"
#include "Sonorix/DSP/Filters.hpp"

#include <memory>

struct SXDCBlockModule : SXModuleFunctions<sp_dcblock, sp_dcblock_create, sp_dcblock_init, sp_dcblock_compute,
                                           sp_dcblock_destroy> {
    // Empty because there are no parameter values to copy into the module.
    static void apply(sp_dcblock &, const float *) noexcept {}
    // Passes a run of count samples to one call.
    static void computeFrames(sp_dcblock &module, const float *in, float *out, uint32_t count) noexcept
    {
        sp_dcblock_compute_frames(&module, in, out, count);
    }
};

class SXDCBlockDSP final : public SXFilterDSP<SXDCBlockModule, 0> {
  public:
    // The span's fixed extent of 0 agrees with the template's parameter count.
    SXDCBlockDSP() : SXFilterDSP(std::span<const SXParameterInfo, 0>()) {}
};

std::unique_ptr<SXDSPBase> createDCBlockDSP(int32_t channelCount, double sampleRate);
