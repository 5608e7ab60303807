#pragma once

#include "Sonorix/Nodes/Effects/SXBitCrusherDSP.hpp"
#include "Sonorix/Nodes/Effects/SXEffectAudioUnit.hpp"

class SXBitCrusherAudioUnit : public SXEffectAudioUnit<2> {
  public:
    SXBitCrusherAudioUnit() : SXEffectAudioUnit(SXBitCrusherParameters) {}

    double bitDepth = 8.0;
    double sampleRate = 10000.0;

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override;
};
