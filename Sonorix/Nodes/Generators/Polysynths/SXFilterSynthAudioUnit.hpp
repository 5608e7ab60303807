/*
 * Adds the filter, filter LFO, pitch envelope and voice mode parameters to the polysynth unit as
 * setter and getter pairs. A setter passes its address to setValue() in the base, which clamps the
 * value, remembers it and sends it to the kernel; the filter voices read the sound parameters from
 * there at the start of each run.
 */
#pragma once

// The unit base of the filter synths: the setters and getters of the 25 shared parameters.

#include "Sonorix/Nodes/Generators/Polysynths/SXBankAudioUnit.hpp"

// Seven of the 25 parameters (amplitude envelope, bend and vibrato) come from the base, and the 18
// here complete the set. Detuning offset belongs to the bank unit and is not inherited.
class SXFilterSynthAudioUnit : public SXPolysynthAudioUnit {
  public:
    // Getters return what the matching setter last stored, so a change made through the parameter
    // tree does not show up in them.
    SX_POLYSYNTH_UNIT_VALUE(filterCutoffFrequency, FilterCutoffFrequency,
                            SXFilterSynthParameter::filterCutoffFrequency)
    SX_POLYSYNTH_UNIT_VALUE(filterResonance, FilterResonance, SXFilterSynthParameter::filterResonance)
    SX_POLYSYNTH_UNIT_VALUE(filterAttackDuration, FilterAttackDuration,
                            SXFilterSynthParameter::filterAttackDuration)
    SX_POLYSYNTH_UNIT_VALUE(filterDecayDuration, FilterDecayDuration,
                            SXFilterSynthParameter::filterDecayDuration)
    SX_POLYSYNTH_UNIT_VALUE(filterSustainLevel, FilterSustainLevel,
                            SXFilterSynthParameter::filterSustainLevel)
    SX_POLYSYNTH_UNIT_VALUE(filterReleaseDuration, FilterReleaseDuration,
                            SXFilterSynthParameter::filterReleaseDuration)
    SX_POLYSYNTH_UNIT_VALUE(filterEnvelopeStrength, FilterEnvelopeStrength,
                            SXFilterSynthParameter::filterEnvelopeStrength)
    SX_POLYSYNTH_UNIT_VALUE(filterKeyTracking, FilterKeyTracking, SXFilterSynthParameter::filterKeyTracking)
    SX_POLYSYNTH_UNIT_VALUE(filterVelocity, FilterVelocity, SXFilterSynthParameter::filterVelocity)
    SX_POLYSYNTH_UNIT_VALUE(filterLFODepth, FilterLFODepth, SXFilterSynthParameter::filterLFODepth)
    SX_POLYSYNTH_UNIT_VALUE(filterLFORate, FilterLFORate, SXFilterSynthParameter::filterLFORate)
    SX_POLYSYNTH_UNIT_VALUE(pitchADSRSemitones, PitchADSRSemitones,
                            SXFilterSynthParameter::pitchADSRSemitones)
    SX_POLYSYNTH_UNIT_VALUE(pitchAttackDuration, PitchAttackDuration,
                            SXFilterSynthParameter::pitchAttackDuration)
    SX_POLYSYNTH_UNIT_VALUE(pitchDecayDuration, PitchDecayDuration,
                            SXFilterSynthParameter::pitchDecayDuration)
    SX_POLYSYNTH_UNIT_VALUE(pitchSustainLevel, PitchSustainLevel, SXFilterSynthParameter::pitchSustainLevel)
    SX_POLYSYNTH_UNIT_VALUE(pitchReleaseDuration, PitchReleaseDuration,
                            SXFilterSynthParameter::pitchReleaseDuration)
    SX_POLYSYNTH_UNIT_VALUE(isMonophonic, IsMonophonic, SXFilterSynthParameter::isMonophonic)
    SX_POLYSYNTH_UNIT_VALUE(isLegato, IsLegato, SXFilterSynthParameter::isLegato)
};
