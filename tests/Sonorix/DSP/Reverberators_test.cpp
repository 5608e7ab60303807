#include "Sonorix/DSP/Reverberators.hpp"

#include "BadParameters.hpp"
#include "DSPFixture.hpp"
#include "MonoModule.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

namespace {

using JCRev =
    sxtest::MonoModule<sp_jcrev, sp_jcrev_create, sp_jcrev_init, sp_jcrev_compute, sp_jcrev_destroy>;

std::vector<float> impulse(std::size_t length)
{
    std::vector<float> x(length, 0.0f);
    x[0] = 1.0f;
    return x;
}

// The four comb-sum outputs of the reverberator's core for an impulse of `length` frames.
std::array<std::vector<float>, 4> fourOutputsOfAnImpulse(std::size_t length)
{
    sxtest::Context context;
    sp_jcrev *reverb = nullptr;
    sp_jcrev_create(&reverb);
    EXPECT_EQ(sp_jcrev_init(context.get(), reverb), SP_OK);
    std::vector<float> input = impulse(length);
    std::array<std::vector<float>, 4> out;
    for (auto &o : out)
        o.resize(length);
    float *ins[1] = {input.data()};
    float *outs[4] = {out[0].data(), out[1].data(), out[2].data(), out[3].data()};
    computejcrev(reverb->dsp, int(length), ins, outs);
    sp_jcrev_destroy(&reverb);
    return out;
}

TEST(ChowningReverb, ImpulseResponseFollowsItsDelays)
{
    JCRev reverb;
    ASSERT_EQ(reverb.initResult(), SP_OK);
    const auto y = reverb.process(impulse(2000));
    EXPECT_EQ(y[0], 0.0f) << "the combs' values reach the output a frame later";
    // The direct path: 0.06 through three all-passes (−0.7 each) into four combs.
    EXPECT_NEAR(y[1], 4 * 0.06 * std::pow(-0.7, 3), 1e-6);
    EXPECT_NEAR(y[38], 0.059976, 1e-6);
    EXPECT_NEAR(y[1602], -0.016506, 1e-6) << "the first comb echo, 1601 frames on";
}

TEST(ChowningReverb, FourOutputsAreSignedCombSums)
{
    const auto out = fourOutputsOfAnImpulse(6000);
    for (std::size_t n = 0; n < out[0].size(); ++n) {
        EXPECT_EQ(out[1][n], -out[0][n]);
        EXPECT_EQ(out[3][n], -out[2][n]);
    }
    // Before any comb echoes, the four combs carry the same value: the alternating sum is 0.
    EXPECT_EQ(sxtest::peak(std::span(out[2]).first(1601)), 0.0);
    EXPECT_GT(sxtest::peak(std::span(out[2]).subspan(1601)), 0.0);
}

TEST(ChowningReverb, EachCombEchoesWithItsOwnDelayAndFeedback)
{
    // The combs share their input s, and out1 = 4 s one frame late until the first echo. The
    // alternating sum out3 = c2 + c4 − c1 − c3 cancels s and leaves only the echoes: until the
    // second echo of comb 1 (frame 3202), each comb i adds ±fb_i s[n − L_i].
    constexpr std::array<std::size_t, 4> loop{1601, 1867, 2053, 2251};
    constexpr std::array<double, 4> feedback{0.802, 0.773, 0.753, 0.733};
    constexpr std::array<double, 4> sign{-1, 1, -1, 1};
    const auto out = fourOutputsOfAnImpulse(2 * loop[0] + 2);

    const auto s = [&](std::size_t n) { return double(out[0][n + 1]) / 4.0; }; // for n < 1601
    for (std::size_t n = loop[0]; n < 2 * loop[0]; ++n) {
        double expected = 0.0;
        for (std::size_t i = 0; i < 4; ++i)
            if (n >= loop[i])
                expected += sign[i] * feedback[i] * s(n - loop[i]);
        ASSERT_NEAR(out[2][n + 1], expected, 1e-7) << "frame " << n + 1;
    }
    EXPECT_NEAR(out[2][loop[0] + 1], -0.802 * 0.06 * std::pow(-0.7, 3), 1e-7) << "comb 1's first echo";
}

TEST(ChowningReverb, DecaysAtAnyRate)
{
    for (const int rate : {8000, 44100, 192000}) {
        JCRev reverb(rate); // delays in samples: the same response at every rate
        const auto y = reverb.process(impulse(88200));
        EXPECT_NEAR(y[1], -0.08232, 1e-6) << rate;
        // Comb feedback below 0.81 over ≥ 1601 samples: at least 40 dB down in 88200 samples.
        EXPECT_LT(sxtest::rms(std::span(y).subspan(80000)), 0.01 * sxtest::rms(std::span(y).first(8000)));
    }
}

} // namespace

