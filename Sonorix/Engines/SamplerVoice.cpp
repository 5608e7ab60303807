/*
 * Plays one sample as a pitched, enveloped and optionally filtered note. The start and restart
 * methods set pitch, volume and envelopes; then, for each chunk, prepToGetSamples steps the
 * envelopes, glide and vibrato and leaves a gain ramp, a pitch multiplier and filter settings,
 * which getSamples uses to add interpolated frames to the outputs. Both calls need the same
 * sampleCount, in that order. A restart keeps the old sample sounding while the envelope fades it,
 * and prepToGetSamples swaps in the pending one when the fade ends. bind and init must come before
 * the first note.
 */
#include "Sonorix/Engines/SamplerVoice.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace SonorixCore {

namespace {
constexpr int controlChunk = 16; // frames per control step
constexpr int lfoTableSize = 256;
constexpr float defaultLFOFrequency = 5.0f;
constexpr float smallestGlide = 0.01f; // semitones
constexpr float middleC = 261.626f;
constexpr float vintageKeyTrackingBase = 130.81f;
constexpr float nyquistCeiling = 22050.0f;
} // namespace

void SamplerVoice::bind(const AHDSHREnvelopeParameters &ampParameters,
                        const ADSREnvelopeParameters &filterParameters,
                        const ADSREnvelopeParameters &pitchParameters, const std::atomic<float> &glideRate)
{
    ampEnvelope.bind(ampParameters);
    filterEnvelope.bind(filterParameters);
    pitchEnvelope.bind(pitchParameters);
    // Only the address is kept, so the atomic has to outlive the voice. It is read without a null
    // test, so bind must precede any note.
    glideSecondsPerOctave = &glideRate;
}

void SamplerVoice::init(double sampleRate)
{
    samplingRate = float(sampleRate);
    leftFilter.init(sampleRate);
    rightFilter.init(sampleRate);
    leftJunoFilter.init(sampleRate);
    rightJunoFilter.init(sampleRate);
    ampEnvelope.init(CurvatureType::analog);
    filterEnvelope.init(CurvatureType::analog);
    pitchEnvelope.init(CurvatureType::analog);
    voiceLFO.cycleTable.init(lfoTableSize);
    voiceLFO.cycleTable.sinusoid(1.0f);
    // The LFO steps once per prepToGetSamples call, so its rate is that of 16-frame chunks.
    voiceLFO.init(sampleRate / controlChunk, defaultLFOFrequency, lfoTableSize);
    restartVoiceLFO = false;
    pendingGain = ampLevel = ampTarget = ampIncrement = 0;
    ampRampSamples = 0;
}

void SamplerVoice::updateEnvelopeParameters()
{
    ampEnvelope.updateParams();
    filterEnvelope.updateParams();
    pitchEnvelope.updateParams();
}

void SamplerVoice::setFilterSampleRate(float sampleRate, bool isJunoFilter) noexcept
{
    if (isJunoFilter) {
        leftJunoFilter.setSampleRate(sampleRate);
        rightJunoFilter.setSampleRate(sampleRate);
    } else {
        leftFilter.setSampleRate(sampleRate);
        rightFilter.setSampleRate(sampleRate);
    }
}

void SamplerVoice::setIncrement(const SampleBuffer *buffer, float frequency) noexcept
{
    if (buffer != nullptr) {
        // Source frames per output frame: a 44100 Hz sample of a 440 Hz note, played at 880 Hz
        // into 48000 Hz output, advances 0.91875 * 2 = 1.8375. Glide, bend and vibrato are left to
        // the multiplier. Without a buffer the old increment stays.
        oscillator.increment = (buffer->sampleRate / samplingRate) * (frequency / buffer->noteFrequency);
    }
}

void SamplerVoice::computeGlide(float frequency) noexcept
{
    // Reads the previous note's noteFrequency, so callers must run this before overwriting it; 0
    // there means no earlier note to glide from. When no glide applies, glideSemitones is left
    // alone, which is why callers zero it first.
    const float rate = glideSecondsPerOctave->load(std::memory_order_relaxed);
    if (rate != 0.0f && noteFrequency != 0.0f && noteFrequency != frequency) {
        // Begin at the old pitch and glide to the new one.
        glideSemitones = -12.0f * std::log2(frequency / noteFrequency);
        if (std::fabs(glideSemitones) < smallestGlide) {
            glideSemitones = 0;
        }
    }
}

