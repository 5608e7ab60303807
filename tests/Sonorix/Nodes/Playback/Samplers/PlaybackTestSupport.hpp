#pragma once

// The file-playing kernels under test: render calls bracketed as their units bracket them,
// and counters of their callbacks.

#include "Platform/AudioToolbox/AudioBufferList.hpp"
#include "Platform/AudioToolbox/AudioTimeStamp.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace sxtest {

using Frames = std::vector<std::vector<float>>;

/// One render call of `frames` frames into `channels` fresh buffers (filled with 9, so that
/// what the kernel leaves shows).
template <class Kernel> Frames renderKernel(Kernel &kernel, uint32_t frames, uint32_t channels = 2)
{
    Frames out(channels, std::vector<float>(frames, 9.0f));
    AudioBufferList list;
    list.mNumberBuffers = channels;
    for (uint32_t c = 0; c < channels; ++c) {
        list.mBuffers[c] = {1, frames * 4u, out[c].data()};
    }
    kernel.outBufferListPtr = &list;
    AudioTimeStamp timestamp{};
    kernel.beginCycle();
    kernel.processWithEvents(&timestamp, frames, nullptr);
    kernel.endCycle();
    kernel.outBufferListPtr = nullptr;
    return out;
}

/// Counts calls of a callback; the callback shares the count, so it may outlive the counter.
struct CallCounter {
    std::shared_ptr<std::atomic<int>> count = std::make_shared<std::atomic<int>>(0);
    std::function<void()> callback() const
    {
        return [count = count] { count->fetch_add(1); };
    }
    int operator()() const { return count->load(); }
};

} // namespace sxtest
