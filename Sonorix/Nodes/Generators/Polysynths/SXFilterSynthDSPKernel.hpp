/*
 * Renders filter synth voices: oscillator, then Moog ladder, then amplitude envelope, mixed into
 * the output. A member kernel fills the note slots through makeFilterVoices(), and each voice
 * reads its parameters from that kernel once per run() call. The vibrato and filter LFO are shared
 * through the kernel's modulation buffers, while envelopes, ladder and oscillator belong to the
 * voice. A compile-time shape selects the optional stages, so a voice carries no code for those it
 * lacks.
 */
#pragma once

// The filter synths' kernel: the 25 shared parameters (address 18 left to the member) and the
// voice that sends one of the five oscillators through its own Moog ladder, whose cutoff the
// shared LFO sweeps and the voice's filter envelope opens towards 22050 Hz.

#include "Sonorix/DSP/Envelopes.hpp"
#include "Sonorix/DSP/LadderFilters.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/SXPolysynthOscillators.hpp"

class SXFilterSynthDSPKernel : public SXPolysynthDSPKernel {
  public:
    // Owns its three DSP objects: the constructor creates them and the destructor frees them. They
    // are created even for a shape that has no pitch envelope.
    class NoteState : public SXPolysynthDSPKernel::Voice {
      public:
        explicit NoteState(SXPolysynthDSPKernel &owner);
        ~NoteState() override;
        void clear() noexcept override;

        // The filter envelope's last output, already multiplied by the envelope strength.
        float filterEnv = 0.0f;
        sp_moogladder *filter = nullptr;
        sp_adsr *filterAdsr = nullptr;
        sp_adsr *pitchAdsr = nullptr;
    };

    // The kernel keeps pointers to the elements of own, so they must outlive it; a static array in
    // the member class does.
    explicit SXFilterSynthDSPKernel(std::span<const SXPolysynthParameter> own = {})
        : SXPolysynthDSPKernel(SXFilterSynthParameters, own)
    {
    }

  protected:
    // Meant for the member's constructor: starting a note dereferences its slot without a null
    // check, so the slots must be filled before the first note. The arguments go to every voice by
    // reference, which is how voices can share one table.
    template <class V, class... Arguments> void makeFilterVoices(Arguments &...arguments)
    {
        for (auto &voice : noteStates) {
            voice = std::make_unique<V>(*this, arguments...);
        }
    }
};

/// How a member's voice shapes pitch and cutoff beyond the plain filter voice.
struct SXFilterVoiceShape {
    /// A pitch envelope of pitchADSRSemitones, advanced only while that is not 0.
    bool pitchEnvelope = false;
    /// The key-tracking offset added to the cutoff above 130.81 Hz.
    bool keyTracking = false;
    /// The filter envelope scaled by 1 − fv + fv × the oscillator's (linear) amplitude.
    bool velocityScale = false;
    /// The vibrato at twice the rate.
    bool doubleVibrato = false;
};

namespace SXPolysynth {

inline constexpr SXFilterVoiceShape plainFilterVoice{};
inline constexpr SXFilterVoiceShape morphFilterVoice{true, true, false, true};
inline constexpr SXFilterVoiceShape pulseFilterVoice{true, true, true, false};

/// The cutoff offset of key tracking for a bent frequency: 0 at or below 130.81 Hz.
inline float keyTrackingOffset(float bentFrequency, float cutoff, float tracking) noexcept
{
    const float r = bentFrequency / 130.81f;
    // The exponent grows slowly with pitch: one octave above 130.81 Hz, r is 2 and e is 1/11.
    float e = 1.0f / (12.0f - std::log2(r));
    // The floor is 1/24. It also catches the negative exponents that arise once log2(r) passes 12.
    if (e < 0.041666668f) {
        e = 0.041666668f;
    }
    const float g = std::pow(r, e);
    // With r = 2, a cutoff of 1000 and tracking 1, g is about 1.065 and the offset about 21050 /
    // 3.33 × 0.065, or 411 Hz.
    return bentFrequency > 130.81f ? (22050.0f - cutoff) / 3.33f * ((g - 1.0f) * tracking) : 0.0f;
}

} // namespace SXPolysynth

template <class Oscillator, SXFilterVoiceShape Shape>
class SXFilterSynthVoice final : public SXOscillatorVoice<SXFilterSynthDSPKernel::NoteState, Oscillator> {
    using NoteState = SXFilterSynthDSPKernel::NoteState;

  public:
    using SXOscillatorVoice<NoteState, Oscillator>::SXOscillatorVoice;
    using NoteState::kernel, NoteState::adsr, NoteState::gate, NoteState::amp, NoteState::filter,
        NoteState::filterAdsr, NoteState::pitchAdsr, NoteState::filterEnv,
        SXOscillatorVoice<NoteState, Oscillator>::osc;

