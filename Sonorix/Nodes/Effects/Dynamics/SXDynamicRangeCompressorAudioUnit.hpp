/*
 * Joins the compressor's parameter table and its kernel to the generic kernel unit, which obtains
 * both through these two overrides.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/Dynamics/SXDynamicRangeCompressorDSP.hpp"

class SXDynamicRangeCompressorAudioUnit final : public SXKernelAudioUnit {
  public:
    std::span<const SXParameterInfo> parameterTable() const override
    {
        return SXDynamicRangeCompressorParameters;
    }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        // The factory takes the channel count first and signed, the reverse of initDSP's own
        // order.
        return createDynamicRangeCompressorDSP(int32_t(channelCount), sampleRate);
    }
};
