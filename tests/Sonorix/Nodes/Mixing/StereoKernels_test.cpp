// The stereo kernels by their output: the field limiter's mix, the auto panner's sweep and
// the fader's gains, ramps and flags; values that are not numbers are ignored.

#include "Sonorix/Internals/SXTable.hpp"
#include "Sonorix/Nodes/Mixing/SXAutoPanner.hpp"
#include "Sonorix/Nodes/Mixing/SXFader.hpp"
#include "Sonorix/Nodes/Mixing/SXStereoFieldLimiter.hpp"
#include "tests/Sonorix/Nodes/support/KernelRender.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using sxtest::Channels;
using sxtest::KernelRunner;
// The rate the kernels are made at; ramp lengths in frames below follow from it.
constexpr double rate = 44100.0;

Channels pair(std::size_t frames, float left, float right)
{
    return {std::vector<float>(frames, left), std::vector<float>(frames, right)};
}

TEST(StereoFieldLimiterKernel, MixesEachSideIntoTheOther)
{
    struct Case {
        // Each side becomes (1 - a/2) of itself plus a/2 of the other. For an amount of 0.5 the
        // left is 0.75 · 1 + 0.25 · 0.2 = 0.8 and the right 0.75 · 0.2 + 0.25 · 1 = 0.4.
        float amount, left, right;
    };
    // Inputs L = 1, R = 0.2.
    for (const Case c : {Case{0.0f, 1.0f, 0.2f}, Case{1.0f, 0.6f, 0.6f}, Case{0.5f, 0.8f, 0.4f}}) {
        SCOPED_TRACE(c.amount);
        auto kernel = createStereoFieldLimiterDSP(2, rate);
        kernel->setParameter(SXStereoFieldLimiterDSP::amount, c.amount, true);
        const Channels out = KernelRunner(*kernel).run(pair(64, 1.0f, 0.2f));
        EXPECT_NEAR(out[0][63], c.left, 1e-6);
        EXPECT_NEAR(out[1][63], c.right, 1e-6);
    }
}

TEST(StereoFieldLimiterKernel, AveragesInPlaceAndCopiesWhenStopped)
{
    auto kernel = createStereoFieldLimiterDSP(2, rate);
    // Input and output share their memory here, so both sides must be read before either is
    // written. Otherwise the right would average the new left, (0.5 + 0) / 2 = 0.25. No amount is
    // set, so this is also the default, a full mix.
    const Channels inPlace = KernelRunner(*kernel).run(pair(16, 1.0f, 0.0f), true);
    EXPECT_EQ(inPlace[0][15], 0.5f);
    EXPECT_EQ(inPlace[1][15], 0.5f);
    kernel->stop();
    const Channels copied = KernelRunner(*kernel).run(pair(16, 1.0f, 0.25f));
    EXPECT_EQ(copied[0][15], 1.0f);
    EXPECT_EQ(copied[1][15], 0.25f);
    // With one channel there is no other side to mix in, and the sample passes unchanged.
    auto mono = createStereoFieldLimiterDSP(1, rate);
    EXPECT_EQ(KernelRunner(*mono).run({std::vector<float>(8, 0.3f)})[0][7], 0.3f);
}

TEST(StereoFieldLimiterKernel, RampsOverTheDurationInEightFrameSteps)
{
    auto kernel = createStereoFieldLimiterDSP(2, rate);
    kernel->setParameter(SXStereoFieldLimiterDSP::amount, 0.0f, true);
    // 0.01 s at 44,100 Hz is a ramp of 441 frames.
    kernel->setParameter(SXStereoFieldLimiterDSP::rampDuration, 0.01f, true);
    EXPECT_FLOAT_EQ(kernel->getParameter(SXStereoFieldLimiterDSP::rampDuration), 0.01f);
    kernel->setParameter(SXStereoFieldLimiterDSP::amount, 1.0f, false);
    const Channels out = KernelRunner(*kernel).run(pair(1024, 1.0f, 0.0f));
    EXPECT_EQ(out[1][0], 0.0f);
    EXPECT_EQ(out[1][7], out[1][1]) << "the amount moves in stairs of 8";
    // Frame 224 starts a step of 8. The amount there is 224 / 441 = 0.508, and the right side gets
    // half of that from the left: 0.254.
    EXPECT_NEAR(out[1][224], 0.25f, 0.01f) << "halfway through 441 frames";
    EXPECT_EQ(out[1][1000], 0.5f);
}

