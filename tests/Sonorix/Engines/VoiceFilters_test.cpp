/*
 * Feeds known tones and seeded noise to the function table, its oscillator and the two voice
 * filters, and compares the results with calculated values. Input from sine or noise goes through
 * run one sample at a time, and gainAt measures what is left of a tone once the filter has
 * settled. Filters carry state from sample to sample, so tests that compare settings give each its
 * own instance. Each filter gets init with the sample rate before its parameters.
 */
#include "Sonorix/Engines/FunctionTable.hpp"
#include "Sonorix/Engines/JunoFilter.hpp"
#include "Sonorix/Engines/LowPassFilter2.hpp"

#include "support/TestSupport.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <vector>

using namespace SonorixCore;

namespace {

constexpr double rate = 48000;

std::vector<float> sine(double frequency, int frames)
{
    std::vector<float> s(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        s[size_t(i)] = float(std::sin(2 * std::numbers::pi * frequency * i / rate));
    }
    return s;
}

std::vector<float> noise(int frames)
{
    // The fixed seed makes each call return the same sequence, so filters under comparison hear
    // identical input.
    std::mt19937 generator(7);
    std::uniform_real_distribution<float> d(-1, 1);
    std::vector<float> s(static_cast<size_t>(frames));
    for (float &x : s) {
        x = d(generator);
    }
    return s;
}

// The filter is taken by reference, so its state carries over into the next run.
template <typename Filter> std::vector<float> run(Filter &filter, const std::vector<float> &input)
{
    std::vector<float> out;
    for (float x : input) {
        out.push_back(filter.process(x));
    }
    return out;
}

/// Steady-state gain of a filter for a sine, after its transient.
template <typename Filter> double gainAt(Filter &filter, double frequency)
{
    const std::vector<float> out = run(filter, sine(frequency, 48000));
    // The first half second is dropped, which also removes what an earlier run left in the filter.
    // The remaining 24,000 frames hold a whole number of periods of the tones used here, such as
    // 25 at 50 Hz.
    const std::span<const float> tail(out.data() + 24000, 24000);
    return sxtest::magnitudeAt(tail, frequency, rate);
}

} // namespace

TEST(FunctionTable, Fillers)
{
    FunctionTable t;
    t.square(1, 0.25f);
    ASSERT_EQ(t.size, 256);
    // A quarter of the 256 points is high. The levels 1.5 and −0.5 lie twice the amplitude apart
    // and are shifted so that 64 × 1.5 − 192 × 0.5 cancels to a mean of 0.
    EXPECT_EQ(std::count(t.table.begin(), t.table.end(), 1.5f), 64);
    EXPECT_EQ(std::count(t.table.begin(), t.table.end(), -0.5f), 192);
    EXPECT_FLOAT_EQ(sxtest::mean(t.table), 0.0);

    FunctionTable tri;
    tri.init(256);
    tri.triangle(1);
    EXPECT_EQ(tri.table[0], -0.5f);
    EXPECT_EQ(tri.table[128], 0.5f);
    FunctionTable two;
    // Without init a triangle gets just its two extremes, since linear interpolation draws the
    // slopes between them.
    two.triangle(0.8f);
    EXPECT_EQ(two.table, (std::vector<float>{-0.8f, 0.8f}));

    FunctionTable saw;
    saw.sawtooth(2);
    EXPECT_EQ(saw.table[0], -2.0f);
    // Each point rises by 4 / 256. The peak of 2 is not stored, as it would fall on the first
    // point of the next cycle.
    EXPECT_FLOAT_EQ(saw.table[255], 2.0f - 4.0f / 256);

    FunctionTable s;
    s.sinusoid(1);
    EXPECT_FLOAT_EQ(s.table[64], 1.0f);
    EXPECT_NEAR(s.interpolate(1.25), 1.0, 1e-7) << "phases wrap";
    EXPECT_NEAR(s.interpolate(-0.25), -1.0, 1e-7);
    EXPECT_NEAR(s.interpolate(0.5 / 256), 0.5 * s.table[1], 1e-7) << "linear between points";
}

TEST(FunctionTableOscillator, InitKeepsAFilledTableAndStepsThroughIt)
{
    FunctionTableOscillator lfo;
    lfo.cycleTable.init(256);
    lfo.cycleTable.sinusoid(1);
    // The table is sized and filled first, and init has to leave it alone. At 1 Hz and a rate of
    // 256 each step moves one point.
    lfo.init(256, 1, 256);
    EXPECT_FLOAT_EQ(lfo.cycleTable.table[64], 1.0f);
    // More steps than the table has points, so the wrap to the start is covered too.
    for (int i = 0; i < 300; ++i) {
        EXPECT_NEAR(lfo.step(), std::sin(2 * std::numbers::pi * (i % 256) / 256), 1e-5) << i;
    }
    lfo.setFrequency(64);
    EXPECT_FLOAT_EQ(lfo.phaseStep, 0.25f);
}

