/*
 * Checks five distortion modules against closed formulas, exact hold patterns and limits. The
 * decimator tests feed a ramp, so that each output names the input it came from, and measure how
 * long values are held; the bit crusher owns such a decimator and is tested for its quantiser and
 * its rate reduction. The remaining modules are waveshapers, compared with tanh and sine curves
 * or, for the saturator, by level, peak and mean. Parameters are set on the record after init and
 * before the samples run, so compute has to pick them up.
 */
#include "Sonorix/DSP/Distortion.hpp"

#include "MonoModule.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using sxtest::MonoModule;
using Fold = MonoModule<sp_fold, sp_fold_create, sp_fold_init, sp_fold_compute, sp_fold_destroy>;
using BitCrush =
    MonoModule<sp_bitcrush, sp_bitcrush_create, sp_bitcrush_init, sp_bitcrush_compute, sp_bitcrush_destroy>;
using Dist = MonoModule<sp_dist, sp_dist_create, sp_dist_init, sp_dist_compute, sp_dist_destroy>;
using Saturator = MonoModule<sp_saturator, sp_saturator_create, sp_saturator_init, sp_saturator_compute,
                             sp_saturator_destroy>;
using Clip = MonoModule<sp_clip, sp_clip_create, sp_clip_init, sp_clip_compute, sp_clip_destroy>;

constexpr double kPi = std::numbers::pi;

/// 0, 1, 2, …: every output of a sample-and-hold then tells which input it took.
std::vector<float> ramp(std::size_t count)
{
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<float>(i);
    }
    return samples;
}

/// Lengths of the runs of equal values, the first (the initial value) left out.
std::vector<std::size_t> holds(const std::vector<float> &output)
{
    std::vector<std::size_t> lengths;
    std::size_t start = 0;
    for (std::size_t i = 1; i < output.size(); ++i) {
        if (output[i] != output[i - 1]) {
            // start stays 0 until the first change, which is how the initial run is skipped. The
            // last run is left out too, since the end of the output may cut it short: {0, 1, 1, 1,
            // 2, 2} gives {3}.
            if (start > 0) {
                lengths.push_back(i - start);
            }
            start = i;
        }
    }
    return lengths;
}

TEST(Fold, FirstOutputIsTheInitialValueThenTheInputIsTaken)
{
    Fold fold;
    EXPECT_EQ(fold->hold_length, 1000.0f);
    fold->hold_length = 1.0f;
    EXPECT_EQ(fold(5.0f), 0.0f);
    EXPECT_EQ(fold(6.0f), 6.0f);
    EXPECT_EQ(fold(7.0f), 7.0f);
}

TEST(Fold, FractionalHoldAlternatesWholeHoldsAroundIt)
{
    Fold fold;
    fold->hold_length = 4.41f;
    const auto lengths = holds(fold.process(ramp(44100)));
    // One second at 44.1 kHz reduced to 10 kHz: ten thousand values, each held 4 or 5 samples.
    EXPECT_NEAR(double(lengths.size()), 10000.0, 2.0);
    for (std::size_t length : lengths) {
        ASSERT_TRUE(length == 4 || length == 5) << length;
    }
}

// A decimator that has run for hours must hold exactly as it did in its first second. The
// states below are those a decimator counting every sample since its start would reach,
// each at a sample where the next value falls due, as at the start.
TEST(Fold, HoldPatternAfterHoursEqualsTheFirstSecond)
{
    struct Case {
        const char *when;
        int32_t samples;
        float holdLength;
    };
    // Three hours are 10800 s, and 10800 × 44100 = 476280000. Floats of that size are 32 apart, so
    // adding a hold of 4.41 to such a position would not change it; a decimator that only kept
    // adding would lose its pattern here.
    const Case cases[] = {
        {"three hours at 44.1 kHz", 476280000, 4.41f},
        {"three hours at 48 kHz", 518400000, 4.8f},
        {"three hours at 44.1 kHz, long hold", 476280000, 1000.0f / 3.0f},
        {"just before a 32-bit count runs out", 2147483520, 4.41f},
    };
    const auto input = ramp(44100);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.when);
        Fold fresh, later;
        fresh->hold_length = later->hold_length = c.holdLength;
        later->sample_count = c.samples;
        later->position = static_cast<float>(c.samples);
        // The counts are chosen to be exact in float: 476280000 is 32 × 14883750, and 2147483520
        // is 2^31 − 128, the largest float below 2^31. A rounded position would start out of step
        // with the count and spoil the comparison.
        ASSERT_EQ(double(later->position), double(c.samples)) << "state must be exact";
        EXPECT_EQ(later.process(input), fresh.process(input));
    }
}

