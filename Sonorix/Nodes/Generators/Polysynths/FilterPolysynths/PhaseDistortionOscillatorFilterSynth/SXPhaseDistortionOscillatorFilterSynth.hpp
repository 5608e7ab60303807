#pragma once

// SXPhaseDistortionOscillatorFilterSynth: a polyphonic instrument node, the phase-distortion voice through a
// Moog ladder per voice.

#include "Sonorix/Nodes/Generators/Polysynths/FilterPolysynths/PhaseDistortionOscillatorFilterSynth/SXPhaseDistortionOscillatorFilterSynthAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/SXPolysynthNode.hpp"

#include <optional>
#include <vector>

class SXPhaseDistortionOscillatorFilterSynth final
    : public SXPolysynthNode<SXPhaseDistortionOscillatorFilterSynth,
                             SXPhaseDistortionOscillatorFilterSynthAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = instrumentDescription("phdb");
    struct Settings {
        double phaseDistortion = 0.0;
        SXBankSettings envelope;
        SXFilterSettings filter;
    };

    static std::shared_ptr<SXPhaseDistortionOscillatorFilterSynth> make(SXTable waveform, Settings settings);
    static std::shared_ptr<SXPhaseDistortionOscillatorFilterSynth> make()
    {
        return make(SXTable(SXTableType::sine, 0.0f, 4096), Settings{});
    }
    explicit SXPhaseDistortionOscillatorFilterSynth(Token) {}

    SX_POLYSYNTH_NODE_VALUE(phaseDistortion, PhaseDistortion, 18)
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
    SX_POLYSYNTH_NODE_VALUE(filterLFODepth, FilterLFODepth, SXFilterSynthParameter::filterLFODepth)
    SX_POLYSYNTH_NODE_VALUE(filterLFORate, FilterLFORate, SXFilterSynthParameter::filterLFORate)
    const std::optional<SXTable> &waveform() const noexcept { return waveform_; }
    /// Only stored: the unit keeps the table it was made with.
    void setWaveform(std::optional<SXTable> waveform) { waveform_ = std::move(waveform); }

  private:
    std::optional<SXTable> waveform_;
};
