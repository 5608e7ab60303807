#pragma once

#include "Sonorix/Engines/ADSREnvelope.hpp"
#include "Sonorix/Engines/DrawbarsOscillator.hpp"
#include "Sonorix/Engines/EnsembleOscillator.hpp"
#include "Sonorix/Engines/Envelope.hpp"
#include "Sonorix/Engines/MultiStageFilter.hpp"

#include <array>
#include <cstdint>

namespace SonorixCore {

/// The sound of every synth voice, shared by all of them.
struct SynthVoiceParameters {
    struct Ensemble {
        int32_t phaseCount;
        float spreadCents;
        float panSpread;
        float pitchOffset; // semitones against the note
        float mixLevel;
    };
    Ensemble oscillator1{4, 25.0f, 0.95f, 0.0f, 0.7f};
    Ensemble oscillator2{2, 15.0f, 1.0f, -12.0f, 0.6f};
    struct Drawbars {
        std::array<float, DrawbarsOscillator::harmonicCount> drawbars{0.6f, 1.0f, 1.0f, 1.0f,
                                                                      0.0f, 0.0f, 0.4f};
        float mixLevel = 0.5f;
    } oscillator3;
    /// Filter sections per channel; 0 leaves the voice unfiltered.
    int32_t filterStages = 2;
};

/// One synth voice: two detuned ensembles and a drawbar oscillator, an amplitude envelope,
/// and a resonant low-pass cascade per channel whose cutoff follows the note and a filter
/// envelope. Stepped once per render chunk by prepToGetSamples, then rendered by getSamples.
struct SynthVoice {
    const SynthVoiceParameters *parameterRecord = nullptr;
    EnsembleOscillator oscillator1;
    EnsembleOscillator oscillator2;
    DrawbarsOscillator oscillator3;
    MultiStageFilter leftFilter;
    MultiStageFilter rightFilter;
    ADSREnvelope ampEnvelope;
    ADSREnvelope filterEnvelope;
    Envelope segmentEnvelope;

    uint32_t event = 0;
    /// The note the voice answers to; −1 when free. A stolen voice answers to its new note
    /// from the steal on, while the old one fades.
    int32_t noteNumber = -1;
    float noteFrequency = 0;
    float noteVolume = 0;
    /// The note whose pitch takes over when the restart fade ends; −1 when the pitch stays.
    int32_t newNoteNumber = -1;
    float newNoteVolume = 0;
    /// A release that arrived during a steal fade, carried out when the fade ends.
    bool releaseAfterFade = false;
    float pendingGain = 0;

    /// Binds the envelopes to the shared records; before init.
    void bind(const ADSREnvelopeParameters &ampParameters, const ADSREnvelopeParameters &filterParameters)
    {
        ampEnvelope.bind(ampParameters);
        filterEnvelope.bind(filterParameters);
    }
    void init(double sampleRate, const WaveStack *sawtooth, const WaveStack *pulse, const WaveStack *triangle,
              const SynthVoiceParameters *parameters, const EnvelopeParameters *segmentParameters);

    void start(uint32_t newEvent, uint32_t note, float frequency, float volume) noexcept;
    /// The same note struck again: fade, then attack at the new volume.
    void restart(uint32_t newEvent, float volume) noexcept;
    /// Stolen for another note: fade at the old pitch, then attack at the new one.
    void restart(uint32_t newEvent, uint32_t note, float frequency, float volume) noexcept;
    void release(uint32_t newEvent) noexcept;
    void stop(uint32_t newEvent) noexcept;

    bool isInRestartFade() const noexcept { return ampEnvelope.segment() == ADSREnvelope::restartSegment; }

    /// Steps the envelopes one chunk and sets the filters and the pitch; true when the
    /// amplitude envelope is idle and the voice is done.
    bool prepToGetSamples(float masterVolume, float phaseDeltaMultiplier, float cutoffMultiple,
                          float cutoffStrength, float resLinear) noexcept;
    /// Adds `frames` frames into left and right.
    int getSamples(int frames, float *left, float *right) noexcept;

  private:
    void setFrequencies(float frequency) noexcept;
    void startEnvelopes() noexcept;
};

} // namespace SonorixCore
