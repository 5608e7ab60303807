/*
 * Covers the per-sample loop of the module kernel base and the life of its sp context. A kernel is
 * initialised, given input and output lists, and run through processWithEvents without events;
 * started, it applies processSample, and stopped, it copies input to output. A second test calls
 * init twice and expects the same context with new settings.
 */
#include "Sonorix/Core/SXModuleDSPBase.hpp"
#include "Sonorix/DSP/Base.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Doubles every sample through the per-sample loop.
struct DoublingKernel : SXModuleDSPBase {
    void processSample(int32_t, const float *in, float *out) noexcept override { *out = 2.0f * *in; }
};

struct Buffers {
    static constexpr uint32_t frames = 32;
    // Inputs run from -0.3 to 0.33, so neither they nor their doubles equal the -1 that marks an
    // unwritten output sample.
    std::vector<float> in = std::vector<float>(2 * frames), out = std::vector<float>(2 * frames, -1.0f);
    AudioBufferList inList, outList;
    Buffers()
    {
        for (uint32_t i = 0; i < 2 * frames; ++i) {
            in[i] = 0.01f * float(i) - 0.3f;
        }
        inList.mNumberBuffers = outList.mNumberBuffers = 2;
        for (uint32_t c = 0; c < 2; ++c) {
            // Both channels share one vector: channel 1 starts at sample 32.
            inList.mBuffers[c] = {1, frames * 4, in.data() + c * frames};
            outList.mBuffers[c] = {1, frames * 4, out.data() + c * frames};
        }
    }
};

TEST(SXModuleDSPBase, RendersSampleBySampleAndPassesInputThroughWhenStopped)
{
    for (bool started : {true, false}) {
        DoublingKernel kernel;
        kernel.init(2, 44100.0);
        Buffers b;
        kernel.setBuffers(&b.inList, &b.outList);
        if (!started) {
            kernel.stop();
        }
        AudioTimeStamp timestamp;
        kernel.processWithEvents(&timestamp, Buffers::frames, nullptr);
        for (uint32_t i = 0; i < 2 * Buffers::frames; ++i) {
            ASSERT_EQ(b.out[i], started ? 2.0f * b.in[i] : b.in[i])
                << (started ? "started " : "stopped ") << i;
        }
    }
}

TEST(SXModuleDSPBase, SecondInitKeepsTheContextAndUpdatesIt)
{
    DoublingKernel kernel;
    kernel.init(2, 44100.9);
    // Kept to compare addresses, since the second init must update the context in place rather
    // than allocate a new one.
    sp_data *first = kernel.sp;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->sample_rate, 44100) << "truncated";
    kernel.init(1, 48000.0);
    EXPECT_EQ(kernel.sp, first);
    EXPECT_EQ(kernel.sp->sample_rate, 48000);
    EXPECT_EQ(kernel.sp->channel_count, 1);
}

} // namespace
