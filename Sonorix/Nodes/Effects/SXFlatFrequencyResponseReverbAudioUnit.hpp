/*
 * Ties the reverb's parameter table and its kernel to the shared kernel unit.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/SXFlatFrequencyResponseReverbDSP.hpp"

class SXFlatFrequencyResponseReverbAudioUnit final : public SXKernelAudioUnit {
  public:
    std::span<const SXParameterInfo> parameterTable() const override
    {
        return SXFlatFrequencyResponseReverbParameters;
    }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        // The factory takes the channel count first, the reverse of initDSP; swapped arguments
        // would still compile through implicit conversion.
        return createFlatFrequencyResponseReverbDSP(int32_t(channelCount), sampleRate);
    }
};
