/*
 * Drives a compressor, a peak limiter, an RMS follower and a balancer with steady levels, sines,
 * noise and silence, and checks the settled gain or level against values worked out in decibels or
 * power. Runs last half a second or more where the smoothing must settle before the final sample
 * is read. The first three use the common one-input wrapper; the balancer takes a signal and a
 * comparator, so it has a wrapper of its own.
 */
#include "Sonorix/DSP/Dynamics.hpp"

#include "MonoModule.hpp"
#include "ParameterAbuse.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using sxtest::MonoModule;
using Compressor = MonoModule<sp_compressor, sp_compressor_create, sp_compressor_init, sp_compressor_compute,
                              sp_compressor_destroy>;
using PeakLim =
    MonoModule<sp_peaklim, sp_peaklim_create, sp_peaklim_init, sp_peaklim_compute, sp_peaklim_destroy>;
using RMS = MonoModule<sp_rms, sp_rms_create, sp_rms_init, sp_rms_compute, sp_rms_destroy>;

constexpr int kRate = 44100;

// For amplitude ratios, not powers: 0.5 gives about −6.02 dB.
double toDecibels(double ratio)
{
    return 20.0 * std::log10(ratio);
}

TEST(Compressor, RatioOneLeavesTheSignalAlone)
{
    Compressor c;
    *c->threshold = -40;
    const auto input = sxtest::noise(kRate / 2);
    // Noise far above −40 dB must come back bit for bit, so the gain has to be exactly 1 and not
    // merely close.
    EXPECT_EQ(c.process(input), input);
}

TEST(Compressor, RatioFourTakesThreeQuartersOfTheExcess)
{
    // 12 dB over the threshold at ratio 4 leaves 3 dB: a gain of −9 dB. After 1 s at 0.1 s
    // times the envelope is still e^−10 short (4e-4 dB, twice that in the gain smoothed after
    // it), and single-precision steps of (1 − c) ≈ 2.3e-4 leave it ~1e-4 off the level.
    Compressor c;
    *c->ratio = 4;
    *c->threshold = -20;
    const float level = static_cast<float>(std::pow(10.0, -8.0 / 20.0));
    const auto out = c.process(std::vector<float>(kRate, level));
    EXPECT_NEAR(toDecibels(out.back() / level), -8.999, 0.001);
    EXPECT_NEAR(c->dsp->gain_db, -8.999, 0.001);
    // The gain approaches −9 dB from above and must not overshoot it.
    EXPECT_GT(c->dsp->gain_db, -9.0);
}

TEST(Compressor, ParametersAreListedInOrderAndTheRateIsClamped)
{
    Compressor c;
    EXPECT_EQ(c->arg_count, 4);
    // The named fields and the args entries are pointers into the inner dsp record, in the same
    // order. Writing through either one changes the value the processing uses.
    const float *expected[] = {&c->dsp->ratio, &c->dsp->threshold, &c->dsp->attack, &c->dsp->release};
    const float *named[] = {c->ratio, c->threshold, c->attack, c->release};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c->args[i], expected[i]);
        EXPECT_EQ(named[i], expected[i]);
    }
    EXPECT_EQ(*c->ratio, 1.0f);
    EXPECT_EQ(*c->threshold, 0.0f);
    EXPECT_EQ(*c->attack, 0.1f);
    EXPECT_EQ(*c->release, 0.1f);
    Compressor slow(0), fast(400000);
    EXPECT_EQ(slow->dsp->rate, 1.0f);
    EXPECT_EQ(fast->dsp->rate, 192000.0f);
}

TEST(PeakLimiter, HoldsPeaksAtTheThreshold)
{
    PeakLim fresh;
    EXPECT_EQ(fresh->threshold, 0.0f); // the zeroed record's
    // Level 0 makes the ratio infinite: 0 dB, not NaN.
    EXPECT_EQ(fresh(0.0f), 0.0f);

    PeakLim below;
    // 0.5 is about −6 dB, below the threshold of 0 dB, so it must pass unchanged.
    const auto quiet = std::vector<float>(kRate / 2, 0.5f);
    const auto passed = below.process(quiet);
    for (std::size_t i = 0; i < passed.size(); ++i)
        ASSERT_FLOAT_EQ(passed[i], 0.5f);

    PeakLim above;
    above->threshold = -6;
    const auto out = above.process(std::vector<float>(kRate, 1.0f));
    EXPECT_NEAR(toDecibels(out.back()), -6.0, 0.01);
}

