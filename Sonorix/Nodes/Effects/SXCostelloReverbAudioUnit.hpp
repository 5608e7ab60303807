#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/SXCostelloReverbDSP.hpp"

class SXCostelloReverbAudioUnit : public SXKernelAudioUnit {
  public:
    double feedback = 0.6;
    double cutoffFrequency = 4000.0;

    std::span<const SXParameterInfo> parameterTable() const override { return SXCostelloReverbParameters; }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override;
};
