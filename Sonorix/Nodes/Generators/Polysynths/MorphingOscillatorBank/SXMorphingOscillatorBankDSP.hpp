#pragma once

// The kernel of SXMorphingOscillatorBank: voices crossfading four shared tables at one position (index 0…3).

#include "Sonorix/Nodes/Generators/Polysynths/SXBankDSPKernel.hpp"

class SXMorphingOscillatorBankDSPKernel final : public SXBankDSPKernel {
  public:
    using NoteState = SXBankVoice<SXMorphVoiceOscillator<8>>;
    inline static constexpr auto ownParameters = SXMorphIndexParameters(8);

    SXMorphingOscillatorBankDSPKernel() : SXBankDSPKernel(ownParameters)
    {
        makeBankVoices<NoteState>(tables);
        reset(); // set up from construction
    }

    /// The four morph tables.
    SXMorphTables tables;
};
