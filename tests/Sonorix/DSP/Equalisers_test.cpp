/*
 * Drives equaliser, resonator, allpass, comb and Hilbert modules with sines, noise and impulses,
 * and checks gain, spectral peak, decay, delay or phase against the design. A mono module runs
 * through a MonoModule alias that binds its create, init, compute and destroy calls; a test
 * constructs one, writes parameters through `->` and then calls process, so settings land after
 * init and before the first sample. The Hilbert transform has two outputs and is driven by the raw
 * calls instead. Steady-state figures are read late in a one-second run at 44.1 kHz, after the
 * transient has died away.
 */
#include "Sonorix/DSP/Equalisers.hpp"

#include "MonoModule.hpp"
#include "ParameterAbuse.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

using sxtest::MonoModule;
using ParEq = MonoModule<sp_pareq, sp_pareq_create, sp_pareq_init, sp_pareq_compute, sp_pareq_destroy>;
using EqFil = MonoModule<sp_eqfil, sp_eqfil_create, sp_eqfil_init, sp_eqfil_compute, sp_eqfil_destroy>;
using Reson = MonoModule<sp_reson, sp_reson_create, sp_reson_init, sp_reson_compute, sp_reson_destroy>;
using Mode = MonoModule<sp_mode, sp_mode_create, sp_mode_init, sp_mode_compute, sp_mode_destroy>;
using FoFilt = MonoModule<sp_fofilt, sp_fofilt_create, sp_fofilt_init, sp_fofilt_compute, sp_fofilt_destroy>;
using StReson =
    MonoModule<sp_streson, sp_streson_create, sp_streson_init, sp_streson_compute, sp_streson_destroy>;
using AllPass =
    MonoModule<sp_allpass, sp_allpass_create, sp_allpass_init, sp_allpass_compute, sp_allpass_destroy>;
using Comb = MonoModule<sp_comb, sp_comb_create, sp_comb_init, sp_comb_compute, sp_comb_destroy>;

constexpr int kRate = 44100;

// The first element is written unconditionally, so count must be at least 1.
std::vector<float> impulse(std::size_t count)
{
    std::vector<float> x(count, 0.0f);
    x[0] = 1.0f;
    return x;
}

/// Steady output amplitude over input amplitude, in linear units.
template <class Module> double sineGain(Module &m, double frequency, float amplitude = 0.25f)
{
    // One second of input, of which the first half is left for the filter to settle. The decibel
    // figure is turned back into a ratio by 10^(dB/20), so 6.02 dB comes out as 2.0. The module
    // keeps its state afterwards; pass a fresh one for each measurement.
    const auto input = sxtest::sine(frequency, kRate, kRate, amplitude);
    return std::pow(10.0, sxtest::gainDecibels(input, m.process(input), kRate / 2) / 20.0);
}

TEST(Equalisers, UnityGainPassesTheInputExactly)
{
    const auto input = sxtest::noise(4410);
    ParEq peaking;
    peaking->freq = 3000;
    peaking->q = 2;
    // The comparison is bit for bit, so unity gain may not add even rounding noise. The peaking
    // equaliser's gain is never written here: the check also pins the value init gives it.
    EXPECT_EQ(peaking.process(input), input);
    EqFil band;
    band->gain = 1;
    EXPECT_EQ(band.process(input), input);
}

TEST(Equalisers, ModeIsTruncated)
{
    const auto input = sxtest::noise(4410);
    // A new equaliser per run keeps filter history from one mode out of the next, which the exact
    // comparisons below depend on.
    auto run = [&](float mode) {
        ParEq eq;
        eq->mode = mode;
        eq->gain = 3;
        return eq.process(input);
    };
    // 1.9 drops its fraction and acts as mode 1, the low shelf. Mode 3 has no design of its own
    // and gives the same samples as 0, the peaking filter. The last check shows that the modes do
    // differ at gain 3, without which the two equalities would prove nothing.
    EXPECT_EQ(run(1.9f), run(1.0f));
    EXPECT_EQ(run(3.0f), run(0.0f));
    EXPECT_NE(run(1.0f), run(0.0f));
}

