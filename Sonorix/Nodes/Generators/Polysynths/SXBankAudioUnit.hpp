#pragma once

// The unit base of the oscillator banks: the setters and getters of the eight shared
// parameters. The pitch-bend setter takes ±48 semitones, the tree ±24.

#include "Sonorix/Nodes/Generators/Polysynths/SXPolysynthAudioUnit.hpp"

/// A unit setter (applied at once) and its getter for the parameter at the address.
#define SX_POLYSYNTH_UNIT_VALUE(name, Name, address)                                                         \
    void set##Name(float value)                                                                              \
    {                                                                                                        \
        setValue(address, value);                                                                            \
    }                                                                                                        \
    float name() const noexcept                                                                              \
    {                                                                                                        \
        return value(address);                                                                               \
    }

class SXBankAudioUnit : public SXPolysynthAudioUnit {
  public:
    SX_POLYSYNTH_UNIT_VALUE(attackDuration, AttackDuration, SXBankParameter::attackDuration)
    SX_POLYSYNTH_UNIT_VALUE(decayDuration, DecayDuration, SXBankParameter::decayDuration)
    SX_POLYSYNTH_UNIT_VALUE(sustainLevel, SustainLevel, SXBankParameter::sustainLevel)
    SX_POLYSYNTH_UNIT_VALUE(releaseDuration, ReleaseDuration, SXBankParameter::releaseDuration)
    SX_POLYSYNTH_UNIT_VALUE(pitchBend, PitchBend, SXBankParameter::pitchBend)
    SX_POLYSYNTH_UNIT_VALUE(vibratoDepth, VibratoDepth, SXBankParameter::vibratoDepth)
    SX_POLYSYNTH_UNIT_VALUE(vibratoRate, VibratoRate, SXBankParameter::vibratoRate)
    SX_POLYSYNTH_UNIT_VALUE(detuningOffset, DetuningOffset, SXBankParameter::detuningOffset)
};
