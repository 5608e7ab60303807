/*
 * Runs one note of a three-oscillator synth voice: starts, restarts and releases set the
 * envelopes, prepToGetSamples steps them once per chunk, and getSamples adds the chunk to the
 * outputs. A start takes effect at once, while a restart parks the new volume, and a new note's
 * number, until prepToGetSamples sees the restart fade end. The gain, filter settings and phase
 * step factor set there hold for the whole chunk, so it has to run before getSamples. init must
 * come first, since the parameter record it stores is dereferenced without a check.
 */
#include "Sonorix/Engines/SynthVoice.hpp"

#include "Sonorix/Engines/FusedMultiplyAdd.hpp"

#include <cmath>

namespace SonorixCore {

void SynthVoice::init(double sampleRate, const WaveStack *sawtooth, const WaveStack *pulse,
                      const WaveStack *triangle, const SynthVoiceParameters *parameters,
                      const EnvelopeParameters *segmentParameters)
{
    parameterRecord = parameters;
    event = 0;
    noteNumber = -1;
    newNoteNumber = -1;
    releaseAfterFade = false;
    const auto setUp = [sampleRate](EnsembleOscillator &oscillator, const WaveStack *stack,
                                    const SynthVoiceParameters::Ensemble &values) {
        oscillator.init(sampleRate, stack);
        oscillator.setPhases(values.phaseCount);
        oscillator.spreadCents = values.spreadCents;
        oscillator.setPanSpread(values.panSpread);
    };
    setUp(oscillator1, sawtooth, parameters->oscillator1);
    setUp(oscillator2, pulse, parameters->oscillator2);
    oscillator3.init(sampleRate, triangle);
    // The third oscillator is given a pointer into the record's drawbars, so the record has to
    // outlive the voice's use of it.
    oscillator3.levelTables = parameters->oscillator3.drawbars.data();
    for (MultiStageFilter *filter : {&leftFilter, &rightFilter}) {
        filter->init(sampleRate);
        filter->setStages(parameters->filterStages);
    }
    ampEnvelope.init(CurvatureType::analog);
    filterEnvelope.init(CurvatureType::analog);
    segmentEnvelope.init(segmentParameters);
}

void SynthVoice::setFrequencies(float frequency) noexcept
{
    const SynthVoiceParameters &p = *parameterRecord;
    // Pitch offsets are in semitones: an offset of 12 gives 2^(12/12) = 2, so a 440 Hz note plays
    // at 880 Hz. The third oscillator takes no offset.
    oscillator1.setFrequency(float(std::pow(2.0f, p.oscillator1.pitchOffset / 12.0f) * frequency));
    oscillator2.setFrequency(float(std::pow(2.0f, p.oscillator2.pitchOffset / 12.0f) * frequency));
    oscillator3.setFrequency(frequency);
}

void SynthVoice::startEnvelopes() noexcept
{
    ampEnvelope.start();
    filterEnvelope.start();
    segmentEnvelope.start();
}

void SynthVoice::start(uint32_t newEvent, uint32_t note, float frequency, float volume) noexcept
{
    event = newEvent;
    noteVolume = volume;
    newNoteNumber = -1;
    releaseAfterFade = false;
    setFrequencies(frequency);
    startEnvelopes();
    noteFrequency = frequency;
    noteNumber = int32_t(note);
}

void SynthVoice::restart(uint32_t newEvent, float volume) noexcept
{
    event = newEvent;
    // A pending stolen note stays pending: it is the note struck again.
    if (!isInRestartFade()) {
        newNoteNumber = -1;
    }
    releaseAfterFade = false;
    // noteVolume is left alone so that the fade keeps the old loudness; prepToGetSamples swaps in
    // the new one.
    newNoteVolume = volume;
    ampEnvelope.restart();
    segmentEnvelope.restart();
}

void SynthVoice::restart(uint32_t newEvent, uint32_t note, float frequency, float volume) noexcept
{
    event = newEvent;
    newNoteNumber = int32_t(note);
    newNoteVolume = volume;
    // The oscillators keep the old pitch during the fade; prepToGetSamples passes this frequency
    // to them when it ends.
    noteFrequency = frequency;
    releaseAfterFade = false;
    // From here on the voice is the new note's: its note-off, retrigger or stop finds it.
    noteNumber = int32_t(note);
    ampEnvelope.restart();
    segmentEnvelope.restart();
}

void SynthVoice::release(uint32_t newEvent) noexcept
{
    event = newEvent;
    if (isInRestartFade() && newNoteNumber >= 0) {
        // The stolen note has not sounded yet; it is released once it has started.
        releaseAfterFade = true;
        return;
    }
    ampEnvelope.release();
    filterEnvelope.release();
    segmentEnvelope.release();
}

void SynthVoice::stop(uint32_t newEvent) noexcept
{
    event = newEvent;
    noteNumber = -1;
    newNoteNumber = -1;
    releaseAfterFade = false;
    ampEnvelope.reset();
    filterEnvelope.reset();
    segmentEnvelope.reset();
}

bool SynthVoice::prepToGetSamples(float masterVolume, float phaseDeltaMultiplier, float cutoffMultiple,
                                  float cutoffStrength, float resLinear) noexcept
{
    if (ampEnvelope.isIdle()) {
        return true;
    }
    if (isInRestartFade()) {
        const float level = ampEnvelope.step();
        pendingGain = level * noteVolume * masterVolume;
        // The step above may have ended the fade, so the state is checked again: the new note's
        // volume, pitch and envelopes are then taken up within this same chunk.
        if (!isInRestartFade()) {
            noteVolume = newNoteVolume;
            pendingGain = level * newNoteVolume * masterVolume;
            if (newNoteNumber >= 0) {
                setFrequencies(noteFrequency);
                noteNumber = newNoteNumber;
                newNoteNumber = -1;
            }
            startEnvelopes();
            // Follows startEnvelopes, because a release made before it would be overridden by the
            // fresh start.
            if (releaseAfterFade) {
                releaseAfterFade = false;
                ampEnvelope.release();
                filterEnvelope.release();
                segmentEnvelope.release();
            }
        }
    } else {
        pendingGain = masterVolume * noteVolume * ampEnvelope.step();
    }
    const float filterLevel = filterEnvelope.step();
    // The cutoff scales with the note: at 440 Hz, with cutoffMultiple 4, cutoffStrength 20 and an
    // envelope level of 0.5, it is 440 * (1 + 4 + 10) = 6600 Hz.
    const float cutoff = noteFrequency * (1.0f + cutoffMultiple + cutoffStrength * filterLevel);
    leftFilter.setParameters(cutoff, resLinear);
    rightFilter.setParameters(cutoff, resLinear);
    oscillator1.phaseStepMultiplier = phaseDeltaMultiplier;
    oscillator2.phaseStepMultiplier = phaseDeltaMultiplier;
    oscillator3.phaseStepMultiplier = phaseDeltaMultiplier;
    return false;
}

SX_FMA_CLONES int SynthVoice::getSamples(int frames, float *left, float *right) noexcept
{
    const SynthVoiceParameters &p = *parameterRecord;
    const bool filtered = p.filterStages != 0;
    for (int i = 0; i < frames; ++i) {
        float leftSum = 0.0f;
        float rightSum = 0.0f;
        oscillator1.getSamples(&leftSum, &rightSum, p.oscillator1.mixLevel);
        oscillator2.getSamples(&leftSum, &rightSum, p.oscillator2.mixLevel);
        oscillator3.getSamples(&leftSum, &rightSum, p.oscillator3.mixLevel);
        if (filtered) {
            // The gain goes in ahead of the filter, and the result is added rather than assigned
            // so that voices can share the buffers.
            left[i] += leftFilter.process(pendingGain * leftSum);
            right[i] += rightFilter.process(pendingGain * rightSum);
        } else {
            left[i] += pendingGain * leftSum;
            right[i] += pendingGain * rightSum;
        }
    }
    return 0;
}

} // namespace SonorixCore
