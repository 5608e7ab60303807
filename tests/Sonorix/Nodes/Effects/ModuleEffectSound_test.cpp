// The effect kernels over DSP modules by their sound: known signals in, measured properties out.

#include "Sonorix/Nodes/Effects/Distortion/SXClipperDSP.hpp"
#include "Sonorix/Nodes/Effects/Distortion/SXTanhDistortionDSP.hpp"
#include "Sonorix/Nodes/Effects/Dynamics/SXDynamicRangeCompressorDSP.hpp"
#include "Sonorix/Nodes/Effects/SXAmplitudeEnvelopeDSP.hpp"
#include "Sonorix/Nodes/Effects/SXAutoWahDSP.hpp"
#include "Sonorix/Nodes/Effects/SXCombFilterReverbDSP.hpp"
#include "Sonorix/Nodes/Effects/SXPhaserDSP.hpp"
#include "Sonorix/Nodes/Effects/SXPitchShifterDSP.hpp"
#include "Sonorix/Nodes/Effects/SXVariableDelayDSP.hpp"
#include "Sonorix/Nodes/Effects/SXZitaReverbDSP.hpp"
#include "tests/Sonorix/Nodes/support/KernelRender.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <span>

namespace {

using sxtest::Channels;
using sxtest::KernelRunner;

constexpr double rate = 44100.0;

std::span<const float> tail(const std::vector<float> &samples, std::size_t count)
{
    return {samples.data() + samples.size() - count, count};
}

TEST(SXClipperDSP, LimitOneClipsASineAboveFullScaleOnTheSineCurve)
{
    auto kernel = createClipperDSP(1, rate);
    kernel->setParameter(SXClipperDSP::limit, 1.0f, true);
    const Channels in{sxtest::sine(4410, 100.0, rate, 1.5)};
    const Channels out = KernelRunner(*kernel).run(in);
    for (std::size_t i = 0; i < in[0].size(); ++i) {
        const double x = in[0][i];
        const double expected =
            std::abs(x) >= 1.0 ? std::copysign(1.0, x) : std::sin(std::numbers::pi * x / 2.0);
        ASSERT_NEAR(out[0][i], expected, 1e-6) << i;
    }
}

TEST(SXTanhDistortionDSP, DefaultsGiveAnOddTanhCurve)
{
    auto kernel = createTanhDistortionDSP(2, rate);
    Channels in(2, std::vector<float>(400));
    for (std::size_t i = 0; i < 400; ++i) {
        in[0][i] = float(i) / 200.0f - 1.0f;
        in[1][i] = -in[0][i];
    }
    const Channels out = KernelRunner(*kernel).run(in);
    for (std::size_t i = 0; i < 400; ++i) {
        const double x = in[0][i];
        ASSERT_NEAR(out[0][i], 0.30517578 * std::tanh(13.1072 * x), 1e-6) << x;
        ASSERT_FLOAT_EQ(out[1][i], -out[0][i]) << x;
    }
}

TEST(SXDynamicRangeCompressorDSP, RatioOneLeavesTheSignalAndMeasuresNoChange)
{
    auto kernel = createDynamicRangeCompressorDSP(2, rate);
    kernel->setParameter(SXDynamicRangeCompressorDSP::threshold, -40.0f, true);
    const Channels in(2, sxtest::sine(8192, 441.0, rate, 0.8));
    KernelRunner runner(*kernel);
    const Channels out = runner.run(in, true);
    for (std::size_t c = 0; c < 2; ++c) {
        for (std::size_t i = 0; i < in[c].size(); ++i) {
            ASSERT_NEAR(out[c][i], in[c][i], 1e-6) << i;
        }
    }
    EXPECT_EQ(kernel->getParameter(SXDynamicRangeCompressorDSP::compressionAmount), 0.0f);

    // A real ratio compresses, and the amount is measured even in place.
    kernel->setParameter(SXDynamicRangeCompressorDSP::ratio, 10.0f, true);
    const Channels squeezed = runner.run(in, true);
    const float amount = kernel->getParameter(SXDynamicRangeCompressorDSP::compressionAmount);
    EXPECT_LT(sxtest::rms(tail(squeezed[0], 2048)), 0.5 * sxtest::rms(tail(in[0], 2048)));
    double difference = 0;
    for (std::size_t i = in[0].size() - 512; i < in[0].size(); ++i) {
        difference +=
            std::abs(double(in[0][i]) - squeezed[0][i]) + std::abs(double(in[1][i]) - squeezed[1][i]);
    }
    EXPECT_NEAR(amount, difference / 1024.0, 1e-4) << "the mean |x − y| of the last block";

    kernel->stop();
    runner.run(in);
    EXPECT_EQ(kernel->getParameter(SXDynamicRangeCompressorDSP::compressionAmount), 0.0f);
}

TEST(SXAmplitudeEnvelopeDSP, SilentUntilStartedThenHoldsTheSustainLevel)
{
    auto kernel = createAmplitudeEnvelopeDSP(2, rate);
    kernel->reset();
    KernelRunner runner(*kernel);
    const Channels ones = sxtest::constant(2, 8820, 1.0f);
    EXPECT_EQ(sxtest::peak(runner.run(ones)[0]), 0.0) << "never started";

    kernel->setParameter(SXAmplitudeEnvelopeDSP::sustainLevel, 0.5f, true);
    kernel->setParameter(SXAmplitudeEnvelopeDSP::attackDuration, 0.01f, true);
    kernel->setParameter(SXAmplitudeEnvelopeDSP::decayDuration, 0.01f, true);
    kernel->start();
    const Channels held = runner.run(sxtest::constant(2, 22050, 1.0f));
    for (std::size_t c = 0; c < 2; ++c) {
        EXPECT_NEAR(sxtest::mean(tail(held[c], 1000)), 0.5, 1e-3) << "half the input";
    }
    EXPECT_EQ(held[0], held[1]) << "one envelope for every channel";

    kernel->stop();
    const Channels released = runner.run(sxtest::constant(2, 22050, 1.0f));
    EXPECT_LT(sxtest::peak(tail(released[0], 1000)), 0.01) << "released toward silence while stopped";
    EXPECT_LT(sxtest::peak(tail(released[0], 100)), sxtest::peak(tail(released[0], 1000)));
}

TEST(SXVariableDelayDSP, AQuarterSecondDelaysBy11025Samples)
{
    auto kernel = createVariableDelayDSP(2, rate);
    kernel->setParameter(SXVariableDelayDSP::time, 0.25f, true);
    Channels in = sxtest::constant(2, 16384, 0.0f);
    in[0][100] = 1.0f;
    in[1][200] = 1.0f;
    KernelRunner runner(*kernel);
    const Channels out = runner.run(in);
    for (std::size_t c = 0; c < 2; ++c) {
        const auto loudest = std::max_element(out[c].begin(), out[c].end());
        EXPECT_EQ(loudest - out[c].begin(), (c == 0 ? 100 : 200) + 11025) << c;
        EXPECT_NEAR(*loudest, 1.0f, 1e-6);
    }

    // Clear empties both lines at the next render: an impulse already in them never comes out.
    Channels impulse = sxtest::constant(2, 512, 0.0f);
    impulse[0][0] = impulse[1][0] = 1.0f;
    runner.run(impulse);
    kernel->clear();
    const Channels after = runner.run(sxtest::constant(2, 16384, 0.0f));
    EXPECT_EQ(sxtest::peak(after[0]), 0.0);
    EXPECT_EQ(sxtest::peak(after[1]), 0.0);
}

TEST(SXZitaReverbDSP, MixZeroPassesTheInputAndDefaultsAreWet)
{
    auto kernel = createZitaReverbDSP(2, rate);
    const Channels in{sxtest::sine(20000, 441.0, rate, 0.5), sxtest::sine(20000, 661.5, rate, 0.5)};
    kernel->setParameter(SXZitaReverbDSP::dryWetMix, 0.0f, true);
    const Channels dry = KernelRunner(*kernel).run(in);
    // The module fades its output gain in from 0 (a pole at 0.999); once it is there, only the
    // input is left.
    for (std::size_t c = 0; c < 2; ++c) {
        for (std::size_t i = 16384; i < in[c].size(); ++i) {
            // The float smoother settles within about 3e-5 of unity gain.
            ASSERT_NEAR(dry[c][i], in[c][i], 1e-4) << c << " " << i;
        }
    }

    auto wet = createZitaReverbDSP(2, rate);
    const Channels reverberated = KernelRunner(*wet).run(in);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(reverberated[0]));
    EXPECT_GT(sxtest::rms(tail(reverberated[0], 4096)), 1e-3) << "a tail";
}

