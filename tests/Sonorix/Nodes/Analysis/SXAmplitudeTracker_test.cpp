// The amplitude tracker's kernel and unit: levels by mode, the threshold with its hysteresis,
// and the followers' half-power point.

#include "Sonorix/Nodes/Analysis/SXAmplitudeTrackerAudioUnit.hpp"

#include "Platform/Foundation/NSError.hpp"
#include "Sonorix/Nodes/Effects/EffectTestSupport.hpp"
#include "support/UnitRendering.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using sxtest::Channels;
using Kernel = SXAmplitudeTrackerDSPKernel;

// The mode and half-power point are set before init and reset, so every kernel made here starts up
// with them in place.
std::unique_ptr<Kernel> kernelInMode(AmplitudeTrackingMode mode, float halfPower = 10.0f)
{
    auto kernel = std::make_unique<Kernel>();
    kernel->setMode(int32_t(mode));
    kernel->setHalfPowerPoint(halfPower);
    kernel->init(2, 44100.0);
    kernel->reset();
    return kernel;
}

TEST(SXAmplitudeTrackerDSPKernel, PeakModeTakesTheLargestMagnitudeAndPassesTheInput)
{
    auto kernel = kernelInMode(AmplitudeTrackingMode::peak);
    Channels in = sxtest::makeChannels(sxtest::sine(441.0, 0.3), 2, 512);
    in[0][100] = -0.8f;
    in[1][7] = 0.25f;
    // The sine peaks at 0.3 and the frame before is 0.25, so the right level can be 0.31 only if
    // the sign is dropped and the largest frame is kept.
    in[1][8] = -0.31f;
    EXPECT_EQ(sxtest::EventKernelRunner().run(*kernel, in), in);
    EXPECT_EQ(kernel->leftAmplitude(), 0.8f);
    EXPECT_EQ(kernel->rightAmplitude(), 0.31f);
}

TEST(SXAmplitudeTrackerDSPKernel, ThresholdHasFivePercentHysteresis)
{
    auto kernel = kernelInMode(AmplitudeTrackingMode::peak);
    kernel->setThreshold(0.5f);
    std::vector<bool> calls;
    kernel->setThresholdCallback([&](bool above) { calls.push_back(above); });
    sxtest::EventKernelRunner runner;
    // Renders one whole cycle at a constant level. Both channels carry the same value, so peak
    // mode measures exactly that value and the mean compared with the threshold equals it too.
    auto level = [&](float value) {
        kernel->beginCycle();
        runner.run(*kernel, sxtest::makeChannels(sxtest::constant(value), 2, 64));
        kernel->endCycle();
    };
    level(0.52f); // below 0.525
    EXPECT_FALSE(kernel->isAboveThreshold());
    level(0.53f);
    // Already above, so this level adds no second true to the calls.
    level(0.6f);
    EXPECT_TRUE(kernel->isAboveThreshold());
    level(0.48f); // above 0.475
    EXPECT_TRUE(kernel->isAboveThreshold());
    level(0.47f);
    EXPECT_FALSE(kernel->isAboveThreshold());
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));

    // A stopped kernel measures 0, so the state falls back.
    level(0.9f);
    // The 0.9 before this line adds the third call, true. Once stopped, the same 0.9 input
    // measures 0, which is below 0.475, and that adds the final false.
    kernel->stop();
    level(0.9f);
    EXPECT_EQ(kernel->leftAmplitude(), 0.0f);
    EXPECT_EQ(calls, (std::vector<bool>{true, false, true, false}));
}

// A unit step into the follower: power after n samples is 1 − c2ⁿ, with c2 from the
// half-power point.
double stepLevel(double hertz, int n)
{
    // c2 is the smaller root of c² − 2bc + 1 = 0, which lies below 1 and makes the follower decay.
    // At 10 Hz it is about 0.99858.
    const double b = 2.0 - std::cos(2.0 * std::numbers::pi * hertz / 44100.0);
    const double c2 = b - std::sqrt(b * b - 1.0);
    // The follower works on power, so the square root brings the result back to a level.
    return std::sqrt(1.0 - std::pow(c2, n));
}

