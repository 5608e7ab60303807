/*
 * Renders noise and random-signal modules and checks them by their statistics, bounds and timing.
 * Most tests set a module's fields, push a constant input through `run`, and judge the samples by
 * range, run lengths or spectrum. Each wrapped module works on its own context, and fresh contexts
 * start from the same random state, so two modules with equal settings give identical samples and
 * can be compared exactly. The shared-context test instead puts two modules on one context to
 * check how they divide its draws.
 */
#include "Sonorix/DSP/Noise.hpp"

#include "DSPFixture.hpp"
#include "MonoModule.hpp"
#include "support/Spectrum.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using Noise = sxtest::MonoModule<sp_noise, sp_noise_create, sp_noise_init, sp_noise_compute, sp_noise_destroy>;
using Pink = sxtest::MonoModule<sp_pinknoise, sp_pinknoise_create, sp_pinknoise_init, sp_pinknoise_compute,
                                sp_pinknoise_destroy>;
using Brown = sxtest::MonoModule<sp_brown, sp_brown_create, sp_brown_init, sp_brown_compute, sp_brown_destroy>;
using Dust = sxtest::MonoModule<sp_dust, sp_dust_create, sp_dust_init, sp_dust_compute, sp_dust_destroy>;
using Randi = sxtest::MonoModule<sp_randi, sp_randi_create, sp_randi_init, sp_randi_compute, sp_randi_destroy>;
using Randh = sxtest::MonoModule<sp_randh, sp_randh_create, sp_randh_init, sp_randh_compute, sp_randh_destroy>;
using Jitter = sxtest::MonoModule<sp_jitter, sp_jitter_create, sp_jitter_init, sp_jitter_compute, sp_jitter_destroy>;
using Rspline =
    sxtest::MonoModule<sp_rspline, sp_rspline_create, sp_rspline_init, sp_rspline_compute, sp_rspline_destroy>;
using Trand = sxtest::MonoModule<sp_trand, sp_trand_create, sp_trand_init, sp_trand_compute, sp_trand_destroy>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Ten seconds at 44100 Hz, the default rate of the contexts; at another rate the expected counts
// below would no longer hold.
constexpr std::size_t kTenSeconds = 441000;

// The module is taken by reference, so its state carries on from one call to the next: a second
// `run` continues the signal instead of restarting it. The default input of 0 leaves a triggered
// module untriggered.
template <class Module> std::vector<float> run(Module &m, std::size_t count, float input = 0.0f)
{
    return m.process(std::vector<float>(count, input));
}

/// Lengths of the runs of equal values.
std::vector<std::size_t> runLengths(const std::vector<float> &x)
{
    // Starting with one run of length 1 counts the first sample, so {5, 5, 7} gives {2, 1}. An
    // empty signal also reports one run. NaN differs from itself, so a signal of NaNs counts one
    // run per sample and cannot pass for a held value.
    std::vector<std::size_t> runs{1};
    for (std::size_t n = 1; n < x.size(); ++n) {
        if (x[n] == x[n - 1])
            ++runs.back();
        else
            runs.push_back(1);
    }
    return runs;
}

// The signal must not be empty, because the iterators to its extremes are dereferenced unchecked.
// Both bounds are inclusive.
void expectWithin(const std::vector<float> &x, float low, float high)
{
    const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
    EXPECT_GE(*lo, low);
    EXPECT_LE(*hi, high);
}

TEST(WhiteNoise, LevelAndSilence)
{
    Noise noise;
    const auto y = run(noise, 100000);
    // Uniform in −1 … 1: mean 0, RMS 1/√3, each within a few standard errors.
    EXPECT_NEAR(sxtest::mean(y), 0.0, 0.01);
    // With 100000 samples the standard error of the RMS is about 0.0008, so the tolerance leaves
    // some six of them; that of the mean is about 0.0018.
    EXPECT_NEAR(sxtest::rms(y), 1.0 / std::sqrt(3.0), 0.005);
    expectWithin(y, -1.0f, 1.0f);

    Noise quiet;
    quiet->amp = 0.0f;
    EXPECT_EQ(sxtest::peak(run(quiet, 10)), 0.0);
    // Ten bare draws on a fresh context must leave the same state as ten silent samples. A compute
    // that returned early at zero amplitude would fail here, and would shift what other modules on
    // a shared context draw.
    sxtest::Context reference;
    for (int i = 0; i < 10; ++i)
        sp_rand(reference.get());
    EXPECT_EQ(quiet.context()->random_state, reference.get()->random_state) << "one draw per sample";
}