void SamplerVoice::restartLFOIfAsked() noexcept
{
    // Without a request the phase runs on from note to note; only the voice's first note restarts
    // it regardless.
    if (restartVoiceLFO || !vibratoRunning) {
        voiceLFO.phase = 0;
        vibratoRunning = true;
    }
}

void SamplerVoice::start(unsigned note, float sampleRate, float frequency, float volume,
                         const SampleBuffer *buffer, bool glideBlocked, bool isJunoFilter) noexcept
{
    // Has to be set before setIncrement, which divides by it.
    samplingRate = sampleRate;
    setIncrement(buffer, frequency);
    oscillator.playPosition = buffer != nullptr ? buffer->startPoint : 0.0;
    oscillator.multiplier = 1;
    oscillator.sampleBuffer = buffer;
    oscillator.isLooping = buffer != nullptr && buffer->isLooping;
    noteVolume = volume;
    ampEnvelope.start();
    // The first ramp then rises from silence, whatever level the previous note left behind.
    ampLevel = ampTarget = ampIncrement = 0;
    ampRampSamples = 0;
    setFilterSampleRate(sampleRate, isJunoFilter);
    filterEnvelope.start();
    pitchEnvelope.start();
    vibratoSemitones = glideSemitones = pitchEnvelopeSemitones = 0;
    if (!glideBlocked) {
        computeGlide(frequency);
    }
    noteFrequency = frequency;
    noteNumber = int(note);
    restartLFOIfAsked();
}

void SamplerVoice::restartNewNote(unsigned note, float sampleRate, float frequency, float volume,
                                  const SampleBuffer *buffer, bool isLegato, bool isGlideOn,
                                  bool isJunoFilter) noexcept
{
    samplingRate = sampleRate;
    setFilterSampleRate(sampleRate, isJunoFilter);
    // During the fade the old sample already sounds at the new pitch.
    setIncrement(oscillator.sampleBuffer, frequency);
    glideSemitones = 0;
    // A detached note may always glide; a legato one only when isGlideOn is set.
    if (!isLegato || isGlideOn) {
        computeGlide(frequency);
    }
    pitchEnvelopeSemitones = vibratoSemitones = 0;
    noteFrequency = frequency;
    noteNumber = int(note);
    // The two pending fields point in opposite directions: pendingNoteVolume keeps the old volume,
    // used while the old sample fades, whereas pendingSampleBuffer holds the new sample, used
    // after the fade. The old volume must be saved before noteVolume is replaced.
    pendingNoteVolume = noteVolume;
    pendingSampleBuffer = buffer;
    ampEnvelope.restart();
    noteVolume = volume;
    filterEnvelope.restart();
    pitchEnvelope.restart();
    restartLFOIfAsked();
}

void SamplerVoice::restartNewNoteLegato(unsigned note, float sampleRate, float frequency, bool isGlideOn,
                                        bool isJunoFilter) noexcept
{
    // Only pitch and filter rate change here. The envelopes, volume, sample and play position
    // carry on, so the note moves without a new attack.
    setFilterSampleRate(sampleRate, isJunoFilter);
    samplingRate = sampleRate;
    setIncrement(oscillator.sampleBuffer, frequency);
    glideSemitones = 0;
    if (isGlideOn) {
        computeGlide(frequency);
    }
    noteFrequency = frequency;
    noteNumber = int(note);
}

void SamplerVoice::restartSameNote(float volume, const SampleBuffer *buffer) noexcept
{
    // As in restartNewNote, the old volume serves the fade and the new one the attack that
    // follows. Pitch and glide are left as they are.
    pendingNoteVolume = noteVolume;
    pendingSampleBuffer = buffer;
    ampEnvelope.restart();
    noteVolume = volume;
    filterEnvelope.restart();
    pitchEnvelope.restart();
    restartLFOIfAsked();
}