TEST(Fold, CountAndPositionStayBoundedOverLongRuns)
{
    const auto input = ramp(88200);
    // At 0.25 the count may not pass 1.25 although 88200 samples go by, so it has to be brought
    // back continually. At 1.0e6 no second value falls due within the run.
    for (float hold : {0.25f, 1.0f, 4.41f, 1000.0f, 1.0e6f}) {
        SCOPED_TRACE(hold);
        Fold fold;
        fold->hold_length = hold;
        fold.process(input);
        EXPECT_GE(fold->sample_count, 0);
        EXPECT_LE(double(fold->sample_count), hold + 1.0);
        EXPECT_GE(fold->position, 0.0f);
        EXPECT_LE(double(fold->position), hold + 1.0);
    }
}

TEST(Fold, LongerHoldAfterAShortOneTakesEffectAtOnce)
{
    Fold fold;
    fold->hold_length = 0.5f;
    const auto input = ramp(88200);
    const auto first = fold.process(std::span(input).first(44100));
    EXPECT_EQ(first.back(), input[44099]) << "a hold below one sample takes every sample";
    // In 44100 samples at a hold of 0.5, a position advanced by one hold per sample would fall
    // 22050 behind the count. Unless that lag is dropped, the longer hold would take every sample
    // until it had caught up, and runs of length 1 would appear below.
    fold->hold_length = 4.41f;
    const auto lengths = holds(fold.process(std::span(input).last(44100)));
    ASSERT_FALSE(lengths.empty());
    for (std::size_t length : lengths) {
        ASSERT_TRUE(length == 4 || length == 5) << length;
    }
}

TEST(BitCrush, DefaultsOwnADecimator)
{
    BitCrush crush;
    EXPECT_EQ(crush.initResult(), SP_OK);
    EXPECT_EQ(crush->bit_depth, 8.0f);
    EXPECT_EQ(crush->sample_rate, 10000.0f);
    ASSERT_NE(crush->fold, nullptr);
    EXPECT_EQ(crush->fold->position, 0.0f);
    EXPECT_EQ(crush->fold->value, 0.0f);
}

TEST(BitCrush, QuantiserStepsOnAGridOffsetByHalfAStep)
{
    // Each expected value is the input times 2^bits, rounded down, over 2^bits. At 4 bits 0.3
    // gives 4.8, so 4/16 = 0.25, while −0.3 gives −4.8, so −5/16 = −0.3125. A depth of 8.9 acts as
    // 8, and 1.5 is not clipped.
    struct Case {
        float bitDepth;
        float input;
        float expected;
    };
    const Case cases[] = {
        {8.0f, 0.0f, 0.0f},           {8.0f, 0.001f, 0.0f},       {8.0f, 0.004f, 1.0f / 256},
        {8.0f, -0.001f, -1.0f / 256}, {8.9f, 0.004f, 1.0f / 256}, {8.9f, -0.001f, -1.0f / 256},
        {4.0f, 0.3f, 0.25f},          {4.0f, -0.3f, -0.3125f},    {1.0f, 0.3f, 0.0f},
        {1.0f, -0.3f, -0.5f},         {16.0f, 0.25f, 0.25f},      {8.0f, 1.5f, 1.5f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.bitDepth) + " bits, " + std::to_string(c.input));
        BitCrush crush;
        crush->bit_depth = c.bitDepth;
        crush->sample_rate = 44100; // no rate reduction: the quantised input from the second call
        EXPECT_EQ(crush(c.input), 0.0f);
        EXPECT_FLOAT_EQ(crush(c.input), c.expected);
    }
}

