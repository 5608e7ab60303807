#pragma once

// SXOscillatorFilterSynth: a polyphonic instrument node, the oscillator bank's voice through a Moog ladder
// per voice.

#include "Sonorix/Nodes/Generators/Polysynths/FilterPolysynths/OscillatorFilterSynth/SXOscillatorFilterSynthAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/SXPolysynthNode.hpp"

#include <optional>
#include <vector>

class SXOscillatorFilterSynth final
    : public SXFilterSynthNode<SXOscillatorFilterSynth, SXOscillatorFilterSynthAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = instrumentDescription("oscb");
    struct Settings {
        SXBankSettings envelope;
        SXFilterSettings filter;
    };

    static std::shared_ptr<SXOscillatorFilterSynth> make(SXTable waveform, Settings settings);
    static std::shared_ptr<SXOscillatorFilterSynth> make()
    {
        return make(SXTable(SXTableType::sine, 0.0f, 4096), Settings{});
    }
    explicit SXOscillatorFilterSynth(Token) {}

    const std::optional<SXTable> &waveform() const noexcept { return waveform_; }
    /// Writes the points into the unit's existing table (a longer one is refused), then stores it.
    void setWaveform(std::optional<SXTable> waveform);
    /// Silences every voice at once.
    void reset();

  private:
    std::optional<SXTable> waveform_;
};
