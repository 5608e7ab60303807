/*
 * Runs the first two channels through a stereo panning module whose pan follows a ramp, and copies
 * the rest. Parameter changes go to the ramp; process advances it and hands its value to the
 * module. Without a module, before init or after deinit, process copies its input.
 */
#include "Sonorix/Nodes/Mixing/SXPannerDSP.hpp"
#include "Platform/AudioToolbox/DenormalGuard.hpp"

#include "Sonorix/DSP/Routing.hpp"

#include <algorithm>
#include <new>

SXPannerDSP::~SXPannerDSP()
{
    deinit();
}

void SXPannerDSP::init(int32_t channelCount, double rate)
{
    // Frees a module left from an earlier init, so repeated calls don't leak one.
    deinit();
    SXModuleDSPBase::init(channelCount, rate);
    sp_panst_create(&panst_);
    if (panst_ == nullptr) {
        throw std::bad_alloc();
    }
    sp_panst_init(sp, panst_);
    panst_->pan = 0.0f;
}

void SXPannerDSP::deinit()
{
    if (panst_ != nullptr) {
        sp_panst_destroy(&panst_);
    }
    panst_ = nullptr;
}

void SXPannerDSP::setParameter(uint64_t address, float value, bool immediate)
{
    if (address == pan) {
        panRamp_.set(value, immediate);
    } else if (address == rampDuration) {
        panRamp_.setDuration(rampTime_.set(sampleRate, value));
    }
}

float SXPannerDSP::getParameter(uint64_t address)
{
    if (address == pan) {
        // The target, not the value the ramp has reached so far.
        return panRamp_.rampTarget();
    }
    if (address == rampDuration) {
        return rampTime_.seconds(sampleRate, panRamp_.duration());
    }
    return 0.0f;
}

void SXPannerDSP::process(uint32_t frameCount, uint32_t bufferOffset) noexcept
{
    const DenormalGuard denormals;
    const bool started = isStarted.load(std::memory_order_relaxed);
    const uint32_t channelCount = renderableChannels(*this);
    const bool pans = started && panst_ != nullptr && channelCount >= 2;
    for (uint32_t i = 0; i < frameCount; ++i) {
        const uint32_t frame = bufferOffset + i;
        // The ramp moves on buffer frames divisible by 8, even while stopped. With bufferOffset 5
        // the first move is at frame 8, where i is 3.
        if ((frame & 7) == 0) {
            panRamp_.advanceTo(now + i);
        }
        float *in[2] = {nullptr, nullptr};
        float *out[2] = {nullptr, nullptr};
        for (uint32_t c = 0; c < channelCount; ++c) {
            float *source = static_cast<float *>(inBufferListPtr->mBuffers[c].mData) + frame;
            float *destination = static_cast<float *>(outBufferListPtr->mBuffers[c].mData) + frame;
            if (pans && c < 2) {
                in[c] = source;
                out[c] = destination;
            } else {
                *destination = *source;
            }
        }
        // The module needs both channels' pointers, so it runs once per frame, after the channel
        // loop.
        if (pans) {
            panst_->pan = panRamp_.value();
            sp_panst_compute(sp, panst_, in[0], in[1], out[0], out[1]);
        }
    }
}

std::unique_ptr<SXDSPBase> createPannerDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXPannerDSP>(channelCount, sampleRate);
}
