#pragma once

// SXMorphingOscillatorBank: a polyphonic instrument node, voices crossfading four shared tables at one
// position (index 0…3).

#include "Sonorix/Nodes/Generators/Polysynths/MorphingOscillatorBank/SXMorphingOscillatorBankAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/SXPolysynthNode.hpp"

#include <optional>
#include <vector>

class SXMorphingOscillatorBank final
    : public SXPolysynthNode<SXMorphingOscillatorBank, SXMorphingOscillatorBankAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = instrumentDescription("morb");
    struct Settings {
        double index = 0.0;
        SXBankSettings envelope;
    };

    static std::shared_ptr<SXMorphingOscillatorBank> make(std::vector<SXTable> waveformArray,
                                                          Settings settings);
    static std::shared_ptr<SXMorphingOscillatorBank> make() { return make(defaultWaveforms(), Settings{}); }
    explicit SXMorphingOscillatorBank(Token) {}

    SX_POLYSYNTH_NODE_VALUE(index, Index, 8)
    SX_POLYSYNTH_NODE_VALUE(attackDuration, AttackDuration, SXBankParameter::attackDuration)
    SX_POLYSYNTH_NODE_VALUE(decayDuration, DecayDuration, SXBankParameter::decayDuration)
    SX_POLYSYNTH_NODE_VALUE(sustainLevel, SustainLevel, SXBankParameter::sustainLevel)
    SX_POLYSYNTH_NODE_VALUE(releaseDuration, ReleaseDuration, SXBankParameter::releaseDuration)
    SX_POLYSYNTH_NODE_VALUE(pitchBend, PitchBend, SXBankParameter::pitchBend)
    SX_POLYSYNTH_NODE_VALUE(vibratoDepth, VibratoDepth, SXBankParameter::vibratoDepth)
    SX_POLYSYNTH_NODE_VALUE(vibratoRate, VibratoRate, SXBankParameter::vibratoRate)
    const std::vector<SXTable> &waveformArray() const noexcept { return waveformArray_; }
    /// Stores the tables, then writes every point of each into its slot (not re-created).
    void setWaveformArray(std::vector<SXTable> waveformArray);
    /// Triangle, square, sine and sawtooth of 4096 points.
    static std::vector<SXTable> defaultWaveforms();
    /// Silences every voice at once.
    void reset();

  private:
    std::vector<SXTable> waveformArray_;
};