TEST(SXZitaReverbDSP, AnImpulseOnBothChannelsComesOutDecorrelated)
{
    // A mono impulse after the gain's glide; two seconds of the wet response on each side.
    constexpr std::size_t start = 20000, length = 88200;
    auto kernel = createZitaReverbDSP(2, rate);
    Channels in = sxtest::constant(2, start + length, 0.0f);
    in[0][start] = in[1][start] = 1.0f;
    const Channels out = KernelRunner(*kernel).run(in);
    const std::span<const float> left = tail(out[0], length), right = tail(out[1], length);
    double lr = 0.0, ll = 0.0, rr = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        lr += double(left[i]) * right[i];
        ll += double(left[i]) * left[i];
        rr += double(right[i]) * right[i];
    }
    ASSERT_GT(ll, 0.0);
    ASSERT_GT(rr, 0.0);
    // Measured −0.003: the sides share one row of the mixing matrix and differ in another.
    EXPECT_LT(std::fabs(lr / std::sqrt(ll * rr)), 0.1);
    EXPECT_NEAR(ll / rr, 1.0, 0.5) << "both sides carry the tail";
}

/// The first frequency at which the phaser's four all-passes, held at one sweep position,
/// turn the phase by half a turn: there the dry half and the wet half cancel.
double firstPhaserNotch(double minimum, double width, double ratio, double sampleRate)
{
    const double R = std::exp(-std::numbers::pi * width / sampleRate);
    double previous = 0.0, unwrapped = 0.0;
    for (double f = 1.0; f < sampleRate / 2.0; f += 0.01) {
        const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * f / sampleRate);
        std::complex<double> h = 1.0;
        for (int k = 1; k <= 4; ++k) {
            const double c = std::cos(2.0 * std::numbers::pi * std::pow(ratio, k) * minimum / sampleRate);
            h *= (R * R - 2.0 * R * c * z1 + z1 * z1) / (1.0 - 2.0 * R * c * z1 + R * R * z1 * z1);
        }
        const double phase = std::arg(h);
        double step = phase - previous;
        step -= 2.0 * std::numbers::pi * std::round(step / (2.0 * std::numbers::pi));
        unwrapped += step;
        previous = phase;
        if (unwrapped <= -std::numbers::pi)
            return f;
    }
    return 0.0;
}