/// A table holding one value everywhere: a constant low-frequency oscillator.
void uploadConstant(SXDSPBase &kernel, float value)
{
    // The table's size is fixed before its values are written one by one.
    kernel.setupWaveform(4096);
    for (uint32_t i = 0; i < 4096; ++i) {
        kernel.setWaveformValue(i, value);
    }
    kernel.setWaveformValue(4096, 9.0f); // past the end: ignored
}

TEST(AutoPannerKernel, PansByTheOscillatorAndTheDepth)
{
    struct Case {
        // Depth scales the swing around the centre, so at depth 0 the oscillator makes no
        // difference. At depth 1 an oscillator value of 0 is hard left and 1 is hard right.
        float lfo, depth, left, right;
    };
    const float centre = std::sqrt(0.5f);
    for (const Case c : {Case{0.0f, 0.0f, centre, centre}, Case{1.0f, 0.0f, centre, centre},
                         Case{0.0f, 1.0f, 1.0f, 0.0f}, Case{1.0f, 1.0f, 0.0f, 1.0f}}) {
        SCOPED_TRACE(testing::Message() << c.lfo << " " << c.depth);
        auto kernel = createAutoPannerDSP(2, rate);
        uploadConstant(*kernel, c.lfo);
        kernel->init(2, rate);
        kernel->setParameter(SXAutoPannerDSP::depth, c.depth, true);
        const Channels out = KernelRunner(*kernel).run(pair(64, 1.0f, 1.0f));
        EXPECT_NEAR(out[0][63], c.left, 1e-6);
        EXPECT_NEAR(out[1][63], c.right, 1e-6);
    }
}

/// The frames between the first two upward crossings of the pan's centre by the left gain.
double sweepPeriod(const std::vector<float> &left)
{
    std::vector<std::size_t> crossings;
    const float centre = std::sqrt(0.5f);
    // Starts at 1 because each sample is compared with the one before it, and ends once two
    // crossings are found.
    for (std::size_t i = 1; i < left.size() && crossings.size() < 2; ++i) {
        // Strictly below before, at or above now: a gain that rests on the centre is counted once,
        // on arrival.
        if (left[i - 1] < centre && left[i] >= centre) {
            crossings.push_back(i);
        }
    }
    // Fewer than two crossings give 0, which is far from any expected period and so fails the
    // caller's check.
    return crossings.size() < 2 ? 0.0 : double(crossings[1] - crossings[0]);
}

TEST(AutoPannerKernel, SweepsAtItsFrequencyAtTheRateItWasAllocatedAt)
{
    // Made at 44.1 kHz, allocated at 48 kHz: one sweep a second is 48,000 frames.
    auto kernel = createAutoPannerDSP(2, 44100.0);
    const SXTable sine(SXTableType::positiveSine);
    kernel->setupWaveform(uint32_t(sine.count()));
    for (int64_t i = 0; i < sine.count(); ++i) {
        kernel->setWaveformValue(uint32_t(i), sine[i]);
    }
    // init() replaces the rate the kernel was made with. If 44.1 kHz were still in use, the step
    // would be 380 and the sweep about 44,151 frames long.
    kernel->init(2, 48000.0);
    kernel->setParameter(SXAutoPannerDSP::frequency, 1.0f, true);
    // Three seconds hold about three sweeps, enough for two upward crossings wherever the first
    // one falls.
    const Channels out = KernelRunner(*kernel).run(pair(3 * 48000, 1.0f, 1.0f));
    // The oscillator steps a whole number of 2^-24 cycles a sample: round(2^24 / 48000) = 350.
    EXPECT_NEAR(sweepPeriod(out[0]), 16777216.0 / 350.0, 2.0);
}

TEST(AutoPannerKernel, HoldsItsPhaseWhileStoppedAndRendersAlikeInAnyBlocks)
{
    // Renders 5120 frames in two runs of 2560 and returns the left channel. The block size sets
    // how each run is cut up, and the pause, if asked for, falls between the two.
    auto render = [](uint32_t block, bool pause) {
        auto kernel = createAutoPannerDSP(2, rate);
        const SXTable sine(SXTableType::positiveSine);
        kernel->setupWaveform(uint32_t(sine.count()));
        for (int64_t i = 0; i < sine.count(); ++i) {
            kernel->setWaveformValue(uint32_t(i), sine[i]);
        }
        kernel->init(2, rate);
        KernelRunner runner(*kernel, block);
        Channels first = runner.run(pair(2560, 1.0f, 0.5f));
        if (pause) {
            // The 512 stopped frames are checked to be plain input and then dropped, so the result
            // has the same length with and without a pause.
            kernel->stop();
            const Channels stopped = runner.run(pair(512, 1.0f, 0.5f));
            EXPECT_EQ(stopped[0], std::vector<float>(512, 1.0f));
            kernel->start();
        }
        const Channels second = runner.run(pair(2560, 1.0f, 0.5f));
        first[0].insert(first[0].end(), second[0].begin(), second[0].end());
        return first[0];
    };
    const auto whole = render(5120, false);
    // Blocks of 512 cut each run into five, while 5120 leaves each whole. Exact equality means
    // that the oscillator does not depend on the cuts.
    EXPECT_EQ(render(512, false), whole);
    // Had the phase moved on during the pause, the second half would be 512 frames ahead.
    EXPECT_EQ(render(512, true), whole) << "the sweep resumes where it stopped";
}

