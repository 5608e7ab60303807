#pragma once

// The kernel of SXOscillatorBank: plays one shared single-cycle waveform on every voice.

#include "Sonorix/Nodes/Generators/Polysynths/SXBankDSPKernel.hpp"

class SXOscillatorBankDSPKernel final : public SXBankDSPKernel {
  public:
    using NoteState = SXBankVoice<SXTableVoiceOscillator>;
    SXOscillatorBankDSPKernel() : SXBankDSPKernel() { makeBankVoices<NoteState>(waveform); }

    /// The shared waveform; voices bind to it when they start.
    SXWaveformTable waveform;
};
