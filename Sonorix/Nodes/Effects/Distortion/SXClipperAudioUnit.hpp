/*
 * Supplies the kernel-backed unit with the clipper's parameter table and its kernel.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/Distortion/SXClipperDSP.hpp"

class SXClipperAudioUnit final : public SXKernelAudioUnit {
  public:
    std::span<const SXParameterInfo> parameterTable() const override { return SXClipperParameters; }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        // The factory takes the channel count first, the reverse of this method's order.
        return createClipperDSP(int32_t(channelCount), sampleRate);
    }
};
