/*
 * Runs a stereo delay whose time, feedback and mix are ramped. Control calls leave their changes
 * in the ramps, an atomic switch or a clear counter, and process picks them up. It first applies a
 * pending clear and mode change, then either copies input to output when stopped or renders in
 * short chunks, moving the ramps before each. init has to come before rendering, since it sets up
 * the lines.
 */
#include "Sonorix/Nodes/Effects/StereoDelay/SXStereoDelayDSP.hpp"

#include "Platform/AudioToolbox/DenormalGuard.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The kernel's bounds, and the values its ramps start from before the tree's reach them.
constexpr std::array<SXParameterInfo, 3> rampStart{{
    {"time", "", 0, 0.0, 2.0, 0.5, AudioUnitParameterUnit::Seconds},
    {"feedback", "", 1, 0.0, 1.0, 0.0, AudioUnitParameterUnit::Generic},
    {"dryWetMix", "", 2, 0.0, 1.0, 0.5, AudioUnitParameterUnit::Generic},
}};

constexpr uint32_t kChunk = 8;

// The ramps know their duration by the address after theirs; the switch sits between.
constexpr uint64_t rampAddress(uint64_t address) noexcept
{
    if (address == SXStereoDelayDSP::rampDurationAddress) {
        return SXRampedParameters<3>::rampDurationAddress;
    }
    // Address 3, the switch, and those above 4 become all ones, which matches none of the three
    // ramps.
    return address < 3 ? address : ~uint64_t(0);
}
constexpr double kLongestDelayMs = 2.0 * 1000.0;

} // namespace

SXStereoDelayDSP::SXStereoDelayDSP() : ramps_(rampStart, true) {}

SXStereoDelayDSP::~SXStereoDelayDSP() { SXStereoDelayDSP::deinit(); }

void SXStereoDelayDSP::setParameter(uint64_t address, float value, bool immediate)
{
    if (address == pingPongAddress) {
        // Exactly 0.5 counts as off. Relaxed order is enough because the flag publishes no other
        // data.
        pingPong_.store(value > 0.5f, std::memory_order_relaxed);
        return;
    }
    ramps_.set(rampAddress(address), value, immediate, sampleRate);
}

float SXStereoDelayDSP::getParameter(uint64_t address)
{
    if (address == pingPongAddress) {
        return pingPong_.load(std::memory_order_relaxed) ? 1.0f : 0.0f;
    }
    // The truncated rate would be 0 here, so the duration reads as 0 instead of being worked out
    // from it.
    if (address == rampDurationAddress && std::trunc(sampleRate) < 1.0) {
        return 0.0f;
    }
    return ramps_.get(rampAddress(address), std::trunc(sampleRate));
}

void SXStereoDelayDSP::clear() { clears_.fetch_add(1, std::memory_order_release); }

void SXStereoDelayDSP::init(int32_t channelCount, double rate)
{
    SXDSPBase::init(channelCount, rate);
    delay_.init(rate, kLongestDelayMs);
}

void SXStereoDelayDSP::deinit() { delay_.deinit(); }

void SXStereoDelayDSP::process(uint32_t frameCount, uint32_t bufferOffset) noexcept
{
    if (inBufferListPtr == nullptr || outBufferListPtr == nullptr) {
        return;
    }
    // At most two channels are handled, and no more than both lists have.
    const uint32_t channelCount = std::min({outBufferListPtr->mNumberBuffers, inBufferListPtr->mNumberBuffers, 2u});
    if (channelCount == 0) {
        return;
    }
    const DenormalGuard denormals;
    const float *in[2];
    float *out[2];
    for (uint32_t c = 0; c < channelCount; ++c) {
        in[c] = static_cast<const float *>(inBufferListPtr->mBuffers[c].mData) + bufferOffset;
        out[c] = static_cast<float *>(outBufferListPtr->mBuffers[c].mData) + bufferOffset;
    }
    const uint32_t clears = clears_.load(std::memory_order_acquire);
    // A counter rather than a flag: any difference means at least one clear since the last look,
    // and several empty the lines once.
    if (clears != clearsSeen_) {
        clearsSeen_ = clears;
        delay_.clear();
    }
    const bool pingPong = pingPong_.load(std::memory_order_relaxed);
    if (pingPong != delay_.pingPongMode) {
        delay_.setPingPongMode(pingPong);
    }
    // Tested after the clear and the mode change, so both take effect even while stopped.
    if (!isStarted.load(std::memory_order_relaxed)) {
        for (uint32_t c = 0; c < channelCount; ++c) {
            // Buffers processed in place already hold the result; memmove also copes with partial
            // overlap.
            if (in[c] != out[c]) {
                std::memmove(out[c], in[c], frameCount * sizeof(float));
            }
        }
        return;
    }
    // One channel: it feeds both lines and the second output goes to scratch.
    float scratch[kChunk];
    ramps_.takeUpChanges();
    for (uint32_t c = 0; c < frameCount; c += kChunk) {
        const uint32_t frames = std::min(kChunk, frameCount - c);
        // Ramps are set for the chunk's first frame: 20 frames give chunks at 0, 8 and 16, the
        // last with 4 frames.
        ramps_.advanceTo(now + bufferOffset + c);
        // The ramp is in seconds and the core takes milliseconds: 0.5 becomes 500.
        delay_.setDelayMs(double(ramps_[timeAddress]) * 1000.0);
        delay_.setFeedback(ramps_[feedbackAddress]);
        delay_.setDryWetMix(ramps_[dryWetMixAddress]);
        const float *chunkIn[2] = {in[0] + c, channelCount > 1 ? in[1] + c : in[0] + c};
        // scratch has room for kChunk frames, which no chunk exceeds.
        float *chunkOut[2] = {out[0] + c, channelCount > 1 ? out[1] + c : scratch};
        delay_.render(int32_t(frames), chunkIn, chunkOut);
    }
}

std::unique_ptr<SXStereoDelayDSP> createStereoDelayDSP(int32_t channelCount, double sampleRate)
{
    return createEffectDSP<SXStereoDelayDSP>(channelCount, sampleRate);
}
