/*
 * Produces the generator's samples and passes triggers from the calling thread to the render
 * thread as bits of one atomic word. Trigger sets a bit, and process takes all bits at once and
 * keeps them for its whole call.
 */
#include "Sonorix/Nodes/Generators/OperationGenerator/SXOperationGeneratorDSPKernel.hpp"

void SXOperationGeneratorDSPKernel::trigger(int32_t n) noexcept
{
    if (n >= 0 && n < parameterCount) {
        // trigger(3) sets bit 3, value 8. Firing it again before the next processing call changes
        // nothing, so the two count as one.
        triggers_.fetch_or(1u << n, std::memory_order_release);
    }
}

void SXOperationGeneratorDSPKernel::process(uint32_t frameCount, uint32_t bufferOffset) noexcept
{
    // A trigger set during this call waits for the next one.
    const uint32_t taken = triggers_.exchange(0, std::memory_order_acquire);
    const bool running = isStarted();
    const uint32_t buffers = outBufferListPtr ? outBufferListPtr->mNumberBuffers : 0;
    for (uint32_t i = 0; i < frameCount; ++i) {
        adoptHostValues();
        for (int n = 0; n < parameterCount; ++n) {
            pd_.p[n] = (taken >> n) & 1u ? 1.0f : values_[n];
        }
        if (running) {
            patcher_compute(&pd_, PATCH_COMPUTE);
        }
        for (int32_t c = 0; c < channels; ++c) {
            // Popped even when the list has no buffer for this channel, so a running frame takes
            // one number per channel off the stack.
            const float sample = running ? popSample() : 0.0f;
            if (uint32_t(c) < buffers) {
                static_cast<float *>(outBufferListPtr->mBuffers[c].mData)[bufferOffset + i] = sample;
            }
        }
    }
    for (int n = 0; n < parameterCount; ++n) {
        if ((taken >> n) & 1u) {
            pd_.p[n] = 0.0f;
            values_[n] = 0.0f;
        } else {
            // Every frame reloads the registers from values_, so what the program wrote in the
            // last frame is what carries over to the next call.
            values_[n] = pd_.p[n];
        }
    }
    publishParameters();
}
