#pragma once

#include <cstddef>
#include <cstdint>

// One buffer of samples: its channel count (1 when deinterleaved), its size in bytes, its data.
struct AudioBuffer {
    std::uint32_t mNumberChannels = 0;
    std::uint32_t mDataByteSize = 0;
    void *mData = nullptr;
};

// The buffers a render call reads or fills, one per channel for deinterleaved audio.
// The capacity is fixed so that a list lives on the stack of a render call without allocating.
struct AudioBufferList {
    static constexpr std::uint32_t kMaxBuffers = 16;

    std::uint32_t mNumberBuffers = 0;
    AudioBuffer mBuffers[kMaxBuffers] = {};

    AudioBuffer *begin() noexcept { return mBuffers; }
    AudioBuffer *end() noexcept { return mBuffers + mNumberBuffers; }
    const AudioBuffer *begin() const noexcept { return mBuffers; }
    const AudioBuffer *end() const noexcept { return mBuffers + mNumberBuffers; }
};
