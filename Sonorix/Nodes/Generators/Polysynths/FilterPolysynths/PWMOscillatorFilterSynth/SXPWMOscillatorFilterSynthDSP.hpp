#pragma once

// The kernel of SXPWMOscillatorFilterSynth: the pulse voice through a Moog ladder, with pitch envelope, key
// tracking and velocity-scaled filter envelope.

#include "Sonorix/Nodes/Generators/Polysynths/SXFilterSynthDSPKernel.hpp"

class SXPWMOscillatorFilterSynthDSPKernel final : public SXFilterSynthDSPKernel {
  public:
    using NoteState = SXFilterSynthVoice<SXPulseVoiceOscillator<18, true>, SXPolysynth::pulseFilterVoice>;
    inline static constexpr auto ownParameters = SXPulseWidthParameters(SXFilterSynthParameter::member);

    SXPWMOscillatorFilterSynthDSPKernel() : SXFilterSynthDSPKernel(ownParameters)
    {
        makeFilterVoices<NoteState>();
    }
    /// Every voice's pulse state is made here, off the render thread; a note from stageOff
    /// clears it in place.
    void init(int32_t channelCount, double rate) override
    {
        SXFilterSynthDSPKernel::init(channelCount, rate);
        SXPolysynth::initialisePulses<NoteState>(*this);
    }
};
