#pragma once

// The kernel of SXOscillatorFilterSynth: the oscillator bank's voice through a Moog ladder per voice.

#include "Sonorix/Nodes/Generators/Polysynths/SXFilterSynthDSPKernel.hpp"

class SXOscillatorFilterSynthDSPKernel final : public SXFilterSynthDSPKernel {
  public:
    using NoteState = SXFilterSynthVoice<SXTableVoiceOscillator, SXPolysynth::plainFilterVoice>;
    SXOscillatorFilterSynthDSPKernel() : SXFilterSynthDSPKernel() { makeFilterVoices<NoteState>(waveform); }

    /// The shared waveform; voices bind to it when they start.
    SXWaveformTable waveform;
};