struct SharedContext : sxtest::DSPFixture {};

// Two modules on one context take turns at its sequence: at n = 3 the first must give the lone
// module's sample 6 and the second its sample 7. This also requires that init draws nothing, or
// the shared sequence would start ahead of the lone one.
TEST_F(SharedContext, ModulesDrawOneSequenceInCallOrder)
{
    sp_noise *a = nullptr, *b = nullptr;
    sp_noise_create(&a);
    sp_noise_create(&b);
    sp_noise_init(sp, a);
    sp_noise_init(sp, b);
    Noise alone;
    const auto single = run(alone, 20);
    for (int n = 0; n < 10; ++n) {
        float in = 0, ya = 0, yb = 0;
        sp_noise_compute(sp, a, &in, &ya);
        sp_noise_compute(sp, b, &in, &yb);
        EXPECT_EQ(ya, single[2 * n]);
        EXPECT_EQ(yb, single[2 * n + 1]);
    }
    sp_noise_destroy(&a);
    sp_noise_destroy(&b);
}

using sxtest::octaveBandPowers;
using sxtest::spread;

TEST(PinkNoise, EqualPowerPerOctave)
{
    Pink pink;
    const auto y = run(pink, kTenSeconds);
    EXPECT_LT(spread(octaveBandPowers(y, 44100.0)), 3.0);
    // The measurement tells the colours apart: white noise doubles its power per octave.
    Noise white;
    EXPECT_GT(spread(octaveBandPowers(run(white, kTenSeconds), 44100.0)), 12.0);
    for (float s : std::span(y).first(20000)) {
        // Scaling by 32767 must land on a whole number, and the tolerance absorbs float rounding.
        // ASSERT stops at the first bad sample, where EXPECT could report thousands.
        const float steps = s * 32767.0f;
        ASSERT_NEAR(steps, std::round(steps), 1e-3f) << "14-bit steps of 1/32767";
    }
    EXPECT_LT(std::fabs(sxtest::mean(y)), 0.1);
}

TEST(PinkNoise, DiceScheduleAndWrappingSums)
{
    Pink pink;
    float in = 0, out = 0;
    struct Case {
        int32_t counter;
        int die;
    };
    // The die is the number of trailing zero bits of the counter before it advances, capped at 6:
    // 12 is 1100 in binary and picks die 2, while 128 has seven zeros and still picks die 6.
    for (const Case &c : {Case{64, 6}, Case{128, 6}, Case{1, 0}, Case{7, 0}, Case{2, 1}, Case{12, 2}, Case{32, 5}}) {
        pink->counter = c.counter;
        uint32_t before[7];
        // Compute redraws a die in place, so the old values are copied first. The check wants
        // exactly one die to change, the scheduled one.
        std::copy(std::begin(pink->dice), std::end(pink->dice), before);
        sp_pinknoise_compute(pink.context(), pink.record(), &in, &out);
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(pink->dice[k] != before[k], k == c.die) << "counter " << c.counter << " die " << k;
    }
    // The counter skips −1 and wraps past 2^31; the total passes 2^31 without overflow.
    pink->counter = -2;
    sp_pinknoise_compute(pink.context(), pink.record(), &in, &out);
    EXPECT_EQ(pink->counter, 0);
    pink->counter = std::numeric_limits<int32_t>::max();
    pink->total = std::numeric_limits<int32_t>::max();
    // The largest counter is odd, so die 0 is redrawn while the total also sits at its limit. The
    // counter must then come out as the smallest int32_t, a step that plain signed addition leaves
    // undefined.
    sp_pinknoise_compute(pink.context(), pink.record(), &in, &out);
    EXPECT_EQ(pink->counter, std::numeric_limits<int32_t>::min());
    EXPECT_TRUE(std::isfinite(out));
}

