/*
 * Tests the tremolo, which multiplies its input by 1 − depth × curve, the curve being read from a
 * wavetable by one oscillator shared by the channels. Constant input of 1 turns the output into
 * the gain itself, so many tests compare it with a formula; others step a reference oscillator or
 * check that the input passes unchanged. A kernel needs its table sized, filled and then bound by
 * init before it modulates. Values are set either at once or along a ramp, and the tests keep the
 * two apart because a ramped value reads back only after the kernel has taken its next step.
 */
#include "Sonorix/Nodes/Effects/SXTremolo.hpp"

#include "Sonorix/DSP/Oscillators.hpp"
#include "Sonorix/Nodes/Effects/EffectTestSupport.hpp"
#include "tests/Sonorix/DSP/DSPFixture.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using sxtest::Channels;

constexpr double kRate = 44100.0;

/// The gain of the positive-sine curve at a (possibly fractional) frame.
double expectedGain(double curveHz, double frame, double depth = 1.0)
{
    // The sine is lifted to 0…1, so at full depth the gain starts at 0.5, falls to 0 a quarter of
    // a cycle in and returns to 1 at three quarters. At depth 0.5 it starts at 0.75 and stays
    // between 0.5 and 1.
    return 1.0 - depth * (0.5 + 0.5 * std::sin(2.0 * std::numbers::pi * curveHz * frame / kRate));
}

/// A kernel set up as the node sets it up, with the given table.
std::unique_ptr<SXTremoloDSP> kernelWith(const SXTable &table, int32_t channels)
{
    auto kernel = createTremoloDSP(channels, kRate);
    // The size must come before the values, since it makes the room they are written to.
    kernel->setupWaveform(uint32_t(table.count()));
    for (int64_t i = 0; i < table.count(); ++i) {
        kernel->setWaveformValue(uint32_t(i), table[i]);
    }
    kernel->init(channels, kRate); // allocation binds the table
    kernel->reset();
    return kernel;
}

using SXTremoloGraph = sxtest::EffectGraph;
using SXTremoloPhase = sxtest::DSPFixture;

// Stereo: the oscillator runs at half the frequency and steps once per channel, so the curve
// is at the set frequency and the right channel is half a frame ahead.
TEST_F(SXTremoloGraph, GainFollowsThePositiveSineAtTheFrequency)
{
    auto tremolo = SXTremolo::make(source(sxtest::constant(1.0f)), 10.0, 1.0);
    start(tremolo);
    const Channels out = render(20); // 10,240 frames: over two cycles
    double lowest = 1.0;
    for (std::size_t n = 0; n < out[0].size(); ++n) {
        // The 24-bit phase increment is rounded: about 1e-4 relative drift in frequency.
        ASSERT_NEAR(out[0][n], expectedGain(10.0, double(n)), 2e-3) << n;
        ASSERT_NEAR(out[1][n], expectedGain(10.0, double(n) + 0.5), 2e-3) << n;
        lowest = std::min(lowest, double(out[0][n]));
    }
    // Much tighter than the curve check above, which would also pass if the gain stopped short at
    // 0.002.
    EXPECT_LT(lowest, 1e-4) << "the gain reaches 0 once per cycle";
}

// The frequency that is set and the one that is heard are separate fields because they differ in
// mono.
struct CurveCase {
    int32_t channels;
    double frequency;
    double depth;
    double curveHz;
};

class SXTremoloCurve : public ::testing::TestWithParam<CurveCase> {};