void SamplerVoice::release(bool loopThruRelease) noexcept
{
    if (!loopThruRelease) {
        oscillator.isLooping = false; // play on to the end point
    }
    ampEnvelope.release();
    filterEnvelope.release();
    pitchEnvelope.release();
}

void SamplerVoice::stop() noexcept
{
    // Marks the voice as free. noteFrequency is kept, so the next start can still glide from this
    // note.
    noteNumber = -1;
    ampEnvelope.reset();
    ampLevel = ampTarget = ampIncrement = 0;
    ampRampSamples = 0;
    filterEnvelope.reset();
    pitchEnvelope.reset();
}

void SamplerVoice::rampAmplitudeTo(float level, int sampleCount) noexcept
{
    ampTarget = level;
    if (sampleCount >= 1) {
        // Reaches the level on the chunk's last sample.
        ampIncrement = (level - ampLevel) / float(sampleCount);
        ampRampSamples = sampleCount;
    } else {
        ampLevel = level;
        ampIncrement = 0;
    }
}

void SamplerVoice::setFilterParameters(double cutoff, double resonance, bool isJunoFilter) noexcept
{
    // Both channels always get the same settings, so the right one copies the left's result.
    if (isJunoFilter) {
        leftJunoFilter.setParameters(cutoff, resonance);
        rightJunoFilter.copyCoefficientsFrom(leftJunoFilter);
    } else {
        leftFilter.setParameters(cutoff, resonance);
        rightFilter.copyCoefficientsFrom(leftFilter);
    }
}

