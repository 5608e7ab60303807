/*
 * Joins the variable delay's parameter table and its kernel factory to the shared audio unit base,
 * which declares both hooks.
 */
#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/SXVariableDelayDSP.hpp"

class SXVariableDelayAudioUnit final : public SXKernelAudioUnit {
  public:
    std::span<const SXParameterInfo> parameterTable() const override { return SXVariableDelayParameters; }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        return createVariableDelayDSP(int32_t(channelCount), sampleRate);
    }
};
