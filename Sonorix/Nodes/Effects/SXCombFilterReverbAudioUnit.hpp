/*
 * Binds the comb-filter reverb kernel to an audio unit: the base class gets the parameter table
 * and a factory call that makes the kernel.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/SXCombFilterReverbDSP.hpp"

class SXCombFilterReverbAudioUnit final : public SXKernelAudioUnit {
  public:
    std::span<const SXParameterInfo> parameterTable() const override { return SXCombFilterReverbParameters; }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        return createCombFilterReverbDSP(int32_t(channelCount), sampleRate);
    }
};