TEST(Equalisers, GainsLandWhereTheDesignPutsThem)
{
    // Bilinear-transform designs: the shelves' gains hold exactly at DC and at Nyquist, the
    // peak's and the band's at their centres.
    struct Case {
        std::string name;
        std::function<double()> measure;
        double expected;
    };
    // Reads the gain from the last sample alone, which works only where the settled output is a
    // constant multiple of the input, as at DC and at Nyquist. With an input of 0.25 and a gain of
    // 3 the output ends at 0.75, and 0.75 / 0.25 = 3.
    auto settle = [](auto &m, const std::vector<float> &in) {
        const auto out = m.process(in);
        return double(out.back()) / in.back();
    };
    // Each measurement is a stored callable, so its module is built and run inside the loop below,
    // where the trace already names the case.
    const Case cases[] = {
        {"peaking gain 2 at its centre",
         [] {
             ParEq m;
             m->freq = 2000;
             m->gain = 2;
             m->q = 4;
             return sineGain(m, 2000);
         },
         2.0},
        {"low shelf gain 3 at DC",
         [&] {
             ParEq m;
             m->mode = 1;
             m->gain = 3;
             m->freq = 500;
             return settle(m, std::vector<float>(kRate, 0.25f));
         },
         3.0},
        {"high shelf gain 0.5 at Nyquist",
         [&] {
             ParEq m;
             m->mode = 2;
             m->gain = 0.5f;
             m->freq = 5000;
             std::vector<float> in(kRate);
             // Alternating signs make a sine at half the sample rate. The record has an even
             // length, so it ends on −0.25; a gain of 0.5 leaves −0.125 there and the signs cancel
             // in the ratio.
             for (std::size_t i = 0; i < in.size(); ++i)
                 in[i] = i % 2 ? -0.25f : 0.25f;
             return settle(m, in);
         },
         0.5},
        {"band gain 2 at its centre",
         [] {
             // Nothing is set, so this case rests on the defaults from init: a centre of 1000 Hz
             // and a gain of 2.
             EqFil m;
             return sineGain(m, 1000);
         },
         2.0},
        {"band far from its centre",
         [] {
             EqFil m;
             // A 50 Hz band around the default centre leaves 8000 Hz far outside, where the gain
             // has to return to 1.
             m->bandwidth = 50;
             return sineGain(m, 8000);
         },
         1.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The tolerance is relative, half a percent of the expected gain: 0.015 for a gain of 3
        // but 0.0025 for 0.5.
        EXPECT_NEAR(c.measure(), c.expected, 0.005 * c.expected);
    }
}

/// The frequency on a grid of `step` Hz around `around` where the impulse response is largest.
template <class Module> double spectralPeak(Module &m, double around, double step, int steps = 6)
{
    // Scans 2 · steps + 1 frequencies, 13 by default, over one second of impulse response. The
    // strict comparison keeps the lowest frequency on a tie, and a module that stays silent
    // returns 0, which lies outside the callers' tolerances.
    const auto response = m.process(impulse(kRate));
    double best = 0.0, at = 0.0;
    for (int k = -steps; k <= steps; ++k) {
        const double f = around + k * step;
        const double magnitude = sxtest::magnitudeAt(response, f, kRate);
        if (magnitude > best) {
            best = magnitude;
            at = f;
        }
    }
    return at;
}

TEST(Resonators, PeakAtTheirTuning)
{
    Reson reson;
    reson->freq = 1500;
    reson->bandwidth = 20;
    // The tolerance equals one grid step, so the peak may fall on the tuned frequency or on either
    // neighbour: 1498, 1500 or 1502 Hz here.
    EXPECT_NEAR(spectralPeak(reson, 1500, 2), 1500, 2);
    Mode mode;
    mode->freq = 700;
    mode->q = 100;
    EXPECT_NEAR(spectralPeak(mode, 700, 1), 700, 1);
    StReson string;
    // At 44.1 kHz a period of 441 Hz is exactly 100 samples, and the strong feedback makes the
    // resonance sharp enough for a 1 Hz grid.
    string->freq = 441;
    string->feedback = 0.99f;
    EXPECT_NEAR(spectralPeak(string, 441, 1), 441, 1);
    FoFilt formant;
    formant->freq = 900;
    EXPECT_NEAR(spectralPeak(formant, 900, 10), 900, 10);
}

TEST(Resonators, StatedBehaviours)
{
    const auto input = sxtest::noise(4410);
    auto reson = [&](float bandwidth) {
        Reson m;
        m->bandwidth = bandwidth;
        return m.process(input);
    };
    // Only the size of the bandwidth counts; its sign is dropped.
    EXPECT_EQ(reson(-200), reson(200));

    Mode mode;
    // The mode filter answers one sample late: an impulse at index 0 leaves output 0 at zero and
    // first shows at index 1.
    const auto lagged = mode.process(impulse(4));
    EXPECT_EQ(lagged[0], 0.0f);
    EXPECT_NE(lagged[1], 0.0f);

    auto string = [&](float freq) {
        StReson m;
        m->freq = freq;
        return m.process(input);
    };
    // A string tuned to 10 Hz has to behave as one at 20 Hz. The delay line is sized for that
    // lowest pitch, 44100 / 20 = 2205 samples, and could not hold the longer period.
    EXPECT_EQ(string(10), string(20));
    StReson line;
    EXPECT_EQ(line->size, kRate / 20);
}

TEST(ReverberatingFilters, LineLengthsAndThePureDelay)
{
    // The second argument is the loop time in seconds, fixed at construction: 0.1 s at 44.1 kHz
    // gives lines of 4410 samples.
    AllPass allpass(kRate, 0.1f);
    Comb comb(kRate, 0.1f);
    EXPECT_EQ(allpass->size, 4410u);
    EXPECT_EQ(comb->size, 4410u);

    // Exponent −6.9078 × 0.1 / 0.01 = −69: no feedback, only the delayed impulse.
    comb->rev_time = 0.01f;
    // Three loop lengths are enough to expose any feedback, since a second echo would appear at
    // index 8820. The coefficient is read after the run because rev_time was changed after init.
    const auto out = comb.process(impulse(3 * 4410));
    EXPECT_EQ(comb->coef, 0.0f);
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], i == 4410 ? 1.0f : 0.0f) << i;
}

