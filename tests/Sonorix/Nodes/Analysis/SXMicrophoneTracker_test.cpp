// The microphone tracker reads its engine: 0 before the first buffer, then the captured pitch
// and level; counts out of the unsigned 32-bit range are refused.

#include "Platform/Foundation/DispatchQueue.hpp"
#include "Sonorix/Nodes/Analysis/SXMicrophoneTracker.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace {

TEST(SXMicrophoneTrackerFace, ReadsZeroBeforeTheFirstBufferThenTheSourcesPitchAndLevel)
{
    SXMicrophoneTracker tracker;
    EXPECT_EQ(tracker.frequency(), 0.0);
    EXPECT_EQ(tracker.amplitude(), 0.0);
    tracker.start();
    const auto &microphone = tracker.engine()->microphone();
    microphone->setSampleRate(44100.0);
    // Eleven buffers of 4096 frames cover just over a second, and start + i carries the sine's
    // phase across them.
    for (std::size_t start = 0; start < 44100; start += 4096) {
        std::vector<float> samples(4096);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = float(0.5 * std::sin(2.0 * std::numbers::pi * 330.0 * double(start + i) / 44100.0));
        }
        microphone->push({samples});
    }
    // The buffers are delivered first and the main queue is drained second, because the engine's
    // values change there.
    microphone->waitUntilDelivered();
    DispatchQueue::runMainUntilIdle();
    EXPECT_NEAR(tracker.frequency(), 330.0, 3.3);
    // Exact equality: the tracker hands on the engine's value, widened to double with no scaling.
    EXPECT_EQ(tracker.frequency(), double(tracker.engine()->frequency()));
    EXPECT_GT(tracker.amplitude(), 0.1);
    EXPECT_EQ(tracker.amplitude(), double(tracker.engine()->amplitude()));
    tracker.stop();
}

TEST(SXMicrophoneTrackerFace, CountsOutsideTheUnsigned32BitRangeAreRefused)
{
    EXPECT_THROW(SXMicrophoneTracker(-1, 20), std::out_of_range);
    // 4294967296 is 2³², one more than an unsigned 32-bit count can hold; cut to 32 bits it would
    // become 0.
    EXPECT_THROW(SXMicrophoneTracker(4096, 4294967296LL), std::out_of_range);
}

} // namespace
