#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/SXTremoloDSP.hpp"

class SXTremoloAudioUnit : public SXKernelAudioUnit {
  public:
    double frequency = 10.0;
    double depth = 1.0;

    std::span<const SXParameterInfo> parameterTable() const override { return SXTremoloParameters; }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override;
};
