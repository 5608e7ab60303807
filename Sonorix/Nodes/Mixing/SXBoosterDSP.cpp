/*
 * Multiplies each rendered channel by a ramped gain, or passes the input while stopped. Sets reach
 * the two ramps by address, and the render loop advances both against the kernel's clock `now`,
 * holding each gain between steps. Once both ramps rest, one loop per channel finishes the cycle.
 */
#include "Sonorix/Nodes/Mixing/SXBoosterDSP.hpp"
#include "Platform/AudioToolbox/DenormalGuard.hpp"

#include <algorithm>
#include <cmath>

void SXBoosterDSP::setParameter(uint64_t address, float value, bool immediate)
{
    switch (address) {
    case leftGain:
        leftGainRamp_.set(value, immediate);
        break;
    case rightGain:
        rightGainRamp_.set(value, immediate);
        break;
    case rampDuration: {
        // The conversion needs the sample rate. Both ramps get the same length, which is why
        // getParameter can read it back from the left one alone.
        const int64_t samples = rampTime_.set(sampleRate, value);
        leftGainRamp_.setDuration(samples);
        rightGainRamp_.setDuration(samples);
        break;
    }
    case rampType: {
        // Truncated; what is no small whole number picks the linear curve.
        const auto type = std::isfinite(value) && std::fabs(value) < 1.0e9f ? int32_t(value) : 0;
        leftGainRamp_.setRampType(type);
        rightGainRamp_.setRampType(type);
        break;
    }
    default:
        break;
    }
}

float SXBoosterDSP::getParameter(uint64_t address)
{
    switch (address) {
    case leftGain:
        return leftGainRamp_.rampTarget();
    case rightGain:
        return rightGainRamp_.rampTarget();
    case rampDuration:
        return rampTime_.seconds(sampleRate, leftGainRamp_.duration());
    default:
        return 0.0f;
    }
}

void SXBoosterDSP::process(uint32_t frameCount, uint32_t bufferOffset) noexcept
{
    const DenormalGuard denormals;
    const bool started = isStarted.load(std::memory_order_relaxed);
    const uint32_t channelCount = renderableChannels(*this);
    for (uint32_t i = 0; i < frameCount; ++i) {
        const uint32_t frame = bufferOffset + i;
        // Steps fall on multiples of 8 in the buffer, not in `i`: with bufferOffset 5 and moving
        // ramps, frames 5 to 7 keep the earlier gains and the first step comes at i = 3, frame 8.
        if (started && (frame & 7) == 0) {
            leftGainRamp_.advanceTo(now + i);
            rightGainRamp_.advanceTo(now + i);
        }
        // Gains at rest (or stopped): the rest of the cycle is one product per sample, a loop
        // the compiler vectorises; later steps would change nothing.
        if (!started || (leftGainRamp_.atRest() && rightGainRamp_.atRest())) {
            for (uint32_t c = 0; c < channelCount; ++c) {
                const float *in = static_cast<const float *>(inBufferListPtr->mBuffers[c].mData) + frame;
                float *out = static_cast<float *>(outBufferListPtr->mBuffers[c].mData) + frame;
                const float gain = c == 0 ? leftGainRamp_.value() : rightGainRamp_.value();
                const uint32_t count = frameCount - i;
                if (started) {
                    for (uint32_t j = 0; j < count; ++j) {
                        out[j] = in[j] * gain;
                    }
                } else if (in != out) {
                    // Rendering in place makes both pointers equal, and the samples already stand
                    // where they belong.
                    std::copy_n(in, count, out);
                }
            }
            // Frames i to the end are done for each channel; going on would, in place, apply the
            // gain to them again.
            return;
        }
        for (uint32_t c = 0; c < channelCount; ++c) {
            const float in = static_cast<const float *>(inBufferListPtr->mBuffers[c].mData)[frame];
            const float gain = c == 0 ? leftGainRamp_.value() : rightGainRamp_.value();
            static_cast<float *>(outBufferListPtr->mBuffers[c].mData)[frame] = started ? in * gain : in;
        }
    }
}

std::unique_ptr<SXDSPBase> createBoosterDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXBoosterDSP>(channelCount, sampleRate);
}