namespace {

struct Zita : sxtest::DSPFixture {
    sp_zitarev *reverb = nullptr;
    void SetUp() override
    {
        DSPFixture::SetUp();
        sp_zitarev_create(&reverb);
        ASSERT_EQ(sp_zitarev_init(sp, reverb), SP_OK);
    }
    void TearDown() override
    {
        sp_zitarev_destroy(&reverb);
        DSPFixture::TearDown();
    }
    /// Left and right outputs for an input on the left (and `right` on the right).
    std::pair<std::vector<float>, std::vector<float>> run(const std::vector<float> &left, float right = 0.0f)
    {
        std::vector<float> l(left.size()), r(left.size());
        for (std::size_t n = 0; n < left.size(); ++n) {
            float a = left[n], b = right;
            sp_zitarev_compute(sp, reverb, &a, &b, &l[n], &r[n]);
        }
        return {l, r};
    }
};

TEST_F(Zita, RegistersElevenParametersWithTheirDefaults)
{
    EXPECT_EQ(reverb->arg_count, 11);
    float *const named[11] = {reverb->predelay,         reverb->crossover_freq, reverb->low_release_time,
                              reverb->mid_release_time, reverb->damping_freq,   reverb->eq1_freq,
                              reverb->eq1_level,        reverb->eq2_freq,       reverb->eq2_level,
                              reverb->dry_wet_mix,      reverb->level};
    const float defaults[11] = {60, 200, 3, 2, 6000, 315, 0, 1500, 0, 1, 0};
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(named[i], reverb->args[i]) << i;
        EXPECT_EQ(*named[i], defaults[i]) << i;
    }
}

TEST_F(Zita, LineLengthsAt44100)
{
    struct Case {
        int line;
        uint32_t main, diffuser, mainOffset, diffuserOffset;
    };
    for (const Case c : {Case{0, 9702, 843, 8859, 842}, Case{4, 5513, 593, 4920, 592}}) {
        const auto l = sp::detail::zitaLine(reverb->dsp, c.line);
        EXPECT_EQ(l.main_delay, c.main) << c.line;
        EXPECT_EQ(l.diffuser_delay, c.diffuser) << c.line;
        EXPECT_EQ(l.main_offset, c.mainOffset) << c.line;
        EXPECT_EQ(l.diffuser_offset, c.diffuserOffset) << c.line;
    }
}

TEST_F(Zita, GainAndMixGlideFromZero)
{
    std::vector<float> x(1, 1.0f);
    const auto [l, r] = run(x);
    // G = M = 0.001 on the first frame, and the wet part is still 0: 0.001 × 0.999.
    EXPECT_NEAR(l[0], 0.000999, 1e-9);
    EXPECT_EQ(r[0], 0.0f);

    sp_zitarev_init(sp, reverb);
    *reverb->dry_wet_mix = 0.0f; // dry only, at 0 dB: after the glide the input itself
    const auto dry = run(sxtest::sine(500.0, 44100.0, 20000)).first;
    const auto input = sxtest::sine(500.0, 44100.0, 20000);
    for (std::size_t n = 15000; n < 20000; n += 97)
        EXPECT_NEAR(dry[n], input[n], 1e-4) << n; // 0.999^15000 of the gain still to come
}