TEST(BrownNoise, StartsNearMinusOneThirtySecondAndStaysInside)
{
    Brown brown;
    const auto y = run(brown, 1000000);
    // The first draw, 12345, is a step of almost −0.5, and the output is a sixteenth of it.
    EXPECT_NEAR(y[0], -0.03125f, 1e-5f);
    // At a sixteenth of the walk, a bound of 0.5 means the walk itself is held within ±8. Left
    // unbounded, steps of up to 0.5 would typically stray by hundreds over a million samples.
    expectWithin(y, -0.5f, 0.5f);
    EXPECT_GT(sxtest::peak(y), 0.1) << "it wanders";
}

TEST(Dust, DensitySetsTheRateOfImpulses)
{
    // A new module for each call restarts the draws, and full amplitude lets the heights fill
    // their whole range.
    auto impulses = [](float density, int bipolar, std::size_t count) {
        Dust dust;
        dust->density = density;
        dust->bipolar = bipolar;
        dust->amp = 1.0f;
        return run(dust, count);
    };
    auto fired = [](const std::vector<float> &y) {
        return std::count_if(y.begin(), y.end(), [](float s) { return s != 0.0f; });
    };
    EXPECT_EQ(fired(impulses(0.0f, 0, kTenSeconds)), 0);
    // A density equal to the sample rate means one impulse expected per sample, so every sample
    // must fire. The exact count also relies on no impulse having a height of exactly 0.
    EXPECT_EQ(fired(impulses(44100.0f, 0, 44100)), 44100);

    // 1000 expected in 10 s; the Poisson spread is about 32.
    const auto unipolar = impulses(100.0f, 0, kTenSeconds);
    EXPECT_NEAR(double(fired(unipolar)), 1000.0, 100.0);
    expectWithin(unipolar, 0.0f, 1.0f);
    const auto two = impulses(100.0f, 1, kTenSeconds);
    EXPECT_NEAR(double(fired(two)), 1000.0, 100.0);
    expectWithin(two, -1.0f, 1.0f);
    // Among about 1000 heights spread evenly over −1 … 1, some 50 should lie beyond −0.9 and as
    // many beyond 0.9, so missing either end means a wrong scale.
    EXPECT_LT(*std::min_element(two.begin(), two.end()), -0.9f);
    EXPECT_GT(*std::max_element(two.begin(), two.end()), 0.9f);
}

TEST(Dust, SwitchingToBipolarWhileRunningSpansBothSigns)
{
    Dust dust;
    dust->density = 1000.0f;
    dust->amp = 1.0f;
    run(dust, 4410);
    // The density stays the same across the switch. A module that refreshed its scaling just on a
    // change of density would go on producing positive impulses.
    dust->bipolar = 1;
    const auto y = run(dust, 44100);
    EXPECT_LT(*std::min_element(y.begin(), y.end()), -0.9f);
    EXPECT_GT(*std::max_element(y.begin(), y.end()), 0.9f);
}

