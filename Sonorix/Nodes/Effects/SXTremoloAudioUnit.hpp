/*
 * Declares the tremolo's audio unit, which gives the two-parameter effect base its table and
 * creates the tremolo kernel on request.
 */
#pragma once

#include "Sonorix/Nodes/Effects/SXEffectAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/SXTremoloDSP.hpp"

class SXTremoloAudioUnit : public SXEffectAudioUnit<2> {
  public:
    SXTremoloAudioUnit() : SXEffectAudioUnit(SXTremoloParameters) {}

    double frequency = 10.0;
    double depth = 1.0;

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override;
};
