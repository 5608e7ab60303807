#pragma once

// The kernel of SXFMOscillatorFilterSynth: the FM voice through a Moog ladder per voice. Its modulating
// multiplier and index sit at 26 and 27, clear of the pitch envelope's 19 and 20.

#include "Sonorix/Nodes/Generators/Polysynths/SXFilterSynthDSPKernel.hpp"

class SXFMOscillatorFilterSynthDSPKernel final : public SXFilterSynthDSPKernel {
  public:
    using NoteState = SXFilterSynthVoice<SXFMVoiceOscillator<18, 26, 27>, SXPolysynth::plainFilterVoice>;
    inline static constexpr auto ownParameters =
        SXFMParameters(SXFilterSynthParameter::member, SXFilterSynthParameter::memberSecond,
                       SXFilterSynthParameter::memberThird);

    SXFMOscillatorFilterSynthDSPKernel() : SXFilterSynthDSPKernel(ownParameters)
    {
        makeFilterVoices<NoteState>(waveform);
    }

    /// The shared waveform; voices bind to it when they start.
    SXWaveformTable waveform;
};
