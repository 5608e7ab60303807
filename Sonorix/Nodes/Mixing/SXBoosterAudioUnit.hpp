#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"

class SXBoosterAudioUnit final : public SXKernelAudioUnit {
  public:
    /// Raw value of the ramp curve; written by the node, read by nobody.
    int rampType = 0;

  protected:
    std::span<const SXParameterInfo> parameterTable() const override;
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override;
};
