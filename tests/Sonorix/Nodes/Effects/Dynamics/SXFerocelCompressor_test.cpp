// The tube-style compressor: its gain computer, its kernel by sound, and the unit and node
// around it.

#include "Sonorix/Nodes/Effects/Dynamics/SXFerocelCompressor.hpp"

#include "Platform/Foundation/NSError.hpp"
#include "Sonorix/Core/AUParameterTree+Sonorix.hpp"
#include "Sonorix/Nodes/Effects/EffectTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using sxtest::Channels;
using Kernel = SXFerocelCompressorDSPKernel;

constexpr double kRate = 44100.0;

// Gives each test a fresh, reset kernel, so no detector state carries over from another test.
std::unique_ptr<Kernel> allocatedKernel()
{
    return sxtest::allocatedKernel<Kernel>(2, kRate);
}

TEST(Compressor, GainComputerSlopeAndKnee)
{
    struct Case {
        float level, threshold, ratio;
        double gainDb;
    };
    // Above the knee the gain in dB is (1 − 1/ratio) × (threshold − level), never above 0. The
    // knee is 1 dB wide and centred on the threshold, and inside it the slope grows linearly from
    // 0 to its full value. In the last row the knee would run from −0.7 to 0.3 dB but ends at 0,
    // so it is 0.7 wide and −0.1 dB lies 0.6 into it.
    const Case cases[] = {
        {0.0f, -20.0f, 20.0f, -19.0},                    // 0.95 × −20 dB
        {-10.0f, -20.0f, 2.0f, -5.0},                    // 0.5 × −10 dB
        {-30.0f, -20.0f, 20.0f, 0.0},                    // below the threshold
        {-20.5f, -20.0f, 4.0f, 0.0},                     // at the knee's lower edge: plain slope, above 0
        {-19.5f, -20.0f, 4.0f, 0.75 * -0.5},             // at the upper edge: plain slope
        {-20.0f, -20.0f, 4.0f, 0.75 * 0.5 * 0.0},        // mid-knee: half the slope times 0 dB
        {-0.1f, -0.2f, 10.0f, 0.9 * (0.6 / 0.7) * -0.1}, // upper point capped at 0 dB
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        const float gain = Compressor::calcCompressorGain(c.level, c.threshold, c.ratio, 1.0f, false);
        EXPECT_NEAR(20.0 * std::log10(gain), c.gainDb, 1e-4);
    }
    // Ratio 1 makes the slope 1 − 1/1 = 0, so the gain is exactly 1 even though the threshold is
    // given.
    EXPECT_EQ(Compressor::calcCompressorGain(-5.0f, 0.0f, 1.0f, 1.0f, false), 1.0f) << "ratio 1";
}

// Ratio 20, threshold −20 dB, no saturation, a constant 1: the detector settles at 0 dB and
// every sample then comes out at 10^(−19/20).
TEST(SXFerocelCompressorDSPKernel, SettlesAtTheStaticCurve)
{
    auto kernel = allocatedKernel();
    kernel->setRatio(20.0f);
    kernel->setThreshold(-20.0f);
    kernel->setRageIsOn(false);
    const Channels out =
        sxtest::EventKernelRunner().run(*kernel, sxtest::makeChannels(sxtest::constant(1.0f), 2, 8820));
    for (uint32_t c = 0; c < 2; ++c) {
        // The first 4410 frames, 100 ms at 44.1 kHz, are skipped while the detector rises to the
        // input level.
        for (std::size_t i = 4410; i < out[c].size(); ++i) {
            ASSERT_NEAR(out[c][i], std::pow(10.0, -19.0 / 20.0), 1e-5) << c << " " << i;
        }
    }
    // The literal repeats the expected value independently of the formula above: 10^(−0.95) ≈
    // 0.1122.
    EXPECT_NEAR(out[0].back(), 0.1122, 1e-4);
}

TEST(SXFerocelCompressorDSPKernel, RatioOneWithoutSaturationIsTheIdentity)
{
    // No ratio is set, so the test relies on a fresh kernel starting at ratio 1.
    auto kernel = allocatedKernel();
    kernel->setRageIsOn(false);
    const Channels in = sxtest::makeChannels(sxtest::sine(441.0, 0.9), 2, 4096);
    // The comparison is exact: a gain of 1 must leave every sample bit for bit as it was.
    EXPECT_EQ(sxtest::EventKernelRunner().run(*kernel, in), in);

    // The saturation stage, switched on, changes the sound; stopped, the kernel passes it.
    kernel->setRageIsOn(true);
    kernel->setRage(10.0f);
    sxtest::EventKernelRunner runner;
    EXPECT_NE(runner.run(*kernel, in), in);
    // Stopping has to win over the saturation settings, which are still switched on at this point.
    kernel->stop();
    EXPECT_EQ(runner.run(*kernel, in), in);
}

