#pragma once

// SXPhaseDistortionOscillatorBank: a polyphonic instrument node, voices reading one shared table through a
// phase-distorted phasor.

#include "Sonorix/Nodes/Generators/Polysynths/PhaseDistortionOscillatorBank/SXPhaseDistortionOscillatorBankAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/SXPolysynthNode.hpp"

#include <optional>
#include <vector>

class SXPhaseDistortionOscillatorBank final
    : public SXPolysynthNode<SXPhaseDistortionOscillatorBank, SXPhaseDistortionOscillatorBankAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = instrumentDescription("phdb");
    struct Settings {
        double phaseDistortion = 0.0;
        SXBankSettings envelope;
    };

    static std::shared_ptr<SXPhaseDistortionOscillatorBank> make(SXTable waveform, Settings settings);
    static std::shared_ptr<SXPhaseDistortionOscillatorBank> make()
    {
        return make(SXTable(SXTableType::sine, 0.0f, 4096), Settings{});
    }
    explicit SXPhaseDistortionOscillatorBank(Token) {}

    SX_POLYSYNTH_NODE_VALUE(phaseDistortion, PhaseDistortion, 8)
    const std::optional<SXTable> &waveform() const noexcept { return waveform_; }
    /// Only stored: the unit keeps the table it was made with.
    void setWaveform(std::optional<SXTable> waveform) { waveform_ = std::move(waveform); }

  private:
    std::optional<SXTable> waveform_;
};
