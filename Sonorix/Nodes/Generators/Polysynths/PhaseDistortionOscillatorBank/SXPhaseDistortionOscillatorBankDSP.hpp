#pragma once

// The kernel of SXPhaseDistortionOscillatorBank: voices reading one shared table through a phase-distorted
// phasor.

#include "Sonorix/Nodes/Generators/Polysynths/SXBankDSPKernel.hpp"

class SXPhaseDistortionOscillatorBankDSPKernel final : public SXBankDSPKernel {
  public:
    using NoteState = SXBankVoice<SXPhaseDistortionVoiceOscillator<8, false>>;
    inline static constexpr auto ownParameters = SXPhaseDistortionParameters(8);

    SXPhaseDistortionOscillatorBankDSPKernel() : SXBankDSPKernel(ownParameters)
    {
        makeBankVoices<NoteState>(waveform);
    }

    /// The shared waveform; voices bind to it when they start.
    SXWaveformTable waveform;
};
