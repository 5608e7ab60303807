/*
 * Supplies the auto-wah's parameter table and kernel to the generic audio unit.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/SXAutoWahDSP.hpp"

class SXAutoWahAudioUnit final : public SXKernelAudioUnit {
  public:
    std::span<const SXParameterInfo> parameterTable() const override { return SXAutoWahParameters; }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        // The factory expects the channel count first and as a signed number.
        return createAutoWahDSP(int32_t(channelCount), sampleRate);
    }
};
