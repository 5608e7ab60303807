/*
 * Copies the input through and runs one pitch tracker over the interleaved channels. init replaces
 * the tracker and clears the estimates, process updates them, and the accessors read them through
 * atomics. The tracker and its ready flag are plain members, so init and destroy must not overlap
 * process.
 */
#include "Sonorix/Nodes/Analysis/SXFrequencyTrackerDSPKernel.hpp"

#include "Platform/AudioToolbox/DenormalGuard.hpp"
#include "Sonorix/DSP/Base.hpp"
#include "Sonorix/DSP/PitchTracking.hpp"

#include <algorithm>

SXFrequencyTrackerDSPKernel::~SXFrequencyTrackerDSPKernel()
{
    destroy();
}

void SXFrequencyTrackerDSPKernel::init(int32_t channelCount, double rate)
{
    SXModuleKernel::init(channelCount, rate);
    destroy();
    sp_ptrack_create(&ptrack_);
    // A refusal is only remembered here: process then skips the tracker, and the estimates stay at
    // the 0 stored below.
    trackerReady_ = sp_ptrack_init(sp, ptrack_, hopSize(), peakCount()) == SP_OK;
    trackedAmplitude_.store(0.0f, std::memory_order_relaxed);
    trackedFrequency_.store(0.0f, std::memory_order_relaxed);
}

void SXFrequencyTrackerDSPKernel::destroy() noexcept
{
    trackerReady_ = false;
    if (ptrack_) {
        sp_ptrack_destroy(&ptrack_);
    }
}

void SXFrequencyTrackerDSPKernel::process(uint32_t frameCount, uint32_t bufferOffset) noexcept
{
    if (inBufferListPtr == nullptr || outBufferListPtr == nullptr) {
        return;
    }
    const DenormalGuard denormals;
    const uint32_t count = std::min(
        {uint32_t(std::max(channels, 0)), inBufferListPtr->mNumberBuffers, outBufferListPtr->mNumberBuffers});
    const bool isStarted = started.load(std::memory_order_relaxed);
    // Carried over from the last call, so a call without frames, or one whose tracker is not
    // ready, publishes the same values again.
    float frequency = trackedFrequency();
    float amplitude = trackedAmplitude();
    for (uint32_t i = 0; i < frameCount; ++i) {
        const uint32_t n = bufferOffset + i;
        // Channels must stay the inner loop: the tracker then hears left 0, right 0, left 1, right
        // 1, the order on which the node's scaling rests.
        for (uint32_t c = 0; c < count; ++c) {
            float s = static_cast<const float *>(inBufferListPtr->mBuffers[c].mData)[n];
            if (!isStarted) {
                frequency = amplitude = 0.0f;
            } else if (trackerReady_) {
                sp_ptrack_compute(sp, ptrack_, &s, &frequency, &amplitude);
            }
            static_cast<float *>(outBufferListPtr->mBuffers[c].mData)[n] = s;
        }
    }
    trackedFrequency_.store(frequency, std::memory_order_relaxed);
    trackedAmplitude_.store(amplitude, std::memory_order_relaxed);
}