TEST(SXPhaserDSP, HeldStillItNotchesWhereItsAllPassesTurnHalfATurn)
{
    // No span between the notch frequencies: the sweep stands at 1 kHz whatever the LFO does.
    const double notch = firstPhaserNotch(1000.0, 1000.0, 1.5, rate);
    ASSERT_GT(notch, 100.0);
    const auto gainAt = [](double frequency) {
        auto kernel = createPhaserDSP(1, rate);
        kernel->setParameter(SXPhaserDSP::notchMinimumFrequency, 1000.0f, true);
        kernel->setParameter(SXPhaserDSP::notchMaximumFrequency, 1000.0f, true);
        kernel->setParameter(SXPhaserDSP::vibratoMode, 0.0f, true); // half dry, half wet
        const Channels in{sxtest::sine(22050, frequency, rate, 0.5)};
        const Channels out = KernelRunner(*kernel).run(in);
        return sxtest::decibels(sxtest::rms(tail(out[0], 11025)) / sxtest::rms(tail(in[0], 11025)));
    };
    EXPECT_LT(gainAt(notch), -40.0) << notch << " Hz";
    EXPECT_GT(gainAt(notch / std::sqrt(2.0)), -15.0) << "half an octave below";
    EXPECT_GT(gainAt(notch * std::sqrt(2.0)), -15.0) << "half an octave above";
}

// One channel feeds both sides of a stereo module and keeps its left output.
TEST(SXStereoModuleDSP, ASingleChannelFeedsBothInputs)
{
    const Channels in{sxtest::sine(20000, 441.0, rate, 0.5)};
    auto mono = createZitaReverbDSP(1, rate);
    mono->setParameter(SXZitaReverbDSP::dryWetMix, 0.0f, true);
    const Channels out = KernelRunner(*mono).run(in);
    for (std::size_t i = 16384; i < in[0].size(); ++i) {
        ASSERT_NEAR(out[0][i], in[0][i], 1e-4) << i;
    }
    auto phaser = createPhaserDSP(1, rate);
    const Channels phased = KernelRunner(*phaser).run(in);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(phased[0]));
    EXPECT_GT(sxtest::rms(phased[0]), 0.05);
}

TEST(SXEffectDSP, RampDurationOfAKernelWithoutARateReadsBackZero)
{
    // Never initialised: no rate to turn the ramp's samples into seconds.
    SXPhaserDSP phaser;
    EXPECT_EQ(phaser.getParameter(SXPhaserDSP::rampDuration), 0.0f);
    SXZitaReverbDSP zita;
    zita.setParameter(SXZitaReverbDSP::rampDuration, 0.5f, true);
    EXPECT_EQ(zita.getParameter(SXZitaReverbDSP::rampDuration), 0.0f);
    // With a rate, the read-back is the whole samples set.
    auto kernel = createPhaserDSP(1, rate);
    kernel->setParameter(SXPhaserDSP::rampDuration, 0.5f, true);
    EXPECT_FLOAT_EQ(kernel->getParameter(SXPhaserDSP::rampDuration), 0.5f);
}