TEST_F(Zita, ZeroDecibelEqualisersOnlyShiftPhase)
{
    // Fully wet impulse responses with either equaliser frequency: an all-pass keeps the energy.
    const auto energy = [&](float eqFrequency) {
        sp_zitarev_init(sp, reverb);
        *reverb->eq1_freq = eqFrequency;
        *reverb->eq2_freq = eqFrequency * 2.0f;
        std::vector<float> x(88200, 0.0f);
        std::fill(x.begin(), x.begin() + 10000, 0.0f);
        x[10000] = 1.0f; // after the gain's glide
        const auto [l, r] = run(x);
        double e = 0.0;
        for (std::size_t n = 10000; n < l.size(); ++n)
            e += double(l[n]) * l[n] + double(r[n]) * r[n];
        return e;
    };
    const double a = energy(315.0f), b = energy(3000.0f);
    EXPECT_GT(a, 0.0);
    EXPECT_NEAR(b / a, 1.0, 0.02);
}

/// The normalised correlation of two signals at lag 0.
double correlation(std::span<const float> a, std::span<const float> b)
{
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (std::size_t n = 0; n < a.size(); ++n) {
        ab += double(a[n]) * b[n];
        aa += double(a[n]) * a[n];
        bb += double(b[n]) * b[n];
    }
    return ab / std::sqrt(aa * bb);
}

TEST_F(Zita, AMonoImpulseComesOutAsTwoWeaklyCorrelatedChannels)
{
    // The same impulse on both inputs, after the gain's glide; two seconds of wet response.
    constexpr std::size_t start = 10000, length = 88200;
    std::vector<float> l(start + length), r(start + length);
    for (std::size_t n = 0; n < l.size(); ++n) {
        float x = n == start ? 1.0f : 0.0f, y = x;
        sp_zitarev_compute(sp, reverb, &x, &y, &l[n], &r[n]);
    }
    const auto left = std::span<const float>(l).subspan(start),
               right = std::span<const float>(r).subspan(start);
    ASSERT_GT(sxtest::rms(left), 1e-3);
    ASSERT_GT(sxtest::rms(right), 1e-3);
    // Measured: −0.003. The outputs share row d of the mixing matrix and differ by the sign
    // of row f; a mono wet path would give 1.
    EXPECT_LT(std::fabs(correlation(left, right)), 0.1);
    std::vector<float> side(left.size());
    for (std::size_t n = 0; n < side.size(); ++n)
        side[n] = left[n] - right[n];
    EXPECT_GT(sxtest::rms(side), 0.5 * sxtest::rms(left)) << "a stereo image from a mono input";
}

TEST_F(Zita, DecaysAndStaysFiniteUnderAbsurdParameters)
{
    std::vector<float> x(88200, 0.0f);
    x[0] = 1.0f;
    const auto [l, r] = run(x);
    EXPECT_LT(sxtest::rms(std::span(l).subspan(80000)), 0.1 * sxtest::rms(std::span(l).subspan(8000, 8000)));

    std::size_t n = 0;
    const auto step = [&] {
        float a = (++n % 3000 == 0) ? 1.0f : 0.0f, b = 0.0f, left = 0.0f, right = 0.0f;
        sp_zitarev_compute(sp, reverb, &a, &b, &left, &right);
        return std::isfinite(right) ? left : right;
    };
    std::vector<sxtest::Parameter> parameters;
    for (int i = 0; i < 11; ++i)
        parameters.push_back({"parameter", reverb->args[i]});
    sxtest::expectFiniteUnderAbsurdParameters(parameters, step, 2205);
}

} // namespace
