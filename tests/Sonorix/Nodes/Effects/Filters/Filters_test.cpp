// The sound of the first-order filters and the DC blocker, measured on their kernels.

#include "Sonorix/Nodes/Effects/Filters/SXDCBlockDSP.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXToneComplementFilterDSP.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXToneFilterDSP.hpp"
#include "tests/Sonorix/Nodes/support/KernelRender.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <span>

namespace {

using sxtest::Channels;
using sxtest::KernelRunner;

// At this rate the skips used below are round times: 2,205 frames are 0.05 s, 4,410 are 0.1 s and
// 22,050 are 0.5 s.
constexpr double rate = 44100.0;

// The expected linear gain at this file's rate, for comparison with the levels measured on the
// kernel.
double toneGain(double frequency, double halfPowerPoint)
{
    return sxtest::firstOrderLowPassGain(frequency, halfPowerPoint, rate);
}

/// An exponential sweep and its instantaneous frequency.
struct Sweep {
    // The sweep covers a ratio of 150 in 4 s, which is 176,400 frames at 44.1 kHz.
    static constexpr double f0 = 100.0, f1 = 15000.0, seconds = 4.0;
    std::vector<float> samples;
    // The phase is the integral of the rising frequency, not frequency times time, which would
    // make the tone climb faster than `frequencyAt` says. It is summed up in double because it
    // passes through nearly 12,000 cycles, too many for a float to keep precise.
    Sweep() : samples(std::size_t(seconds * rate))
    {
        const double k = std::log(f1 / f0);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const double t = double(i) / rate;
            const double phase =
                2.0 * std::numbers::pi * f0 * seconds / k * (std::exp(k * t / seconds) - 1.0);
            samples[i] = float(0.5 * std::sin(phase));
        }
    }
    // Takes a fractional frame, so the middle of a window can be asked for. Halfway, at frame
    // 88,200, it gives 100·√150, about 1,225 Hz.
    static double frequencyAt(double frame) { return f0 * std::pow(f1 / f0, frame / rate / seconds); }
};

// Both spans should cover the same frames, and the input must not be silent, since its level is
// the divisor.
double windowGainDecibels(std::span<const float> in, std::span<const float> out)
{
    return sxtest::decibels(sxtest::rms(out) / sxtest::rms(in));
}

// Measures the whole curve from one render: each window of the sweep stands for the frequency at
// its middle, and its level change is compared with the formula there.
TEST(SXToneFilterDSP, SweptSineFollowsTheFirstOrderLowPassResponse)
{
    for (const double cutoff : {300.0, 1000.0, 4000.0}) {
        SCOPED_TRACE(cutoff);
        auto kernel = createToneFilterDSP(1, rate);
        kernel->setParameter(0, float(cutoff), true);
        const Sweep sweep;
        const Channels out = KernelRunner(*kernel).run({sweep.samples});
        ASSERT_TRUE(sxtest::allFiniteAndNormal(out[0]));
        constexpr std::size_t window = 2048;
        // Starts at the second window, leaving out the filter's start-up, and stops before a
        // window that would run past the end. Within one window the frequency rises by about 6%,
        // which the 0.25 dB tolerance has to absorb.
        for (std::size_t start = window; start + window <= sweep.samples.size(); start += window) {
            const double f = Sweep::frequencyAt(double(start) + window / 2.0);
            const std::span<const float> in(sweep.samples.data() + start, window);
            const std::span<const float> filtered(out[0].data() + start, window);
            EXPECT_NEAR(windowGainDecibels(in, filtered), sxtest::decibels(toneGain(f, cutoff)), 0.25)
                << f << " Hz";
        }
    }
}

TEST(SXToneFilterDSP, HalfPowerPointIsThreeDecibelsDown)
{
    auto kernel = createToneFilterDSP(1, rate);
    kernel->setParameter(0, 2000.0f, true);
    const auto in = sxtest::sine(44100, 2000.0, rate);
    const Channels out = KernelRunner(*kernel).run({in});
    const std::span<const float> settled(out[0].data() + 4410, out[0].size() - 4410);
    // Half the power is 10·log10(0.5) = -3.01 dB. The input's level may be taken over its full
    // length, as a steady sine has the same one throughout.
    EXPECT_NEAR(sxtest::decibels(sxtest::rms(settled) / sxtest::rms(in)), -3.01, 0.05);
}

