#pragma once

// The kernel of SXPWMOscillatorBank: band-limited pulse voices with a shared, sweepable width.

#include "Sonorix/Nodes/Generators/Polysynths/SXBankDSPKernel.hpp"

class SXPWMOscillatorBankDSPKernel final : public SXBankDSPKernel {
  public:
    using NoteState = SXBankVoice<SXPulseVoiceOscillator<8, false>>;
    inline static constexpr auto ownParameters = SXPulseWidthParameters(8);

    SXPWMOscillatorBankDSPKernel() : SXBankDSPKernel(ownParameters) { makeBankVoices<NoteState>(); }
    /// Every voice's pulse state is initialised here, at the kernel's rate; a note only sets
    /// its inputs.
    void init(int32_t channelCount, double rate) override
    {
        SXBankDSPKernel::init(channelCount, rate);
        SXPolysynth::initialisePulses<NoteState>(*this);
    }
};
