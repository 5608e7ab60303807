#pragma once

// SXMorphingOscillatorFilterSynth: a polyphonic instrument node, the morphing voice through a Moog ladder,
// with pitch envelope, key tracking and a vibrato at twice the rate.

#include "Sonorix/Nodes/Generators/Polysynths/FilterPolysynths/MorphingOscillatorFilterSynth/SXMorphingOscillatorFilterSynthAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/SXPolysynthNode.hpp"

#include <optional>
#include <vector>

class SXMorphingOscillatorFilterSynth final
    : public SXFilterSynthNode<SXMorphingOscillatorFilterSynth, SXMorphingOscillatorFilterSynthAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = instrumentDescription("morb");
    struct Settings {
        double index = 0.0;
        SXBankSettings envelope;
        SXFilterSettings filter;
        SXPitchEnvelopeSettings pitch;
    };

    static std::shared_ptr<SXMorphingOscillatorFilterSynth> make(std::vector<SXTable> waveformArray,
                                                                 Settings settings);
    static std::shared_ptr<SXMorphingOscillatorFilterSynth> make()
    {
        return make(SXPolysynth::morphTables(), Settings{});
    }
    explicit SXMorphingOscillatorFilterSynth(Token) {}

    SX_POLYSYNTH_NODE_VALUE(index, Index, 18)
    SX_POLYSYNTH_NODE_VALUE(filterKeyTracking, FilterKeyTracking, SXFilterSynthParameter::filterKeyTracking)
    SX_POLYSYNTH_NODE_VALUE(pitchAttackDuration, PitchAttackDuration,
                            SXFilterSynthParameter::pitchAttackDuration)
    SX_POLYSYNTH_NODE_VALUE(pitchDecayDuration, PitchDecayDuration,
                            SXFilterSynthParameter::pitchDecayDuration)
    SX_POLYSYNTH_NODE_VALUE(pitchSustainLevel, PitchSustainLevel, SXFilterSynthParameter::pitchSustainLevel)
    SX_POLYSYNTH_NODE_VALUE(pitchReleaseDuration, PitchReleaseDuration,
                            SXFilterSynthParameter::pitchReleaseDuration)
    SX_POLYSYNTH_NODE_VALUE(pitchADSRSemitones, PitchADSRSemitones,
                            SXFilterSynthParameter::pitchADSRSemitones)
    SX_POLYSYNTH_NODE_VALUE(isMonophonic, IsMonophonic, SXFilterSynthParameter::isMonophonic)
    SX_POLYSYNTH_NODE_VALUE(isLegato, IsLegato, SXFilterSynthParameter::isLegato)
    const std::vector<SXTable> &waveformArray() const noexcept { return waveformArray_; }
    /// Stores the tables, then writes every point of each into its slot (not re-created).
    void setWaveformArray(std::vector<SXTable> waveformArray);
    /// Silences every voice at once.
    void reset();

  private:
    std::vector<SXTable> waveformArray_;
};