TEST(BitCrush, RateReductionHoldsEachValueForTheRatioOfRates)
{
    BitCrush crush(48000);
    crush->bit_depth = 16;
    crush->sample_rate = 12000;
    const auto output = crush.process(sxtest::sine(100, 48000, 4800));
    // The target rate was set after init, so the hold length must have been worked out during
    // compute: 48000 / 12000 = 4.
    EXPECT_FLOAT_EQ(crush->fold->hold_length, 4.0f);
    for (std::size_t length : holds(output)) {
        ASSERT_EQ(length, 4u);
    }
    EXPECT_NEAR(sxtest::magnitudeAt(output, 100, 48000), 0.5, 0.01);
}

TEST(BitCrush, RecordWithoutInitIsRefused)
{
    sxtest::Context context;
    sp_bitcrush *crush = nullptr;
    ASSERT_EQ(sp_bitcrush_create(&crush), SP_OK);
    // The output starts at 1 so that the 0 expected below proves compute wrote silence despite
    // refusing the record.
    float in = 0.5f, out = 1.0f;
    EXPECT_EQ(sp_bitcrush_compute(context.get(), crush, &in, &out), SP_NOT_OK);
    EXPECT_EQ(out, 0.0f);
    EXPECT_EQ(sp_bitcrush_destroy(&crush), SP_OK);
}

TEST(Dist, DefaultsAndSymmetricShape)
{
    Dist dist;
    EXPECT_EQ(dist->pregain, 2.0f);
    EXPECT_EQ(dist->postgain, 0.5f);
    EXPECT_EQ(dist->positive_shape, 0.0f);
    EXPECT_EQ(dist->negative_shape, 0.0f);
    for (float x : {-1.0f, -0.3f, -0.01f, 0.0f, 0.02f, 0.1f, 0.5f, 2.0f}) {
        // The gains scale two constants: at unity they are 0.61035156 and 6.5536, as below, and
        // here 0.5 × 0.61035156 = 0.30517578 and 2 × 6.5536 = 13.1072.
        EXPECT_NEAR(dist(x), 0.30517578 * std::tanh(13.1072 * x), 1e-6) << x;
    }
    dist->pregain = 1.0f;
    dist->postgain = 1.0f;
    for (float x : {-0.4f, 0.05f, 0.4f}) {
        EXPECT_NEAR(dist(x), 0.61035156 * std::tanh(6.5536 * x), 1e-6) << x;
    }
}

TEST(Dist, ShapesBendTheHalvesApart)
{
    Dist dist;
    dist->positive_shape = 1.0f;
    const auto output = dist.process(sxtest::sine(441, 44100, 4410));
    // Unequal halves put an offset on a symmetric input.
    EXPECT_GT(std::fabs(sxtest::mean(output)), 0.01);
    // With both shapes at 0 the curve is odd and these two would be equal.
    EXPECT_GT(dist(0.5f), -dist(-0.5f));
}

// At full pre-gain the exponentials of large inputs overflow; the curve goes on to its
// limit of ±2 × post-gain instead of ∞/∞ = NaN, which feedback effects would keep.
TEST(Dist, LargeInputsMeetTheLimitInsteadOfNaN)
{
    Dist dist;
    dist->pregain = 10.0f;
    const double post = 0.5 * 0.61035156 * 0.5;
    // The curve's exponent is 65.536 × x, and a float exponential overflows just above 88.7. 1.35
    // gives 88.5, barely inside, and 1.5 gives 98.3, beyond it.
    for (float x : {1.35f, 1.5f, 20.0f, 1.0e6f, 3.0e38f, std::numeric_limits<float>::infinity()}) {
        EXPECT_NEAR(dist(x), 2.0 * post, 1e-6) << x;
        EXPECT_NEAR(dist(-x), -2.0 * post, 1e-6) << -x;
    }
    for (float x : {0.001f, 0.01f, 0.05f}) {
        EXPECT_NEAR(dist(x), 2.0 * post * std::tanh(65.536 * x), 1e-6) << x;
    }
    // With a shape the halves differ; still finite far out.
    dist->positive_shape = 10.0f;
    dist->negative_shape = -10.0f;
    for (float x : {-1.0e30f, -5.0f, 5.0f, 1.0e30f}) {
        EXPECT_TRUE(std::isfinite(dist(x))) << x;
    }
}