TEST(LowPassFilter2, PassesLowAndStopsHighTones)
{
    LowPassFilter2 f;
    f.init(rate);
    f.setParameters(1000, 1.0);
    EXPECT_NEAR(gainAt(f, 50), 1.0, 0.01);
    // Two poles: 12 dB per octave far above the cutoff, three octaves up at least 30 dB down.
    EXPECT_LT(sxtest::decibels(gainAt(f, 8000)), -30.0);
}

TEST(LowPassFilter2, ResonancePeaksAtTheCutoff)
{
    // The gain at the cutoff is the quality 1 / (2 r^1.91).
    for (double r : {1.0, 0.5, 0.2}) {
        LowPassFilter2 f;
        f.init(rate);
        f.setParameters(1000, r);
        // Multiplying by the inverse of the expected gain brings each case to 1, so 0.03 is a
        // relative tolerance. For r = 0.5 the gain itself is about 1.88.
        EXPECT_NEAR(gainAt(f, 1000) * 2 * std::pow(r, 1.91), 1.0, 0.03) << r;
    }
}

TEST(LowPassFilter2, ClampsCutoffAndResonance)
{
    // Each row pairs an out-of-range setting with the limit it should act as. The outputs are
    // compared exactly, so the limit is written as 0.1f, which is not the same number as the
    // double 0.1.
    const struct {
        double cutoff, resonance, sameCutoff, sameResonance;
    } cases[] = {
        {5, 1, 12, 1},
        {30000, 1, 0.495 * rate, 1},
        {1000, 0, 1000, 0.1f},
        {1000, 20, 1000, 10},
    };
    const std::vector<float> input = noise(2000);
    for (const auto &c : cases) {
        LowPassFilter2 a, b;
        a.init(rate);
        b.init(rate);
        a.setParameters(c.cutoff, c.resonance);
        b.setParameters(c.sameCutoff, c.sameResonance);
        const std::vector<float> out = run(a, input);
        EXPECT_EQ(out, run(b, input)) << c.cutoff << " " << c.resonance;
        EXPECT_TRUE(sxtest::allFiniteAndNormal(out));
    }
}

TEST(JunoFilter, SmoothsTheCutoffATenthPerCall)
{
    JunoFilter f;
    f.init(rate);
    EXPECT_EQ(f.cutoff(), 0.0);
    f.setParameters(2000, 1);
    EXPECT_EQ(f.cutoff(), 2000.0) << "the first call takes the cutoff at once";
    // Each call covers a tenth of the remaining distance: 2000, 1900, 1810 and so on, leaving
    // 0.9^10 of the 1000 Hz gap after ten.
    for (int i = 0; i < 10; ++i) {
        f.setParameters(1000, 1);
    }
    EXPECT_NEAR(f.cutoff(), 1000 + 1000 * std::pow(0.9, 10), 1e-9); // about 1348.7 Hz
    f.init(rate);
    EXPECT_NEAR(f.cutoff(), 1348.678, 1e-3) << "the smoothing survives init";
}

TEST(JunoFilter, PassesLowAndStopsHighTones)
{
    JunoFilter f;
    f.init(rate);
    f.setParameters(1000, 1);
    // The second section has a DC gain of 3/4.
    EXPECT_NEAR(gainAt(f, 50), 0.75, 0.01);
    EXPECT_LT(sxtest::decibels(gainAt(f, 8000)), -40.0);
}

TEST(JunoFilter, ClampsResonance)
{
    const std::vector<float> input = noise(2000);
    for (auto [resonance, same] : {std::pair{0.0, 0.1}, std::pair{20.0, 10.0}}) {
        JunoFilter a, b;
        a.init(rate);
        b.init(rate);
        // A fresh filter takes its first cutoff unsmoothed, so one call is enough and only the
        // resonance can make the two differ.
        a.setParameters(1000, resonance);
        b.setParameters(1000, same);
        EXPECT_EQ(run(a, input), run(b, input)) << resonance;
    }
}

namespace {

template <typename Filter> void expectPairMatchesTwoFilters()
{
    // Different signals on the two sides, so that swapped or mixed channels would show.
    const std::vector<float> left = noise(3000), right = sine(440, 3000);
    Filter a, b, singleLeft, singleRight;
    for (Filter *f : {&a, &b, &singleLeft, &singleRight}) {
        f->init(rate);
        f->setParameters(2500, 0.3);
    }
    for (size_t i = 0; i < left.size(); ++i) {
        // processPair overwrites its arguments, while the single filters below still need the
        // untouched input.
        float l = left[i], r = right[i];
        a.processPair(b, l, r);
        // Equality is exact: the pair path has to produce the same rounding as process, not just a
        // close value.
        ASSERT_EQ(l, singleLeft.process(left[i])) << i;
        ASSERT_EQ(r, singleRight.process(right[i])) << i;
    }
}

} // namespace

TEST(VoiceFilters, ChannelPairsMatchTwoSeparateFilters)
{
    expectPairMatchesTwoFilters<LowPassFilter2>();
    expectPairMatchesTwoFilters<JunoFilter>();
}
