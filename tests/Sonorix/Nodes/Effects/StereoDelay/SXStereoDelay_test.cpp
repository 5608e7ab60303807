/*
 * Drives the stereo delay first as a bare kernel, then as a node in a chain. The kernel tests
 * build a two-channel DSP, set its parameters, run an impulse, a sine or silence through an
 * EventKernelRunner and compare the output with exact echo positions or with the input. State
 * stays in the kernel between runs, which lets one test check when a switch or a clear reaches the
 * delay lines. The graph test checks level, allocation and creation by name.
 */
#include "Sonorix/Nodes/Effects/StereoDelay/SXStereoDelay.hpp"

#include "Sonorix/Internals/AudioUnitHost/SXAudioUnitManager.hpp"
#include "Sonorix/Nodes/Effects/EffectTestSupport.hpp"
#include "Sonorix/Nodes/Effects/ModulatedDelay/SXChorus.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

using sxtest::Channels;

constexpr double kRate = 44100.0;

// Parameters travel as floats, so the switch goes in as 1 or 0. The values are passed on
// unclamped, which lets a test hand over out-of-range ones and read back what the kernel kept.
std::unique_ptr<SXStereoDelayDSP> kernel(float time, float feedback, float mix, bool pingPong)
{
    auto dsp = createStereoDelayDSP(2, kRate);
    dsp->setParameter(SXStereoDelayDSP::timeAddress, time, true);
    dsp->setParameter(SXStereoDelayDSP::feedbackAddress, feedback, true);
    dsp->setParameter(SXStereoDelayDSP::dryWetMixAddress, mix, true);
    dsp->setParameter(SXStereoDelayDSP::pingPongAddress, pingPong ? 1.0f : 0.0f, true);
    return dsp;
}

/// An impulse of 1 on the left only.
Channels leftImpulse(uint32_t frames)
{
    Channels in(2, std::vector<float>(frames, 0.0f));
    in[0][0] = 1.0f;
    return in;
}

// Frames missing from the map must be silent, so a stray echo fails as surely as a lost one. A tap
// at or past the channel's end goes unchecked, so the render must be long enough to reach the last
// one.
void expectTaps(const std::vector<float> &channel, const std::map<std::size_t, float> &taps, const char *name)
{
    for (std::size_t n = 0; n < channel.size(); ++n) {
        const auto tap = taps.find(n);
        // ASSERT leaves this helper at the first bad frame, which avoids thousands of repeated
        // failures, but the calling test goes on to its next channel.
        ASSERT_NEAR(channel[n], tap == taps.end() ? 0.0f : tap->second, 1e-6f) << name << " at " << n;
    }
}

// Echoes alternate: left after one delay, right after two, and each round trip through the
// feedback adds one sample.
TEST(SXStereoDelayDSP, PingPongAlternatesTheEchoes)
{
    auto dsp = kernel(0.1f, 0.5f, 0.0f, true);
    sxtest::EventKernelRunner runner;
    // At 0.1 s a delay is 4410 frames and a round trip 2 * 4410 + 1 = 8821, hence 4410 + 8821 =
    // 13231 on the left and 8820 + 8821 = 17641 on the right. With the mix at 0 the output is all
    // wet, so the impulse itself must be missing from frame 0.
    const Channels out = runner.run(*dsp, leftImpulse(19000));
    expectTaps(out[0], {{4410, 0.5f}, {13231, 0.25f}}, "left");
    expectTaps(out[1], {{8820, 0.5f}, {17641, 0.25f}}, "right");
}

// Without ping-pong the echoes fall on exact multiples of 4410 with no extra sample, and the
// silent right input stays silent.
TEST(SXStereoDelayDSP, EachLineFeedsBackItsOwnEcho)
{
    auto dsp = kernel(0.1f, 0.5f, 0.0f, false);
    sxtest::EventKernelRunner runner;
    const Channels out = runner.run(*dsp, leftImpulse(14000));
    expectTaps(out[0], {{4410, 1.0f}, {8820, 0.5f}, {13230, 0.25f}}, "left");
    expectTaps(out[1], {}, "right");
}

// A time of 0 is no delay at all, so the dry and wet halves add up to the input.
TEST(SXStereoDelayDSP, TimeZeroIsNoDelay)
{
    auto dsp = kernel(0.0f, 0.0f, 0.5f, false);
    sxtest::EventKernelRunner runner;
    const Channels in = sxtest::makeChannels(sxtest::sine(440.0, 0.5), 2, 512);
    const Channels out = runner.run(*dsp, in);
    for (int c = 0; c < 2; ++c) {
        for (std::size_t n = 0; n < 512; ++n) {
            ASSERT_NEAR(out[c][n], in[c][n], 1e-6f) << n;
        }
    }
}