TEST(Clip, SineInsideTheLimitAndTheLimitOutside)
{
    struct Case {
        float limit;
        float input;
        double expected;
    };
    const double s45 = std::sin(kPi / 4);
    const Case cases[] = {
        {1.0f, 2.0f, 1.0},   {1.0f, -2.0f, -1.0},     {1.0f, 0.5f, s45},        {1.0f, -0.5f, -s45},
        {1.0f, 0.0f, 0.0},   {1.0f, 1.0f, 1.0},       {0.5f, 0.25f, 0.5 * s45}, {0.5f, 1.0f, 0.5},
        {0.5f, -0.6f, -0.5}, {2.0f, 1.0f, 2.0 * s45},
    };
    for (const Case &c : cases) {
        Clip clip;
        EXPECT_EQ(clip->limit, 1.0f);
        clip->limit = c.limit;
        // Inside the limit the curve is limit × sin(k1 × input). For limit 0.5 and input 0.25, k1
        // is π and the result 0.5 × sin(π/4) ≈ 0.354.
        EXPECT_NEAR(clip(c.input), c.expected, 1e-6) << c.limit << " " << c.input;
        // Read only after a sample has run, because k1 follows the limit during compute.
        EXPECT_FLOAT_EQ(clip->k1, float(kPi / (2.0 * c.limit)));
    }
}

TEST(Saturator, SmallSignalsPassAtTheirLevel)
{
    for (double frequency : {100.0, 1000.0, 5000.0}) {
        Saturator saturator;
        const auto input = sxtest::sine(frequency, 44100, 11025, 0.01f);
        const auto output = saturator.process(input);
        EXPECT_NEAR(sxtest::gainDecibels(input, output, 2205), 0.0, 0.5) << frequency;
    }
}

TEST(Saturator, LoudSignalsAreBoundedAndOffsetsRemoved)
{
    Saturator saturator;
    EXPECT_EQ(saturator->drive, 1.0f);
    EXPECT_EQ(saturator->dcoffset, 0.0f);
    saturator->drive = 20.0f;
    saturator->dcoffset = 0.3f;
    const auto output = saturator.process(sxtest::sine(220, 44100, 22050));
    // The second half is 0.25 s, exactly 55 periods of 220 Hz, so its mean shows the remaining
    // offset and not a cut-off period. The peak is taken over the whole output, start included.
    const std::span<const float> tail(output.data() + 11025, 11025);
    EXPECT_LT(sxtest::peak(output), 1.2);
    EXPECT_GT(sxtest::rms(tail), 0.5);
    EXPECT_NEAR(sxtest::mean(tail), 0.0, 0.01);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(output));
}

TEST(Distortion, SilenceStaysSilent)
{
    const std::vector<float> silence(4410, 0.0f);
    const std::vector<std::pair<const char *, std::vector<float>>> outputs = {
        {"fold", Fold().process(silence)}, {"bitcrush", BitCrush().process(silence)},
        {"dist", Dist().process(silence)}, {"saturator", Saturator().process(silence)},
        {"clip", Clip().process(silence)},
    };
    // Equality with 0 is exact; for the bit crusher it holds because 0 lies on its grid, while the
    // smallest negative input would drop a whole step.
    for (const auto &[name, output] : outputs) {
        EXPECT_TRUE(sxtest::allFiniteAndNormal(output)) << name;
        EXPECT_EQ(sxtest::peak(output), 0.0) << name;
    }
}

} // namespace
