/*
 * Runs the patch program one frame at a time, carrying the parameter registers over from frame to
 * frame. The input of a frame is read before its output is written, so both lists may share
 * memory. While stopped, it copies input to output and leaves the program alone.
 */
#include "Sonorix/Nodes/Effects/OperationEffect/SXOperationEffectDSPKernel.hpp"

#include <algorithm>
#include <cstring>

void SXOperationEffectDSPKernel::process(uint32_t frameCount, uint32_t bufferOffset) noexcept
{
    if (outBufferListPtr == nullptr || inBufferListPtr == nullptr) {
        return;
    }
    const uint32_t inputs = inBufferListPtr->mNumberBuffers;
    const uint32_t outputs = outBufferListPtr->mNumberBuffers;
    if (!isStarted()) {
        // Only the buffers both lists have: a mono list has no second one.
        for (uint32_t c = 0; c < std::min({2u, inputs, outputs}); ++c) {
            const float *in = static_cast<const float *>(inBufferListPtr->mBuffers[c].mData) + bufferOffset;
            float *out = static_cast<float *>(outBufferListPtr->mBuffers[c].mData) + bufferOffset;
            if (in != out) {
                std::memmove(out, in, frameCount * sizeof(float));
            }
        }
        return;
    }
    for (uint32_t i = 0; i < frameCount; ++i) {
        for (int32_t c = 0; c < channels && c < 2; ++c) {
            pd_.p[14 + c] = uint32_t(c) < inputs
                                ? static_cast<const float *>(inBufferListPtr->mBuffers[c].mData)[bufferOffset + i]
                                : 0.0f;
        }
        // Done per frame, ahead of loading the registers, so a host change can land in the middle
        // of a buffer.
        adoptHostValues();
        for (int n = 0; n < parameterCount; ++n) {
            pd_.p[n] = values_[n];
        }
        patcher_compute(&pd_, PATCH_COMPUTE);
        for (int32_t c = 0; c < channels; ++c) {
            // Popped even when the output has no such buffer: with two channels and one buffer the
            // second number is taken off the stack and dropped.
            const float sample = popSample();
            if (uint32_t(c) < outputs) {
                static_cast<float *>(outBufferListPtr->mBuffers[c].mData)[bufferOffset + i] = sample;
            }
        }
        // Lets the program change its own parameters: what it leaves in p[3] is what the next
        // frame starts from, unless the host sets a new value.
        for (int n = 0; n < parameterCount; ++n) {
            values_[n] = pd_.p[n];
        }
    }
    publishParameters();
}