TEST(SXStereoDelayDSP, ClampsAndReadsBack)
{
    auto dsp = kernel(3.0f, 1.5f, -1.0f, true);
    EXPECT_EQ(dsp->getParameter(SXStereoDelayDSP::timeAddress), 2.0f);
    EXPECT_EQ(dsp->getParameter(SXStereoDelayDSP::feedbackAddress), 1.0f);
    EXPECT_EQ(dsp->getParameter(SXStereoDelayDSP::dryWetMixAddress), 0.0f);
    EXPECT_EQ(dsp->getParameter(SXStereoDelayDSP::pingPongAddress), 1.0f);
    // Halfway counts as off: 0.5 reads back as 0.
    dsp->setParameter(SXStereoDelayDSP::pingPongAddress, 0.5f, false);
    EXPECT_EQ(dsp->getParameter(SXStereoDelayDSP::pingPongAddress), 0.0f);
    dsp->setParameter(SXStereoDelayDSP::rampDurationAddress, 0.1f, false);
    EXPECT_NEAR(dsp->getParameter(SXStereoDelayDSP::rampDurationAddress), 0.1f, 1e-6f);
    // The line is sized from the clamped time: 2 s * 44100 = 88200 samples.
    EXPECT_EQ(dsp->core().firstLine.sampleCount, 88200);
}

// The switch and clear reach the lines at the next process, not from the caller's thread.
TEST(SXStereoDelayDSP, SwitchAndClearTakeEffectAtTheNextProcess)
{
    auto dsp = kernel(0.01f, 0.9f, 0.5f, false);
    sxtest::EventKernelRunner runner;
    runner.run(*dsp, leftImpulse(2000));
    dsp->setParameter(SXStereoDelayDSP::pingPongAddress, 1.0f, true);
    EXPECT_EQ(dsp->core().firstLine.feedback, 0.9f) << "not yet";
    // With a 441-frame delay the next echo was due at 2205, which is frame 205 of the coming run,
    // so silence there shows that the lines were emptied.
    dsp->clear();
    const Channels silence(2, std::vector<float>(2000, 0.0f));
    const Channels out = runner.run(*dsp, silence);
    EXPECT_EQ(dsp->core().firstLine.feedback, 0.0f);
    EXPECT_EQ(out, silence) << "the echoes are gone";
    dsp->setParameter(SXStereoDelayDSP::pingPongAddress, 0.0f, true);
    runner.run(*dsp, silence);
    EXPECT_EQ(dsp->core().secondLine.feedback, 0.9f) << "the stored feedback comes back";
}

// The mix is all wet, so a kernel still processing would give out 441 silent frames first. Exact
// equality shows the input is passed on untouched.
TEST(SXStereoDelayDSP, StoppedPassesItsInputThrough)
{
    auto dsp = kernel(0.01f, 0.5f, 0.0f, false);
    dsp->stop();
    sxtest::EventKernelRunner runner;
    const Channels in = sxtest::makeChannels(sxtest::sine(440.0, 0.5), 2, 512);
    EXPECT_EQ(runner.run(*dsp, in), in);
}

using SXStereoDelayGraph = sxtest::EffectGraph;

// A source through chorus and stereo delay: finite, under full scale, and no allocation on
// the render path.
TEST_F(SXStereoDelayGraph, ChainRendersWithoutAllocating)
{
    auto chorus = SXChorus::make(source(sxtest::sine(440.0, 0.5)));
    auto delay = SXStereoDelay::make(chorus, 2.0, 0.05, 0.6, 0.5, true);
    ASSERT_TRUE(delay->internalAU);
    EXPECT_EQ(delay->internalAU->rampDurationAddress(), SXStereoDelayDSP::rampDurationAddress);
    EXPECT_EQ(delay->pingPongParameter->flags(), SXSwitchParameterFlags);
    start(delay);
    const Channels out = render(20);
    const float peak = sxtest::peakLevel(out);
    // The lower bound keeps a silent chain from passing the full-scale check.
    EXPECT_GT(peak, 0.2f);
    EXPECT_LT(peak, 1.0f);
    expectRendersWithoutAllocating();
    EXPECT_NE(SXAudioUnitManager::createInternalEffect("SXStereoDelay"), nullptr);
}

} // namespace
