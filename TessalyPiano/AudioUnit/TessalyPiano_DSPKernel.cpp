/*
 * Copies each input channel to the matching output channel, from the buffer lists last given to
 * setBuffers.
 */
#include "TessalyPiano/AudioUnit/TessalyPiano_DSPKernel.hpp"

#include <algorithm>
#include <cstring>

void TessalyPiano_DSPKernel::process(AUAudioFrameCount frameCount, AUAudioFrameCount bufferOffset) noexcept
{
    // A negative count has to stop here, since the cast to uint32_t below would turn it into a
    // huge one.
    if (inBufferListPtr == nullptr || outBufferListPtr == nullptr || chanCount <= 0) {
        return;
    }
    // Only the channels both lists have; a shorter list is not read past its end.
    const uint32_t channels = std::min({uint32_t(chanCount), inBufferListPtr->mNumberBuffers,
                                        outBufferListPtr->mNumberBuffers});
    for (uint32_t channel = 0; channel < channels; ++channel) {
        const auto *in = static_cast<const float *>(inBufferListPtr->mBuffers[channel].mData);
        auto *out = static_cast<float *>(outBufferListPtr->mBuffers[channel].mData);
        if (in == nullptr || out == nullptr || in == out) {
            continue;
        }
        // The offset counts samples: 128 frames at offset 64 move 512 bytes, samples 64 to 191.
        // memmove also permits overlapping buffers.
        std::memmove(out + bufferOffset, in + bufferOffset, std::size_t(frameCount) * sizeof(float));
    }
}
