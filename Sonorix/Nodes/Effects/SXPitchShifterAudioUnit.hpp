/*
 * Supplies the generic kernel unit with the pitch shifter's parameter table and its DSP object,
 * swapping the channel count and rate into the factory's argument order.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/SXPitchShifterDSP.hpp"

class SXPitchShifterAudioUnit final : public SXKernelAudioUnit {
  public:
    std::span<const SXParameterInfo> parameterTable() const override { return SXPitchShifterParameters; }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        return createPitchShifterDSP(int32_t(channelCount), sampleRate);
    }
};
