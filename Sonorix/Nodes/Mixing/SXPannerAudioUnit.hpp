#pragma once

#include "Sonorix/Core/SXKernelAudioUnit.hpp"

class SXPannerAudioUnit final : public SXKernelAudioUnit {
  public:
    /// Refuses (-10868) an output format of fewer than two channels: there is no pair to pan.
    void allocateRenderResources() override;

  protected:
    std::span<const SXParameterInfo> parameterTable() const override;
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override;
};
