#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/SXBitCrusherDSP.hpp"

class SXBitCrusherAudioUnit : public SXKernelAudioUnit {
  public:
    double bitDepth = 8.0;
    double sampleRate = 10000.0;

    std::span<const SXParameterInfo> parameterTable() const override { return SXBitCrusherParameters; }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override;
};