TEST(RandomHold, HoldLengthFollowsTheFrequency)
{
    // Each call starts a fresh module and context, so equal settings repeat the same draws and
    // whole signals can be compared with EXPECT_EQ.
    auto held = [](float freq, std::size_t count) {
        Randh randh;
        randh->freq = freq;
        return run(randh, count);
    };
    // At 10 Hz a value lasts 44100 / 10 = 4410 samples and one more. The ten extra samples open a
    // fifth run, which proves that the fourth has ended.
    const auto tenHz = held(10.0f, 4 * 4411 + 10);
    const auto runs = runLengths(tenHz);
    ASSERT_GE(runs.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(runs[i], 4411u) << i;
    expectWithin(tenHz, 0.0f, 1.0f);

    // A negative frequency counts by its magnitude.
    EXPECT_EQ(held(-10.0f, 10000), held(10.0f, 10000));
    // 0 Hz, and non-finite ones that count as 0, draw every sample.
    for (float f : {0.0f, kNaN, kInf})
        EXPECT_EQ(runLengths(held(f, 1000)).size(), 1000u) << f;
    // A frequency so low that the length saturates simply holds.
    EXPECT_EQ(runLengths(held(1e-30f, 10000)).size(), 1u);
}

TEST(RandomLines, SegmentsLastTheirPeriodAndStayInRange)
{
    Randi randi;
    // The frequency is left at its default, and the segment figures below depend on that being 3
    // Hz.
    randi->min = -2.0f;
    randi->max = 3.0f;
    const auto y = run(randi, kTenSeconds);
    expectWithin(y, -2.0f, 3.0f);

    // At 3 Hz the step is truncate(3 × 2^24 / 44100) = 1141, so the phase wraps after
    // 14704 samples. The lines fitted to both segments meet there.
    auto line = [&](std::size_t a, std::size_t b) {
        // Gives the slope and the value extrapolated back to sample 0, so that lines taken from
        // different places can be intersected.
        const double slope = (double(y[b]) - double(y[a])) / double(b - a);
        return std::pair{slope, double(y[a]) - slope * double(a)};
    };
    // Both windows keep clear of the corners: the first segment ends near sample 14704 and the
    // second near 29408.
    const auto [s1, c1] = line(100, 14000);
    const auto [s2, c2] = line(14800, 29000);
    ASSERT_GT(std::fabs(s1 - s2), 1e-6) << "the two segments differ";
    // The lines cross where s1·n + c1 = s2·n + c2. Equal slopes would divide by zero, which the
    // assertion above rules out.
    const double meet = (c2 - c1) / (s1 - s2);
    EXPECT_NEAR(meet, 16777216.0 / 1141.0, 0.5);
    // The corner falls between two samples, at 16777216 / 1141 ≈ 14703.96, so these bounds are
    // tighter than the tolerance above.
    EXPECT_GT(meet, 14703.0);
    EXPECT_LT(meet, 14704.0);
}

TEST(RandomLines, FrequenciesOutsideTheUsualRange)
{
    auto lines = [](float freq) {
        Randi randi;
        randi->freq = freq;
        return run(randi, 50000);
    };
    EXPECT_EQ(lines(-3.0f), lines(3.0f));
    for (float f : {kNaN, kInf}) {
        const auto y = lines(f);
        EXPECT_EQ(runLengths(y).size(), 1u) << "a frequency that counts as 0 stands still: " << f;
    }
    // A huge frequency wraps every sample with a saturated step, never overflowing.
    const auto fast = lines(1e30f);
    expectWithin(fast, 0.0f, 1.0f);
    EXPECT_GT(runLengths(fast).size(), 40000u);
}

TEST(Jitter, WandersWithinAmpAtRatesAcrossTheWholeRange)
{
    Jitter jitter;
    const auto y = run(jitter, kTenSeconds);
    expectWithin(y, 0.0f, 0.5f);
    EXPECT_GT(sxtest::peak(y), 0.1);

    // Some 1500 segments at 100 … 200 Hz: the drawn rates come close to both ends.
    Jitter fast;
    fast->min_rate = 100.0f;
    fast->max_rate = 200.0f;
    // Both start outside the range of rates, so the first sample replaces them.
    float low = 1e9f, high = 0.0f;
    for (std::size_t n = 0; n < kTenSeconds; ++n) {
        // Stepping one sample at a time exposes the rate drawn for each segment, which a whole
        // rendered block would hide.
        fast(0.0f);
        low = std::min(low, fast->rate);
        high = std::max(high, fast->rate);
    }
    EXPECT_LT(low, 105.0f);
    EXPECT_GT(high, 195.0f);
}

TEST(Jitter, RatesOutsideTheUsualRange)
{
    auto wander = [](float minRate, float maxRate) {
        Jitter jitter;
        jitter->min_rate = minRate;
        jitter->max_rate = maxRate;
        return run(jitter, 50000);
    };
    EXPECT_EQ(wander(-20.0f, -40.0f), wander(20.0f, 40.0f));
    const auto still = wander(kNaN, kNaN);
    EXPECT_EQ(runLengths(still).size(), 1u);
    expectWithin(wander(1e30f, 1e30f), 0.0f, 0.5f);
}

TEST(RandomSpline, SmoothWithinItsRange)
{
    struct Case {
        float min, max, minRate, maxRate;
    };
    for (const Case &c : {Case{0.0f, 1.0f, 0.1f, 3.0f}, Case{1.0f, 3.0f, 5.0f, 20.0f}}) {
        Rspline spline;
        spline->min = c.min;
        spline->max = c.max;
        spline->min_rate = c.minRate;
        spline->max_rate = c.maxRate;
        const auto y = run(spline, kTenSeconds);
        // Points in −1 … 1 of the range (the first two in 0 … 1): the cubic through them,
        // with tangents of half the neighbours' difference, overshoots by at most a quarter.
        const float range = c.max - c.min;
        // The bounds centre on the minimum, not on the middle of the range: for 1 … 3 they are
        // −1.5 and 3.5.
        expectWithin(y, c.min - 1.25f * range, c.min + 1.25f * range);
        // Points confined to 0 … 1 could undershoot by at most an eighth of the range, so passing
        // 0.3 below the minimum takes negative points.
        EXPECT_LT(*std::min_element(y.begin(), y.end()), c.min - 0.3f * range) << "later points are bipolar";
        EXPECT_TRUE(sxtest::allFiniteAndNormal(y));
        // A cubic through points at most 2 apart, at most maxRate segments a second, moves
        // by well under 0.01 of the range per sample.
        double largestStep = 0.0;
        // At 20 segments a second one lasts at least 2205 samples, so crossing two ranges averages
        // about 0.0009 of the range per sample.
        for (std::size_t n = 1; n < y.size(); ++n)
            largestStep = std::max(largestStep, double(std::fabs(y[n] - y[n - 1])));
        EXPECT_LT(largestStep, 0.01 * (c.max - c.min));
        EXPECT_GT(sxtest::peak(y) - sxtest::mean(y), 0.05 * (c.max - c.min)) << "it moves";
    }
}

TEST(RandomSpline, HugeRatesFinishPromptly)
{
    Rspline spline;
    spline->min_rate = 1e30f;
    spline->max_rate = kInf;
    // A loop taking segments off the phase one at a time would not end here: near 1e25,
    // subtracting 1 leaves a float unchanged.
    const auto y = run(spline, 1000);
    EXPECT_EQ(y.size(), 1000u);
    EXPECT_TRUE(std::isfinite(spline->phase));
}

TEST(TriggeredRandom, HoldsUntilTriggered)
{
    Trand trand;
    EXPECT_EQ(sxtest::peak(run(trand, 10000)), 0.0);
    trand->min = 2.0f;
    trand->max = 5.0f;
    std::vector<float> values;
    for (int i = 0; i < 200; ++i) {
        // An input of 1 triggers a new draw, and the ten zeros that follow must hold it exactly.
        const float v = trand(1.0f);
        EXPECT_EQ(run(trand, 10), std::vector<float>(10, v));
        values.push_back(v);
    }
    expectWithin(values, 2.0f, 5.0f);
    // Neighbouring draws may coincide now and then, so a few merged runs are tolerated.
    EXPECT_GT(runLengths(values).size(), 190u);
}

TEST(NoiseModules, TenSecondsOfDefaultsStayFiniteAndNormal)
{
    // Each module is built inside its lambda, so it exists just for its own render. The input
    // stays 0, so the triggered module is checked on silence.
    const std::pair<const char *, std::function<std::vector<float>()>> modules[] = {
        {"noise", [] { Noise m; return run(m, kTenSeconds); }},
        {"pinknoise", [] { Pink m; return run(m, kTenSeconds); }},
        {"brown", [] { Brown m; return run(m, kTenSeconds); }},
        {"dust", [] { Dust m; return run(m, kTenSeconds); }},
        {"randi", [] { Randi m; return run(m, kTenSeconds); }},
        {"randh", [] { Randh m; return run(m, kTenSeconds); }},
        {"jitter", [] { Jitter m; return run(m, kTenSeconds); }},
        {"rspline", [] { Rspline m; return run(m, kTenSeconds); }},
        {"trand", [] { Trand m; return run(m, kTenSeconds); }},
    };
    for (const auto &[name, render] : modules)
        EXPECT_TRUE(sxtest::allFiniteAndNormal(render())) << name;
}

} // namespace