TEST(AutoPannerKernel, WithoutATableTheOscillatorReadsZero)
{
    // No waveform is set up, and rendering must still work. The output also shows that the depth
    // starts at 1.
    auto kernel = createAutoPannerDSP(2, rate);
    const Channels out = KernelRunner(*kernel).run(pair(16, 1.0f, 1.0f));
    EXPECT_NEAR(out[0][15], 1.0f, 1e-6) << "lfo 0 at depth 1 is hard left";
    EXPECT_NEAR(out[1][15], 0.0f, 1e-6);
}

// The test framework builds a new fixture for each test, so each one starts with a fresh kernel.
// render() makes a new runner per call, but the kernel's gains and ramps carry over between calls.
struct FaderKernel : ::testing::Test {
    std::unique_ptr<SXDSPBase> kernel = createFaderDSP(2, rate);
    Channels render(const Channels &input, uint32_t block = 512) { return KernelRunner(*kernel, block).run(input); }
};

TEST_F(FaderKernel, FlipsAndMixesToMono)
{
    struct Case {
        bool flip, mono;
        float left, right;
    };
    // Averaging gives both sides the same value, so flipping makes no difference once the mono mix
    // is on.
    for (const Case c : {Case{false, false, 1.0f, 0.0f}, Case{true, false, 0.0f, 1.0f}, Case{true, true, 0.5f, 0.5f},
                         Case{false, true, 0.5f, 0.5f}}) {
        SCOPED_TRACE(testing::Message() << c.flip << c.mono);
        kernel->setParameter(SXFaderDSP::flipStereo, c.flip ? 1.0f : 0.0f, true);
        kernel->setParameter(SXFaderDSP::mixToMono, c.mono ? 1.0f : 0.0f, true);
        const Channels out = render(pair(8, 1.0f, 0.0f));
        EXPECT_EQ(out[0][7], c.left);
        EXPECT_EQ(out[1][7], c.right);
    }
    // The last case leaves flip off and mono on, and this check relies on it. The gains act before
    // the mix: (0.8 + 0) / 2 = 0.4.
    kernel->setParameter(SXFaderDSP::rightGain, 0.0f, true);
    const Channels half = render(pair(8, 0.8f, 0.6f));
    EXPECT_FLOAT_EQ(half[0][7], 0.4f) << "the mono mix of the left alone";
}

TEST_F(FaderKernel, ASetGainLandsAtOnceAndReadsBack)
{
    // Even without the immediate flag the fader does not ramp a plain set: the first frame has the
    // new gain. Gradual changes go through startRamp().
    kernel->setParameter(SXFaderDSP::leftGain, 0.5f, false);
    EXPECT_EQ(kernel->getParameter(SXFaderDSP::leftGain), 0.5f);
    const Channels out = render(pair(4, 1.0f, 1.0f));
    EXPECT_EQ(out[0][0], 0.5f);
    EXPECT_EQ(out[1][0], 1.0f);
}

TEST_F(FaderKernel, ShapesAreClampedAsTheRampersKeepThem)
{
    kernel->setParameter(SXFaderDSP::skew, 2.0f, true);
    EXPECT_EQ(kernel->getParameter(SXFaderDSP::skew), 1.0f);
    // The offset is kept as a whole number and cut, not rounded: 2.7 becomes 2.
    kernel->setParameter(SXFaderDSP::offset, 2.7f, true);
    EXPECT_EQ(kernel->getParameter(SXFaderDSP::offset), 2.0f);
}

