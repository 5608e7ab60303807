#pragma once

// SXFMOscillatorFilterSynth: a polyphonic instrument node, the FM voice through a Moog ladder per voice. Its
// modulating multiplier and index sit at 26 and 27, clear of the pitch envelope's 19 and 20.

#include "Sonorix/Nodes/Generators/Polysynths/FilterPolysynths/FMOscillatorFilterSynth/SXFMOscillatorFilterSynthAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/SXPolysynthNode.hpp"

#include <optional>
#include <vector>

class SXFMOscillatorFilterSynth final
    : public SXFilterSynthNode<SXFMOscillatorFilterSynth, SXFMOscillatorFilterSynthAudioUnit> {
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
    const std::optional<SXTable> &waveform() const noexcept { return waveform_; }
    /// Writes the points into the unit's existing table (a longer one is refused), then stores it.
    void setWaveform(std::optional<SXTable> waveform);

  private:
    std::optional<SXTable> waveform_;
};
