// The booster: its gain as set, its channel split and its curved ramps, heard on DC input.

#include "Sonorix/Nodes/Mixing/SXBooster.hpp"
#include "tests/Sonorix/Nodes/support/KernelRender.hpp"
#include "tests/Sonorix/support/SXGraphFixture.hpp"

#include <cmath>
#include <numbers>

namespace {

using sxtest::Channels;
using sxtest::KernelRunner;

// Node tests need the engine of the graph fixture. The kernel tests further down make their kernel
// directly and do without it.
struct SXBoosterNode : sxtest::GraphFixture {};

TEST_F(SXBoosterNode, KeepsTheGainItWasMadeWith)
{
    const auto booster = SXBooster::make(nullptr, 2.0);
    EXPECT_EQ(booster->leftGain(), 2.0);
    EXPECT_EQ(booster->rightGain(), 2.0);
    EXPECT_EQ(booster->gain(), 2.0);
    EXPECT_NEAR(booster->dB(), 6.0206, 1e-4);

    SXDSPBase &kernel = *booster->internalAU()->dsp();
    // The runner drives the node's kernel directly, with no engine in between. It belongs to this
    // test, while the kernel keeps its state from one run to the next.
    KernelRunner runner(kernel);
    const Channels doubled = runner.run(sxtest::constant(2, 64, 0.25f));
    // Exact comparison works because 0.25 and 0.5 are exact in binary. A ramp up from 1 would show
    // in the first samples.
    EXPECT_EQ(doubled, sxtest::constant(2, 64, 0.5f)) << "both channels doubled from the first sample";

    // Back to 1: a change, so it reaches the kernel and both channels ramp there.
    booster->setGain(1.0);
    // The 64 frames are longer than the short default ramp, so the last sample of each channel has
    // reached the target; the earlier ones may still be on the way.
    const Channels back = runner.run(sxtest::constant(2, 64, 0.25f));
    EXPECT_EQ(kernel.getParameter(0), 1.0f);
    EXPECT_EQ(kernel.getParameter(1), 1.0f);
    EXPECT_EQ(back[0].back(), 0.25f);
    EXPECT_EQ(back[1].back(), 0.25f);
}

TEST_F(SXBoosterNode, DecibelsSetTheGainOfBothChannels)
{
    const auto booster = SXBooster::make();
    booster->setDB(6.0);
    // 10^(6/20) = 1.9953.
    EXPECT_NEAR(booster->gain(), 1.9953, 1e-4);
    SXDSPBase &kernel = *booster->internalAU()->dsp();
    // The kernel takes up a changed gain while it renders, so a short silent run has to come
    // before its parameters are read.
    KernelRunner(kernel).run(sxtest::constant(2, 16, 0.0f));
    EXPECT_NEAR(kernel.getParameter(0), 1.9953f, 1e-4f);
    EXPECT_NEAR(kernel.getParameter(1), 1.9953f, 1e-4f);
    EXPECT_EQ(booster->leftGain(), 1.0) << "the channel gains keep their own stored values";
}

TEST_F(SXBoosterNode, TheSettingsRampDurationGivesEightSampleRamps)
{
    const auto booster = SXBooster::make();
    SXDSPBase &kernel = *booster->internalAU()->dsp();
    KernelRunner runner(kernel);
    // One step is rendered at gain 1 first, so the change that follows meets a running kernel and
    // is ramped.
    runner.run(sxtest::constant(2, 8, 1.0f));
    booster->setLeftGain(2.0);
    const Channels out = runner.run(sxtest::constant(2, 32, 1.0f));
    // 0.0002 s at 44,100 Hz is 8.82 samples, kept as 8: one step of the 8-frame advance.
    EXPECT_EQ(out[0][7], 1.0f);
    // The first eight frames still hold the old gain; the ninth has the full target, with no value
    // in between.
    EXPECT_EQ(out[0][8], 2.0f);
    EXPECT_EQ(out[1][31], 1.0f);
}

constexpr double rate = 10000.0; // a ramp of 1 s is exactly 10,000 samples

struct CurveCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and made of letters
    // and digits.
    const char *name;
    int rampType;
    float from, to;
    // For a rising exponential from 1 to 2 this is 1 + 0.1² = 1.01, and halfway 1 + 0.1 = 1.1. A
    // falling logarithmic ramp mirrors it: 2 - 0.01 = 1.99, then 1.9.
    float atStart; // the gain on the ramp's first sample
    float atHalf;  // the gain 5,000 samples into the ramp
};

