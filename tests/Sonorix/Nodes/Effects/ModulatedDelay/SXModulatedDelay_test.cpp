/*
 * Checks the chorus and flanger kernels on their own, then once as nodes chained in a graph. Most
 * tests get a kernel from one helper that initialises it and sets its values without a ramp, feed
 * it a constant, a sine or an impulse, and look either at the output or at the state of its two
 * delay lines. The helper fixes the modulation at 1 Hz, and the sweep tests rely on that: one
 * second of rendering then shows one whole period. Expected delays are worked out in milliseconds
 * and turned into samples at 44,100 Hz.
 */
#include "Sonorix/Nodes/Effects/ModulatedDelay/SXChorus.hpp"
#include "Sonorix/Nodes/Effects/ModulatedDelay/SXFlanger.hpp"
#include "Sonorix/Nodes/Effects/ModulatedDelay/SXModulatedDelayDSP.hpp"

#include "Sonorix/Internals/AudioUnitHost/SXAudioUnitManager.hpp"
#include "Sonorix/Nodes/Effects/EffectTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using sxtest::Channels;

constexpr double kRate = 44100.0;
// 44.1 samples per millisecond, so 10 ms is 441 samples.
constexpr float kMsToSamples = float(kRate / 1000.0);

/// A kernel as the unit leaves it after allocation, with the tree's values set at once.
std::unique_ptr<SXModulatedDelayDSP> kernel(SXModulatedDelayType type, float depth, float feedback, float mix)
{
    auto dsp = type == SXModulatedDelayType::flanger ? createFlangerDSP(2, kRate) : createChorusDSP(2, kRate);
    // Creating the kernel with a rate is not enough: until init it has none to work with, and a
    // ramp duration reads back as 0. So init comes before the parameters.
    dsp->init(2, kRate);
    // One period per second, the length that sweep() renders.
    dsp->setParameter(SXModulatedDelayDSP::frequencyAddress, 1.0f, true);
    dsp->setParameter(SXModulatedDelayDSP::depthAddress, depth, true);
    dsp->setParameter(SXModulatedDelayDSP::feedbackAddress, feedback, true);
    dsp->setParameter(SXModulatedDelayDSP::dryWetMixAddress, mix, true);
    return dsp;
}

struct Extremes {
    // Starting values far outside any delay or feedback, so the first value added replaces both.
    float low = 1e9f, high = -1e9f;
    int64_t lowAt = 0, highAt = 0;
    void add(float v, int64_t at)
    {
        if (v < low) {
            low = v, lowAt = at;
        }
        // Not an else branch: the first value must become the low and the high at once. Strict
        // comparison keeps the earliest frame when a value repeats.
        if (v > high) {
            high = v, highAt = at;
        }
    }
};

// One second in 8-frame cycles, watching each line's delay and feedback after every cycle.
struct Sweep {
    Extremes leftDelay, rightDelay, leftFeedback, rightFeedback;
};
Sweep sweep(SXModulatedDelayDSP &dsp)
{
    Sweep s;
    // One runner and one kernel for the whole second, so the modulation runs on from cycle to
    // cycle.
    sxtest::EventKernelRunner runner;
    const Channels input = sxtest::makeChannels(sxtest::constant(0.1f), 2, 8);
    // 5,513 cycles, the last from frame 44,096, so the period is covered to its end. A value read
    // after a cycle is filed under that cycle's first frame; the shift is the same for both lines
    // and cancels when they are compared.
    for (int64_t frame = 0; frame < int64_t(kRate); frame += 8) {
        runner.run(dsp, input);
        s.leftDelay.add(dsp.leftLine.delaySamples, frame);
        s.rightDelay.add(dsp.rightLine.delaySamples, frame);
        s.leftFeedback.add(dsp.leftLine.feedback, frame);
        s.rightFeedback.add(dsp.rightLine.feedback, frame);
    }
    return s;
}

TEST(SXModulatedDelayDSP, LinesAreSizedForTheLongestDelay)
{
    auto chorus = kernel(SXModulatedDelayType::chorus, 0, 0, 0);
    auto flanger = kernel(SXModulatedDelayType::flanger, 0, 0, 0);
    // The chorus reaches 13.759 + 10.241 = 24 ms, or 1058.4 samples, kept as 1058; the flanger's
    // 441 are 10 ms. Depth is 0 here, so the size follows the longest possible delay and not the
    // current one.
    EXPECT_EQ(chorus->leftLine.sampleCount, 1058);
    EXPECT_EQ(flanger->rightLine.sampleCount, 441);
}