    // Runs when a note starts on a silent voice, not when a sounding or releasing one is struck
    // again.
    void init() noexcept override
    {
        sp_adsr_init(kernel.sp, adsr);
        osc.start(kernel.sp);
        sp_adsr_init(kernel.sp, filterAdsr);
        sp_moogladder_init(kernel.sp, filter);
        // Fully open and without resonance until run() sets the real cutoff and resonance.
        filter->freq = SXPolysynthDSPKernel::highestFrequency;
        filter->res = 0.0f;
        if constexpr (Shape.pitchEnvelope) {
            sp_adsr_init(kernel.sp, pitchAdsr);
        }
    }
    void run(uint32_t frameCount, float *outL, float *outR) noexcept override
    {
        using A = SXFilterSynthParameter;
        using namespace SXPolysynth;
        auto &k = kernel;
        // Kept so the note's own frequency can be put back at the end. Otherwise bend and vibrato
        // would pile up from call to call: 440 Hz at a factor of 1.01 would start the next call
        // from 444.4 Hz.
        const float f0 = osc.frequency();
        const float fb = bent(f0, k.value(A::pitchBend));
        osc.frequency() = fb;
        osc.prepare(k);
        this->takeEnvelope();
        const float cutoff = k.value(A::filterCutoffFrequency);
        filter->freq = cutoff;
        filter->res = k.value(A::filterResonance);
        filterAdsr->attack = k.value(A::filterAttackDuration);
        filterAdsr->decay = k.value(A::filterDecayDuration);
        filterAdsr->sustain = k.value(A::filterSustainLevel);
        filterAdsr->release = k.value(A::filterReleaseDuration);
        const float strength = k.value(A::filterEnvelopeStrength);
        float semitones = 0.0f;
        if constexpr (Shape.pitchEnvelope) {
            pitchAdsr->attack = k.value(A::pitchAttackDuration);
            pitchAdsr->decay = k.value(A::pitchDecayDuration);
            pitchAdsr->sustain = k.value(A::pitchSustainLevel);
            pitchAdsr->release = k.value(A::pitchReleaseDuration);
            semitones = k.value(A::pitchADSRSemitones);
        }
        float tracking = 0.0f;
        float velocityScale = 1.0f;
        if (frameCount >= 1) {
            if constexpr (Shape.keyTracking) {
                tracking = keyTrackingOffset(fb, cutoff, k.value(A::filterKeyTracking));
            }
            if constexpr (Shape.velocityScale) {
                const float fv = k.value(A::filterVelocity);
                // With fv at 0 the scale is 1 and loudness has no effect. With fv 0.5 and
                // amplitude 0.4 it is 0.5 + 0.2 = 0.7.
                velocityScale = 1.0f - fv + fv * osc.amplitude();
            }
        }
        const float depth = k.value(A::vibratoDepth) / 12.0f;
        const float rate =
            Shape.doubleVibrato ? k.value(A::vibratoRate) + k.value(A::vibratoRate) : k.value(A::vibratoRate);
        const float lfoDepth = k.value(A::filterLFODepth);
        const float lfoRate = k.value(A::filterLFORate);

        // Shared by every voice of the call: the first one computes them.
        const float *vibrato = k.modulation(0, depth, rate, frameCount);
        // The filter LFO has its own slot, because a slot holds one set of factors per call. Depth
        // and rate must come from kernel values alone, since later voices get the factors of the
        // first.
        const float *lfos = k.modulation(1, lfoDepth, lfoRate, frameCount);
        for (uint32_t i = 0; i < frameCount; ++i) {
            // A null buffer means the block is longer than the reserved frames, so the factor is
            // worked out frame by frame.
            const float v = vibrato ? vibrato[i] : modulationFactor(k, i, depth, rate);
            float frequency = fb * v;
            if constexpr (Shape.pitchEnvelope) {
                if (semitones != 0.0f) {
                    float pe = 0.0f;
                    sp_adsr_compute(k.sp, pitchAdsr, &gate, &pe);
                    // At 12 semitones and a full envelope the factor is 2, so 440 Hz becomes 880
                    // Hz.
                    frequency = fb * v * std::exp2f(semitones * pe / 12.0f);
                }
            }
            osc.frequency() = frequency;
            sp_adsr_compute(k.sp, adsr, &gate, &amp);
            float s = osc.next(k.sp);

            const float lfo = lfos ? lfos[i] : modulationFactor(k, i, lfoDepth, lfoRate);
            const float c = heldCutoff(cutoff * lfo);
            sp_adsr_compute(k.sp, filterAdsr, &gate, &filterEnv);
            filterEnv = filterEnv * strength;
            float frameCutoff;
            // Tested first because a shape may have both velocity scaling and key tracking. This
            // branch adds the tracking too, which stays 0 in a shape without it.
            if constexpr (Shape.velocityScale) {
                frameCutoff =
                    c + velocityScale * filterEnv * (SXPolysynthDSPKernel::highestFrequency - c) + tracking;
            } else if constexpr (Shape.keyTracking) {
                frameCutoff = (SXPolysynthDSPKernel::highestFrequency - c) * filterEnv + c + tracking;
            } else {
                // The envelope covers part of the way from c to the highest frequency: with c at
                // 1000 and an envelope of 0.5, the result is 1000 + 21050 × 0.5 = 11525 Hz.
                frameCutoff = c + (SXPolysynthDSPKernel::highestFrequency - c) * filterEnv;
            }
            // Held a second time, because envelope strength and tracking can carry the sum past
            // the limit that c already met.
            filter->freq = heldCutoff(frameCutoff);
            float y = 0.0f;
            sp_moogladder_compute(k.sp, filter, &s, &y);
            // The amplitude envelope acts after the ladder, so it also fades any ringing of the
            // filter.
            const float out = amp * y;
            outL[i] += out;
            if (outR) {
                outR[i] += out;
            }
        }
        osc.frequency() = f0;
        // Must follow the loop, since it judges the voice by the amplitude of the last frame.
        this->endIfFaded();
    }
};
