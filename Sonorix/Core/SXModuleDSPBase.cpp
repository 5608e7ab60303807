/*
 * Drives a kernel sample by sample across its channels and ties the module context to the kernel's
 * lifetime, from init to destruction.
 */
#include "Sonorix/Core/SXModuleDSPBase.hpp"

#include "Sonorix/Core/ModuleContext.hpp"

SXModuleDSPBase::~SXModuleDSPBase()
{
    destroyModuleContext(sp);
}

void SXModuleDSPBase::init(int32_t channelCount, double rate)
{
    SXDSPBase::init(channelCount, rate);
    prepareModuleContext(sp, channelCount, rate);
}

void SXModuleDSPBase::process(uint32_t frameCount, uint32_t bufferOffset) noexcept
{
    // Read once per call, so a start or stop arriving midway takes effect at the next call.
    const bool started = isStarted.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < frameCount; ++i) {
        const uint32_t frame = bufferOffset + i;
        // The channel count is read again after every sample, as a kernel may change it.
        for (int32_t c = 0; c < channels; ++c) {
            // Buffers are indexed from their beginning: with bufferOffset 64, i = 2 addresses
            // frame 66.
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