// Default chorus: 13.759 ± 2.56 ms (depth 0.25 of the 10.241 ms half span), as a sine at 1 Hz,
// the right line a quarter period ahead.
TEST(SXModulatedDelayDSP, ChorusSweepsAroundItsCentre)
{
    auto dsp = kernel(SXModulatedDelayType::chorus, 0.25f, 0, 0.25f);
    const Sweep s = sweep(*dsp);
    // In samples about 606.8 ± 112.9, so the delay runs from 493.9 to 719.7.
    const float centre = 13.759f * kMsToSamples, swing = 0.25f * 10.241f * kMsToSamples;
    EXPECT_NEAR(s.leftDelay.low, centre - swing, 0.05f);
    EXPECT_NEAR(s.leftDelay.high, centre + swing, 0.05f);
    EXPECT_NEAR(s.rightDelay.low, centre - swing, 0.05f);
    EXPECT_NEAR(s.rightDelay.high, centre + swing, 0.05f);
    // Adding a period before the remainder keeps the lead positive when the right peak falls at
    // the end of the second: left at 11,024 and right at 44,096 give 11,028. The tolerance of 16
    // frames is two cycles.
    const int64_t lead = (s.leftDelay.highAt - s.rightDelay.highAt + 44100) % 44100;
    EXPECT_NEAR(double(lead), 11025.0, 16.0);
}

TEST(SXModulatedDelayDSP, FlangerSweepsUpFromItsShortestDelay)
{
    auto dsp = kernel(SXModulatedDelayType::flanger, 1.0f, 0, 0.5f);
    const Sweep s = sweep(*dsp);
    // The triangle table's extremes are ±0.5 of its amplitude.
    EXPECT_NEAR(s.leftDelay.low, (0.01f + 4.995f * 0.5f) * kMsToSamples, 0.1f);
    // 0.01 + 7.4925 ms is about 330.9 samples; the low end, 2.5075 ms, is about 110.6.
    EXPECT_NEAR(s.leftDelay.high, (0.01f + 4.995f * 1.5f) * kMsToSamples, 0.1f);
}

struct MixCase {
    SXModulatedDelayType type;
    float mix;
    std::vector<std::pair<int, float>> taps; // frame → sample, the rest 0
};

class SXModulatedDelayMix : public ::testing::TestWithParam<MixCase> {};

// Depth 0 holds the delay: an impulse comes out dry at once and wet at the delay.
TEST_P(SXModulatedDelayMix, ImpulseSplitsIntoDryAndWet)
{
    // A delay between two frames is split by its fraction. For the chorus at mix 0.25, 606.7719
    // samples put 0.7719 of the wet 0.25 on frame 607 and the rest on 606. The flanger's 0.441
    // samples leave 0.559 of its wet half on frame 0, added to the dry half.
    const MixCase c = GetParam();
    auto dsp = kernel(c.type, 0, 0, c.mix);
    sxtest::EventKernelRunner runner;
    const Channels out = runner.run(*dsp, sxtest::makeChannels(sxtest::impulse(), 2, 1024));
    for (int ch = 0; ch < 2; ++ch) {
        // Starts silent, so a stray sample at a frame without a tap fails as well.
        std::vector<float> expected(1024, 0.0f);
        for (const auto &[frame, value] : c.taps) {
            expected[frame] = value;
        }
        for (int n = 0; n < 1024; ++n) {
            ASSERT_NEAR(out[ch][n], expected[n], 1e-4f) << "channel " << ch << " frame " << n;
        }
    }
}

// 13.759 ms = 606.77 samples; 0.01 ms = 0.441 samples, blended with the input itself.
INSTANTIATE_TEST_SUITE_P(Defaults, SXModulatedDelayMix,
                         ::testing::Values(MixCase{SXModulatedDelayType::chorus, 0.25f, {{0, 0.75f}, {606, 0.25f * 0.2281f}, {607, 0.25f * 0.7719f}}},
                                           MixCase{SXModulatedDelayType::chorus, 0.0f, {{0, 1.0f}}},
                                           MixCase{SXModulatedDelayType::flanger, 0.5f, {{0, 0.5f + 0.5f * 0.559f}, {1, 0.5f * 0.441f}}}));

TEST(SXModulatedDelayDSP, FeedbackWobblesFivePercent)
{
    auto dsp = kernel(SXModulatedDelayType::chorus, 0.25f, 0.9f, 0.25f);
    const Sweep s = sweep(*dsp);
    // The wobble multiplies the feedback: 0.9 × 0.95 = 0.855 and 0.9 × 1.05 = 0.945.
    EXPECT_NEAR(s.leftFeedback.low, 0.855f, 1e-4f);
    EXPECT_NEAR(s.leftFeedback.high, 0.945f, 1e-4f);
    EXPECT_NEAR(s.rightFeedback.low, 0.855f, 1e-4f);
    EXPECT_NEAR(s.rightFeedback.high, 0.945f, 1e-4f);

    // Because it is a factor and not an offset, a feedback of 0 stays exactly 0.
    auto none = kernel(SXModulatedDelayType::chorus, 0.25f, 0.0f, 0.25f);
    none->setParameter(SXModulatedDelayDSP::chorusModeAddress, 2.0f, true);
    const Sweep quiet = sweep(*none);
    EXPECT_EQ(quiet.leftFeedback.high, 0.0f);
    EXPECT_EQ(quiet.rightFeedback.low, 0.0f);
    EXPECT_EQ(none->getParameter(SXModulatedDelayDSP::chorusModeAddress), 2.0f);
}