TEST(PeakLimiter, SilenceDecaysTheLevelByTheReleasePole)
{
    PeakLim lim;
    lim.process(std::vector<float>(kRate / 2, 0.8f));
    float level = lim->level;
    // The default release of 0.1 s is 4410 samples, so the pole is e^(−1/4410) ≈ 0.99977.
    const float pole = lim->release_a1;
    EXPECT_NEAR(pole, std::exp(-1.0 / (0.1 * kRate)), 1e-6);
    for (int i = 0; i < 1000; ++i) {
        lim(0.0f);
        ASSERT_NEAR(lim->level, level * pole, 1e-6f * level);
        // Starting each step from the measured level keeps rounding errors from adding up over the
        // 1000 steps.
        level = lim->level;
    }
}

TEST(RMSFollower, CoefficientsAndLevels)
{
    RMS rms;
    // The two coefficients add up to 1, which is why a steady input of 1 settles at 1 below.
    EXPECT_NEAR(rms->c1, 0.0014237f, 1e-7);
    EXPECT_NEAR(rms->c2, 0.9985763f, 1e-7);
    EXPECT_EQ(rms->half_power, 10.0f);
    EXPECT_NEAR(rms.process(std::vector<float>(2 * kRate, 1.0f)).back(), 1.0, 1e-3);
    // A sine's mean power is half its peak squared; 10 Hz smoothing leaves little ripple at 1 kHz.
    RMS sine;
    const auto out = sine.process(sxtest::sine(1000, kRate, kRate, 0.5f));
    EXPECT_NEAR(out.back(), 0.5 / std::sqrt(2.0), 0.005);
}

// Owns one balancer record and the context it runs in. The destructor body releases the record
// before the context member is destroyed.
struct Balancer {
    sxtest::Context context;
    sp_bal *bal = nullptr;
    Balancer()
    {
        sp_bal_create(&bal);
        sp_bal_init(context.get(), bal);
    }
    ~Balancer() { sp_bal_destroy(&bal); }
    float operator()(float s, float c)
    {
        float y = 0.0f;
        sp_bal_compute(context.get(), bal, &s, &c, &y);
        return y;
    }
};

TEST(Balancer, GivesTheSignalTheComparatorsPowerOneSampleLate)
{
    Balancer b;
    const auto signal = sxtest::sine(500, kRate, kRate, 0.1f);
    const auto comparator = sxtest::sine(700, kRate, kRate, 0.6f);
    std::vector<float> out(signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i) {
        // The gain must be read before the call, because compute applies the one left by the
        // previous sample and then replaces it.
        const float gain = b.bal->prev_gain;
        out[i] = b(signal[i], comparator[i]);
        ASSERT_EQ(out[i], signal[i] * gain);
    }
    EXPECT_NEAR(sxtest::gainDecibels(comparator, out, kRate / 2), 0.0, 0.1);
}

TEST(Balancer, SilentSignalUsesTheComparatorsRootPower)
{
    Balancer b;
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(b(0.0f, 0.5f), 0.0f);
    EXPECT_EQ(b.bal->sig_power, 0.0f);
    // With no signal power the ratio of powers would divide by zero; the gain falls back to the
    // comparator's root power and stays finite.
    EXPECT_FLOAT_EQ(b.bal->prev_gain, std::sqrt(b.bal->comp_power));
    EXPECT_TRUE(std::isfinite(b.bal->prev_gain));
}

TEST(Dynamics, AbsurdParametersNeverLeaveAnythingButFiniteSamples)
{
    using sxtest::expectFiniteUnderAbuse;
    expectFiniteUnderAbuse<Compressor>("compressor",
                                       {{"ratio", [](Compressor &m) -> float & { return *m->ratio; }},
                                        {"threshold", [](Compressor &m) -> float & { return *m->threshold; }},
                                        {"attack", [](Compressor &m) -> float & { return *m->attack; }},
                                        {"release", [](Compressor &m) -> float & { return *m->release; }}},
                                       [] {
                                           // At its default ratio of 1 the compressor leaves the
                                           // signal alone, so a ratio and threshold are set that
                                           // make the gain stage work. The extra star is needed
                                           // because ratio is itself a pointer.
                                           auto m = std::make_unique<Compressor>();
                                           *(*m)->ratio = 4;
                                           *(*m)->threshold = -20;
                                           return m;
                                       });
    expectFiniteUnderAbuse<PeakLim>("peaklim",
                                    {{"attack", [](PeakLim &m) -> float & { return m->attack; }},
                                     {"release", [](PeakLim &m) -> float & { return m->release; }},
                                     {"threshold", [](PeakLim &m) -> float & { return m->threshold; }}},
                                    [] {
                                        auto m = std::make_unique<PeakLim>();
                                        (*m)->threshold = -12;
                                        return m;
                                    });
}

} // namespace
