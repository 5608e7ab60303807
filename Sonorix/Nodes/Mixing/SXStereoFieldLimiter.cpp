/*
 * Blends the first two channels into each other by a ramped amount and copies the others
 * unchanged. setParameter feeds the ramp, process advances and reads it, and getParameter reports
 * its target rather than its current value.
 */
#include "Sonorix/Nodes/Mixing/SXStereoFieldLimiter.hpp"

#include <algorithm>
#include <cmath>

void SXStereoFieldLimiterDSP::setParameter(uint64_t address, float value, bool immediate)
{
    // Covers both addresses: a NaN or infinity leaves the amount and the ramp duration as they
    // were.
    if (!std::isfinite(value)) {
        return;
    }
    if (address == amount) {
        amount_.set(value, immediate);
    } else if (address == rampDuration) {
        amount_.setDuration(rampTime_.set(sampleRate, value));
    }
}

float SXStereoFieldLimiterDSP::getParameter(uint64_t address)
{
    if (address == amount) {
        return amount_.rampTarget();
    }
    return address == rampDuration ? rampTime_.seconds(sampleRate, amount_.duration()) : 0.0f;
}

void SXStereoFieldLimiterDSP::process(uint32_t frameCount, uint32_t bufferOffset) noexcept
{
    if (inBufferListPtr == nullptr || outBufferListPtr == nullptr) {
        return;
    }
    const uint32_t count = renderableChannels(*this);
    // A mono stream counts as stopped, so its one channel is copied below.
    const bool started = isStarted.load(std::memory_order_relaxed) && count >= 2;
    auto channel = [](const AudioBufferList *list, uint32_t c) { return static_cast<float *>(list->mBuffers[c].mData); };
    for (uint32_t frame = bufferOffset; frame < bufferOffset + frameCount; ++frame) {
        if ((frame & 7) == 0) {
            amount_.advanceTo(now + frame);
        }
        uint32_t first = 0;
        if (started) {
            const float a = amount_.value();
            // Both samples are read before either is written, so the result holds even if output
            // and input share memory. With a = 0.5, left 0.8 and right 0.2, keep is 0.75 and the
            // outputs are 0.65 and 0.35: the sum stays 1.
            const float left = channel(inBufferListPtr, 0)[frame];
            const float right = channel(inBufferListPtr, 1)[frame];
            const double keep = 1.0 - double(a) / 2.0;
            channel(outBufferListPtr, 0)[frame] = float(double(left) * keep + double(a * right) / 2.0);
            channel(outBufferListPtr, 1)[frame] = float(double(right) * keep + double(a * left) / 2.0);
            first = 2;
        }
        // Stopped, and past the pair: the input as it is, into the host's memory.
        for (uint32_t c = first; c < count; ++c) {
            channel(outBufferListPtr, c)[frame] = channel(inBufferListPtr, c)[frame];
        }
    }
}

std::unique_ptr<SXDSPBase> createStereoFieldLimiterDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXStereoFieldLimiterDSP>(channelCount, sampleRate);
}
