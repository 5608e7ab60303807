/*
 * Renders the synth by feeding six ramped values and eight envelope settings to the engine.
 * setParameter sorts incoming values by address into ramps or engine setters, and process advances
 * the ramps chunk by chunk and lets the engine add its voices to the output. init must come before
 * notes, because the note functions drop them until the engine is initialised.
 */
#include "Sonorix/Nodes/Generators/Polysynths/SXSynthDSP.hpp"

#include "Platform/AudioToolbox/DenormalGuard.hpp"

#include <algorithm>
#include <cmath>

namespace {

// Master volume, pitch bend, vibrato depth, cutoff multiple, envelope strength, damping.
constexpr std::array<float, 6> initialRampValues{1.0f, 0.0f, 0.0f, 1000.0f, 0.0f, 1.0f};
// Both the parameter address and the index of the damping ramp. The addresses below it go to their
// ramps unconverted.
constexpr uint64_t resonanceAddress = 5;

// Turns decibels into a linear factor that falls as resonance rises: 20 dB gives 0.1, 0 dB gives 1
// and -20 dB gives 10.
float dampingOfDecibels(float decibels)
{
    return float(std::pow(10.0, -0.05 * double(decibels)));
}

} // namespace

SXSynthDSP::SXSynthDSP()
    : ramps{SXRampedParameter<SXLinearParameterRamp>(initialRampValues[0]),
            SXRampedParameter<SXLinearParameterRamp>(initialRampValues[1]),
            SXRampedParameter<SXLinearParameterRamp>(initialRampValues[2]),
            SXRampedParameter<SXLinearParameterRamp>(initialRampValues[3]),
            SXRampedParameter<SXLinearParameterRamp>(initialRampValues[4]),
            SXRampedParameter<SXLinearParameterRamp>(initialRampValues[5])}
{
    // Starts with ramps of zero samples, until a ramp duration is set.
    applyRampDuration(0);
}

void SXSynthDSP::init(int32_t channelCount, double rate)
{
    SXDSPBase::init(channelCount, rate);
    engine.init(rate);
    // A duration set before the rate was known is converted again with it.
    if (rampTime.isSet()) {
        applyRampDuration(rampTime.set(rate, rampTime.seconds(rate, 0)));
    }
}

void SXSynthDSP::deinit()
{
    engine.deinit();
}

void SXSynthDSP::applyRampDuration(int64_t samples) noexcept
{
    for (auto &ramp : ramps) {
        ramp.setDuration(samples);
    }
}

// The immediate flag matters only for the six ramped addresses; envelope settings and the ramp
// duration take effect without it. Unknown addresses are ignored.
void SXSynthDSP::setParameter(uint64_t address, float value, bool immediate)
{
    if (address < resonanceAddress) {
        ramps[address].set(value, immediate);
        return;
    }
    switch (address) {
    case resonanceAddress:
        // Converted before the ramp, so the glide is linear in damping and not in decibels.
        ramps[resonanceAddress].set(dampingOfDecibels(value), immediate);
        return;
    case 6:
        engine.setAmpAttackDurationSeconds(value);
        return;
    case 7:
        engine.setAmpDecayDurationSeconds(value);
        return;
    case 8:
        engine.setAmpSustainFraction(value);
        return;
    case 9:
        engine.setAmpReleaseDurationSeconds(value);
        return;
    case 10:
        engine.setFilterAttackDurationSeconds(value);
        return;
    case 11:
        engine.setFilterDecayDurationSeconds(value);
        return;
    case 12:
        engine.setFilterSustainFraction(value);
        return;
    case 13:
        engine.setFilterReleaseDurationSeconds(value);
        return;
    case rampDurationAddress:
        applyRampDuration(rampTime.set(sampleRate, value));
        return;
    default:
        return;
    }
}

