/*
 * Feeds four delay-line modules signals whose delayed form is known, then compares the output
 * sample by sample. The aliases bind a module's create, init, compute and destroy functions into
 * one wrapper, so a test builds a delay from a rate and init arguments, sets record fields through
 * the arrow and runs samples through the same object. State carries over between calls, and
 * several tests rely on this to change a setting in mid-stream. The last tests turn to lines
 * without length and to extreme parameters.
 */
#include "Sonorix/DSP/Delays.hpp"

#include "MonoModule.hpp"
#include "ParameterAbuse.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

using sxtest::MonoModule;
using Delay = MonoModule<sp_delay, sp_delay_create, sp_delay_init, sp_delay_compute, sp_delay_destroy>;
using VDelay = MonoModule<sp_vdelay, sp_vdelay_create, sp_vdelay_init, sp_vdelay_compute, sp_vdelay_destroy>;
using SmoothDelay = MonoModule<sp_smoothdelay, sp_smoothdelay_create, sp_smoothdelay_init,
                               sp_smoothdelay_compute, sp_smoothdelay_destroy>;
using SDelay = MonoModule<sp_sdelay, sp_sdelay_create, sp_sdelay_init, sp_sdelay_compute, sp_sdelay_destroy>;

constexpr int kRate = 44100;

// A single 1 at the start makes each later non-zero output mark one pass through a line. The count
// must be at least 1, because x[0] is written.
std::vector<float> impulse(std::size_t count)
{
    std::vector<float> x(count, 0.0f);
    x[0] = 1.0f;
    return x;
}

// A delay of d samples turns this into i − d at sample i, so the output shows the delay directly:
// 260 at sample 300 means 40 samples.
std::vector<float> ramp(std::size_t count)
{
    std::vector<float> x(count);
    for (std::size_t i = 0; i < count; ++i)
        x[i] = float(i);
    return x;
}

TEST(Delay, HalfASecondIs22050SamplesAndFeedbackHalvesEachPass)
{
    Delay delay(kRate, 0.5f);
    EXPECT_EQ(delay->size, 22050u);
    delay->feedback = 0.5f;
    const auto out = delay.process(impulse(4 * 22050));
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Sample 0 is silent because the input is heard only after a full pass. At 22050 the
        // exponent is 0, giving 1; at 44100 it is −1, giving 0.5. Powers of two are exact in
        // float, so no tolerance is needed.
        const float expected = i && i % 22050 == 0 ? std::ldexp(1.0f, -int(i / 22050 - 1)) : 0.0f;
        ASSERT_EQ(out[i], expected) << i;
    }
}

TEST(SDelay, ThreeSamplesLate)
{
    SDelay delay(kRate, 3);
    EXPECT_EQ(delay.process(std::vector<float>{1, 2, 3, 4, 5, 6}), (std::vector<float>{0, 0, 0, 1, 2, 3}));
    sp_sdelay *fresh = nullptr;
    sp_sdelay_create(&fresh);
    EXPECT_EQ(fresh->size, 0);
    sp_sdelay_destroy(&fresh); // no line to free
}

TEST(VDelay, ZeroDelayIsTheInputPlusFeedback)
{
    VDelay delay(kRate, 0.01f);
    delay->delay_time = 0;
    const auto input = sxtest::noise(1000);
    EXPECT_EQ(delay.process(input), input);
    delay->feedback = 0.5f;
    // prev is the last output of the run without feedback, and it feeds the first sample of this
    // one; starting from 0 would fail at once.
    float prev = delay->prev;
    for (float x : input) {
        const float y = delay(x);
        ASSERT_EQ(y, x + prev * 0.5f);
        prev = y;
    }
}

