#pragma once

// The kernel of SXMorphingOscillatorFilterSynth: the morphing voice through a Moog ladder, with pitch
// envelope, key tracking and a vibrato at twice the rate.

#include "Sonorix/Nodes/Generators/Polysynths/SXFilterSynthDSPKernel.hpp"

class SXMorphingOscillatorFilterSynthDSPKernel final : public SXFilterSynthDSPKernel {
  public:
    using NoteState = SXFilterSynthVoice<SXMorphVoiceOscillator<18>, SXPolysynth::morphFilterVoice>;
    inline static constexpr auto ownParameters = SXMorphIndexParameters(SXFilterSynthParameter::member);

    SXMorphingOscillatorFilterSynthDSPKernel() : SXFilterSynthDSPKernel(ownParameters)
    {
        makeFilterVoices<NoteState>(tables);
        reset(); // set up from construction
    }

    /// The four morph tables.
    SXMorphTables tables;
};