// A segment that starts at frame 3 takes its ramps up at 3, 11, 19, …
TEST(SXModulatedDelayDSP, RampsStepInChunksFromTheSegmentStart)
{
    auto dsp = kernel(SXModulatedDelayType::chorus, 0, 0, 0);
    dsp->setParameter(SXModulatedDelayDSP::rampDurationAddress, float(100.0 / kRate), true);
    // Not set at once: the mix climbs from 0 to 1 over the 100 samples set above, 0.01 per sample.
    dsp->setParameter(SXModulatedDelayDSP::dryWetMixAddress, 1.0f, false);
    std::vector<float> in(27, 1.0f), out(27, 0.0f);
    AudioBufferList inList, outList;
    inList.mNumberBuffers = outList.mNumberBuffers = 1;
    inList.mBuffers[0] = {1, 27 * 4, in.data()};
    outList.mBuffers[0] = {1, 27 * 4, out.data()};
    dsp->setBuffers(&inList, &outList);
    // 24 frames from offset 3, which makes three chunks of 8.
    dsp->process(24, 3);
    // The line is still silent, so the output is the dry share 1 − mix.
    for (int n = 3; n < 27; ++n) {
        // Integer division rounds down to the chunk: frame 10 belongs to 3, frame 11 starts its
        // own.
        const int chunkStart = 3 + (n - 3) / 8 * 8;
        EXPECT_EQ(out[n], out[chunkStart]) << n;
    }
    EXPECT_EQ(out[3], 1.0f);
    // Eight frames at 0.01 bring the mix to 0.08, and 1 − 0.08 = 0.92; the next chunk is at 0.16.
    EXPECT_NEAR(out[11], 0.92f, 1e-5f);
    EXPECT_NEAR(out[19], 0.84f, 1e-5f);
    EXPECT_EQ(out[0], 0.0f) << "frames before the segment are left alone";
}

TEST(SXModulatedDelayDSP, ReadsBackWhatWasSet)
{
    auto dsp = createChorusDSP(2, kRate);
    EXPECT_EQ(dsp->getParameter(SXModulatedDelayDSP::rampDurationAddress), 0.0f) << "no rate yet";
    dsp->init(2, kRate);
    dsp->setParameter(SXModulatedDelayDSP::rampDurationAddress, 0.02f, false);
    EXPECT_NEAR(dsp->getParameter(SXModulatedDelayDSP::rampDurationAddress), 0.02f, 1e-6f);
    dsp->setParameter(SXModulatedDelayDSP::feedbackAddress, 1.2f, true);
    EXPECT_EQ(dsp->getParameter(SXModulatedDelayDSP::feedbackAddress), 1.2f) << "nothing is clamped";
    EXPECT_EQ(dsp->getParameter(9), 0.0f);
}

TEST(SXModulatedDelayDSP, StoppedPassesItsInputThrough)
{
    // Depth, feedback and mix are all above 0, so a kernel that was still processing would alter
    // the sine.
    auto dsp = kernel(SXModulatedDelayType::flanger, 1.0f, 0.5f, 0.5f);
    dsp->stop();
    sxtest::EventKernelRunner runner;
    const Channels in = sxtest::makeChannels(sxtest::sine(440.0, 0.5), 2, 512);
    EXPECT_EQ(runner.run(*dsp, in), in);
}

using SXModulatedDelayGraph = sxtest::EffectGraph;

TEST_F(SXModulatedDelayGraph, NodesRenderTheirDefaults)
{
    auto chorus = SXChorus::make(source(sxtest::sine(440.0, 0.25)));
    // Fed by the chorus, so rendering the flanger alone pulls the sound through both.
    auto flanger = SXFlanger::make(chorus, 0.5, 1.0, -0.5, 0.5);
    ASSERT_TRUE(chorus->internalAU && flanger->internalAU);
    EXPECT_EQ(chorus->internalAU->parameterTree()->parameterWithAddress(5)->identifier(), "chorusMode");
    start(flanger);
    const Channels out = render(40);
    // The source peaks at 0.25. The bounds show that sound gets through and that feedback does not
    // build up to full scale.
    const float peak = sxtest::peakLevel(out);
    EXPECT_GT(peak, 0.1f);
    EXPECT_LT(peak, 1.0f);
    EXPECT_NE(SXAudioUnitManager::createInternalEffect("SXChorus"), nullptr);
    // The manager finds an effect by its bare name or with the "Local" prefix.
    EXPECT_NE(SXAudioUnitManager::createInternalEffect("Local SXFlanger"), nullptr);
}

} // namespace