TEST(ReverberatingFilters, AllPassIsFlat)
{
    // A fresh allpass per frequency keeps one sine's tail out of the next measurement. The
    // frequencies differ widely against a 5 ms loop, so a comb-like ripple would show up as a
    // deviation from 0 dB.
    for (double f : {100.0, 1000.0, 5000.0, 15000.0}) {
        SCOPED_TRACE(f);
        AllPass allpass(kRate, 0.005f);
        allpass->rev_time = 0.1f; // 60 dB per 0.1 s: gone before the measured half second
        EXPECT_NEAR(20.0 * std::log10(sineGain(allpass, f)), 0.0, 0.01);
    }
}

TEST(ReverberatingFilters, CombDecaysSixtyDecibelsInItsReverberationTime)
{
    // The loop is 441 samples and the coefficient is exp(−6.9078 × 0.01 / 0.5), about 0.871.
    // Comparing echo 51 with echo 1 applies it 50 times, giving about 0.001, or −60 dB.
    Comb comb(kRate, 0.01f);
    comb->rev_time = 0.5f;
    const auto out = comb.process(impulse(kRate));
    // Echo k arrives at 441·k samples with coef^(k−1); 50 loops span 0.5 s.
    EXPECT_NEAR(20.0 * std::log10(out[441 * 51] / out[441]), -60.0, 0.01);
}

// Correlates the samples with one complex exponential at f, a single DFT bin without scaling.
// Phase is counted from the start of the span, so two results may be compared only if their spans
// begin at the same sample; the common offset then cancels in their quotient.
std::complex<double> phasor(std::span<const float> x, double f)
{
    std::complex<double> sum;
    const double w = 2.0 * std::numbers::pi * f / kRate;
    for (std::size_t i = 0; i < x.size(); ++i)
        sum += double(x[i]) * std::polar(1.0, -w * double(i));
    return sum;
}

TEST(Hilbert, OutputsInQuadratureAcrossTheBand)
{
    for (double f : {100.0, 300.0, 1000.0, 3000.0, 10000.0}) {
        SCOPED_TRACE(f);
        // The data record must exist before init and outlive the module, so the two are released
        // in reverse order at the end of the pass. The checks in between use EXPECT, which does
        // not return early, so the release is always reached.
        sp_data *sp = nullptr;
        sp_create(&sp);
        sp_hilbert *h = nullptr;
        sp_hilbert_create(&h);
        sp_hilbert_init(sp, h);
        const auto input = sxtest::sine(f, kRate, kRate, 0.5f);
        std::vector<float> cosine(input.size()), sine(input.size());
        for (std::size_t i = 0; i < input.size(); ++i) {
            float x = input[i];
            sp_hilbert_compute(sp, h, &x, &cosine[i], &sine[i]);
        }
        // Skips the first half second. The span only refers to the vector, which has to stay alive
        // while it is used.
        const auto tail = [](const std::vector<float> &v) {
            return std::span<const float>(v).subspan(kRate / 2);
        };
        // Dividing the phasors subtracts their phases. The sign tells which output leads, and the
        // absolute value below accepts either; the level check then requires both outputs to be
        // equally loud.
        const double degrees =
            std::arg(phasor(tail(cosine), f) / phasor(tail(sine), f)) * 180.0 / std::numbers::pi;
        EXPECT_NEAR(std::fabs(degrees), 90.0, 1.0);
        EXPECT_NEAR(sxtest::decibels(sxtest::rms(tail(cosine)) / sxtest::rms(tail(sine))), 0.0, 0.01);
        sp_hilbert_destroy(&h);
        sp_destroy(&sp);
    }
}

