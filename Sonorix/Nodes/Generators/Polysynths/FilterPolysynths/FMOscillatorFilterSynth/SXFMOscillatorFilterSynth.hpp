#pragma once

// SXFMOscillatorFilterSynth: a polyphonic instrument node, the FM voice through a Moog ladder per voice. Its
// modulating multiplier and index sit at 26 and 27, clear of the pitch envelope's 19 and 20.

#include "Sonorix/Nodes/Generators/Polysynths/FilterPolysynths/FMOscillatorFilterSynth/SXFMOscillatorFilterSynthAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/SXPolysynthNode.hpp"

#include <optional>
#include <vector>

class SXFMOscillatorFilterSynth final
    : public SXPolysynthNode<SXFMOscillatorFilterSynth, SXFMOscillatorFilterSynthAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = instrumentDescription("fmob");
    struct Settings {
        double carrierMultiplier = 1.0;
        double modulatingMultiplier = 1.0;
        double modulationIndex = 1.0;
        SXBankSettings envelope;
        SXFilterSettings filter;
    };

    static std::shared_ptr<SXFMOscillatorFilterSynth> make(SXTable waveform, Settings settings);
    static std::shared_ptr<SXFMOscillatorFilterSynth> make()
    {
        return make(SXTable(SXTableType::sine, 0.0f, 4096), Settings{});
    }
    explicit SXFMOscillatorFilterSynth(Token) {}

    SX_POLYSYNTH_NODE_VALUE(carrierMultiplier, CarrierMultiplier, 18)
    SX_POLYSYNTH_NODE_VALUE(modulatingMultiplier, ModulatingMultiplier, 26)
    SX_POLYSYNTH_NODE_VALUE(modulationIndex, ModulationIndex, 27)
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
    /// Writes the points into the unit's existing table (a longer one is refused), then stores it.
    void setWaveform(std::optional<SXTable> waveform);

  private:
    std::optional<SXTable> waveform_;
};
