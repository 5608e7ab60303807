#include "Sonorix/DSP/BandLimitedOscillators.hpp"

#include "MonoModule.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using Saw = sxtest::MonoModule<sp_blsaw, sp_blsaw_create, sp_blsaw_init, sp_blsaw_compute, sp_blsaw_destroy>;
using Pulse =
    sxtest::MonoModule<sp_blsquare, sp_blsquare_create, sp_blsquare_init, sp_blsquare_compute, sp_blsquare_destroy>;
using Triangle = sxtest::MonoModule<sp_bltriangle, sp_bltriangle_create, sp_bltriangle_init, sp_bltriangle_compute,
                                    sp_bltriangle_destroy>;

constexpr double kPi = std::numbers::pi;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

template <class Module> std::vector<float> run(Module &m, std::size_t count)
{
    return m.process(std::vector<float>(count, 0.0f));
}

template <class Module> std::vector<float> render(float freq, float amp, std::size_t count, int rate = 44100)
{
    Module m(rate);
    *m->freq = freq;
    *m->amp = amp;
    return run(m, count);
}

std::span<const float> window(const std::vector<float> &x, std::size_t from, std::size_t count)
{
    return std::span<const float>(x).subspan(from, count);
}

TEST(BandLimitedOscillators, FirstOutputIsZero)
{
    EXPECT_EQ(render<Saw>(1000.0f, 1.0f, 1)[0], 0.0f);
    EXPECT_EQ(render<Pulse>(1000.0f, 1.0f, 1)[0], 0.0f);
    EXPECT_EQ(render<Triangle>(1000.0f, 1.0f, 1)[0], 0.0f);
}

TEST(BandLimitedOscillators, HarmonicsFollowTheIdealWaveforms)
{
    // 441 Hz at 44.1 kHz: 100 samples a period, so a second of output holds whole periods.
    // The parabola's difference loses sinc(k f / R) and the triangle's sum gains its inverse:
    // under 0.2 dB at the tenth harmonic, so 0.5 dB holds the ideal series.
    constexpr double f = 441.0, R = 44100.0;
    constexpr float A = 0.7f;
    struct Case {
        const char *name;
        std::vector<float> output;
        int step; // 1: every harmonic, 2: odd ones only
        double (*ideal)(int k);
    };
    const Case cases[] = {
        {"saw", render<Saw>(f, A, 64100), 1, [](int k) { return 2.0 * A / (kPi * k); }},
        {"pulse", render<Pulse>(f, A, 64100), 2, [](int k) { return 4.0 * A / (kPi * k); }},
        {"triangle", render<Triangle>(f, A, 64100), 2, [](int k) { return 8.0 * A / (kPi * kPi * k * k); }},
    };
    for (const Case &c : cases) {
        const auto steady = window(c.output, 20000, 44100); // the triangle's leak settles first
        for (int k = 1; k <= 10; k += c.step) {
            const double level = sxtest::magnitudeAt(steady, k * f, R);
            EXPECT_NEAR(20.0 * std::log10(level / c.ideal(k)), 0.0, 0.5) << c.name << " harmonic " << k;
        }
    }
}

TEST(BandLimitedOscillators, SawAtAHundredthOfTheRateRepeatsEveryHundredSamples)
{
    constexpr float A = 0.8f;
    const auto y = render<Saw>(441.0f, A, 2001);
    for (std::size_t n = 1; n + 100 < y.size(); ++n)
        ASSERT_NEAR(y[n + 100], y[n], 1e-5f) << n;
    EXPECT_LE(sxtest::peak(y), A * (1.0f + 1e-5f));
    EXPECT_GT(sxtest::peak(y), 0.95f * A);
}