bool SamplerVoice::prepToGetSamples(int sampleCount, const VoiceChunkParameters &p) noexcept
{
    // True tells the caller that the voice has finished; no other envelope or the LFO is stepped.
    if (ampEnvelope.isIdle()) {
        return true;
    }
    // Noted before the step, since that step may be the one that ends the fade.
    const bool wasRestarting = ampEnvelope.isRestarting();
    pendingGain = (wasRestarting ? pendingNoteVolume : noteVolume) * p.masterVolume;
    rampAmplitudeTo(ampEnvelope.step(), sampleCount);
    if (wasRestarting && !ampEnvelope.isRestarting()) {
        // The fade is over: the new note attacks with its own sample and volume.
        pendingGain = noteVolume * p.masterVolume;
        // ampLevel has not moved since the first call, so this ramp simply replaces the one
        // towards the end of the fade.
        rampAmplitudeTo(ampEnvelope.step(), sampleCount);
        const SampleBuffer *buffer = pendingSampleBuffer;
        oscillator.sampleBuffer = buffer;
        // The increment depends on the buffer's own rate and base frequency, so it is worked out
        // again for the new sample.
        setIncrement(buffer, noteFrequency);
        oscillator.playPosition = buffer != nullptr ? buffer->startPoint : 0.0;
        oscillator.isLooping = buffer != nullptr && buffer->isLooping;
    }

    const float glideRate = glideSecondsPerOctave->load(std::memory_order_relaxed);
    if (glideRate != 0.0f && glideSemitones != 0.0f) {
        // The glide is linear in semitones: at 0.5 s per octave, 16 frames at 48000 Hz move it by
        // 0.008, so an octave takes 1500 chunks. The clamps below stop it exactly at 0, from
        // either side.
        const float glideStep = 12.0f * (float(sampleCount) / samplingRate) / glideRate;
        if (glideSemitones < 0.0f) {
            glideSemitones = std::min(glideSemitones + glideStep, 0.0f);
        } else {
            glideSemitones = std::max(glideSemitones - glideStep, 0.0f);
        }
    }

    pitchEnvelopeSemitones = pitchEnvelope.step() * p.pitchADSRSemitones;
    voiceLFO.setFrequency(p.voiceLFOFrequency);
    vibratoSemitones = voiceLFO.step() * p.voiceLFODepth;

    const float semitones = glideSemitones + p.pitchOffset + pitchEnvelopeSemitones + vibratoSemitones;
    // exp2 is avoided twice over: the voice keeps its last result, and a shared record lets voices
    // at the same offset reuse one another's. Nothing here guards that record, so voices sharing
    // it must be prepared on one thread.
    if (!(semitones == pitch_.semitones)) {
        pitch_.semitones = semitones;
        PitchMultiplier *shared = p.sharedPitch;
        if (shared == nullptr) {
            pitch_.multiplier = std::exp2(semitones / 12.0);
        } else {
            if (!(semitones == shared->semitones)) {
                *shared = {semitones, std::exp2(semitones / 12.0)};
            }
            pitch_.multiplier = shared->multiplier;
        }
    }
    oscillator.multiplier = pitch_.multiplier;

    // Scaling 0 gives 1 at any volume and scaling 1 gives the volume itself; 0.5 with volume 0.5
    // gives 0.75.
    const float velocityFactor =
        (1.0f - p.cutoffEnvelopeVelocityScaling) + p.cutoffEnvelopeVelocityScaling * noteVolume;
    // The sounding pitch, glide, bend and vibrato included, so key tracking follows them too.
    const float pitched = float(oscillator.multiplier * noteFrequency);
    if (p.isVintageFilterADSR) {
        // In this mode the filter envelope steps even while the filter is bypassed, unlike in the
        // negative-cutoff branch below.
        isFilterActive = p.cutoffMultiple >= 0.0f;
        const float e = filterEnvelope.step();
        const double base = double(p.userCutoff);
        const double span = nyquistCeiling - base;
        // The envelope sweeps the range between the user's cutoff and the ceiling: base 1000,
        // strength 0.5, factor 1 and a full envelope give 1000 + 21050 * 0.5 = 11525 Hz.
        double cutoff = base + span * velocityFactor * p.cutoffEnvelopeStrength * e;
        if (pitched > vintageKeyTrackingBase) {
            // The logarithm and power are recomputed only when the pitch has changed since the
            // last chunk that needed them.
            if (!(pitched == trackedPitch_)) {
                trackedPitch_ = pitched;
                const double ratio = pitched / vintageKeyTrackingBase;
                // An octave above the base, ratio 2 gives the exponent 1/11 and a rise of about
                // 0.065. Beyond twelve octaves the quotient turns negative and 1/24 takes over.
                const double exponent = std::max(1.0 / (12.0 - std::log2(ratio)), 1.0 / 24.0);
                keyTrackingRise_ = std::pow(ratio, exponent) - 1.0;
            }
            cutoff += keyTrackingRise_ * p.keyTracking * span / 3.33;
        }
        setFilterParameters(std::min(cutoff, double(nyquistCeiling)), p.linearResonance, p.isJunoFilter);
    } else if (p.cutoffMultiple < 0.0f) {
        isFilterActive = false; // the filter envelope rests too
    } else {
        isFilterActive = true;
        // Tracking 0 holds the base at middle C and 1 follows the pitch; 0.5 at 523.252 Hz gives
        // 392.439.
        const float tracked = middleC + p.keyTracking * (pitched - middleC);
        const float e = filterEnvelope.step();
        // The cutoff is a multiple of the tracked pitch: cutoffMultiple 4 with the envelope at 0
        // puts it at five times that pitch.
        const double cutoff =
            double(tracked) * (p.cutoffMultiple + 1.0f + velocityFactor * p.cutoffEnvelopeStrength * e);
        setFilterParameters(cutoff, p.linearResonance, p.isJunoFilter);
    }
    return false;
}

template <bool Filtered, typename Process>
bool SamplerVoice::readChunk(int sampleCount, float *left, float *right, Process &&process) noexcept
{
    const SampleBuffer *buffer = oscillator.sampleBuffer;
    // With no sample the voice reports at once that it ran out, unless no frames were asked for.
    if (buffer == nullptr) {
        return sampleCount > 0;
    }
    if (buffer->samples16) {
        return readValues<Filtered>(buffer->samples16.get(), sampleCount, left, right, process);
    }
    return readValues<Filtered>(buffer->samples.get(), sampleCount, left, right, process);
}