TEST(VDelay, FractionalDelaysInterpolate)
{
    // Four-point interpolation reproduces a cubic: a cubic delayed by 1.5 samples is the
    // cubic at n − 1.5. A line of 3 samples or fewer interpolates linearly, exact on a ramp.
    auto cubic = [](double n) { return 1e-6 * n * n * n - 2e-4 * n * n + 0.01 * n; };
    std::vector<float> input(200);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = float(cubic(double(i)));
    VDelay delay(kRate, 0.01f);
    delay->delay_time = 1.5f / kRate;
    const auto out = delay.process(input);
    // The first samples are skipped because the interpolation points still reach back into the
    // empty line, which does not follow the cubic.
    for (std::size_t i = 10; i < out.size(); ++i)
        ASSERT_NEAR(out[i], cubic(double(i) - 1.5), 2e-5) << i;

    VDelay shortLine(kRate, 3.5f / kRate); // L = 3
    shortLine->delay_time = 1.25f / kRate;
    const auto shortOut = shortLine.process(ramp(50));
    for (std::size_t i = 5; i < shortOut.size(); ++i)
        ASSERT_NEAR(shortOut[i], float(i) - 1.25f, 1e-3f) << i;
}

TEST(VDelay, ResetClearsTheLineAndKeepsPrev)
{
    VDelay delay(kRate, 0.01f);
    delay->feedback = 0.3f;
    delay.process(sxtest::noise(777));
    const float prev = delay->prev;
    // A prev of 0 would make the later comparison pass even if reset had cleared it.
    ASSERT_NE(prev, 0.0f);
    sp_vdelay_reset(delay.context(), delay.record());
    EXPECT_EQ(delay->write_pos, 0);
    EXPECT_EQ(delay->prev, prev);
    const float *line = static_cast<const float *>(delay->line.data);
    EXPECT_TRUE(std::all_of(line, line + 441, [](float s) { return s == 0.0f; }));
}

TEST(VDelay, AbsurdDelaysWrapAtOnce)
{
    // A delay of L + 20 samples reads as 20; NaN as 0; 1e9 s finishes at once instead of
    // stepping round the line ~10^11 times a sample.
    const int L = int(double(0.01f) * kRate); // 440: 0.01 is a little under a hundredth in float
    auto run = [](float seconds) {
        VDelay delay(kRate, 0.01f);
        delay->delay_time = seconds;
        return delay.process(ramp(2000));
    };
    // With L = 440 the long delay is 460 samples, one turn of the line plus 20. The comparison
    // starts at 500, when both runs read only ramp samples.
    const auto wrapped = run(float(L + 20) / kRate), direct = run(20.0f / kRate);
    for (std::size_t i = 500; i < wrapped.size(); ++i)
        ASSERT_NEAR(wrapped[i], direct[i], 0.05f) << i;
    EXPECT_EQ(run(std::numeric_limits<float>::quiet_NaN()), ramp(2000));
    EXPECT_TRUE(sxtest::allFiniteAndNormal(run(1e9f)));
    EXPECT_TRUE(sxtest::allFiniteAndNormal(run(-1e9f)));
}

TEST(SmoothDelay, FirstTimeWithoutFadeThenFadesToTheNewTime)
{
    SmoothDelay delay(kRate, 0.01f, 64u);
    delay->delay_time = 100.0f / kRate;
    const auto first = delay.process(ramp(300));
    for (std::size_t i = 100; i < first.size(); ++i)
        ASSERT_NEAR(first[i], float(i) - 100.0f, 1e-3f) << i; // both lines agree while the fade runs
    // The new line takes the new length when its index next wraps; meanwhile the output moves
    // from the old delay toward it, and after the fade it is the new delay alone.
    delay->delay_time = 40.0f / kRate;
    std::vector<float> input(300);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = float(300 + i);
    const auto out = delay.process(input);
    EXPECT_EQ(out[0], input[0] - 100.0f);
    for (std::size_t i = 1; i < 64; ++i) {
        // During the fade the output must lie between the two delays: at i = 10 the input is 310,
        // so between 210 and 270.
        ASSERT_GE(out[i], input[i] - 100.0f - 1e-2f) << i;
        ASSERT_LE(out[i], input[i] - 40.0f + 1e-2f) << i;
    }
    // 140 allows up to 100 samples for the line to wrap at its old length and 40 more to refill it
    // at the new one.
    for (std::size_t i = 140; i < out.size(); ++i)
        ASSERT_NEAR(out[i], input[i] - 40.0f, 1e-3f) << i;
}