TEST(SXAutoWahDSP, TheModuleTakesTheMixInPercent)
{
    auto kernel = createAutoWahDSP(1, rate);
    auto &wah = static_cast<SXAutoWahDSP &>(*kernel);
    KernelRunner runner(*kernel);
    kernel->setParameter(SXAutoWahDSP::mix, 1.5f, true);
    runner.run(sxtest::constant(1, 16, 0.0f));
    EXPECT_EQ(*wah.leftModule()->wet_dry, 100.0f);
    kernel->setParameter(SXAutoWahDSP::mix, 0.0f, true);
    runner.run(sxtest::constant(1, 16, 0.0f));
    EXPECT_EQ(*wah.leftModule()->wet_dry, 0.0f);
}

TEST(SXPitchShifterDSP, TwelveSemitonesDoubleASine)
{
    auto kernel = createPitchShifterDSP(1, rate);
    kernel->setParameter(SXPitchShifterDSP::shift, 12.0f, true);
    const Channels out = KernelRunner(*kernel).run({sxtest::sine(44100, 441.0, rate, 0.5)});
    const auto steady = tail(out[0], 22050);
    // The taps restart every window, so the phase jumps a little: the tone is near, not at, 882 Hz.
    EXPECT_NEAR(sxtest::zeroCrossingFrequency(steady, rate), 882.0, 0.03 * 882.0);
    EXPECT_LT(sxtest::magnitudeAt(steady, 441.0, rate), 0.01) << "none of the original left";
    EXPECT_NEAR(sxtest::rms(steady), 0.5 / std::sqrt(2.0), 0.05);
}

// Window and crossfade of 0 are in range; the shifter still gets at least one sample of each.
TEST(SXPitchShifterDSP, ZeroWindowAndCrossfadeStayFinite)
{
    auto kernel = createPitchShifterDSP(2, rate);
    kernel->setParameter(SXPitchShifterDSP::windowSize, 0.0f, true);
    kernel->setParameter(SXPitchShifterDSP::crossfade, 0.0f, true);
    const Channels out = KernelRunner(*kernel).run(Channels(2, sxtest::sine(4096, 441.0, rate, 0.5)));
    for (const auto &channel : out) {
        EXPECT_TRUE(sxtest::allFiniteAndNormal(channel));
    }
    EXPECT_EQ(kernel->getParameter(SXPitchShifterDSP::windowSize), 0.0f);
    EXPECT_EQ(kernel->getParameter(SXPitchShifterDSP::crossfade), 0.0f);
}

// A negative reverberation time would give a loop gain above 1: it is raised to 0. Above 10 s
// the comb takes what it is given.
TEST(SXCombFilterReverbDSP, NegativeTimesBecomeZeroAndLongOnesReachTheModules)
{
    auto kernel = createCombFilterReverbDSP(2, rate);
    auto &comb = static_cast<SXCombFilterReverbDSP &>(*kernel);
    kernel->setParameter(SXCombFilterReverbDSP::reverbDuration, -1.0f, true);
    EXPECT_EQ(kernel->getParameter(SXCombFilterReverbDSP::reverbDuration), 0.0f);
    KernelRunner runner(*kernel);
    const Channels out = runner.run(Channels(2, sxtest::sine(44100, 441.0, rate, 0.5)));
    EXPECT_LE(sxtest::peak(out[0]), 0.5 + 1e-6) << "bounded";
    EXPECT_LE(sxtest::peak(out[1]), 0.5 + 1e-6);

    kernel->setParameter(SXCombFilterReverbDSP::reverbDuration, 12.0f, true);
    runner.run(sxtest::constant(2, 16, 0.0f));
    EXPECT_EQ(comb.leftModule()->rev_time, 12.0f);
    EXPECT_EQ(comb.rightModule()->rev_time, 12.0f);
}

// The loop time is the one handed over before init; later ones wait for the next init.
TEST(SXCombFilterReverbDSP, TheLoopTimeTakesEffectAtTheNextInit)
{
    auto kernel = createCombFilterReverbDSP(1, rate);
    auto &comb = static_cast<SXCombFilterReverbDSP &>(*kernel);
    EXPECT_EQ(comb.leftModule()->size, 4410u);
    kernel->initializeConstant(0.05f);
    EXPECT_EQ(comb.leftModule()->size, 4410u);
    kernel->init(1, rate);
    EXPECT_EQ(comb.leftModule()->size, 2205u);
}

} // namespace