/// The gain halfway through a 0 → 1 ramp of 1000 frames with the shape.
float midpoint(SXDSPBase &kernel, float taper, float skew)
{
    kernel.setParameter(SXFaderDSP::leftGain, 0.0f, true);
    kernel.setParameter(SXFaderDSP::taper, taper, true);
    kernel.setParameter(SXFaderDSP::skew, skew, true);
    kernel.setParameter(SXFaderDSP::offset, 0.0f, true);
    // One frame is rendered so that the starting gain and the shape are in force before the ramp
    // begins.
    KernelRunner(kernel).run(pair(1, 1.0f, 1.0f));
    kernel.startRamp(SXFaderDSP::leftGain, 1.0f, 1000);
    // A block of 1024 holds the whole ramp, so it is rendered in one go; frame 500 is its
    // midpoint.
    return KernelRunner(kernel, 1024).run(pair(1000, 1.0f, 1.0f))[0][500];
}

TEST_F(FaderKernel, ShapesARampByTaperAndSkew)
{
    struct Case {
        // At x = 0.5 a taper of 3 gives 0.5³ = 0.125 with skew 0, and 1 - 0.5^(1/3) = 0.2063 with
        // skew 1. A skew between them blends the two: at 0.5 their mean is 0.1657. A taper of 1 is
        // a straight line for either skew.
        float taper, skew, middle;
    };
    for (const Case c : {Case{1, 0, 0.5f}, Case{1, 1, 0.5f}, Case{3, 0, 0.125f}, Case{3, 1, 0.2063f},
                         Case{3, 0.5f, 0.1657f}}) {
        SCOPED_TRACE(testing::Message() << c.taper << " " << c.skew);
        EXPECT_NEAR(midpoint(*kernel, c.taper, c.skew), c.middle, 0.002);
    }
}

TEST_F(FaderKernel, AStopFreezesARampAndAnOffsetBeyondItEndsAtTheTarget)
{
    kernel->setParameter(SXFaderDSP::leftGain, 0.0f, true);
    render(pair(1, 1.0f, 1.0f));
    kernel->startRamp(SXFaderDSP::leftGain, 1.0f, 1000);
    const float before = render(pair(250, 1.0f, 1.0f))[0][249];
    kernel->stop();
    // The output of the stopped stretch does not matter; the 500 frames are there to show that the
    // ramp does not advance through them.
    render(pair(500, 1.0f, 1.0f));
    kernel->start();
    // The gain goes on by one step of 1/1000 from about 0.25. A ramp that had run on while stopped
    // would be near 0.75.
    EXPECT_NEAR(render(pair(1, 1.0f, 1.0f))[0][0], before + 0.001f, 1e-5);
    // An offset of 2000 frames skips more than the 1000 the ramp lasts, so its first frame is
    // already the target.
    kernel->setParameter(SXFaderDSP::offset, 2000.0f, true);
    kernel->startRamp(SXFaderDSP::leftGain, 0.25f, 1000);
    EXPECT_EQ(render(pair(4, 1.0f, 1.0f))[0][0], 0.25f);
}

TEST_F(FaderKernel, ARampAfterASetStartsFromTheSetValue)
{
    // Nothing is rendered between the set and the ramp, so the ramp has to start from the value
    // just set and not from the earlier gain of 1. Halfway it is 0.2 + 0.8 / 2 = 0.6.
    kernel->setParameter(SXFaderDSP::leftGain, 0.2f, false);
    kernel->startRamp(SXFaderDSP::leftGain, 1.0f, 800);
    const Channels out = render(pair(800, 1.0f, 1.0f));
    EXPECT_NEAR(out[0][0], 0.2f, 0.002f);
    EXPECT_NEAR(out[0][400], 0.6f, 0.002f);
}

TEST(StereoKernels, IgnoreValuesThatAreNotNumbers)
{
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (auto make : {createStereoFieldLimiterDSP, createAutoPannerDSP, createFaderDSP}) {
        auto kernel = make(2, rate);
        // Eight addresses are tried on each kernel, through an immediate set, a plain set and a
        // ramp, so that no route lets a bad value in.
        for (uint64_t address = 0; address < 8; ++address) {
            for (float value : bad) {
                kernel->setParameter(address, value, true);
                kernel->setParameter(address, value, false);
                kernel->startRamp(address, value, 100);
            }
        }
        // One accepted NaN or infinity would carry into the samples it is multiplied with, so a
        // finite output shows that all of them were ignored.
        const Channels out = KernelRunner(*kernel).run(pair(256, 0.5f, -0.5f));
        EXPECT_TRUE(sxtest::allFiniteAndNormal(out[0]));
        EXPECT_TRUE(sxtest::allFiniteAndNormal(out[1]));
    }
}

} // namespace