TEST(SmoothDelay, ChangesWaitForTheRunningFade)
{
    SmoothDelay delay(kRate, 0.01f, 100u);
    for (int i = 0; i < 100; ++i)
        delay(0.0f); // the initial time, and its fade
    EXPECT_EQ(delay->counter, 0);
    delay->delay_time = 0.001f;
    delay(0.0f);
    // The call that takes up a new time is also the first step of its fade, so 100 already reads
    // 99.
    EXPECT_EQ(delay->counter, 99);
    delay->delay_time = 0.002f;
    for (int i = 0; i < 99; ++i)
        delay(0.0f);
    EXPECT_EQ(delay->prev_delay, 0.001f); // the fade has just ended
    // The time set in mid-fade has been left waiting for 99 calls; this call finds the counter at
    // 0 and takes it up.
    delay(0.0f);
    EXPECT_EQ(delay->prev_delay, 0.002f);
    EXPECT_EQ(delay->counter, 99);
}

TEST(SmoothDelay, BelowOneSampleUsesAOneSampleLine)
{
    SmoothDelay delay(kRate, 0.01f, 16u);
    // A tenth of a sample would truncate to a length of 0, so both lines are held at 1 and the
    // ramp comes out one sample late.
    delay->delay_time = 0.1f / kRate;
    const auto out = delay.process(ramp(100));
    EXPECT_EQ(delay->len1, 1u);
    EXPECT_EQ(delay->len2, 1u);
    for (std::size_t i = 1; i < out.size(); ++i)
        ASSERT_NEAR(out[i], float(i) - 1.0f, 1e-4f);
}

TEST(SmoothDelay, FadeLengthZeroSwitchesAtOnce)
{
    SmoothDelay delay(kRate, 0.01f, 0u);
    delay->delay_time = 10.0f / kRate;
    delay.process(ramp(50));
    delay->delay_time = 3.0f / kRate;
    std::vector<float> input(20);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = float(50 + i);
    const auto out = delay.process(input);
    for (float y : out)
        ASSERT_TRUE(std::isfinite(y));
    // Line 2 was fed the same ramp; at its new length it reads 3 samples back once it wraps.
    for (std::size_t i = 3; i < out.size(); ++i)
        ASSERT_EQ(out[i], input[i] - 3.0f) << i;
}

TEST(Delays, EmptyLinesAreRefusedAndSilent)
{
    Delay delay(kRate, 0.0f);
    // Half a sample truncates to none, so this line is as empty as one of length 0.
    VDelay vdelay(kRate, 0.5f / kRate);
    SDelay sdelay(kRate, 0);
    SDelay negative(kRate, -4);
    EXPECT_EQ(delay.initResult(), SP_NOT_OK);
    EXPECT_EQ(vdelay.initResult(), SP_NOT_OK);
    EXPECT_EQ(sdelay.initResult(), SP_NOT_OK);
    EXPECT_EQ(negative.initResult(), SP_NOT_OK);
    EXPECT_EQ(delay->line.data, nullptr);
    EXPECT_EQ(vdelay->line.data, nullptr);
    EXPECT_EQ(sdelay->line, nullptr);
    for (float x : {1.0f, -1.0f}) {
        EXPECT_EQ(delay(x), 0.0f);
        EXPECT_EQ(vdelay(x), 0.0f);
        EXPECT_EQ(sdelay(x), 0.0f);
        EXPECT_EQ(negative(x), 0.0f);
    }
}

TEST(Delays, AbsurdParametersNeverLeaveAnythingButFiniteSamples)
{
    using sxtest::expectFiniteUnderAbuse;
    // The accessor returns the field by reference, so that a value written through it reaches the
    // record of whichever module it is given.
    expectFiniteUnderAbuse<Delay>("delay", {{"feedback", [](Delay &m) -> float & { return m->feedback; }}},
                                  [] { return std::make_unique<Delay>(kRate, 0.01f); });
    expectFiniteUnderAbuse<VDelay>("vdelay",
                                   {{"delay_time", [](VDelay &m) -> float & { return m->delay_time; }},
                                    {"feedback", [](VDelay &m) -> float & { return m->feedback; }}},
                                   [] { return std::make_unique<VDelay>(kRate, 0.01f); });
    expectFiniteUnderAbuse<SmoothDelay>(
        "smoothdelay",
        {{"delay_time", [](SmoothDelay &m) -> float & { return m->delay_time; }},
         {"feedback", [](SmoothDelay &m) -> float & { return m->feedback; }}},
        [] { return std::make_unique<SmoothDelay>(kRate, 0.01f, 256u); });
}

} // namespace
