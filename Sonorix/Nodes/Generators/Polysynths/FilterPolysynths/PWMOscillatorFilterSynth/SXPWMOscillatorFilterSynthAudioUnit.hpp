#pragma once

#include "Sonorix/Nodes/Generators/Polysynths/FilterPolysynths/PWMOscillatorFilterSynth/SXPWMOscillatorFilterSynthDSP.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/SXFilterSynthAudioUnit.hpp"

class SXPWMOscillatorFilterSynthAudioUnit final
    : public SXPolysynthMemberAudioUnit<SXFilterSynthAudioUnit, SXPWMOscillatorFilterSynthDSPKernel> {
  public:
    SX_POLYSYNTH_UNIT_VALUE(pulseWidth, PulseWidth, 18)
};
