#pragma once

// SXPWMOscillatorFilterSynth: a polyphonic instrument node, the pulse voice through a Moog ladder, with pitch
// envelope, key tracking and velocity-scaled filter envelope.

#include "Sonorix/Nodes/Generators/Polysynths/FilterPolysynths/PWMOscillatorFilterSynth/SXPWMOscillatorFilterSynthAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/SXPolysynthNode.hpp"

#include <optional>
#include <vector>

class SXPWMOscillatorFilterSynth final
    : public SXFilterSynthNode<SXPWMOscillatorFilterSynth, SXPWMOscillatorFilterSynthAudioUnit> {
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
    SX_POLYSYNTH_NODE_VALUE(filterKeyTracking, FilterKeyTracking, SXFilterSynthParameter::filterKeyTracking)
    SX_POLYSYNTH_NODE_VALUE(filterVelocity, FilterVelocity, SXFilterSynthParameter::filterVelocity)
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