TEST(BandLimitedOscillators, PulseWidth)
{
    auto pulse = [](float width, std::size_t count) {
        Pulse m;
        *m->freq = 441.0f;
        *m->width = width;
        return run(m, count);
    };
    const auto half = pulse(0.5f, 44200);
    EXPECT_NEAR(sxtest::mean(window(half, 100, 44100)), 0.0, 1e-4) << "no DC after the first period";
    EXPECT_GT(sxtest::rms(window(half, 100, 44100)), 0.9);

    EXPECT_EQ(sxtest::peak(pulse(0.0f, 4410)), 0.0) << "the delayed copy is the sawtooth itself";
    // A delay of one whole period: what remains is the float rounding of the phase.
    EXPECT_LT(sxtest::peak(window(pulse(1.0f, 4410), 101, 4309)), 1e-3);
}

TEST(BandLimitedOscillators, LowFrequenciesRunAtTheFloor)
{
    constexpr float floor = 23.4489f;
    EXPECT_EQ(render<Pulse>(10.0f, 1.0f, 20000), render<Pulse>(floor, 1.0f, 20000));

    const auto low = render<Triangle>(10.0f, 1.0f, 20000);
    const auto atFloor = render<Triangle>(floor, 1.0f, 20000);
    const double scale = 10.0 / floor; // only the gain follows the frequency given
    const double tolerance = 1e-5 * sxtest::peak(atFloor);
    for (std::size_t n = 0; n < low.size(); ++n)
        ASSERT_NEAR(low[n], atFloor[n] * scale, tolerance) << n;
    EXPECT_GT(sxtest::peak(low), 0.3);
}

TEST(BandLimitedOscillators, RatesAboveTheLimitComputeAt192kHz)
{
    EXPECT_EQ(render<Saw>(1920.0f, 1.0f, 1000, 250000), render<Saw>(1920.0f, 1.0f, 1000, 192000));
    EXPECT_EQ(render<Pulse>(1920.0f, 1.0f, 1000, 250000), render<Pulse>(1920.0f, 1.0f, 1000, 192000));
    EXPECT_EQ(render<Triangle>(1920.0f, 1.0f, 1000, 250000), render<Triangle>(1920.0f, 1.0f, 1000, 192000));
    // And at 192 kHz 1920 Hz is a period of 100 samples.
    const auto y = render<Saw>(1920.0f, 1.0f, 1000, 250000);
    EXPECT_NEAR(y[850], y[750], 1e-5f);
}

TEST(BandLimitedOscillators, ArgsHoldTheParameterAddressesInDeclarationOrder)
{
    Pulse pulse;
    ASSERT_EQ(pulse->arg_count, 3);
    EXPECT_EQ(pulse->args[0], &pulse->dsp->freq);
    EXPECT_EQ(pulse->args[1], &pulse->dsp->amp);
    EXPECT_EQ(pulse->args[2], &pulse->dsp->width);
    EXPECT_EQ(pulse->freq, pulse->args[0]);
    EXPECT_EQ(pulse->amp, pulse->args[1]);
    EXPECT_EQ(pulse->width, pulse->args[2]);
    EXPECT_EQ(*pulse->freq, 440.0f);
    EXPECT_EQ(*pulse->amp, 1.0f);
    EXPECT_EQ(*pulse->width, 0.5f);

    Saw saw;
    Triangle triangle;
    ASSERT_EQ(saw->arg_count, 2);
    ASSERT_EQ(triangle->arg_count, 2);
    EXPECT_EQ(saw->args[0], &saw->dsp->freq);
    EXPECT_EQ(saw->args[1], &saw->dsp->amp);
    EXPECT_EQ(triangle->args[0], &triangle->dsp->freq);
    EXPECT_EQ(triangle->args[1], &triangle->dsp->amp);

    // Writing through the list is writing the parameter.
    *saw->args[1] = 0.0f;
    EXPECT_EQ(sxtest::peak(run(saw, 1000)), 0.0);
}

TEST(BandLimitedOscillators, InitAgainClearsTheStateInPlace)
{
    // A voice restarting on the render thread: same memory, fresh state, same sound.
    Pulse pulse;
    *pulse->freq = 300.0f;
    const auto first = run(pulse, 512);
    const auto *state = pulse->dsp;
    ASSERT_EQ(sp_blsquare_init(pulse.context(), pulse.record()), SP_OK);
    EXPECT_EQ(pulse->dsp, state);
    EXPECT_EQ(*pulse->freq, 440.0f);
    *pulse->freq = 300.0f;
    EXPECT_EQ(run(pulse, 512), first);
}

