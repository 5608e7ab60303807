// The amplitude tracker node in a graph: its threshold watch crossing by crossing, its modes,
// what it sends to the unit, and its log line on destruction.

#include "Sonorix/Nodes/Analysis/SXAmplitudeTracker.hpp"

#include "Platform/Foundation/Log.hpp"
#include "tests/Sonorix/Nodes/Effects/EffectTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using AmplitudeTrackerNode = sxtest::EffectGraph;

/// Cycle k of the signal is a constant levels[k] (the last one held).
sxtest::Signal levelsPerCycle(std::vector<float> levels)
{
    // The signal keeps its own copy of the levels, so it can outlive the call that made it. The
    // list must hold at least one level: with none, size() - 1 wraps and the index runs past the
    // end.
    return [levels](int64_t frame, uint32_t) {
        const auto k = std::size_t(frame / sxtest::EffectGraph::kCycle);
        return levels[std::min(k, levels.size() - 1)];
    };
}

TEST_F(AmplitudeTrackerNode, CallsBackOncePerCrossingWithFivePercentEitherWay)
{
    // At threshold 0.5, five percent puts the switching points at 0.525 and 0.475. So 0.52 does
    // not count as above, 0.53 does, 0.48 still holds the state and 0.47 ends it.
    const std::vector<float> levels{0.52f, 0.53f, 0.6f, 0.7f, 0.48f, 0.47f, 0.4f};
    // Shared between the test and the callback, so the list lives as long as either holds it.
    auto calls = std::make_shared<std::vector<bool>>();
    const auto tracker =
        SXAmplitudeTracker::make(source(levelsPerCycle(levels)), 10, 0.5, [calls](bool above) { calls->push_back(above); });
    tracker->setMode(AmplitudeTrackingMode::peak);
    start(tracker);
    // Each entry is the whole list of calls made up to the end of that cycle, so a repeated entry
    // means the cycle made no call.
    const std::vector<std::vector<bool>> expected{{}, {true}, {true}, {true}, {true}, {true, false}, {true, false}};
    for (std::size_t k = 0; k < levels.size(); ++k) {
        SCOPED_TRACE(levels[k]);
        const auto out = render(1);
        EXPECT_EQ(out[0], std::vector<float>(kCycle, levels[k])) << "the input passes unchanged";
        EXPECT_FLOAT_EQ(float(tracker->amplitude()), levels[k]);
        EXPECT_EQ(*calls, expected[k]);
    }
}

TEST_F(AmplitudeTrackerNode, PeakModeGivesTheLargestMagnitudeOfEachChannel)
{
    const auto tracker = SXAmplitudeTracker::make(source([](int64_t frame, uint32_t channel) {
        const float sine = float(0.3 * std::sin(0.05 * double(frame)));
        // One frame in each 512 rises above the 0.3 sine. The left spike is negative, so 0.8 shows
        // that magnitudes are compared, and the node's amplitude is the mean, (0.8 + 0.45) / 2 =
        // 0.625.
        if (frame % 512 == 100) {
            return channel == 0 ? -0.8f : 0.45f;
        }
        return sine;
    }));
    tracker->setMode(AmplitudeTrackingMode::peak);
    EXPECT_EQ(tracker->internalAU->mode(), int32_t(AmplitudeTrackingMode::peak));
    start(tracker);
    render(2);
    EXPECT_FLOAT_EQ(float(tracker->leftAmplitude()), 0.8f);
    EXPECT_FLOAT_EQ(float(tracker->rightAmplitude()), 0.45f);
    EXPECT_FLOAT_EQ(float(tracker->amplitude()), 0.625f);

    tracker->setMode(AmplitudeTrackingMode::rms);
    render(40);
    EXPECT_NEAR(tracker->leftAmplitude(), 0.3 / std::sqrt(2.0), 0.05) << "an RMS follower of the sine";
}

TEST_F(AmplitudeTrackerNode, SendsEveryThresholdWriteAndLogsItsEnd)
{
    SXSettings::setEnableLogging(true);
    auto tracker = SXAmplitudeTracker::make(nullptr, 20, 0.25);
    EXPECT_EQ(tracker->internalAU->threshold(), 0.25f) << "the initializer's threshold";
    EXPECT_TRUE(tracker->isStarted()) << "a new unit starts started";
    // Changes the unit behind the node's back. The node still holds 0.25, so a setter that skipped
    // equal values would leave 0.9 in the unit.
    tracker->internalAU->setThreshold(0.9f);
    tracker->setThreshold(0.25);
    EXPECT_EQ(tracker->internalAU->threshold(), 0.25f) << "sent though unchanged";
    tracker->stop();
    EXPECT_FALSE(tracker->isStarted());

    // Starts capturing just before the last reference is dropped, so the single message counted is
    // the one from destruction.
    LogCapture log;
    tracker.reset();
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_NE(log.messages()[0].find("* SXAmplitudeTracker"), std::string::npos);
}

TEST(AmplitudeTrackingMode, RawValuesNameTheThreeModesAndNoOther)
{
    EXPECT_EQ(amplitudeTrackingMode(0), AmplitudeTrackingMode::rms);
    EXPECT_EQ(amplitudeTrackingMode(1), AmplitudeTrackingMode::maxRMS);
    EXPECT_EQ(amplitudeTrackingMode(2), AmplitudeTrackingMode::peak);
    EXPECT_FALSE(amplitudeTrackingMode(3));
    EXPECT_FALSE(amplitudeTrackingMode(-1));
}

} // namespace