TEST(SXAmplitudeTrackerDSPKernel, FollowersRunAtTheGivenHalfPowerPoint)
{
    for (const float hertz : {10.0f, 1.0f}) {
        SCOPED_TRACE(hertz);
        auto kernel = kernelInMode(AmplitudeTrackingMode::rms, hertz);
        sxtest::EventKernelRunner runner;
        // 2205 frames are 50 ms at 44.1 kHz. The level then reaches about 0.978 at 10 Hz but only
        // about 0.519 at 1 Hz.
        runner.run(*kernel, sxtest::makeChannels(sxtest::constant(1.0f), 2, 2205));
        EXPECT_NEAR(kernel->leftAmplitude(), stepLevel(hertz, 2205), 1e-3);
        EXPECT_EQ(kernel->leftAmplitude(), kernel->rightAmplitude());
    }
    auto slow = kernelInMode(AmplitudeTrackingMode::rms, 1.0f);
    auto fast = kernelInMode(AmplitudeTrackingMode::rms, 10.0f);
    const Channels step = sxtest::makeChannels(sxtest::constant(1.0f), 2, 2205);
    sxtest::EventKernelRunner().run(*slow, step);
    sxtest::EventKernelRunner().run(*fast, step);
    // The expected ratio is about 0.519 / 0.978 = 0.53, so 0.6 leaves some room while still
    // failing if the half-power point were ignored.
    EXPECT_LT(slow->leftAmplitude(), 0.6f * fast->leftAmplitude());

    // maxRMS keeps the largest follower output of the call: the follower rises, then falls.
    auto maxKernel = kernelInMode(AmplitudeTrackingMode::maxRMS);
    Channels burst = step;
    // The left channel falls silent after 1000 frames, when the follower stands near 0.871. By the
    // end of the call it has dropped to about 0.37, so a kernel reporting its last value would
    // miss the expected level.
    std::fill(burst[0].begin() + 1000, burst[0].end(), 0.0f);
    sxtest::EventKernelRunner().run(*maxKernel, burst);
    EXPECT_NEAR(maxKernel->leftAmplitude(), stepLevel(10.0, 1000), 1e-3);
}

TEST(SXAmplitudeTrackerDSPKernel, MonoLeavesTheRightLevelAndExtraChannelsPassThrough)
{
    auto mono = std::make_unique<Kernel>();
    mono->setMode(int32_t(AmplitudeTrackingMode::peak));
    mono->init(1, 44100.0);
    // The absent right channel counts as 0 in the mean: (0.5 + 0) / 2 = 0.25 stays under 0.3,
    // although the left level alone would exceed it.
    mono->setThreshold(0.3f);
    sxtest::EventKernelRunner().run(*mono, sxtest::makeChannels(sxtest::constant(0.5f), 1, 64));
    EXPECT_EQ(mono->leftAmplitude(), 0.5f);
    EXPECT_EQ(mono->rightAmplitude(), 0.0f);
    EXPECT_FALSE(mono->isAboveThreshold()) << "the mean is 0.25";

    auto three = std::make_unique<Kernel>();
    three->setMode(int32_t(AmplitudeTrackingMode::peak));
    three->init(3, 44100.0);
    Channels in = sxtest::makeChannels(sxtest::constant(0.1f), 3, 64);
    // A spike on the third channel must come out unchanged yet leave the left level at 0.1.
    in[2][3] = 0.9f;
    EXPECT_EQ(sxtest::EventKernelRunner().run(*three, in), in);
    EXPECT_EQ(three->leftAmplitude(), 0.1f);
}

TEST(SXAmplitudeTrackerAudioUnit, PullsItsInputAndRefusesUnequalChannels)
{
    auto unit = AUAudioUnit::make<SXAmplitudeTrackerAudioUnit>(
        AudioComponentDescription{fourCharCode("aufx"), fourCharCode("rmsq"), fourCharCode("Snrx"), 2, 0});
    EXPECT_FALSE(unit->parameterTree());
    OSStatus status = noErr;
    sxtest::renderCycle(*unit, 64, 0, &status);
    EXPECT_EQ(status, -10876) << "no input connected";
    // Bypass and playing are opposites here: turning bypass on stops the kernel, and turning it
    // off starts it again.
    unit->setShouldBypassEffect(true);
    EXPECT_FALSE(unit->isPlaying());
    unit->setShouldBypassEffect(false);
    EXPECT_TRUE(unit->isPlaying());
    // An audio unit's bus formats cannot change while its render resources are allocated, so they
    // are released before the mono input is tried.
    unit->deallocateRenderResources();
    sxtest::expectMonoInputRefused(*unit);
}

} // namespace