// The exponential curve 0.1^(2(1 − x)) starts at 1 % of the change; halfway (x = 0.5) it is
// at 0.1, the quarter sine sin(xπ/2) at √2/2.
const CurveCase curveCases[] = {
    {"LinearRising", 0, 1, 2, 1, 1.5f},
    {"ExponentialRising", 1, 1, 2, 1.01f, 1.1f},
    {"ExponentialFallingIsQuarterSine", 1, 2, 1, 2, 2.0f - float(std::numbers::sqrt2 / 2)},
    {"LogarithmicRisingIsQuarterSine", 2, 1, 2, 1, 1.0f + float(std::numbers::sqrt2 / 2)},
    {"LogarithmicFalling", 2, 2, 1, 1.99f, 1.9f},
    {"SCurveRising", 3, 1, 2, 1, 1.5f},
    {"SCurveFalling", 3, 2, 1, 2, 1.5f},
    {"UnknownTypeIsLinear", 7, 1, 2, 1, 1.5f},
};

struct SXBoosterRamps : ::testing::TestWithParam<CurveCase> {};

TEST_P(SXBoosterRamps, FollowTheirCurveOnTheLeftChannelOnly)
{
    const CurveCase &c = GetParam();
    auto kernel = createBoosterDSP(2, rate);
    // Duration and curve are set before the target, so that the ramp to it already has both.
    kernel->setParameter(SXBoosterDSP::rampDuration, 1.0f, false);
    kernel->setParameter(SXBoosterDSP::rampType, float(c.rampType), false);
    // The last argument separates the two sets: true puts the starting gain in force at once,
    // false lets the later target be reached by a ramp.
    kernel->setParameter(SXBoosterDSP::leftGain, c.from, true);
    KernelRunner runner(*kernel);
    kernel->setParameter(SXBoosterDSP::leftGain, c.to, false);
    // 12,000 frames run 2,000 past the end of the ramp, so the gain is also seen resting at its
    // target.
    const Channels out = runner.run(sxtest::constant(2, 12000, 1.0f));
    EXPECT_NEAR(out[0][0], c.atStart, 1e-6f);
    EXPECT_NEAR(out[0][5000], c.atHalf, 1e-4f);
    // 5000 is a multiple of 8, so frames 5000 to 5007 share one step of the gain.
    EXPECT_EQ(out[0][5000], out[0][5007]) << "steps of 8 frames";
    EXPECT_EQ(out[0][10000], c.to);
    EXPECT_EQ(out[1], std::vector<float>(12000, 1.0f));
    EXPECT_EQ(kernel->getParameter(SXBoosterDSP::rampDuration), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Curves, SXBoosterRamps, ::testing::ValuesIn(curveCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The left gain acts on channel 0 alone and the right gain on all the others: 0.25 · 3 = 0.75, and
// 0.25 · 0.5 = 0.125 on channels 1 to 3.
TEST(SXBoosterDSP, LeftGainActsOnChannelZeroOfFourAndIsNotClamped)
{
    auto kernel = createBoosterDSP(4, 44100.0);
    kernel->setParameter(SXBoosterDSP::leftGain, 3.0f, true);
    kernel->setParameter(SXBoosterDSP::rightGain, 0.5f, true);
    const Channels out = KernelRunner(*kernel).run(sxtest::constant(4, 64, 0.25f));
    EXPECT_EQ(out[0], std::vector<float>(64, 0.75f));
    for (std::size_t c = 1; c < 4; ++c) {
        EXPECT_EQ(out[c], std::vector<float>(64, 0.125f)) << c;
    }
}

TEST(SXBoosterDSP, AChangeWhileStoppedWaitsForStart)
{
    auto kernel = createBoosterDSP(2, 44100.0);
    // With no ramp the new gain is complete on the first frame after start(), so the whole block
    // can be compared.
    kernel->setParameter(SXBoosterDSP::rampDuration, 0.0f, false);
    KernelRunner runner(*kernel);
    kernel->stop();
    kernel->setParameter(SXBoosterDSP::leftGain, 2.0f, false);
    const Channels in = sxtest::constant(2, 64, 0.25f);
    // A stopped kernel copies its input and leaves the pending gain alone; getParameter() goes on
    // reporting the 1 in force.
    EXPECT_EQ(runner.run(in), in);
    EXPECT_EQ(kernel->getParameter(SXBoosterDSP::leftGain), 1.0f) << "not picked up while stopped";
    kernel->start();
    EXPECT_EQ(runner.run(in)[0], std::vector<float>(64, 0.5f));
}

} // namespace