TEST(BandLimitedOscillators, SawWithoutAFinitePeriodIsSilentAndRecovers)
{
    for (float bad : {0.0f, kNaN, kInf, -kInf}) {
        Saw saw;
        *saw->freq = 441.0f;
        run(saw, 137);
        *saw->freq = bad;
        EXPECT_EQ(sxtest::peak(run(saw, 1000)), 0.0) << bad;
        EXPECT_TRUE(std::isfinite(saw->dsp->phase) && std::isfinite(saw->dsp->square)) << bad;
        *saw->freq = 441.0f;
        const auto y = run(saw, 400);
        EXPECT_TRUE(sxtest::allFiniteAndNormal(y)) << bad;
        EXPECT_NEAR(y[350], y[250], 1e-5f) << bad;
    }
}

TEST(BandLimitedOscillators, PulseAndTriangleAfterANonFiniteFrequencyAreSilentAndRecover)
{
    // One sample at +inf once left NaN in the phase for good. A second at 440 Hz afterwards
    // must hold its fundamental at the ideal series' level (first harmonic 4A/pi and 8A/pi^2).
    constexpr double R = 44100.0, f = 440.0;
    auto check = [&](auto &m, float bad, double fundamental) {
        *m->freq = 440.0f;
        run(m, 1000);
        *m->freq = bad;
        EXPECT_EQ(sxtest::peak(run(m, 1)), 0.0) << bad;
        EXPECT_EQ(sxtest::peak(run(m, 500)), 0.0) << bad;
        *m->freq = 440.0f;
        const auto y = run(m, 44100);
        ASSERT_TRUE(sxtest::allFiniteAndNormal(y)) << bad;
        // 22000 samples are exactly 220 periods; the triangle's leak has settled by then.
        const double level = sxtest::magnitudeAt(window(y, 22000, 22000), f, R);
        EXPECT_NEAR(20.0 * std::log10(level / fundamental), 0.0, 0.5) << bad;
    };
    for (float bad : {kInf, -kInf, kNaN}) {
        Pulse pulse;
        check(pulse, bad, 4.0 / kPi);
        Triangle triangle;
        check(triangle, bad, 8.0 / (kPi * kPi));
    }
}

TEST(BandLimitedOscillators, AbsurdWidthsAndFrequenciesStayInsideTheLine)
{
    // The delay's integer part saturates instead of wrapping: every read stays in the line.
    for (float width : {kNaN, kInf, -kInf, 1e30f, -1.0f, 7.0f}) {
        Pulse pulse;
        *pulse->width = width;
        EXPECT_TRUE(sxtest::allFiniteAndNormal(run(pulse, 5000))) << width;
    }
    // Low and undefined frequencies keep the output and the integrator finite.
    for (float freq : {-1e9f, 0.0f, kNaN, 1e-30f}) {
        Pulse pulse;
        *pulse->freq = freq;
        EXPECT_TRUE(sxtest::allFiniteAndNormal(run(pulse, 5000))) << freq;
        Triangle triangle;
        *triangle->freq = freq;
        run(triangle, 5000);
        EXPECT_TRUE(std::isfinite(triangle->dsp->integral)) << freq;
    }
}

TEST(BandLimitedOscillators, TenSecondsOfDefaultsStayFiniteAndNormal)
{
    Saw saw;
    Pulse pulse;
    Triangle triangle;
    EXPECT_TRUE(sxtest::allFiniteAndNormal(run(saw, 441000)));
    EXPECT_TRUE(sxtest::allFiniteAndNormal(run(pulse, 441000)));
    EXPECT_TRUE(sxtest::allFiniteAndNormal(run(triangle, 441000)));
}

} // namespace
