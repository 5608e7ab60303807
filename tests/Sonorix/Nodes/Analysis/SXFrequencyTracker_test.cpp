// The frequency tracker: its kernel by the pitch it hears, and the node in a graph.

#include "Sonorix/Nodes/Analysis/SXFrequencyTracker.hpp"

#include "Platform/Foundation/NSError.hpp"
#include "Sonorix/Nodes/Effects/EffectTestSupport.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using sxtest::Channels;
using Kernel = SXFrequencyTrackerDSPKernel;

/// Feeds the signal in 512-frame calls and returns everything that came out.
Channels feed(Kernel &kernel, const sxtest::Signal &signal, uint32_t channels, uint32_t calls)
{
    sxtest::EventKernelRunner runner;
    Channels out(channels);
    for (uint32_t k = 0; k < calls; ++k) {
        // The start frame k * 512 keeps the phase running from call to call. A 440 Hz tone makes
        // about 5.1 periods in 512 frames, so restarting it at 0 each time would put a jump at
        // every boundary.
        const Channels part =
            runner.run(kernel, sxtest::makeChannels(signal, channels, 512, int64_t(k) * 512));
        for (uint32_t c = 0; c < channels; ++c) {
            out[c].insert(out[c].end(), part[c].begin(), part[c].end());
        }
    }
    return out;
}

TEST(SXFrequencyTrackerDSPKernel, MonoToneIsHeardAtItsPitchAndPassesUnchanged)
{
    auto kernel = std::make_unique<Kernel>();
    // The hop must be set before init, which is where it takes effect.
    kernel->setHopSize(1024);
    kernel->init(1, 44100.0);
    // 40 calls of 512 frames make 20480 frames, or 20 hops of 1024, before the estimate is read.
    const Channels out = feed(*kernel, sxtest::sine(440.0, 0.5), 1, 40);
    EXPECT_EQ(out, sxtest::makeChannels(sxtest::sine(440.0, 0.5), 1, 40 * 512));
    EXPECT_NEAR(kernel->trackedFrequency(), 440.0, 440.0 * 0.01);
    EXPECT_GT(kernel->trackedAmplitude(), 0.0f);
}

TEST(SXFrequencyTrackerDSPKernel, StopZeroesTheEstimatesAndARefusedHopComputesNothing)
{
    auto kernel = std::make_unique<Kernel>();
    kernel->setHopSize(1024);
    kernel->init(1, 44100.0);
    feed(*kernel, sxtest::sine(440.0, 0.5), 1, 40);
    ASSERT_GT(kernel->trackedFrequency(), 0.0f);
    kernel->stop();
    // One call is fed after the stop before the estimates are read, and its input must still come
    // out as it went in.
    const Channels out = feed(*kernel, sxtest::sine(440.0, 0.5), 1, 1);
    EXPECT_EQ(kernel->trackedFrequency(), 0.0f);
    EXPECT_EQ(kernel->trackedAmplitude(), 0.0f);
    EXPECT_EQ(out, sxtest::makeChannels(sxtest::sine(440.0, 0.5), 1, 512)) << "still passes through";

    // The hop takes effect at the next init; 100 is refused by the tracker.
    kernel->start();
    kernel->setHopSize(100);
    // Two calls feed one full hop of 1024 frames. The estimate stays above 0 because the new hop
    // is stored but not yet in use.
    feed(*kernel, sxtest::sine(440.0, 0.5), 1, 2);
    EXPECT_GT(kernel->trackedFrequency(), 0.0f) << "the old tracker still runs";
    // This init picks up the hop of 100. With it refused, even 20480 frames of the same tone leave
    // both estimates at 0.
    kernel->init(1, 44100.0);
    const Channels refused = feed(*kernel, sxtest::sine(440.0, 0.5), 1, 40);
    EXPECT_EQ(kernel->trackedFrequency(), 0.0f);
    EXPECT_EQ(kernel->trackedAmplitude(), 0.0f);
    // The last frame fed is number 20479, so matching it against the signal shows that audio
    // passes through with no tracker running.
    EXPECT_EQ(refused[0].back(), sxtest::sine(440.0, 0.5)(40 * 512 - 1, 0));
}

using SXFrequencyTrackerNode = sxtest::EffectGraph;

// With two channels the unit hears 440 Hz as 220 Hz. The node corrects this when read, doubling
// the frequency and halving the amplitude, so the unit's own figures differ from the node's.
TEST_F(SXFrequencyTrackerNode, StereoIsTrackedAtHalfRateAndScaledBack)
{
    sxtest::expectEffectDescription(SXFrequencyTracker::ComponentDescription, "ptrk");
    auto node = SXFrequencyTracker::make(source(sxtest::sine(440.0, 0.5)), 1024);
    ASSERT_TRUE(node->internalAU);
    EXPECT_EQ(node->avAudioUnit()->audioUnitName(), "Local SXFrequencyTracker");
    ASSERT_TRUE(node->internalAU->parameterTree());
    EXPECT_TRUE(node->internalAU->parameterTree()->allParameters().empty());
    EXPECT_TRUE(node->isStarted());
    start(node);
    const Channels out = render(60);
    EXPECT_EQ(out, sxtest::makeChannels(sxtest::sine(440.0, 0.5), 2, 60 * kCycle));
    EXPECT_NEAR(node->internalAU->frequency(), 220.0, 220.0 * 0.01);
    EXPECT_NEAR(node->frequency(), 440.0, 440.0 * 0.01);
    EXPECT_DOUBLE_EQ(node->amplitude(), node->internalAU->amplitude() / 2.0);
    node->stop();
    // The zeros are read after one more rendered cycle, since the node's figures come from the
    // unit.
    render(1);
    EXPECT_EQ(node->frequency(), 0.0);
    EXPECT_EQ(node->amplitude(), 0.0);
}

TEST_F(SXFrequencyTrackerNode, UnequalChannelCountsAndOutOfRangeArgumentsAreRefused)
{
    EXPECT_THROW(SXFrequencyTracker::make(nullptr, -1), std::out_of_range);
    // The cast comes before the addition because UINT32_MAX + 1 in 32-bit unsigned arithmetic
    // wraps to 0, which would be in range.
    EXPECT_THROW(SXFrequencyTracker::make(nullptr, 4096, int64_t(UINT32_MAX) + 1), std::out_of_range);
    auto unit = AUAudioUnit::make<SXFrequencyTrackerAudioUnit>(SXFrequencyTracker::ComponentDescription);
    sxtest::expectMonoInputRefused(*unit);
}

} // namespace
