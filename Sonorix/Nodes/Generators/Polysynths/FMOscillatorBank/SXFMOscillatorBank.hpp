#pragma once

// SXFMOscillatorBank: a polyphonic instrument node, two-operator FM voices over one shared table.

#include "Sonorix/Nodes/Generators/Polysynths/FMOscillatorBank/SXFMOscillatorBankAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/SXPolysynthNode.hpp"

#include <optional>
#include <vector>

class SXFMOscillatorBank final : public SXPolysynthNode<SXFMOscillatorBank, SXFMOscillatorBankAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = instrumentDescription("fmob");
    struct Settings {
        double carrierMultiplier = 1.0;
        double modulatingMultiplier = 1.0;
        double modulationIndex = 1.0;
        SXBankSettings envelope;
    };

    static std::shared_ptr<SXFMOscillatorBank> make(SXTable waveform, Settings settings);
    static std::shared_ptr<SXFMOscillatorBank> make()
    {
        return make(SXTable(SXTableType::sine, 0.0f, 4096), Settings{});
    }
    explicit SXFMOscillatorBank(Token) {}

    SX_POLYSYNTH_NODE_VALUE(carrierMultiplier, CarrierMultiplier, 8)
    SX_POLYSYNTH_NODE_VALUE(modulatingMultiplier, ModulatingMultiplier, 9)
    SX_POLYSYNTH_NODE_VALUE(modulationIndex, ModulationIndex, 10)
    const std::optional<SXTable> &waveform() const noexcept { return waveform_; }
    /// Writes the points into the unit's existing table (a longer one is refused), then stores it.
    void setWaveform(std::optional<SXTable> waveform);

  private:
    std::optional<SXTable> waveform_;
};
