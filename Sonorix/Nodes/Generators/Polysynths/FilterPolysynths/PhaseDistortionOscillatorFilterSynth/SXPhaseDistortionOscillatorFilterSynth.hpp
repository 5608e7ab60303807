#pragma once

// SXPhaseDistortionOscillatorFilterSynth: a polyphonic instrument node, the phase-distortion voice through a
// Moog ladder per voice.

#include "Sonorix/Nodes/Generators/Polysynths/FilterPolysynths/PhaseDistortionOscillatorFilterSynth/SXPhaseDistortionOscillatorFilterSynthAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/SXPolysynthNode.hpp"

#include <optional>
#include <vector>

class SXPhaseDistortionOscillatorFilterSynth final
    : public SXFilterSynthNode<SXPhaseDistortionOscillatorFilterSynth,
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
    const std::optional<SXTable> &waveform() const noexcept { return waveform_; }
    /// Only stored: the unit keeps the table it was made with.
    void setWaveform(std::optional<SXTable> waveform) { waveform_ = std::move(waveform); }

  private:
    std::optional<SXTable> waveform_;
};