float SXSynthDSP::getParameter(uint64_t address)
{
    if (address < resonanceAddress) {
        // Reports where the ramp is heading, so a value just set reads back at once even while the
        // sound is still moving.
        return ramps[address].rampTarget();
    }
    switch (address) {
    case resonanceAddress:
        // Undoes dampingOfDecibels: a stored 0.1 reads back as 20 dB.
        return float(-20.0 * std::log10(double(ramps[resonanceAddress].rampTarget())));
    case 6:
        return engine.getAmpAttackDurationSeconds();
    case 7:
        return engine.getAmpDecayDurationSeconds();
    case 8:
        return engine.getAmpSustainFraction();
    case 9:
        return engine.getAmpReleaseDurationSeconds();
    case 10:
        return engine.getFilterAttackDurationSeconds();
    case 11:
        return engine.getFilterDecayDurationSeconds();
    case 12:
        return engine.getFilterSustainFraction();
    case 13:
        return engine.getFilterReleaseDurationSeconds();
    case rampDurationAddress:
        return rampTime.seconds(sampleRate, rampDurationSamples());
    default:
        return 0.0f;
    }
}

void SXSynthDSP::process(uint32_t frameCount, uint32_t bufferOffset) noexcept
{
    AudioBufferList *output = outBufferListPtr;
    if (output == nullptr || output->mNumberBuffers == 0) {
        return;
    }
    // The filters and the envelope tails decay into denormals.
    const DenormalGuard denormals;
    const bool stereo = output->mNumberBuffers >= 2;
    for (uint32_t o = 0; o < frameCount; o += chunkFrames) {
        // The last chunk takes what is left, so frameCount need not be a multiple of chunkFrames.
        const uint32_t n = std::min(chunkFrames, frameCount - o);
        // `now` is already the sample time of this segment's first frame.
        const int64_t t = now + int64_t(o);
        // The engine gets one value per chunk, so a ramp moves in steps of chunkFrames; longer
        // chunks would make the steps coarser.
        engine.masterVolume = ramps[0].advanceTo(t);
        engine.pitchOffset = ramps[1].advanceTo(t);
        engine.vibratoDepth = ramps[2].advanceTo(t);
        engine.cutoffMultiple = ramps[3].advanceTo(t);
        engine.cutoffEnvelopeStrength = ramps[4].advanceTo(t);
        engine.linearResonance = ramps[5].advanceTo(t);
        // Both offsets count frames: bufferOffset is where this segment starts in the buffer, o
        // where the chunk starts in the segment.
        float *left = static_cast<float *>(output->mBuffers[0].mData) + bufferOffset + o;
        if (stereo) {
            float *const outputs[2] = {left,
                                       static_cast<float *>(output->mBuffers[1].mData) + bufferOffset + o};
            engine.render(output->mNumberBuffers, n, outputs);
            continue;
        }
        // A single buffer gets the mean of both channels.
        std::fill_n(monoLeft.begin(), n, 0.0f);
        // The engine adds to its outputs, so without clearing both scratch buffers the previous
        // chunk would sound again.
        std::fill_n(monoRight.begin(), n, 0.0f);
        float *const outputs[2] = {monoLeft.data(), monoRight.data()};
        engine.render(2, n, outputs);
        for (uint32_t i = 0; i < n; ++i) {
            // Added, not assigned, to match the stereo path. Samples of 0.4 and 0.2 add 0.3.
            left[i] += 0.5f * (monoLeft[i] + monoRight[i]);
        }
    }
}

SXSynthDSP *createSXSynthDSP(int32_t, double)
{
    // Both arguments go unused, as the channel count and rate arrive through init(). The caller
    // owns the result.
    return new SXSynthDSP();
}

void doSXSynthPlayNote(SXSynthDSP *kernel, int32_t noteNumber, int32_t velocity, float noteFrequency)
{
    // A note sent before init() is dropped, not queued.
    if (kernel != nullptr && kernel->engine.isInitialised()) {
        kernel->engine.playNote(uint32_t(noteNumber), uint32_t(velocity), noteFrequency);
    }
}

void doSXSynthStopNote(SXSynthDSP *kernel, int32_t noteNumber, bool immediate)
{
    if (kernel != nullptr && kernel->engine.isInitialised()) {
        // With immediate false the note goes through its release; with true it is cut off.
        kernel->engine.stopNote(uint32_t(noteNumber), immediate);
    }
}

void doSXSynthSustainPedal(SXSynthDSP *kernel, bool down)
{
    if (kernel != nullptr && kernel->engine.isInitialised()) {
        kernel->engine.sustainPedal(down);
    }
}
