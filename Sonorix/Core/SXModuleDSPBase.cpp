#include "Sonorix/Core/SXModuleDSPBase.hpp"

#include "Sonorix/DSP/Base.hpp"

#include <new>

SXModuleDSPBase::~SXModuleDSPBase()
{
    if (sp != nullptr) {
        sp_destroy(&sp);
    }
}

void SXModuleDSPBase::init(int32_t channelCount, double rate)
{
    SXDSPBase::init(channelCount, rate);
    if (sp == nullptr) {
        sp_create(&sp);
        if (sp == nullptr) {
            throw std::bad_alloc();
        }
    }
    sp->sample_rate = int32_t(rate);
    sp->channel_count = channelCount;
}

void SXModuleDSPBase::process(uint32_t frameCount, uint32_t bufferOffset) noexcept
{
    const bool started = isStarted.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < frameCount; ++i) {
        const uint32_t frame = bufferOffset + i;
        // The channel count is read again after every sample, as a kernel may change it.
        for (int32_t c = 0; c < channels; ++c) {
            const float *in = static_cast<const float *>(inBufferListPtr->mBuffers[c].mData) + frame;
            float *out = static_cast<float *>(outBufferListPtr->mBuffers[c].mData) + frame;
            if (started) {
                processSample(c, in, out);
            } else {
                *out = *in;
            }
        }
    }
}
