/*
 * Supplies the Chowning reverb's empty parameter table and its kernel to the generic audio unit.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/SXChowningReverbDSP.hpp"

class SXChowningReverbAudioUnit final : public SXKernelAudioUnit {
  public:
    std::span<const SXParameterInfo> parameterTable() const override { return SXChowningReverbParameters; }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        // Channel count and rate swap places for the factory.
        return createChowningReverbDSP(int32_t(channelCount), sampleRate);
    }
};
