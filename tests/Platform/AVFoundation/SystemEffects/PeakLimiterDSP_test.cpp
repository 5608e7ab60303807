/*
 * Renders sines through PeakLimiterDSP and judges it by the samples that come out: their peak,
 * their harmonics, their delay and the way the gain recovers. Each test calls prepare first and
 * sets parameters afterwards, and renderThrough then feeds blocks of up to 256 frames, the size
 * prepare was given. The output lags the input by dsp.latency() frames, so windows tied to a point
 * in the input are shifted by that amount.
 */
#include "Platform/AVFoundation/SystemEffects/PeakLimiterDSP.hpp"
#include "SystemEffectSignals.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using sxtest::kSampleRate;

struct CeilingCase {
    const char *name;
    // Linear, while preGain is in decibels: amplitude 0.5 with 20 dB asks for a peak of 5, five
    // times the ceiling.
    double amplitude;
    float preGain;
};

class PeakLimiterCeiling : public testing::TestWithParam<CeilingCase> {};

TEST_P(PeakLimiterCeiling, LoudSineIsHeldAtFullScaleWithoutClipping)
{
    const CeilingCase &c = GetParam();
    PeakLimiterDSP dsp;
    dsp.prepare(kSampleRate, 2, 256);
    dsp.setParameter(PeakLimiterDSP::preGain, c.preGain);
    // Silence first, so the sine starts as a burst the look-ahead has to catch.
    std::vector<float> input(4800, 0.0f);
    const auto tone = sxtest::sine(1000.0, c.amplitude, 48000);
    input.insert(input.end(), tone.begin(), tone.end());
    const auto output = sxtest::renderThrough(dsp, input);

    EXPECT_LE(sxtest::peak(output), 1.0);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(output));
    const auto settled = sxtest::lastFrames(output, 24000);
    // The lower bound catches a limiter that keeps the ceiling by turning the signal down too far.
    EXPECT_GT(sxtest::peak(settled), 0.98);
    // Clipping would put a strong third harmonic on the sine.
    EXPECT_LT(sxtest::magnitudeAt(settled, 3000.0, kSampleRate),
              0.01 * sxtest::magnitudeAt(settled, 1000.0, kSampleRate));

    // Not even the burst's first cycles are flattened against the ceiling.
    const auto onset = std::span<const float>(output).subspan(4800 + dsp.latency(), 480);
    // At 48 kHz a 1 kHz cycle has 48 samples, 7.5 degrees apart, so the window holds ten cycles. A
    // clean sine reaching 1.0 passes 0.999 only at its two crests per cycle, 20 samples in all and
    // under the limit of 24. Amplitude 4 cut off at 1 would sit there for about 400.
    std::size_t atCeiling = 0;
    for (float s : onset) {
        atCeiling += std::fabs(s) > 0.999f;
    }
    EXPECT_LT(atCeiling, onset.size() / 20);
}

INSTANTIATE_TEST_SUITE_P(Levels, PeakLimiterCeiling,
                         testing::Values(CeilingCase{"TwelveDecibelsOver", 4.0, 0.0f},
                                         CeilingCase{"PreGainPushesItOver", 0.5, 20.0f},
                                         CeilingCase{"FortyDecibelsOfPreGain", 1.0, 40.0f}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PeakLimiterDSP, QuietSignalPassesUnchangedAfterTheLookAhead)
{
    PeakLimiterDSP dsp;
    dsp.prepare(kSampleRate, 2, 256);
    const auto input = sxtest::sine(440.0, 0.5, 9600);
    const auto output = sxtest::renderThrough(dsp, input);
    const std::uint32_t latency = dsp.latency();
    // With no attack time set the delay is 0.012 × 48000 = 576 frames.
    EXPECT_EQ(latency, std::uint32_t(std::lround(0.012 * kSampleRate)));
    for (std::size_t i = latency; i < input.size(); i += 7) {
        ASSERT_NEAR(output[i], input[i - latency], 1e-6) << "at " << i;
    }
}

TEST(PeakLimiterDSP, PreGainScalesWhatStaysUnderTheCeiling)
{
    PeakLimiterDSP dsp;
    dsp.prepare(kSampleRate, 2, 256);
    dsp.setParameter(PeakLimiterDSP::preGain, -6.0f);
    const auto output = sxtest::renderThrough(dsp, sxtest::sine(1000.0, 0.5, 9600));
    // Amplitude 0.5 is -6.02 dB, so -12.02 dB is expected. The 4800 frames hold exactly 100
    // cycles, which keeps a partial cycle from skewing the mean square.
    EXPECT_NEAR(sxtest::amplitudeDecibels(sxtest::lastFrames(output, 4800)), 20.0 * std::log10(0.5) - 6.0,
                0.01);
}

TEST(PeakLimiterDSP, GainRecoversWithTheDecayTime)
{
    PeakLimiterDSP dsp;
    dsp.prepare(kSampleRate, 2, 256);
    // 10 ms is 480 frames, short enough for the 9600 quiet frames to show the whole recovery.
    dsp.setParameter(PeakLimiterDSP::decayTime, 0.01f);
    std::vector<float> input = sxtest::sine(1000.0, 4.0, 9600);
    const auto quiet = sxtest::sine(1000.0, 0.5, 9600);
    input.insert(input.end(), quiet.begin(), quiet.end());
    const auto output = sxtest::renderThrough(dsp, input);

    // Just after the loud part the gain is still low; ten decay times later it is back at unity.
    const auto early = std::span<const float>(output).subspan(9600 + dsp.latency() + 48, 96);
    // The window covers 1 to 3 ms after the loud part. Unity gain would give a peak of 0.5, so a
    // peak below 0.4 means the gain is still under 0.8.
    EXPECT_LT(sxtest::peak(early), 0.4);
    EXPECT_NEAR(sxtest::peak(sxtest::lastFrames(output, 2400)), 0.5, 0.005);
}

TEST(PeakLimiterDSP, ShorterAttackShortensTheLatencyAndStillHoldsTheCeiling)
{
    PeakLimiterDSP dsp;
    dsp.prepare(kSampleRate, 2, 256);
    const auto loud = sxtest::sine(1000.0, 2.0, 9600);
    auto output = sxtest::renderThrough(dsp, loud);
    // Set on a running limiter with no new prepare; the latency is read after the next render and
    // must have dropped from 576 to 96 frames.
    dsp.setParameter(PeakLimiterDSP::attackTime, 0.002f);
    const auto after = sxtest::renderThrough(dsp, loud);
    output.insert(output.end(), after.begin(), after.end());
    EXPECT_EQ(dsp.latency(), std::uint32_t(std::lround(0.002 * kSampleRate)));
    // Both renders are joined, so the ceiling also has to hold across the change of look-ahead.
    EXPECT_LE(sxtest::peak(output), 1.0);
}

} // namespace
