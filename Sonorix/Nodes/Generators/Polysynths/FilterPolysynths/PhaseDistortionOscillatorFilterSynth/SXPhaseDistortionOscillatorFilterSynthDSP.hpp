#pragma once

// The kernel of SXPhaseDistortionOscillatorFilterSynth: the phase-distortion voice through a Moog ladder per
// voice.

#include "Sonorix/Nodes/Generators/Polysynths/SXFilterSynthDSPKernel.hpp"

class SXPhaseDistortionOscillatorFilterSynthDSPKernel final : public SXFilterSynthDSPKernel {
  public:
    using NoteState =
        SXFilterSynthVoice<SXPhaseDistortionVoiceOscillator<18, true>, SXPolysynth::plainFilterVoice>;
    inline static constexpr auto ownParameters = SXPhaseDistortionParameters(SXFilterSynthParameter::member);

    SXPhaseDistortionOscillatorFilterSynthDSPKernel() : SXFilterSynthDSPKernel(ownParameters)
    {
        makeFilterVoices<NoteState>(waveform);
    }

    /// The shared waveform; voices bind to it when they start.
    SXWaveformTable waveform;
};
