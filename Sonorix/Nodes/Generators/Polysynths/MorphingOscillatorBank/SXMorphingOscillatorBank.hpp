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
    static std::shared_ptr<SXMorphingOscillatorBank> make()
    {
        return make(SXPolysynth::morphTables(), Settings{});
    }
    explicit SXMorphingOscillatorBank(Token) {}

    SX_POLYSYNTH_NODE_VALUE(index, Index, 8)
    const std::vector<SXTable> &waveformArray() const noexcept { return waveformArray_; }
    /// Stores the tables, then writes every point of each into its slot (not re-created).
    void setWaveformArray(std::vector<SXTable> waveformArray);
    /// Silences every voice at once.
    void reset();

  private:
    std::vector<SXTable> waveformArray_;
};
