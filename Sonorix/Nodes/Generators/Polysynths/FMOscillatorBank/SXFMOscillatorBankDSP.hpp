#pragma once

// The kernel of SXFMOscillatorBank: two-operator FM voices over one shared table.

#include "Sonorix/Nodes/Generators/Polysynths/SXBankDSPKernel.hpp"

class SXFMOscillatorBankDSPKernel final : public SXBankDSPKernel {
  public:
    using NoteState = SXBankVoice<SXFMVoiceOscillator<8, 9, 10>>;
    inline static constexpr auto ownParameters = SXFMParameters(8, 9, 10);

    SXFMOscillatorBankDSPKernel() : SXBankDSPKernel(ownParameters) { makeBankVoices<NoteState>(waveform); }

    /// The shared waveform; voices bind to it when they start.
    SXWaveformTable waveform;
};
