#pragma once

// The unit base of the oscillator banks: the setters and getters of the eight shared
// parameters. The pitch-bend setter takes ±48 semitones, the tree ±24.

#include "Sonorix/Nodes/Generators/Polysynths/SXPolysynthAudioUnit.hpp"

class SXBankAudioUnit : public SXPolysynthAudioUnit {
  public:
    SX_POLYSYNTH_UNIT_VALUE(detuningOffset, DetuningOffset, SXBankParameter::detuningOffset)
};