TEST(SXToneFilterDSP, StoppedIsBypassedSampleForSampleAndStartedFiltersAgain)
{
    auto kernel = createToneFilterDSP(2, rate);
    KernelRunner runner(*kernel);
    // Two different tones, so exchanged channels would be noticed in the bypass comparison.
    const Channels tone = {sxtest::sine(4096, 8000.0, rate), sxtest::sine(4096, 9000.0, rate)};
    kernel->stop();
    EXPECT_EQ(runner.run(tone), tone);
    EXPECT_EQ(runner.run(tone, true), tone) << "in place as well";
    kernel->start();
    const Channels filtered = runner.run(tone);
    for (std::size_t c = 0; c < 2; ++c) {
        EXPECT_LT(sxtest::rms(filtered[c]), 0.5 * sxtest::rms(tone[c])) << "8 and 9 kHz well above 1 kHz";
    }
}

TEST(SXToneFilterDSP, AChangeMadeWhileStoppedIsInPlaceWhenStarted)
{
    auto kernel = createToneFilterDSP(1, rate);
    // Address 1 is the ramp duration of this one-parameter kernel.
    kernel->setParameter(1, 0.0f, false); // jumps
    KernelRunner runner(*kernel);
    kernel->stop();
    kernel->setParameter(0, 100.0f, false);
    // Rendering while stopped lets the kernel take the change in. The block is silent because only
    // the parameter matters here.
    runner.run({std::vector<float>(64, 0.0f)});
    EXPECT_EQ(kernel->getParameter(0), 100.0f);
    kernel->start();
    const Channels out = runner.run({sxtest::sine(22050, 5000.0, rate)});
    const std::span<const float> settled(out[0].data() + 2205, out[0].size() - 2205);
    // The divisor is the level of a sine of amplitude 1. A filter still on its former cutoff would
    // leave far more of the 5 kHz tone than the 100 Hz setting does.
    EXPECT_NEAR(sxtest::decibels(sxtest::rms(settled) / (1.0 / std::sqrt(2.0))),
                sxtest::decibels(toneGain(5000.0, 100.0)), 0.1);
}

// Each channel filters on its own: three channels come out as three separate mono filters.
TEST(FilterChannels, EveryChannelKeepsItsOwnState)
{
    // The channels differ in pitch and level and the last is silent, so anything leaking across
    // from a neighbour shows up.
    const Channels in = {sxtest::sine(2048, 300.0, rate), sxtest::sine(2048, 5000.0, rate, 0.8),
                         std::vector<float>(2048, 0.0f)};
    auto stereoPlus = createToneFilterDSP(3, rate);
    const Channels together = KernelRunner(*stereoPlus).run(in);
    for (std::size_t c = 0; c < in.size(); ++c) {
        auto mono = createToneFilterDSP(1, rate);
        EXPECT_EQ(together[c], KernelRunner(*mono).run({in[c]})[0]) << "channel " << c;
    }
    EXPECT_EQ(sxtest::peak(together[2]), 0.0) << "a silent channel stays silent";
}

// A stream whose lists carry fewer buffers than the kernel's channels is rendered on the
// buffers that are there.
TEST(FilterChannels, FewerBuffersThanChannelsTouchesOnlyThoseBuffers)
{
    // Four channels are promised and one buffer is delivered; the run has to return that one
    // buffer and nothing more.
    auto kernel = createToneFilterDSP(4, rate);
    const Channels out = KernelRunner(*kernel).run({std::vector<float>(256, 1.0f)});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(out[0]));
}

