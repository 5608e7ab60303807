#pragma once

// SXOscillatorBank: a polyphonic instrument node, plays one shared single-cycle waveform on every voice.

#include "Sonorix/Nodes/Generators/Polysynths/OscillatorBank/SXOscillatorBankAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/SXPolysynthNode.hpp"

#include <optional>
#include <vector>

class SXOscillatorBank final : public SXPolysynthNode<SXOscillatorBank, SXOscillatorBankAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = instrumentDescription("oscb");
    struct Settings {
        SXBankSettings envelope;
    };

    static std::shared_ptr<SXOscillatorBank> make(SXTable waveform, Settings settings);
    static std::shared_ptr<SXOscillatorBank> make()
    {
        return make(SXTable(SXTableType::sine, 0.0f, 4096), Settings{});
    }
    explicit SXOscillatorBank(Token) {}

    const std::optional<SXTable> &waveform() const noexcept { return waveform_; }
    /// Writes the points into the unit's existing table (a longer one is refused), then stores it.
    void setWaveform(std::optional<SXTable> waveform);
    /// Silences every voice at once.
    void reset();

  private:
    std::optional<SXTable> waveform_;
};