template <bool Filtered, typename Sample, typename Process>
bool SamplerVoice::readValues(const Sample *values, int sampleCount, float *left, float *right,
                              Process &&process) noexcept
{
    // Locals, so the per-sample state stays in registers whatever the outputs alias.
    SampleReader &reader = oscillator;
    const SampleBuffer *buffer = reader.sampleBuffer;
    const long frames = buffer->sampleCount;
    const Sample *channel0 = values;
    const bool hasData = channel0 != nullptr && frames > 0;
    // Channels lie one after another, so channel 1 starts `frames` values in. Mono points both at
    // the same data, and that equality serves as the mono test further down.
    const Sample *channel1 = hasData && buffer->channelCount >= 2 ? channel0 + frames : channel0;
    // Reads outside the data give 0, so the last frame interpolates towards silence instead of
    // past the array.
    const auto frameAt = [frames](const Sample *channel, long k) {
        return k >= 0 && k < frames ? channel[k] : Sample(0);
    };
    // 16-bit values interpolate as integers, their unit joining the gain: scaling by a power
    // of two is exact in double, so the result is the float samples' to the bit.
    constexpr double unit = std::is_same_v<Sample, float> ? 1.0 : double(SampleBuffer::unit16);
    const double step = reader.increment * reader.multiplier;
    // Both flags are needed: the buffer's says the sample can loop, the voice's is cleared by
    // release to let it play out.
    const bool loops = buffer->isLooping && reader.isLooping;
    const double endPoint = buffer->endPoint;
    const double loopStart = buffer->loopStartPoint;
    const double loopEnd = buffer->loopEndPoint;
    double position = reader.playPosition;
    float level = ampLevel;
    int rampSamples = ampRampSamples;
    const float increment = ampIncrement;
    const float chunkGain = pendingGain;

    // Most chunks stay inside the sample, short of its end and of the loop's end: there the
    // loop runs without the per-sample checks, on the same arithmetic.
    const double limit = std::min({endPoint, double(frames - 1), loops ? loopEnd : endPoint});
    // The extra step and the extra frame leave room for reading k + 1 and for rounding: at
    // position 100, step 1 and 16 samples, the limit must exceed 118. Negative steps or positions
    // fail the test and take the checked loop.
    if (hasData && step >= 0.0 && position >= 0.0 && position + step * double(sampleCount + 1) + 1.0 < limit) {
        // Only without a filter, whose memory can still sound when fed zeros. The step is not
        // negative here, so the position cannot return to sounding frames within the chunk.
        if (!Filtered && long(position) >= long(buffer->silentFrom)) {
            // Only zeros ahead: each sample would add +0 to the outputs. The position and the
            // level move as they would, addition by addition.
            for (int i = 0; i < sampleCount; ++i) {
                position += step;
            }
            if (increment == 0.0f) {
                if (rampSamples >= 1) {
                    level += increment;
                    rampSamples = std::max(rampSamples - sampleCount, 0);
                }
            } else {
                for (int i = 0; i < sampleCount && rampSamples >= 1; ++i) {
                    level += increment;
                    --rampSamples;
                }
            }
            reader.playPosition = position;
            ampLevel = level;
            ampRampSamples = rampSamples;
            return false;
        }
        // Dozens of voices each read a line or two a chunk, more streams than the hardware
        // follows: ask for the next chunk's lines while the other voices play.
        const double ahead = step * double(sampleCount);
        // Aims at the start and just past the end of the next chunk, clamped to the last frame.
        // These are hints only and change no result.
        for (const double at : {position + ahead, position + 2.0 * ahead + 1.0}) {
            const long k = std::min(long(at), frames - 1);
            __builtin_prefetch(channel0 + k);
            __builtin_prefetch(channel1 + k);
        }
        // A ramp of zero steps (the envelope holding its level) adds 0 at each of its samples:
        // once gives the same level (a -0 becomes +0 either way), and the gain is the chunk's.
        const bool steady = increment == 0.0f;
        if (steady && rampSamples >= 1) {
            level += increment;
            rampSamples = std::max(rampSamples - sampleCount, 0);
        }
        // Multiplied in float before widening, exactly as in the per-sample case, so both give
        // identical gains.
        const double steadyGain = double(chunkGain * level) * unit;
        // The two arguments carry their value in their type, so each of the four combinations
        // becomes its own loop without tests for stereo or ramping inside.
        const auto run = [&](auto stereo, auto holding) {
            for (int i = 0; i < sampleCount; ++i) {
                double gain = steadyGain;
                if constexpr (!decltype(holding)::value) {
                    if (rampSamples >= 1) {
                        level += increment;
                        --rampSamples;
                    }
                    gain = double(chunkGain * level) * unit;
                }
                const long k = long(position);
                const double fraction = position - double(k);
                // Linear interpolation: position 7.25 takes 0.75 of frame 7 and 0.25 of frame 8.
                float l = float(((1.0 - fraction) * channel0[k] + fraction * channel0[k + 1]) * gain);
                float r = l;
                if constexpr (decltype(stereo)::value) {
                    r = float(((1.0 - fraction) * channel1[k] + fraction * channel1[k + 1]) * gain);
                }
                position += step;
                // Runs before the mix and may change both values in place; this is where the
                // filter acts.
                process(l, r);
                left[i] += l;
                right[i] += r;
            }
        };
        const bool mono = channel1 == channel0;
        if (steady) {
            mono ? run(std::false_type{}, std::true_type{}) : run(std::true_type{}, std::true_type{});
        } else {
            mono ? run(std::false_type{}, std::false_type{}) : run(std::true_type{}, std::false_type{});
        }
        reader.playPosition = position;
        ampLevel = level;
        ampRampSamples = rampSamples;
        return false;
    }

    bool ranOut = false;
    for (int i = 0; i < sampleCount; ++i) {
        // The ramp moves before the end test, so the level also advances for the sample at which
        // the voice runs out.
        if (rampSamples >= 1) {
            level += increment;
            --rampSamples;
        }
        const double gain = double(chunkGain * level) * unit;
        // A position exactly on the end point still sounds. After the break the rest of the chunk
        // gets nothing from this voice.
        if (position > endPoint) {
            ranOut = true;
            break;
        }
        float l = 0, r = 0;
        // Without data l and r stay 0 but still go through process, so a filter keeps running on
        // silence.
        if (hasData) {
            const long k = long(position);
            const double fraction = position - double(k);
            l = float(((1.0 - fraction) * frameAt(channel0, k) + fraction * frameAt(channel0, k + 1)) * gain);
            r = channel1 == channel0
                    ? l
                    : float(((1.0 - fraction) * frameAt(channel1, k) + fraction * frameAt(channel1, k + 1)) *
                            gain);
        }
        position += step;
        if (loops && position > loopEnd) {
            // Keeps the overshoot so the loop stays in tune: with a loop from 200 to 1000,
            // position 1000.6 becomes 200.6. Wrapping before the next end test means a loop end at
            // or before endPoint keeps the voice from running out.
            position = position - loopEnd + loopStart;
        }
        process(l, r);
        left[i] += l;
        right[i] += r;
    }
    reader.playPosition = position;
    ampLevel = level;
    ampRampSamples = rampSamples;
    return ranOut;
}

bool SamplerVoice::getSamples(int sampleCount, float *left, float *right, bool isJunoFilter) noexcept
{
    // The flag comes from the last prepToGetSamples; the empty callback leaves the samples as
    // read.
    if (!isFilterActive) {
        return readChunk<false>(sampleCount, left, right, [](float &, float &) {});
    }
    const auto filtered = [&](auto &leftStage, auto &rightStage) {
        // The filters work on local copies, which the compiler can keep in registers. They are
        // written back even when the sample runs out, since otherwise the next chunk would resume
        // from stale filter state.
        auto l = leftStage;
        auto r = rightStage;
        const bool ranOut =
            readChunk<true>(sampleCount, left, right, [&](float &x, float &y) { l.processPair(r, x, y); });
        leftStage = l;
        rightStage = r;
        return ranOut;
    };
    // True means the sample ran out, whereas true from prepToGetSamples means the amplitude
    // envelope is idle.
    return isJunoFilter ? filtered(leftJunoFilter, rightJunoFilter) : filtered(leftFilter, rightFilter);
}

} // namespace SonorixCore
