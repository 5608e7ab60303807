#pragma once

// Kernel of the tone-complement filter: the tone filter's parameters over a first-order
// high-pass per channel.

#include "Sonorix/Core/SXFilterDSP.hpp"
#include "Sonorix/DSP/Filters.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXToneFilterDSP.hpp"

#include <memory>

struct SXAtoneModule
    : SXModuleFunctions<sp_atone, sp_atone_create, sp_atone_init, sp_atone_compute, sp_atone_destroy> {
    static void apply(sp_atone &module, const float *values) noexcept { module.cutoff = values[0]; }
};

class SXToneComplementFilterDSP final : public SXFilterDSP<SXAtoneModule, 1> {
  public:
    SXToneComplementFilterDSP() : SXFilterDSP(SXToneFilterParameters) {}
};

std::unique_ptr<SXDSPBase> createToneComplementFilterDSP(int32_t channelCount, double sampleRate);
