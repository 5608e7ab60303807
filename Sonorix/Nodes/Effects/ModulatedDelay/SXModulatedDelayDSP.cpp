/*
 * Drives the modulated delay from ramped parameters. While stopped, process passes the input
 * through; otherwise it walks the segment in short chunks, advancing the ramps, copying their
 * values into the engine, recomputing the feedback of both lines and calling Render. Parameter
 * writes reach it through the ramps or, for the chorus mode, through an atomic. init has to come
 * first, since it sizes the lines and fills the oscillator table.
 */
#include "Sonorix/Nodes/Effects/ModulatedDelay/SXModulatedDelayDSP.hpp"

#include "Platform/AudioToolbox/DenormalGuard.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The kernel's ramps start from these, not from the published defaults: the tree's
// defaults reach them when the unit publishes its tree.
constexpr std::array<SXParameterInfo, 4> chorusRampStart{{
    {"frequency", "", 0, 0, 0, 1.0, AudioUnitParameterUnit::Hertz},
    {"depth", "", 1, 0, 0, 0.0, AudioUnitParameterUnit::Generic},
    {"feedback", "", 2, 0, 0, 0.0, AudioUnitParameterUnit::Generic},
    {"dryWetMix", "", 3, 0, 0, 0.25, AudioUnitParameterUnit::Generic},
}};
constexpr std::array<SXParameterInfo, 4> flangerRampStart{{
    chorusRampStart[0],
    chorusRampStart[1],
    chorusRampStart[2],
    {"dryWetMix", "", 3, 0, 0, 0.5, AudioUnitParameterUnit::Generic},
}};

constexpr uint32_t kChunk = 8;
constexpr double kTwoPi = 6.283185307179586;
constexpr float kWobble = 0.05f;
// In frames, added to the right wobble's time in modes 1 to 3.
constexpr float kModeLead = 0.2f;

} // namespace

SXModulatedDelayDSP::SXModulatedDelayDSP(SXModulatedDelayType type)
    : SXModulatedDelay(type), ramps_(type == SXModulatedDelayType::flanger ? flangerRampStart : chorusRampStart, false)
{
}

void SXModulatedDelayDSP::setParameter(uint64_t address, float value, bool immediate)
{
    // The mode has no slot in the four ramps, so it is caught here. The cast drops the fraction:
    // 2.7 becomes 2.
    if (address == chorusModeAddress) {
        chorusMode_.store(int32_t(value), std::memory_order_relaxed);
        return;
    }
    ramps_.set(address, value, immediate, sampleRate);
}

float SXModulatedDelayDSP::getParameter(uint64_t address)
{
    if (address == chorusModeAddress) {
        return float(chorusMode_.load(std::memory_order_relaxed));
    }
    // A rate below 1 Hz truncates to 0; the duration then reads as 0 without asking the ramps.
    if (address == rampDurationAddress && std::trunc(sampleRate) < 1.0) {
        return 0.0f;
    }
    return ramps_.get(address, std::trunc(sampleRate));
}

void SXModulatedDelayDSP::init(int32_t channelCount, double rate)
{
    // Both bases have an init, so the calls are qualified; without the second the delay lines
    // would stay unsized.
    SXDSPBase::init(channelCount, rate);
    SXModulatedDelay::init(channelCount, rate);
}

void SXModulatedDelayDSP::deinit() { SXModulatedDelay::deinit(); }

void SXModulatedDelayDSP::process(uint32_t frameCount, uint32_t bufferOffset) noexcept
{
    if (inBufferListPtr == nullptr || outBufferListPtr == nullptr) {
        return;
    }
    const DenormalGuard denormals;
    const uint32_t channelCount =
        std::min({outBufferListPtr->mNumberBuffers, inBufferListPtr->mNumberBuffers, 2u});
    if (channelCount == 0) {
        return;
    }
    float *in[2] = {nullptr, nullptr};
    float *out[2] = {nullptr, nullptr};
    for (uint32_t c = 0; c < channelCount; ++c) {
        in[c] = static_cast<float *>(inBufferListPtr->mBuffers[c].mData) + bufferOffset;
        out[c] = static_cast<float *>(outBufferListPtr->mBuffers[c].mData) + bufferOffset;
    }
    // The wobble below divides by the rate, so a rate of zero or less also takes the pass-through.
    if (!isStarted.load(std::memory_order_relaxed) || sampleRate <= 0.0) {
        for (uint32_t c = 0; c < channelCount; ++c) {
            if (in[c] != out[c]) {
                std::memmove(out[c], in[c], frameCount * sizeof(float));
            }
        }
        return;
    }
    const int32_t mode = chorusMode_.load(std::memory_order_relaxed);
    const float lead = mode >= 1 && mode <= 3 ? kModeLead : 0.0f;
    ramps_.takeUpChanges();
    for (uint32_t c = 0; c < frameCount; c += kChunk) {
        // The last chunk may be short: 20 frames split into 8, 8 and 4.
        const uint32_t frames = std::min(kChunk, frameCount - c);
        // The pointers already include bufferOffset, so here it is added to the time alone: now
        // 48000, offset 16 and c 8 give 48024.
        const int64_t t = now + bufferOffset + c;
        ramps_.advanceTo(t);
        const float frequency = ramps_[frequencyAddress];
        setModFrequencyHz(frequency);
        depth = ramps_[depthAddress];
        const float fb = ramps_[feedbackAddress];
        wetMix = ramps_[dryWetMixAddress];
        const double w = double(frequency) * kTwoPi;
        // The wobble's phase comes from absolute time, not from the oscillator's phase. At 1 Hz
        // and 48000 Hz, t = 12000 is a quarter cycle, where the sine is 1 and a feedback of 0.5
        // becomes 0.525.
        const float sL = std::sin(float(w * double(t) / sampleRate));
        const float sR = std::sin(float(w * double(float(t) + lead) / sampleRate));
        setLeftFeedback(fb * (1.0f + kWobble * sL));
        setRightFeedback(fb * (1.0f + kWobble * sR));
        // A mono segment leaves the second pointer null, which Render does not touch below two
        // channels.
        float *chunkIn[2] = {in[0] + c, in[1] ? in[1] + c : nullptr};
        float *chunkOut[2] = {out[0] + c, out[1] ? out[1] + c : nullptr};
        Render(channelCount, frames, chunkIn, chunkOut);
    }
}

// Both arguments go unused; rate and channel count arrive through init.
std::unique_ptr<SXModulatedDelayDSP> createChorusDSP(int32_t, double)
{
    return std::make_unique<SXModulatedDelayDSP>(SXModulatedDelayType::chorus);
}

std::unique_ptr<SXModulatedDelayDSP> createFlangerDSP(int32_t, double)
{
    return std::make_unique<SXModulatedDelayDSP>(SXModulatedDelayType::flanger);
}