// Direct setters keep durations at 20 ms or more; the address operations at 0.1 ms.
TEST(SXFerocelCompressorDSPKernel, DurationBoundsDependOnThePath)
{
    auto kernel = allocatedKernel();
    kernel->setAttackDuration(0.1f);
    // The direct setter raises 0.1 to 20, and the parameter read-out and the internal data must
    // agree on it.
    EXPECT_EQ(kernel->getParameter(Kernel::attackDuration), 20.0f);
    EXPECT_EQ(kernel->internalData().attackDuration, 20.0f);
    // The same 0.1 sent by address is kept, because the lower bound on this path is 0.1.
    kernel->setParameter(Kernel::attackDuration, 0.1f);
    EXPECT_EQ(kernel->getParameter(Kernel::attackDuration), 0.1f);
    // A ramp of zero length takes effect at once, and its target is limited too: 1000 becomes 500.
    kernel->startRamp(Kernel::releaseDuration, 1000.0f, 0);
    EXPECT_EQ(kernel->getParameter(Kernel::releaseDuration), 500.0f);
    kernel->setParameter(Kernel::ratio, 40.0f);
    EXPECT_EQ(kernel->getParameter(Kernel::ratio), 20.0f);
    kernel->setThreshold(-120.0f);
    EXPECT_EQ(kernel->getParameter(Kernel::threshold), -100.0f);
    // The parameters occupy addresses 0 to 4, so 9 names none of them and reads as 0.
    EXPECT_EQ(kernel->getParameter(9), 0.0f);
}

using SXFerocelCompressorNode = sxtest::EffectGraph;

TEST_F(SXFerocelCompressorNode, ComponentTreeAndStartingValues)
{
    sxtest::expectEffectDescription(SXFerocelCompressor::ComponentDescription, "dlfc");
    auto node = SXFerocelCompressor::make();
    ASSERT_TRUE(node->internalAU);
    EXPECT_EQ(node->avAudioUnit()->audioUnitName(), "Local SXFerocelCompressor");
    constexpr auto kGeneric = AudioUnitParameterUnit::Generic;
    constexpr auto kSeconds = AudioUnitParameterUnit::Seconds;
    // The node's defaults of 0.1 ms went through the direct setters: the kernel reports 20.
    sxtest::expectTree(*node->internalAU->parameterTree(),
                       {{"ratio", "Ratio to compress with, a value > 1 will compress", 0, 1, 20,
                         AudioUnitParameterUnit::Hertz, 0, 1},
                        {"threshold", "Threshold (in dB) 0 = max", 1, -100, 0, kGeneric, 0, 0},
                        {"attackDuration", "Attack duration", 2, 0.1f, 500, kSeconds, 0, 20},
                        {"releaseDuration", "Release duration", 3, 0.1f, 500, kSeconds, 0, 20},
                        {"rage", "Rage Amount", 4, 0.1f, 20, kGeneric, 0, 0.1f}});
    // Node and kernel deliberately differ here: the node reports 0.1 while the tree, read from the
    // kernel, shows 20.
    EXPECT_EQ(node->attackDuration(), 0.1) << "the node keeps what it was given";
    EXPECT_TRUE(node->isStarted());

    node->setRageIsOn(false);
    // Switching saturation has no row in the tree, so the kernel's own flag is the place to see it
    // arrive.
    EXPECT_FALSE(node->internalAU->kernel().internalData().rageIsOn.load());
    node->setRampDuration(0.5);
    EXPECT_EQ(node->internalAU->rampDuration(), 0.5);
}

TEST_F(SXFerocelCompressorNode, BypassPassesTheInputAndUnequalChannelsAreRefused)
{
    auto node = SXFerocelCompressor::make(source(sxtest::sine(441.0, 0.5)), 20, -30, 5, 50, 5, true);
    node->internalAU->setShouldBypassEffect(true);
    // The node keeps no separate started state that could disagree: bypassing the unit directly
    // already makes it report stopped.
    EXPECT_FALSE(node->isStarted());
    start(node);
    // Two cycles of 512 frames must equal the generated sine exactly, which also rules out any
    // delay in the bypassed path.
    EXPECT_EQ(render(2), sxtest::makeChannels(sxtest::sine(441.0, 0.5), 2, 2 * kCycle));
    node->internalAU->setShouldBypassEffect(false);
    const Channels compressed = render(40);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(compressed[0]));
    // Only the last 4096 of 20480 frames are measured, past the onset. The input peaks at 0.5, so
    // staying under 0.45 shows that the unit is working again.
    EXPECT_LT(sxtest::peak(std::span<const float>(compressed[0]).last(4096)), 0.45);

    auto unit = AUAudioUnit::make<SXFerocelCompressorAudioUnit>(SXFerocelCompressor::ComponentDescription);
    sxtest::expectMonoInputRefused(*unit);
    // The refusal must come before the kernel is set up, so a failed allocation leaves nothing
    // half prepared.
    EXPECT_FALSE(unit->isSetUp());
}

} // namespace
