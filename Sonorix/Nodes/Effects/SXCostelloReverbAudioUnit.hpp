/*
 * Ties the Costello kernel to the module-based effect unit: the base builds the parameter tree
 * from the table, and initDSP supplies the kernel.
 */
#pragma once

#include "Sonorix/Nodes/Effects/SXCostelloReverbDSP.hpp"
#include "Sonorix/Nodes/Effects/SXEffectAudioUnit.hpp"

class SXCostelloReverbAudioUnit : public SXEffectAudioUnit<2> {
  public:
    SXCostelloReverbAudioUnit() : SXEffectAudioUnit(SXCostelloReverbParameters) {}

    double feedback = 0.6;
    double cutoffFrequency = 4000.0;

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override;
};