TEST(LinedFilters, EmptyLinesAreRefused)
{
    // Loop times under half a sample, and a rate too low for a 20 Hz string.
    AllPass allpass(kRate, 1e-6f);
    // A negative loop time gives no samples, and 1e-6 s is only 0.044 of one. For the string, 10 /
    // 20 is 0 in whole samples.
    Comb comb(kRate, -1.0f);
    StReson string(10);
    EXPECT_EQ(allpass.initResult(), SP_NOT_OK);
    EXPECT_EQ(comb.initResult(), SP_NOT_OK);
    EXPECT_EQ(string.initResult(), SP_NOT_OK);
    EXPECT_EQ(allpass->line.data, nullptr);
    EXPECT_EQ(comb->line.data, nullptr);
    EXPECT_EQ(string->line.data, nullptr);
    // Computing after a refused init has to stay possible and yield zero, although no line was
    // allocated.
    EXPECT_EQ(allpass(1.0f), 0.0f);
    EXPECT_EQ(comb(1.0f), 0.0f);
    EXPECT_EQ(string(1.0f), 0.0f);
}

TEST(Equalisers, AbsurdParametersNeverLeaveAnythingButFiniteSamples)
{
    using sxtest::expectFiniteUnderAbuse;
    // Each entry pairs a name with an accessor that returns a reference, which lets the helper
    // write extreme values straight into the module. The last argument builds a new instance on
    // demand. A parameter added to a module is covered only once it is listed here.
    expectFiniteUnderAbuse<ParEq>("pareq",
                                  {{"freq", [](ParEq &m) -> float & { return m->freq; }},
                                   {"gain", [](ParEq &m) -> float & { return m->gain; }},
                                   {"q", [](ParEq &m) -> float & { return m->q; }},
                                   {"mode", [](ParEq &m) -> float & { return m->mode; }}},
                                  [] { return std::make_unique<ParEq>(); });
    expectFiniteUnderAbuse<EqFil>("eqfil",
                                  {{"freq", [](EqFil &m) -> float & { return m->freq; }},
                                   {"bandwidth", [](EqFil &m) -> float & { return m->bandwidth; }},
                                   {"gain", [](EqFil &m) -> float & { return m->gain; }}},
                                  [] { return std::make_unique<EqFil>(); });
    expectFiniteUnderAbuse<Reson>("reson",
                                  {{"freq", [](Reson &m) -> float & { return m->freq; }},
                                   {"bandwidth", [](Reson &m) -> float & { return m->bandwidth; }}},
                                  [] { return std::make_unique<Reson>(); });
    expectFiniteUnderAbuse<Mode>("mode",
                                 {{"freq", [](Mode &m) -> float & { return m->freq; }},
                                  {"q", [](Mode &m) -> float & { return m->q; }}},
                                 [] { return std::make_unique<Mode>(); });
    expectFiniteUnderAbuse<FoFilt>("fofilt",
                                   {{"freq", [](FoFilt &m) -> float & { return m->freq; }},
                                    {"attack", [](FoFilt &m) -> float & { return m->attack; }},
                                    {"decay", [](FoFilt &m) -> float & { return m->decay; }}},
                                   [] { return std::make_unique<FoFilt>(); });
    expectFiniteUnderAbuse<StReson>("streson",
                                    {{"freq", [](StReson &m) -> float & { return m->freq; }},
                                     {"feedback", [](StReson &m) -> float & { return m->feedback; }}},
                                    [] { return std::make_unique<StReson>(); });
    // These two need a loop time at construction, so their factories pass the rate and 0.01 s;
    // only the reverberation time can be varied afterwards.
    expectFiniteUnderAbuse<AllPass>("allpass",
                                    {{"rev_time", [](AllPass &m) -> float & { return m->rev_time; }}},
                                    [] { return std::make_unique<AllPass>(kRate, 0.01f); });
    expectFiniteUnderAbuse<Comb>("comb", {{"rev_time", [](Comb &m) -> float & { return m->rev_time; }}},
                                 [] { return std::make_unique<Comb>(kRate, 0.01f); });
}

} // namespace
