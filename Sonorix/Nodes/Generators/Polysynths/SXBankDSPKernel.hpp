#pragma once

// The oscillator banks' kernel: the eight shared parameters (amplitude envelope, pitch bend,
// vibrato, detuning offset) ahead of the member's own, and the voice that renders any of the
// five oscillators under the envelope, bend and vibrato.

#include "Sonorix/DSP/Envelopes.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/SXPolysynthOscillators.hpp"

#include <utility>

class SXBankDSPKernel : public SXPolysynthDSPKernel {
  public:
    using NoteState = SXPolysynthDSPKernel::Voice;
    explicit SXBankDSPKernel(std::span<const SXPolysynthParameter> own = {})
        : SXPolysynthDSPKernel(SXBankParameters, own)
    {
    }

  protected:
    template <class V, class... Arguments> void makeBankVoices(Arguments &...arguments)
    {
        for (auto &voice : noteStates) {
            voice = std::make_unique<V>(*this, arguments...);
        }
    }
};

/// A bank voice over one of the oscillators.
template <class Oscillator>
class SXBankVoice final : public SXOscillatorVoice<SXBankDSPKernel::NoteState, Oscillator> {
  public:
    using SXOscillatorVoice<SXBankDSPKernel::NoteState, Oscillator>::SXOscillatorVoice;
    using SXBankDSPKernel::NoteState::kernel, SXBankDSPKernel::NoteState::adsr,
        SXBankDSPKernel::NoteState::gate, SXBankDSPKernel::NoteState::amp,
        SXOscillatorVoice<SXBankDSPKernel::NoteState, Oscillator>::osc;

    void init() noexcept override
    {
        sp_adsr_init(kernel.sp, adsr);
        osc.start(kernel.sp);
    }
    void run(uint32_t frameCount, float *outL, float *outR) noexcept override
    {
        using A = SXBankParameter;
        const float f0 = osc.frequency();
        const float fb = SXPolysynth::bent(f0, kernel.value(A::pitchBend));
        osc.frequency() = fb;
        osc.prepare(kernel);
        this->takeEnvelope();
        const float depth = kernel.value(A::vibratoDepth) / 12.0f;
        const float rate = kernel.value(A::vibratoRate);
        const float *vibrato = kernel.modulation(0, depth, rate, frameCount);
        for (uint32_t i = 0; i < frameCount; ++i) {
            osc.frequency() =
                fb * (vibrato ? vibrato[i] : SXPolysynth::modulationFactor(kernel, i, depth, rate));
            sp_adsr_compute(kernel.sp, adsr, &gate, &amp);
            const float out = osc.scaled(amp, osc.next(kernel.sp));
            outL[i] += out;
            if (outR) {
                outR[i] += out;
            }
        }
        osc.frequency() = f0;
        this->endIfFaded();
    }
};
