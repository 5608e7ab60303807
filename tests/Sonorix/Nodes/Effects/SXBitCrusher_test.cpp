/*
 * Tests the bit crusher's two effects, rounding to levels and holding samples, first on the bare
 * kernel and then as a node in a graph. `crusher` sets both parameters on a new kernel and
 * `EventKernelRunner` feeds it generated signals. Constant inputs isolate the rounding, while
 * rising ramps isolate the hold, since their lengths of equal output can be counted. The remaining
 * tests cover the limits of the parameters, mono use and pass-through after a stop.
 */
#include "Sonorix/Nodes/Effects/SXBitCrusher.hpp"

#include "Sonorix/Nodes/Effects/EffectTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using sxtest::Channels;

// The hold length follows from this rate: a crusher at 10000 Hz takes a new value every 44100 /
// 10000 = 4.41 samples on average.
constexpr double kRate = 44100.0;

std::unique_ptr<SXBitCrusherDSP> crusher(float bitDepth, float sampleRate, int32_t channels = 2)
{
    auto kernel = createBitCrusherDSP(channels, kRate);
    kernel->setParameter(SXBitCrusherDSP::bitDepth, bitDepth, true);
    kernel->setParameter(SXBitCrusherDSP::sampleRate, sampleRate, true);
    return kernel;
}

struct QuantiseCase {
    float bitDepth;
    float input;
    float expected;
};

class SXBitCrusherQuantise : public ::testing::TestWithParam<QuantiseCase> {};

// Held at the engine's rate every value is taken: floor((x + 0.5) · 2^⌊bits⌋) / 2^⌊bits⌋ − 0.5.
TEST_P(SXBitCrusherQuantise, Levels)
{
    const QuantiseCase c = GetParam();
    // The input is constant, so whichever sample is taken gives the same level and the hold cannot
    // affect the result.
    auto kernel = crusher(c.bitDepth, 20000.0f);
    sxtest::EventKernelRunner runner;
    const Channels out = runner.run(*kernel, sxtest::makeChannels(sxtest::constant(c.input), 2, 64));
    for (const auto &channel : out) {
        EXPECT_EQ(channel.back(), c.expected);
    }
}