TEST(SXToneComplementFilterDSP, RemovesAConstantAndPassesHighFrequencies)
{
    auto kernel = createToneComplementFilterDSP(2, rate);
    kernel->setParameter(0, 100.0f, true);
    KernelRunner runner(*kernel);
    // 0.2 s is more than a hundred time constants of a 100 Hz first-order filter, so the step has
    // ample time to die out.
    const Channels dc = runner.run(sxtest::constant(2, 8820, 1.0f));
    for (const auto &channel : dc) {
        EXPECT_NEAR(channel[0], 1.0f, 0.02f) << "the step passes at first";
        EXPECT_LT(std::fabs(channel.back()), 1e-3f) << "then decays to nothing";
    }
    // A new kernel, so nothing left over from the constant enters this measurement.
    auto fresh = createToneComplementFilterDSP(1, rate);
    fresh->setParameter(0, 100.0f, true);
    const auto high = sxtest::sine(8820, 10000.0, rate);
    const Channels out = KernelRunner(*fresh).run({high});
    EXPECT_NEAR(sxtest::decibels(sxtest::rms(out[0]) / sxtest::rms(high)), 0.0, 0.1);
    const auto low = sxtest::sine(44100, 20.0, rate);
    auto lowKernel = createToneComplementFilterDSP(1, rate);
    lowKernel->setParameter(0, 1000.0f, true);
    const Channels lowOut = KernelRunner(*lowKernel).run({low});
    // For a first-order high-pass, 20 Hz against 1 kHz is a factor of about 0.02, or -34 dB, which
    // leaves some room below the limit of -30.
    EXPECT_LT(sxtest::decibels(sxtest::rms(lowOut[0]) / sxtest::rms(low)), -30.0) << "20 Hz, 1 kHz point";
}

// The expected output is 1, 0.99, 0.9801 and so on, about 0.86 by the sixteenth sample. The first
// sample has to pass in full, so the filter may not start out adapted to the offset.
TEST(SXDCBlockDSP, StepDecaysByTheFixedPoleFromTheFirstSample)
{
    auto kernel = createDCBlockDSP(2, rate);
    const Channels out = KernelRunner(*kernel).run(sxtest::constant(2, 16, 1.0f));
    for (const auto &channel : out) {
        float expected = 1.0f;
        for (const float sample : channel) {
            EXPECT_NEAR(sample, expected, 1e-6f);
            expected *= 0.99f;
        }
    }
}

TEST(SXDCBlockDSP, RemovesAnOffsetAndKeepsTheSignal)
{
    auto kernel = createDCBlockDSP(1, rate);
    auto in = sxtest::sine(44100, 440.0, rate, 0.5);
    for (float &sample : in) {
        sample += 0.3f;
    }
    const Channels out = KernelRunner(*kernel).run({in});
    // The second half-second holds exactly 220 cycles of 440 Hz. The sine therefore averages to
    // zero, and any mean that remains is offset.
    const std::span<const float> settled(out[0].data() + 22050, 22050);
    EXPECT_NEAR(sxtest::mean(settled), 0.0, 1e-3);
    EXPECT_NEAR(sxtest::magnitudeAt(settled, 440.0, rate), 0.5, 0.01);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(out[0]));
}

TEST(SXDCBlockDSP, StoppedPassesTheOffset)
{
    auto kernel = createDCBlockDSP(1, rate);
    kernel->stop();
    const Channels in = sxtest::constant(1, 512, 0.3f);
    EXPECT_EQ(KernelRunner(*kernel).run(in), in);
    EXPECT_EQ(kernel->getParameter(0), 0.0f) << "no parameters";
}

// Multiplying by 0.99 per sample, the DC blocker's tail falls below the smallest normal float
// after about 8,700 frames, well inside the 20,000 rendered. It must then go straight to 0: a tail
// lingering on denormal values fails the first check, one that never ends fails the second.
TEST(FilterChannels, AnImpulseDecaysIntoSilenceWithoutDenormals)
{
    std::vector<float> impulse(20000, 0.0f);
    impulse[0] = 1.0f;
    for (const auto factory : {&createToneFilterDSP, &createToneComplementFilterDSP, &createDCBlockDSP}) {
        auto kernel = factory(1, rate);
        const Channels out = KernelRunner(*kernel).run({impulse});
        EXPECT_TRUE(sxtest::allFiniteAndNormal(out[0]));
        EXPECT_EQ(out[0].back(), 0.0f);
    }
}

} // namespace