TEST_P(SXTremoloCurve, GainCurve)
{
    const CurveCase c = GetParam();
    auto kernel = kernelWith(SXTable(SXTableType::positiveSine), c.channels);
    kernel->setParameter(SXTremoloDSP::frequency, float(c.frequency), true);
    kernel->setParameter(SXTremoloDSP::depth, float(c.depth), true);
    sxtest::EventKernelRunner runner;
    const Channels out = runner.run(*kernel, sxtest::makeChannels(sxtest::constant(1.0f), c.channels, 8820));
    // The oscillator steps once per channel, so channel ch lies ch / channels of a frame ahead:
    // half a frame for the right channel in stereo, nothing in mono. With one step per frame, mono
    // covers the table at half the speed, and 10 Hz gives a 5 Hz curve.
    const double step = 1.0 / c.channels;
    for (std::size_t n = 0; n < out[0].size(); ++n) {
        for (int32_t ch = 0; ch < c.channels; ++ch) {
            ASSERT_NEAR(out[ch][n], expectedGain(c.curveHz, double(n) + ch * step, c.depth), 2e-3) << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, SXTremoloCurve,
                         ::testing::Values(CurveCase{2, 10.0, 1.0, 10.0}, CurveCase{1, 10.0, 1.0, 5.0},
                                           CurveCase{2, 4.0, 0.5, 4.0}),
                         [](const auto &info) {
                             // GoogleTest allows just letters, digits and underscores in these
                             // names, so the depth is written as a percentage: 0.5 becomes
                             // "2ch_4Hz_depth50".
                             return std::to_string(info.param.channels) + "ch_" +
                                    std::to_string(int(info.param.frequency)) + "Hz_depth" +
                                    std::to_string(int(info.param.depth * 100));
                         });

TEST(SXTremoloKernel, DepthZeroPassesTheInputExactly)
{
    auto kernel = kernelWith(SXTable(SXTableType::positiveSine), 2);
    kernel->setParameter(SXTremoloDSP::depth, 0.0f, true);
    const Channels in = sxtest::makeChannels(sxtest::sine(1234.5, 0.8), 2, 4096);
    sxtest::EventKernelRunner runner;
    EXPECT_EQ(runner.run(*kernel, in), in);
}

// At rest the frames of a cycle go as one block; at depth 0 the phase moves on at once. Every
// frame must still be what one oscillator stepped frame by frame, channel by channel, gives.
TEST_F(SXTremoloPhase, BlocksAtRestSoundAsFrameByFrameSteps)
{
    const SXTable curve(SXTableType::positiveSine);
    auto kernel = kernelWith(curve, 2);
    sp_ftbl *ft = table(uint64_t(curve.count()));
    for (int64_t i = 0; i < curve.count(); ++i) {
        ft->table[i] = curve[i];
    }
    sp_osc *reference = nullptr;
    sp_osc_create(&reference);
    sp_osc_init(sp, reference, ft, 0.0f);
    kernel->setParameter(SXTremoloDSP::frequency, 7.0f, true);
    // Half of the kernel's 7 Hz, because this oscillator is also stepped twice per frame.
    reference->freq = 3.5f;

    sxtest::EventKernelRunner runner;
    int64_t start = 0;
    // Depth 0 comes before each audible depth. The reference keeps stepping through it, so a
    // kernel that let its phase stand still at depth 0 would be out of place as soon as 0.6 or 1
    // begins.
    for (const float depth : {0.0f, 0.6f, 0.0f, 1.0f}) {
        kernel->setParameter(SXTremoloDSP::depth, depth, true); // from the next cycle's first frame
        reference->amp = depth;
        // The four lengths add up to 1,001 frames, so the later depth changes fall off the 8-frame
        // grid, and one block is a single frame long.
        for (const uint32_t frames : {333u, 512u, 1u, 155u}) {
            const Channels in = sxtest::makeChannels(sxtest::sine(441.0, 0.9), 2, frames, start);
            const Channels out = runner.run(*kernel, in);
            for (uint32_t n = 0; n < frames; ++n) {
                // Channels must be the inner loop: each call moves the reference on one step, in
                // the order left, right, next frame.
                for (uint32_t c = 0; c < 2; ++c) {
                    float m = 0.0f;
                    sp_osc_compute(sp, reference, nullptr, &m);
                    const float expected = depth == 0.0f ? in[c][n] : float((1.0 - double(m)) * double(in[c][n]));
                    ASSERT_EQ(out[c][n], expected) << "depth " << depth << ", frame " << start + n << ", channel " << c;
                }
            }
            start += frames;
        }
    }
    sp_osc_destroy(&reference);
}

TEST(SXTremoloKernel, StoppedPassesAndStartedResumesTheCurve)
{
    auto kernel = kernelWith(SXTable(SXTableType::positiveSine), 2);
    sxtest::EventKernelRunner runner;
    const Channels ones = sxtest::makeChannels(sxtest::constant(1.0f), 2, 1000);
    const Channels first = runner.run(*kernel, ones);
    kernel->stop();
    const Channels in = sxtest::makeChannels(sxtest::sine(300.0, 0.5), 2, 1000);
    // These 1,000 frames pass while the oscillator stands still, so they do not count towards the
    // curve's position below.
    EXPECT_EQ(runner.run(*kernel, in), in);
    kernel->start();
    const Channels resumed = runner.run(*kernel, ones);
    // The oscillator did not move while stopped: the curve goes on from frame 1,000.
    for (std::size_t n = 0; n < 1000; ++n) {
        ASSERT_NEAR(resumed[0][n], expectedGain(10.0, double(1000 + n)), 2e-3) << n;
    }
    EXPECT_NEAR(first[0][999], expectedGain(10.0, 999.0), 2e-3);
}

TEST(SXTremoloKernel, NoTableMeansNoModulation)
{
    // Made directly, without the table set-up of kernelWith. With no curve to read, the input has
    // to come through bit for bit.
    auto kernel = createTremoloDSP(2, kRate);
    const Channels in = sxtest::makeChannels(sxtest::sine(300.0, 0.5), 2, 512);
    sxtest::EventKernelRunner runner;
    EXPECT_EQ(runner.run(*kernel, in), in);
}

// With a table of ones the gain is 1 − depth: the depth ramp shows frame by frame.
TEST(SXTremoloKernel, RampedChangeStepsEveryEightFramesOverTheRampDuration)
{
    auto kernel = createTremoloDSP(1, kRate);
    kernel->setupWaveform(4096);
    for (uint32_t i = 0; i < 4096; ++i) {
        kernel->setWaveformValue(i, 1.0f);
    }
    kernel->init(1, kRate);
    kernel->setParameter(SXTremoloDSP::frequency, 0.0f, true);
    // 1/64 s, exact in float. At 44.1 kHz it makes 689.06 samples, which the kernel cuts to 689,
    // so the duration reads back as 689 / 44,100, slightly below what was set.
    const float seconds = 0.015625f;
    kernel->setParameter(SXTremoloDSP::rampDuration, seconds, false);
    const int64_t duration = int64_t(seconds * 44100.0f);
    EXPECT_FLOAT_EQ(kernel->getParameter(SXTremoloDSP::rampDuration), float(double(duration) / kRate));

    sxtest::EventKernelRunner runner;
    // 1,000 frames are 125 whole steps of 8, so the ramp in the next run starts on a step at its
    // first frame.
    const Channels dc = sxtest::makeChannels(sxtest::constant(1.0f), 1, 1000);
    EXPECT_NEAR(runner.run(*kernel, dc)[0][999], 0.0, 1e-6) << "depth 1: gain 0";

    kernel->setParameter(SXTremoloDSP::depth, 0.0f, false);
    EXPECT_EQ(kernel->getParameter(SXTremoloDSP::depth), 1.0f)
        << "a ramped value reads back after the next step";
    const Channels out = runner.run(*kernel, dc);
    EXPECT_EQ(kernel->getParameter(SXTremoloDSP::depth), 0.0f);
    for (std::size_t n = 0; n < out[0].size(); ++n) {
        // The depth holds for 8 frames and then jumps: frames 0–7 have 1, frames 8–15 have 1 −
        // 8/689 ≈ 0.988. Frame 688 still lies inside the ramp at about 0.0015, and from frame 696
        // the depth is exactly 0.
        const int64_t stepped = int64_t(n / 8 * 8);
        const double depth = stepped < duration ? 1.0 - double(stepped) / double(duration) : 0.0;
        ASSERT_NEAR(out[0][n], 1.0 - depth, 1e-6) << n;
    }
}

// Durations that are no count of samples (negative, NaN) jump as 0 does.
TEST(SXTremoloKernel, RampDurationZeroJumpsAtTheNextStep)
{
    for (const float seconds : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        auto kernel = kernelWith(SXTable(SXTableType::positiveSine), 2);
        kernel->setParameter(SXTremoloDSP::rampDuration, seconds, false);
        EXPECT_EQ(kernel->getParameter(SXTremoloDSP::rampDuration), 0.0f) << seconds;
        // Ramped, yet with no duration it must have arrived by the first frame; otherwise the
        // start of the block would still be modulated and differ from the input.
        kernel->setParameter(SXTremoloDSP::depth, 0.0f, false);
        const Channels in = sxtest::makeChannels(sxtest::sine(300.0, 0.5), 2, 64);
        sxtest::EventKernelRunner runner;
        EXPECT_EQ(runner.run(*kernel, in), in) << seconds;
    }
}

TEST(SXTremoloKernel, ImmediateValuesReadBackAtOnceAndAreNotClamped)
{
    auto kernel = createTremoloDSP(2, kRate);
    kernel->setParameter(SXTremoloDSP::frequency, 250.0f, true);
    kernel->setParameter(SXTremoloDSP::depth, -2.0f, true);
    EXPECT_EQ(kernel->getParameter(SXTremoloDSP::frequency), 250.0f);
    EXPECT_EQ(kernel->getParameter(SXTremoloDSP::depth), -2.0f);
    // An address the kernel does not know reads as 0.
    EXPECT_EQ(kernel->getParameter(7), 0.0f);
    EXPECT_NEAR(kernel->getParameter(SXTremoloDSP::rampDuration), 10000.0 / kRate, 1e-6) << "until set";
}

TEST(SXTremoloKernel, ParameterEventsDoNotReachIt)
{
    auto kernel = kernelWith(SXTable(SXTableType::positiveSine), 2);
    AURenderEvent event{};
    // Had this event been taken up, depth 0 at the first frame would leave the constant input at 1
    // throughout. The reference kernel, which gets no event, modulates it, so equal outputs show
    // that the event had no effect.
    event.parameter = {nullptr, 0, AURenderEventType::Parameter, {}, 0, SXTremoloDSP::depth, 0.0f};
    sxtest::EventKernelRunner plain, withEvents;
    auto reference = kernelWith(SXTable(SXTableType::positiveSine), 2);
    const Channels dc = sxtest::makeChannels(sxtest::constant(1.0f), 2, 512);
    EXPECT_EQ(withEvents.run(*kernel, dc, &event), plain.run(*reference, dc));
}

TEST_F(SXTremoloGraph, SettersGoThroughTheTreeAndSkipUnchangedValues)
{
    auto tremolo = SXTremolo::make(nullptr, 10.0, 1.0);
    ASSERT_TRUE(tremolo->frequencyParameter);
    auto tree = tremolo->internalAU->parameterTree();
    int notified = 0;
    tree->tokenByAddingParameterObserver([&](AUParameterAddress, AUValue) { ++notified; });
    tremolo->setFrequency(10.0);
    EXPECT_EQ(notified, 0) << "an unchanged value sends nothing";
    tremolo->setFrequency(20.0);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(tremolo->frequency(), 20.0);
    // Nothing has been rendered, so the kernel has taken no step and still holds the old
    // frequency, while the node already reports 20.
    EXPECT_EQ(tremolo->internalAU->parameterWithAddress(SXTremoloDSP::frequency), 10.0f)
        << "ramped: the kernel takes it up at its next step";

    tremolo->setRampDuration(0.5);
    EXPECT_EQ(tremolo->internalAU->rampDuration(), 0.5);
    // The duration itself is not ramped and reads back without a render: 0.5 s is 22,050 samples.
    EXPECT_NEAR(tremolo->internalAU->parameterWithAddress(SXTremoloDSP::rampDuration), 0.5, 1e-4);
}

TEST_F(SXTremoloGraph, StartingValuesArePushedAtOnce)
{
    auto tremolo = SXTremolo::make(nullptr, 33.0, 0.25);
    // No cycle has been rendered, so values sent along a ramp would still read as the kernel's
    // defaults here. Both 33 and 0.25 are exact in float, which allows a plain comparison.
    EXPECT_EQ(tremolo->internalAU->parameterWithAddress(SXTremoloDSP::frequency), 33.0f);
    EXPECT_EQ(tremolo->internalAU->parameterWithAddress(SXTremoloDSP::depth), 0.25f);
    EXPECT_EQ(tremolo->rampDuration(), SXSettings::rampDuration());
    EXPECT_EQ(SXTremolo::frequencyRange, (std::pair{0.0, 100.0}));
    EXPECT_EQ(SXTremolo::depthRange, (std::pair{0.0, 1.0}));
}

} // namespace
