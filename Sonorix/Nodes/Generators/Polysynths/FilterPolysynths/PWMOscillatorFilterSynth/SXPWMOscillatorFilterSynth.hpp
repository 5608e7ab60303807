#pragma once

// SXPWMOscillatorFilterSynth: a polyphonic instrument node, the pulse voice through a Moog ladder, with pitch
// envelope, key tracking and velocity-scaled filter envelope.

#include "Sonorix/Nodes/Generators/Polysynths/FilterPolysynths/PWMOscillatorFilterSynth/SXPWMOscillatorFilterSynthAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/SXPolysynthNode.hpp"

#include <optional>
#include <vector>

class SXPWMOscillatorFilterSynth final
    : public SXPolysynthNode<SXPWMOscillatorFilterSynth, SXPWMOscillatorFilterSynthAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = instrumentDescription("pwmb");
    struct Settings {
        double pulseWidth = 0.5;
        SXBankSettings envelope;
        SXFilterSettings filter;
    };

    static std::shared_ptr<SXPWMOscillatorFilterSynth> make(Settings settings);
    static std::shared_ptr<SXPWMOscillatorFilterSynth> make() { return make(Settings{}); }
    explicit SXPWMOscillatorFilterSynth(Token) {}

    SX_POLYSYNTH_NODE_VALUE(pulseWidth, PulseWidth, 18)
    SX_POLYSYNTH_NODE_VALUE(attackDuration, AttackDuration, SXFilterSynthParameter::attackDuration)
    SX_POLYSYNTH_NODE_VALUE(decayDuration, DecayDuration, SXFilterSynthParameter::decayDuration)
    SX_POLYSYNTH_NODE_VALUE(sustainLevel, SustainLevel, SXFilterSynthParameter::sustainLevel)
    SX_POLYSYNTH_NODE_VALUE(releaseDuration, ReleaseDuration, SXFilterSynthParameter::releaseDuration)
    SX_POLYSYNTH_NODE_VALUE(pitchBend, PitchBend, SXFilterSynthParameter::pitchBend)
    SX_POLYSYNTH_NODE_VALUE(vibratoDepth, VibratoDepth, SXFilterSynthParameter::vibratoDepth)
    SX_POLYSYNTH_NODE_VALUE(vibratoRate, VibratoRate, SXFilterSynthParameter::vibratoRate)
    SX_POLYSYNTH_NODE_VALUE(filterCutoffFrequency, FilterCutoffFrequency,
                            SXFilterSynthParameter::filterCutoffFrequency)
    SX_POLYSYNTH_NODE_VALUE(filterResonance, FilterResonance, SXFilterSynthParameter::filterResonance)
    SX_POLYSYNTH_NODE_VALUE(filterAttackDuration, FilterAttackDuration,
                            SXFilterSynthParameter::filterAttackDuration)
    SX_POLYSYNTH_NODE_VALUE(filterDecayDuration, FilterDecayDuration,
                            SXFilterSynthParameter::filterDecayDuration)
    SX_POLYSYNTH_NODE_VALUE(filterSustainLevel, FilterSustainLevel,
                            SXFilterSynthParameter::filterSustainLevel)
    SX_POLYSYNTH_NODE_VALUE(filterReleaseDuration, FilterReleaseDuration,
                            SXFilterSynthParameter::filterReleaseDuration)
    SX_POLYSYNTH_NODE_VALUE(filterEnvelopeStrength, FilterEnvelopeStrength,
                            SXFilterSynthParameter::filterEnvelopeStrength)
    SX_POLYSYNTH_NODE_VALUE(filterKeyTracking, FilterKeyTracking, SXFilterSynthParameter::filterKeyTracking)
    SX_POLYSYNTH_NODE_VALUE(filterVelocity, FilterVelocity, SXFilterSynthParameter::filterVelocity)
    SX_POLYSYNTH_NODE_VALUE(filterLFODepth, FilterLFODepth, SXFilterSynthParameter::filterLFODepth)
    SX_POLYSYNTH_NODE_VALUE(filterLFORate, FilterLFORate, SXFilterSynthParameter::filterLFORate)
    SX_POLYSYNTH_NODE_VALUE(pitchAttackDuration, PitchAttackDuration,
                            SXFilterSynthParameter::pitchAttackDuration)
    SX_POLYSYNTH_NODE_VALUE(pitchDecayDuration, PitchDecayDuration,
                            SXFilterSynthParameter::pitchDecayDuration)
    SX_POLYSYNTH_NODE_VALUE(pitchSustainLevel, PitchSustainLevel, SXFilterSynthParameter::pitchSustainLevel)
    SX_POLYSYNTH_NODE_VALUE(pitchReleaseDuration, PitchReleaseDuration,
                            SXFilterSynthParameter::pitchReleaseDuration)
    SX_POLYSYNTH_NODE_VALUE(pitchADSRSemitones, PitchADSRSemitones,
                            SXFilterSynthParameter::pitchADSRSemitones)
};
