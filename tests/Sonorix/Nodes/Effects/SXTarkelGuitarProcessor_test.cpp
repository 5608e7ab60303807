/*
 * Tests the guitar processor from the inside out: its kernel against a reference signal path and
 * known equaliser gains, the Equalisator filter alone, then the audio unit and the node around
 * them. A value can reach the kernel by a direct setter, a parameter address, a render event or
 * the node, and much of the code pins down how these routes differ in clamping and timing.
 * getParameter reads the value shown to the user, while internalData() shows the one the signal
 * path works with. Filter history and ramps live in the kernel and last from run to run until
 * cleared or initialised again.
 */
#include "Sonorix/Nodes/Effects/SXTarkelGuitarProcessor.hpp"

#include "Sonorix/Core/AUParameterTree+Sonorix.hpp"
#include "Sonorix/Nodes/Effects/EffectTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using sxtest::Channels;
using Kernel = SXTarkelGuitarProcessorDSPKernel;

constexpr double kRate = 44100.0;

/// A kernel as its unit leaves it after allocation.
std::unique_ptr<Kernel> allocatedKernel(int32_t channels = 2)
{
    return sxtest::allocatedKernel<Kernel>(channels, kRate);
}

/// The signal path written out from its definition, in double precision.
std::vector<double> referencePath(const std::vector<float> &input, double preGain, double distortion,
                                  double postGain)
{
    const double k = 2.0 * distortion;
    // Dividing by atan(k) makes the curve pass through ±1 at ±1 whatever the drive: with
    // distortion 1, k is 2 and 0.5 becomes atan(1) / atan(2) ≈ 0.709. Distortion must not be 0
    // here, since that would give 0 / 0.
    auto stage = [k](double x) { return std::atan(k * x) / std::atan(k); };
    const double w = 2.0 * std::numbers::pi * 4400.0 / kRate;
    const double b0 = (1.0 - std::cos(w)) / 2.0, b1 = 1.0 - std::cos(w), b2 = b0;
    // A second-order low-pass whose sin(w) term stands for a Q of 0.5. Its gain at 0 Hz is 1,
    // because the b terms and the a terms both add up to 2 − 2·cos(w), so it leaves the level of
    // low notes to the stages around it.
    const double a0 = 1.0 + std::sin(w), a1 = -2.0 * std::cos(w), a2 = 1.0 - std::sin(w);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    std::vector<double> out;
    for (float sample : input) {
        const double x = -stage(stage(sample * preGain)); // two stages, the first inverting
        const double y = (b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
        // The older history values must move first: assigning x1 before x2 would lose the previous
        // sample.
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        // More distortion means a louder saturated signal, which the divisor takes back:
        // distortion 1 multiplies by 1.25, distortion 20 divides by 16. The post gain comes last
        // and is thus a plain factor on the output.
        out.push_back(y / (0.8 * distortion) * postGain);
    }
    return out;
}

struct PathCase {
    double preGain, distortion, postGain;
};

class SXTarkelGuitarProcessorPath : public ::testing::TestWithParam<PathCase> {};

// With flat equalisers: −(doubly saturated input), low-passed at 4,400 Hz, level compensated.
TEST_P(SXTarkelGuitarProcessorPath, MatchesTheDrivenLowPassedSignal)
{
    const PathCase c = GetParam();
    auto kernel = allocatedKernel();
    kernel->setPreGain(float(c.preGain));
    kernel->setDistortion(float(c.distortion));
    kernel->setPostGain(float(c.postGain));
    // 0.1 s holds 22 periods of 220 Hz and includes the filter's start from zero history, so the
    // transient is compared as well as the steady tone.
    const Channels in = sxtest::makeChannels(sxtest::sine(220.0, 0.8), 2, 4410);
    sxtest::EventKernelRunner runner;
    const Channels out = runner.run(*kernel, in);
    const std::vector<double> expected = referencePath(in[0], c.preGain, c.distortion, c.postGain);
    for (std::size_t n = 0; n < expected.size(); ++n) {
        // The reference works in double precision and the kernel's output is float, hence a
        // tolerance here. The two channels must agree exactly, as they go through the same
        // arithmetic.
        ASSERT_NEAR(out[0][n], expected[n], 1e-4) << n;
        ASSERT_EQ(out[1][n], out[0][n]) << "both channels alike for alike input";
    }
}

INSTANTIATE_TEST_SUITE_P(, SXTarkelGuitarProcessorPath,
                         ::testing::Values(PathCase{1, 1, 1}, PathCase{5, 1, 0.7}, PathCase{0.5, 20, 0.5}),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

// One equaliser band: the kernel setter that raises it, the frequency to listen at and the gain
// expected there. The label becomes the test's name.
struct BandCase {
    const char *label;
    void (Kernel::*set)(float);
    double probe;
    double expectedDecibels;
};

class SXTarkelGuitarProcessorBands : public ::testing::TestWithParam<BandCase> {};

// Small signals stay in the drive's linear range, so the ratio of two renders is the
// equaliser's own gain: half the shelf gain at a shelf's corner, the full gain at the peak.
TEST_P(SXTarkelGuitarProcessorBands, GainAtTheCentreFrequency)
{
    const BandCase c = GetParam();
    auto flat = allocatedKernel();
    auto boosted = allocatedKernel();
    // Both kernels get the same small pre gain, so a full-scale sine enters the drive at 0.001,
    // where atan is practically a straight line. The slope of the drive and the low-pass loss at
    // the probe are then equal in both and cancel in the ratio.
    for (Kernel *k : {flat.get(), boosted.get()}) {
        k->setPreGain(0.001f);
        k->setPostGain(1.0f);
    }
    (boosted.get()->*c.set)(1.0f);
    const Channels in = sxtest::makeChannels(sxtest::sine(c.probe, 1.0), 2, 44100);
    sxtest::EventKernelRunner a, b;
    const Channels flatOut = a.run(*flat, in);
    const Channels boostedOut = b.run(*boosted, in);
    // Skips the first 0.1 s, where the filters are still settling. The remaining 0.9 s hold a
    // whole number of periods of each probe (108 at 120 Hz, 5,490 at 6,100 Hz), so no part period
    // enters the measurement.
    const double ratio = sxtest::magnitudeAt(std::span(boostedOut[0]).subspan(4410), c.probe, kRate) /
                         sxtest::magnitudeAt(std::span(flatOut[0]).subspan(4410), c.probe, kRate);
    EXPECT_NEAR(20.0 * std::log10(ratio), c.expectedDecibels, 0.05);
}

INSTANTIATE_TEST_SUITE_P(, SXTarkelGuitarProcessorBands,
                         ::testing::Values(BandCase{"LowShelfCorner", &Kernel::setLowGain, 120.0, 1.0},
                                           BandCase{"MidPeak", &Kernel::setMidGain, 2450.0, 2.5},
                                           BandCase{"HighShelfCorner", &Kernel::setHighGain, 6100.0, 7.5}),
                         [](const auto &info) { return std::string(info.param.label); });

TEST(Equalisator, ZeroGainIsFlatAndTheShelvesReachTheirGain)
{
    struct Case {
        int type;
        double frequency, q, dB;
        bool bandwidth;
        double probe, expected;
    };
    // The flat cases probe at the band or well inside the shelf, where an unwanted gain would show
    // most. The shelf cases with gain probe far out on the plateau, 20 Hz for a corner at 120 Hz,
    // because at the corner itself just half the gain is reached.
    for (const Case c : {Case{Equalisator::peaking, 2450, 1.7, 0, true, 2450, 0},
                         Case{Equalisator::lowShelf, 120, 0.75, 0, false, 50, 0},
                         Case{Equalisator::highShelf, 6100, 1.6, 0, false, 12000, 0},
                         Case{Equalisator::lowShelf, 120, 0.75, -20, false, 20, -20},
                         Case{Equalisator::highShelf, 6100, 1.6, 15, false, 20000, 15},
                         Case{Equalisator::peaking, 1000, 1.0, -6, false, 1000, -6}}) {
        // A new filter per case, so no history from the previous one leaks in.
        Equalisator eq;
        eq.calc_filter_coeffs(c.type, c.frequency, kRate, c.q, c.dB, c.bandwidth);
        std::vector<float> in(44100), out(44100);
        for (std::size_t n = 0; n < in.size(); ++n) {
            in[n] = float(std::sin(2.0 * std::numbers::pi * c.probe * double(n) / kRate));
            out[n] = eq.filter(in[n]);
        }
        const double gain = sxtest::magnitudeAt(std::span(out).subspan(4410), c.probe, kRate) /
                            sxtest::magnitudeAt(std::span(in).subspan(4410), c.probe, kRate);
        EXPECT_NEAR(20.0 * std::log10(gain), c.expected, 0.3) << c.type << " at " << c.probe;
    }
}

TEST(SXTarkelGuitarProcessorKernel, EntryPointsClampDifferently)
{
    auto kernel = allocatedKernel();
    kernel->setParameter(Kernel::preGain, 12.0f);
    EXPECT_EQ(kernel->getParameter(Kernel::preGain), 10.0f);
    kernel->setLowGain(0.5f);
    EXPECT_EQ(kernel->getParameter(Kernel::lowGain), 0.5f);
    // Going by address, the band gain stops at 1 and changes just the user's value. The signal
    // path keeps the 0.5 from the direct setter, as the run below confirms.
    kernel->setParameter(Kernel::lowGain, 5.0f);
    EXPECT_EQ(kernel->getParameter(Kernel::lowGain), 1.0f);

    sxtest::EventKernelRunner runner;
    const Channels in = sxtest::makeChannels(sxtest::constant(0.1f), 2, 16);
    runner.run(*kernel, in);
    EXPECT_EQ(kernel->internalData().lowGain, 0.5f) << "a UI value waits for the next init";

    // A ramp event may carry the gain ten times further: 0.5 → 5 over 8 frames.
    AURenderEvent ramp{};
    // The event is due at sample 16, just after the 16 frames already run. Its target of 50 is cut
    // to 10, so the line climbs 9.5 / 8 = 1.1875 per frame; the fourth frame, three steps in,
    // stands near 4.06, between the two bounds checked.
    ramp.parameter = {nullptr, 16, AURenderEventType::ParameterRamp, {}, 8, Kernel::lowGain, 50.0f};
    runner.run(*kernel, sxtest::makeChannels(sxtest::constant(0.1f), 2, 4, 16), &ramp);
    EXPECT_GT(kernel->internalData().lowGain, 0.5f);
    EXPECT_LT(kernel->internalData().lowGain, 5.0f);
    // Starts at sample 20, where the last run ended, and passes no event: the ramp goes on from
    // the kernel's own state. Its 8 frames reach past sample 24, where the ramp ends.
    runner.run(*kernel, sxtest::makeChannels(sxtest::constant(0.1f), 2, 8, 20));
    EXPECT_EQ(kernel->internalData().lowGain, 10.0f) << "clamped to 10, reached after 8 frames";

    kernel->init(2, kRate);
    runner.run(*kernel, in);
    EXPECT_EQ(kernel->internalData().preGain, 10.0f) << "init restarts the rampers from their UI values";
}

TEST(SXTarkelGuitarProcessorKernel, StoppedPassesAndMonoTouchesOneChannel)
{
    auto kernel = allocatedKernel(1);
    const Channels in = sxtest::makeChannels(sxtest::sine(300.0, 0.5), 1, 512);
    sxtest::EventKernelRunner runner;
    EXPECT_NE(runner.run(*kernel, in), in);
    kernel->stop();
    // Exact equality: a stopped kernel hands the input on without even a rounding step.
    EXPECT_EQ(runner.run(*kernel, in), in);
}

TEST(SXTarkelGuitarProcessorKernel, ClearedFiltersAnswerAsAFreshKernel)
{
    // What a processor that rested behind a muted mixer does when it is heard again.
    const auto driven = [] {
        auto kernel = allocatedKernel();
        kernel->setPreGain(2.0f);
        kernel->setDistortion(1.5f);
        kernel->setPostGain(0.7f);
        kernel->setLowGain(0.5f);
        return kernel;
    };
    auto played = driven(), fresh = driven();
    sxtest::EventKernelRunner a, b;
    a.run(*played, sxtest::makeChannels(sxtest::sine(220.0, 0.8), 2, 4096));
    const Channels next = sxtest::makeChannels(sxtest::sine(330.0, 0.5), 2, 512);
    // Both kernels have the same settings and hear the same block, so the difference can come just
    // from the 4,096 frames one of them played before.
    EXPECT_NE(a.run(*played, next), b.run(*fresh, next)) << "the filters remember what they heard";
    played->clearFilters();
    // A third kernel is needed because fresh has now heard a block too and no longer has empty
    // filters.
    auto again = driven();
    sxtest::EventKernelRunner c;
    EXPECT_EQ(a.run(*played, next), c.run(*again, next));
}

const AudioComponentDescription kDescription = SXTarkelGuitarProcessor::ComponentDescription;

TEST(SXTarkelGuitarProcessorAudioUnit, RefusesUnequalChannelCounts)
{
    auto unit = AUAudioUnit::make<SXTarkelGuitarProcessorAudioUnit>(kDescription);
    (*unit->inputBusses())[0]->setFormat(AVAudioFormat(44100, 1));
    try {
        unit->allocateRenderResources();
        // FAIL() returns from the test and does not throw, so it cannot land in the catch below.
        FAIL() << "allocated";
    } catch (const NSError &error) {
        EXPECT_EQ(error.domain(), NSOSStatusErrorDomain);
        EXPECT_EQ(error.code(), -10875);
    }
    // The refusal must leave the unit as it was, with nothing half set up.
    EXPECT_FALSE(unit->renderResourcesAllocated());
    EXPECT_FALSE(unit->isSetUp());
}

TEST(SXTarkelGuitarProcessorAudioUnit, SetUpByAllocationAndBypassable)
{
    auto unit = AUAudioUnit::make<SXTarkelGuitarProcessorAudioUnit>(kDescription);
    EXPECT_FALSE(unit->isSetUp());
    EXPECT_EQ(unit->rampDuration(), SXSettings::rampDuration());
    unit->allocateRenderResources();
    EXPECT_TRUE(unit->isSetUp());
    EXPECT_FLOAT_EQ(parameterForKey(*unit->parameterTree(), "postGain")->value(), 0.7f)
        << "the tree reads the kernel's UI value";

    const Channels in = sxtest::makeChannels(sxtest::sine(500.0, 0.5), 2, 256);
    AudioBufferList output;
    output.mNumberBuffers = 2;
    std::vector<float> left(256), right(256);
    output.mBuffers[0] = {1, 1024, left.data()};
    output.mBuffers[1] = {1, 1024, right.data()};
    // Ignores the timestamp and supplies the same 256 frames at each call, which is why the output
    // of a later render can still be compared with in.
    const AURenderPullInputBlock pull = [&](AudioUnitRenderActionFlags *, const AudioTimeStamp *,
                                            AUAudioFrameCount frames, std::int64_t, AudioBufferList *list) {
        for (uint32_t c = 0; c < list->mNumberBuffers; ++c) {
            std::copy_n(in[c].begin(), frames, static_cast<float *>(list->mBuffers[c].mData));
        }
        return noErr;
    };
    AudioUnitRenderActionFlags flags = 0;
    AudioTimeStamp timestamp{};
    ASSERT_EQ(unit->renderBlock()(&flags, &timestamp, 256, 0, &output, pull), noErr);
    EXPECT_NE(left, in[0]);
    unit->setShouldBypassEffect(true);
    EXPECT_FALSE(unit->isPlaying());
    ASSERT_EQ(unit->renderBlock()(&flags, &timestamp, 256, 0, &output, pull), noErr);
    EXPECT_EQ(left, in[0]);
    EXPECT_EQ(right, in[1]);

    // The effect is still bypassed here: even to pass its input through, the unit needs a block to
    // pull it from.
    EXPECT_EQ(unit->renderBlock()(&flags, &timestamp, 256, 0, &output, nullptr), kAudioUnitErr_NoConnection);
}

using SXTarkelGuitarProcessorGraph = sxtest::EffectGraph;

TEST_F(SXTarkelGuitarProcessorGraph, BeforeAllocationValuesGoStraightToTheKernel)
{
    auto node = SXTarkelGuitarProcessor::make();
    ASSERT_TRUE(node->distortionParameter);
    EXPECT_EQ(node->internalAU->kernel().internalData().preGain, 5.0f);
    EXPECT_EQ(node->internalAU->kernel().internalData().postGain, 0.7f);
    int notified = 0;
    // Added after the node is built, so the counter starts with the node's own starting values
    // already in place.
    node->internalAU->parameterTree()->tokenByAddingParameterObserver(
        [&](AUParameterAddress, AUValue) { ++notified; });
    node->setDistortion(1.0);
    node->setPreGain(12.0);
    EXPECT_EQ(node->internalAU->kernel().internalData().preGain, 10.0f) << "clamped, at once";
    // The node keeps the number it was given; the limit of 10 applies to the kernel's copy alone.
    EXPECT_EQ(node->preGain(), 12.0);
    EXPECT_EQ(notified, 0) << "nothing went through the tree";
}

TEST_F(SXTarkelGuitarProcessorGraph, AfterAllocationChangesRampFromTheNextCycle)
{
    auto node = SXTarkelGuitarProcessor::make(source(sxtest::constant(0.2f)));
    start(node);
    const Channels settled = render(8);
    ASSERT_TRUE(node->internalAU->isSetUp());
    const float level = settled[0].back();
    // With a level of 0, each comparison below would hold whatever the ramp did.
    ASSERT_NE(level, 0.0f);
    node->setPostGain(0.5);
    const Channels out = render(1);
    // 0.0002 s at 44.1 kHz: 8 frames from 0.7 to 0.5, starting at the cycle's first frame.
    for (int n = 0; n <= 8; ++n) {
        const double postGain = n < 8 ? 0.7 - 0.2 * n / 8.0 : 0.5;
        // The input is constant and the filters have settled over eight cycles, so the output
        // follows the post gain alone. Dividing by the old 0.7 and multiplying by the ramp's value
        // predicts each frame: at n = 4 the gain is 0.6.
        EXPECT_NEAR(out[0][n], level / 0.7 * postGain, 1e-5) << n;
    }
    EXPECT_NEAR(out[1].back(), level / 0.7 * 0.5, 1e-5);
    EXPECT_EQ(node->internalAU->kernel().internalData().postGain, 0.5f);
}

} // namespace

namespace {

TEST_F(SXTarkelGuitarProcessorGraph, RampDurationSetsTheLengthOfLaterRamps)
{
    auto node = SXTarkelGuitarProcessor::make(source(sxtest::constant(0.2f)));
    start(node);
    const float level = render(8)[0].back();
    node->setRampDuration(0.001); // 44 frames at 44.1 kHz
    EXPECT_EQ(node->internalAU->rampDuration(), 0.001);
    // Has to follow the new ramp duration, as a ramp takes its length when it begins. Frame 22
    // then stands at a gain of 0.525, three quarters of the settled level, and frame 44 at exactly
    // half of it.
    node->setPostGain(0.35);
    const Channels out = render(1);
    EXPECT_NEAR(out[0][22], level / 0.7 * (0.7 - 0.35 * 22.0 / 44.0), 1e-5) << "half way";
    EXPECT_NEAR(out[0][44], level / 0.7 * 0.35, 1e-5);
}

} // namespace