// For 8 bits and 0.1, 0.6 · 256 = 153.6 floors to 153, and 153 / 256 − 0.5 = 0.09765625. With 1
// bit only −0.5 and 0 are possible for inputs in range: −0.2 gives floor(0.6) = 0, so −0.5. All
// the expected levels are exact binary fractions, which allows comparison without a tolerance.
INSTANTIATE_TEST_SUITE_P(, SXBitCrusherQuantise,
                         ::testing::Values(QuantiseCase{8, 0.1f, 0.09765625f}, // floor(0.6·256)/256 − 0.5
                                           QuantiseCase{8.7f, 0.1f, 0.09765625f}, // the bit depth is floored
                                           QuantiseCase{3, -0.3f, -0.375f},       // floor(0.2·8)/8 − 0.5
                                           QuantiseCase{0.2f, 0.3f, 0.0f},        // clamped to 1 bit
                                           QuantiseCase{1, -0.2f, -0.5f}),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

/// Lengths of the runs of equal values, without the first and the last (cut off).
std::vector<int> innerRuns(const std::vector<float> &samples)
{
    std::vector<int> runs;
    int length = 1;
    for (std::size_t n = 1; n < samples.size(); ++n) {
        if (samples[n] == samples[n - 1]) {
            ++length;
        } else {
            // A run is stored when the next value differs, so the one still open at the end is
            // left out. For a a b b b c d this stores 2, 3, 1, and dropping the first leaves 3, 1.
            runs.push_back(length);
            length = 1;
        }
    }
    if (runs.size() > 2) {
        runs.erase(runs.begin());
    }
    return runs;
}

TEST(SXBitCrusherKernel, HoldsEachValueFourOrFiveSamplesAtTenKilohertz)
{
    // At 16 bits a level is about 0.000015 wide, while the ramp rises about 0.0001 per sample. Two
    // successive held values therefore never round to the same level and merge into one run.
    auto kernel = crusher(16, 10000);
    // A rising ramp: every input sample differs, so runs come only from the hold.
    const sxtest::Signal ramp = [](int64_t n, uint32_t) { return -0.45f + 0.9f * float(n) / 8820.0f; };
    sxtest::EventKernelRunner runner;
    const Channels out = runner.run(*kernel, sxtest::makeChannels(ramp, 2, 8820));
    for (const auto &channel : out) {
        const std::vector<int> runs = innerRuns(channel);
        // 8820 samples at 4.41 each make about 2000 runs; the bound keeps the checks below from
        // passing on an almost empty list.
        ASSERT_GT(runs.size(), 1000u);
        double total = 0;
        for (int run : runs) {
            ASSERT_TRUE(run == 4 || run == 5) << run;
            total += run;
        }
        // Whole runs can average 4.41 only by mixing lengths, about 59 fours to 41 fives in every
        // hundred.
        EXPECT_NEAR(total / double(runs.size()), kRate / 10000.0, 0.01) << "4.41 on average";
    }
}

TEST(SXBitCrusherKernel, SampleRateZeroHoldsForGood)
{
    auto kernel = crusher(16, 0);
    const sxtest::Signal ramp = [](int64_t n, uint32_t) { return 0.001f * float(n); };
    sxtest::EventKernelRunner runner;
    const Channels out = runner.run(*kernel, sxtest::makeChannels(ramp, 1, 400));
    // The comparison starts from sample 1, leaving sample 0 out. The ramp climbs 0.001 per sample,
    // far more than a 16-bit level, so any newly taken value would show.
    for (std::size_t n = 2; n < 400; ++n) {
        ASSERT_EQ(out[0][n], out[0][1]) << n;
    }
}

struct ClampCase {
    AUParameterAddress address;
    float value;
    float stored;
};

TEST(SXBitCrusherKernel, ValuesAreClampedBeforeTheyRamp)
{
    // Address 0 is the bit depth and 1 the sample rate. A depth of 8.7 is stored as it is; the
    // floor is applied only when samples are rounded.
    for (const ClampCase c : {ClampCase{0, 30, 24}, ClampCase{0, 0.5f, 1}, ClampCase{0, 8.7f, 8.7f},
                              ClampCase{1, 25000, 20000}, ClampCase{1, -5, 0}}) {
        auto kernel = createBitCrusherDSP(2, kRate);
        kernel->setParameter(c.address, c.value, true);
        EXPECT_EQ(kernel->getParameter(c.address), c.stored) << c.address << " " << c.value;
    }
}

TEST(SXBitCrusherKernel, MonoUsesOneCrusherAndStoppedPasses)
{
    auto kernel = crusher(8, 10000, 1);
    const Channels in = sxtest::makeChannels(sxtest::sine(200.0, 0.4), 1, 1024);
    sxtest::EventKernelRunner runner;
    const Channels crushed = runner.run(*kernel, in);
    EXPECT_NE(crushed, in);
    kernel->stop();
    // The second block starts at frame 1024, where the first ended, so the sine carries on without
    // a jump.
    const Channels later = sxtest::makeChannels(sxtest::sine(200.0, 0.4), 1, 1024, 1024);
    EXPECT_EQ(runner.run(*kernel, later), later);
}

using SXBitCrusherGraph = sxtest::EffectGraph;

TEST_F(SXBitCrusherGraph, RendersTheStaircaseInAGraph)
{
    // The default 8 bits turn 0.1 into the same 0.09765625 as in the kernel cases, so the graph
    // must add no gain or offset of its own.
    auto node = SXBitCrusher::make(source(sxtest::constant(0.1f)));
    EXPECT_EQ(node->bitDepth(), 8.0);
    EXPECT_EQ(node->sampleRate(), 10000.0);
    EXPECT_EQ(SXBitCrusher::bitDepthRange, (std::pair{1.0, 24.0}));
    EXPECT_EQ(SXBitCrusher::sampleRateRange, (std::pair{0.0, 20000.0}));
    start(node);
    const Channels out = render(2);
    EXPECT_EQ(out[0].back(), 0.09765625f);
    EXPECT_EQ(out[1].back(), 0.09765625f);
}

} // namespace
