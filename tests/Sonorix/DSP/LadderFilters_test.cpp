#include "Sonorix/DSP/LadderFilters.hpp"

#include "MonoModule.hpp"
#include "ParameterAbuse.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using sxtest::MonoModule;
using Moog = MonoModule<sp_moogladder, sp_moogladder_create, sp_moogladder_init, sp_moogladder_compute,
                        sp_moogladder_destroy>;
using Korg =
    MonoModule<sp_wpkorg35, sp_wpkorg35_create, sp_wpkorg35_init, sp_wpkorg35_compute, sp_wpkorg35_destroy>;
using Diode = MonoModule<sp_diode, sp_diode_create, sp_diode_init, sp_diode_compute, sp_diode_destroy>;
using TBVCF = MonoModule<sp_tbvcf, sp_tbvcf_create, sp_tbvcf_init, sp_tbvcf_compute, sp_tbvcf_destroy>;
using LPF18 = MonoModule<sp_lpf18, sp_lpf18_create, sp_lpf18_init, sp_lpf18_compute, sp_lpf18_destroy>;

/// The level a steady input settles to, relative to the input: the gain at DC.
template <class Module> double dcGain(Module &m, float level = 0.1f)
{
    const std::vector<float> input(44100, level);
    const auto output = m.process(input);
    return sxtest::mean(std::span<const float>(output).subspan(output.size() - 1000)) / level;
}

TEST(LadderFilters, DCGainFollowsTheLoopFeedback)
{
    // A ladder of unity-gain stages with feedback k around it settles at 1 / (1 + k): the
    // transistor ladder's k is 4·res·(amplitude correction), the diode ladder's 17·res. The
    // Korg's feedback passes a high-pass, so its DC gain is 1 whatever the resonance.
    const double fc = 1000.0 / 44100.0;
    const double correction = -3.9364 * fc * fc + 1.8409 * fc + 0.9968;
    struct Case {
        std::string name;
        std::function<double()> measure;
        double expected;
    };
    auto moog = [](float res) {
        return [res] {
            Moog m;
            m->res = res;
            return dcGain(m);
        };
    };
    auto diode = [](float res) {
        return [res] {
            Diode m;
            m->res = res;
            return dcGain(m);
        };
    };
    auto korg = [](float res) {
        return [res] {
            Korg m;
            m->res = res;
            return dcGain(m);
        };
    };
    const Case cases[] = {
        {"moog res 0", moog(0.0f), 1.0},
        {"moog res 0.4", moog(0.4f), 1.0 / (1.0 + 1.6 * correction)},
        {"diode res 0", diode(0.0f), 1.0},
        {"diode res 0.1", diode(0.1f), 1.0 / (1.0 + 1.7)},
        {"diode res 0.3", diode(0.3f), 1.0 / (1.0 + 5.1)},
        {"korg res 0", korg(0.0f), 1.0},
        {"korg res 0.5", korg(0.5f), 1.0},
        {"korg res 1", korg(1.0f), 1.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.measure(), c.expected, 1e-3 * c.expected);
    }
    EXPECT_NEAR(1.0 / (1.0 + 1.6 * correction), 0.3762, 1e-4);
}

TEST(LadderFilters, LowPassesAttenuateAboveTheirCutoff)
{
    // Each is a low-pass of at least two poles around 1 kHz: two octaves above the cutoff it
    // is at least 20 dB down on its level two octaves below.
    const auto below = sxtest::sine(250, 44100, 44100, 0.1f);
    const auto above = sxtest::sine(4000, 44100, 44100, 0.1f);
    struct Case {
        std::string name;
        std::function<double(const std::vector<float> &)> gain;
    };
    auto run = [](auto make) {
        return [make](const std::vector<float> &in) {
            auto m = make();
            return sxtest::gainDecibels(in, m->process(in), 4410);
        };
    };
    const Case cases[] = {
        {"moog", run([] {
             auto m = std::make_unique<Moog>();
             (*m)->res = 0;
             return m;
         })},
        {"korg", run([] {
             auto m = std::make_unique<Korg>();
             (*m)->res = 0.5f;
             return m;
         })},
        {"diode", run([] { return std::make_unique<Diode>(); })},
        {"lpf18", run([] {
             auto m = std::make_unique<LPF18>();
             (*m)->distortion = 0;
             (*m)->res = 0;
             return m;
         })},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(c.gain(above), c.gain(below) - 20.0);
    }
}

TEST(LadderFilters, MoogNegativeResonanceIsResonanceZero)
{
    const auto input = sxtest::noise(8820);
    Moog zero, negative;
    zero->res = 0;
    negative->res = -1;
    EXPECT_EQ(zero.process(input), negative.process(input));
    // The first compute after init sets the tuning, whatever the parameters.
    Moog fresh;
    EXPECT_EQ(fresh->prev_res, -1.0f);
    fresh(0.0f);
    EXPECT_EQ(fresh->prev_res, 0.4f);
    EXPECT_GT(fresh->tuning, 0.0f);
}

TEST(LadderFilters, KorgAtResonanceZeroPassesTheLowPass)
{
    Korg korg;
    korg->res = 0;
    const auto input = sxtest::sine(200, 44100, 22050, 0.5f);
    const auto output = korg.process(input);
    EXPECT_NEAR(sxtest::gainDecibels(input, output, 4410), 0.0, 0.5);
}

TEST(LadderFilters, KorgSaturatesOnlyWithPositiveDrive)
{
    const auto loud = sxtest::sine(200, 44100, 22050, 10.0f);
    std::vector<float> quiet(loud);
    for (float &s : quiet)
        s *= 0.1f;
    auto run = [](float saturation, const std::vector<float> &in) {
        Korg k;
        k->saturation = saturation;
        return k.process(in);
    };
    // Without drive the filter is linear: ten times the input, ten times the output.
    for (float saturation : {0.0f, -1.0f}) {
        SCOPED_TRACE(saturation);
        const auto a = run(saturation, loud), b = run(saturation, quiet);
        for (std::size_t i = 0; i < a.size(); ++i)
            ASSERT_NEAR(a[i], 10.0f * b[i], 1e-4f * std::max(1.0f, std::fabs(a[i])));
    }
    // With drive the tanh bounds the loop, and the low-pass after it keeps the bound.
    EXPECT_LE(sxtest::peak(run(1.0f, loud)), 1.0 + 1e-5);
    EXPECT_GT(sxtest::peak(run(0.0f, loud)), 5.0);
}

TEST(LadderFilters, ThreePoleStaysWithinUnitOnALoudSine)
{
    LPF18 lpf;
    const auto output = lpf.process(sxtest::sine(110, 44100, 44100, 3.0f));
    EXPECT_LE(sxtest::peak(output), 1.0);
    EXPECT_GT(sxtest::peak(output), 0.5);
}

TEST(LadderFilters, TB303StyleSoundsAndStaysBounded)
{
    TBVCF tb;
    const auto output = tb.process(sxtest::sine(110, 44100, 44100, 0.5f));
    EXPECT_TRUE(sxtest::allFiniteAndNormal(output));
    EXPECT_GT(sxtest::rms(output), 1e-3);
    EXPECT_LT(sxtest::peak(output), 100.0);
}

/// The three-pole and TB-303 style steps as written, single-precision arithmetic with every
/// exponential, power and tanh taken in double and rounded where it is stored.
struct ThreePoleReference {
    float cutoff, res, distortion, inv_sr;
    float stage1 = 0, stage2 = 0, stage3 = 0, prev_in = 0;
    std::size_t steep = 0; // tanh arguments of 8 … 20 in size, where the float lies just below 1
    float tanh(float x)
    {
        steep += std::fabs(x) >= 8.0f && std::fabs(x) < 20.0f;
        return static_cast<float>(std::tanh(double(x)));
    }
    float operator()(float x)
    {
        const float kfcn = 2.0f * cutoff * inv_sr;
        const float kp = ((-2.7528f * kfcn + 3.0429f) * kfcn + 1.718f) * kfcn - 0.9984f;
        const float kp1 = kp + 1.0f;
        const float kp1h = 0.5f * kp1;
        const float kres = res * (((-2.7079f * kp1 + 10.963f) * kp1 - 14.934f) * kp1 + 8.4974f);
        const float value = 1.0f + distortion * (1.5f + 2.0f * res * (1.0f - kfcn));
        const float in1 = x - tanh(kres * stage3);
        const float s1 = kp1h * (prev_in + in1) - kp * stage1;
        const float s2 = kp1h * (stage1 + s1) - kp * stage2;
        const float s3 = kp1h * (stage2 + s2) - kp * stage3;
        stage1 = s1, stage2 = s2, stage3 = s3, prev_in = in1;
        return tanh(value * s3);
    }
};

struct TB303Reference {
    float cutoff, res, distortion, asymmetry, sr, inv_sr;
    float y = 0, y1 = 0, y2 = 0;
    float operator()(float x)
    {
        constexpr float h = 0.001f;
        const float q1 = res / (1.0f + static_cast<float>(std::sqrt(double(distortion))));
        const float f1 = static_cast<float>(std::pow(double(cutoff * 260.0f / (1.0f + 0.5f * q1)), 0.58));
        const float q = 0.0005f * q1 * f1 * f1;
        const float fc = (sr / 8.0f) * (f1 * inv_sr);
        const float fdbk = q * y / (1.0f + static_cast<float>(std::exp(-3.0 * double(y))) * asymmetry);
        y1 = y1 + h * ((x - y1) * fc - fdbk);
        const float d = -0.1f * y * 20.0f;
        const float ad = (d * d * d + y2) * 100.0f * distortion;
        y2 = y2 + h * ((y1 - y2) * fc + ad);
        y = y + h * ((y2 - y) * fc);
        return (1.0f + q1) * (y * fc / 1000.0f) * 3.2f;
    }
};

/// How a module's output on noise compares with its reference's: the samples that differ at
/// all, and the largest difference as a fraction of the module's peak.
struct Departure {
    std::size_t differing = 0;
    double off = 0.0;
};

/// `sweep` moves the cutoff of both before each sample.
template <class Module, class Reference, class Sweep>
Departure departure(Module &m, Reference &ref, std::size_t count, float level, Sweep sweep)
{
    const auto input = sxtest::noise(count);
    Departure d;
    double worst = 0.0, top = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        sweep(m, ref, i);
        const float x = level * input[i];
        const float y = m(x), r = ref(x);
        d.differing += y != r;
        worst = std::max(worst, std::fabs(double(y) - double(r)));
        top = std::max(top, std::fabs(double(y)));
    }
    d.off = top > 0.0 ? worst / top : worst;
    return d;
}

TEST(LadderFilters, ThreePoleAndTB303TakeTheirTranscendentalsInDouble)
{
    // The same single-precision steps in the same order: the same floats, sample for sample.
    constexpr int sr = 48000;
    constexpr std::size_t count = 3 * sr;
    const float inv = static_cast<float>(1.0 / sr);
    const auto held = [](auto &, auto &, std::size_t) {};
    // Up and down between 200 Hz and 5 kHz twice a second: every coefficient is new each sample.
    const auto swept = [](auto &m, auto &ref, std::size_t i) {
        const float c = 200.0f + 4800.0f * static_cast<float>(std::fabs(std::sin(double(i) * 6.5e-5)));
        m->cutoff = c;
        ref.cutoff = c;
    };
    const auto expectSame = [](const Departure &d, const std::string &what) {
        EXPECT_EQ(d.differing, 0u) << what << ": up to " << d.off << " of the peak off";
    };
    struct ThreePoleCase {
        float cutoff, res, distortion, level;
        bool sweep;
        bool steep = false; // drives a tanh into 8 … 20
    };
    // The quiet one keeps both tangents' arguments near 0; the last two drive the output's tanh
    // (much distortion) and the feedback's (a loud input at full resonance) past 8.
    for (const ThreePoleCase &c :
         {ThreePoleCase{1500, 2, 2, 1, false}, ThreePoleCase{500, 1, 2, 1, false},
          ThreePoleCase{1000, 0.8f, 2, 0.05f, false}, ThreePoleCase{1000, 1.5f, 3, 1, true},
          ThreePoleCase{1000, 2, 12, 1, false, true}, ThreePoleCase{1500, 2, 2, 10, false, true}}) {
        LPF18 lpf(sr);
        lpf->cutoff = c.cutoff, lpf->res = c.res, lpf->distortion = c.distortion;
        ThreePoleReference ref{c.cutoff, c.res, c.distortion, inv};
        const std::string what = "lpf18 at " + std::to_string(c.cutoff) + " / " + std::to_string(c.res) +
                                 " / " + std::to_string(c.distortion) + ", level " + std::to_string(c.level);
        expectSame(c.sweep ? departure(lpf, ref, count, c.level, swept)
                           : departure(lpf, ref, count, c.level, held),
                   what);
        if (c.steep) {
            EXPECT_GT(ref.steep, 1000u) << what;
        }
    }
    struct TB303Case {
        float cutoff, res, distortion, asymmetry;
        bool sweep;
    };
    for (const TB303Case &c : {TB303Case{1000, 0.9f, 2, 0.1f, false}, TB303Case{500, 0.5f, 2, 0.5f, false},
                               TB303Case{1000, 0.8f, 1, 0.3f, true}}) {
        TBVCF tb(sr);
        tb->cutoff = c.cutoff, tb->res = c.res, tb->distortion = c.distortion, tb->asymmetry = c.asymmetry;
        TB303Reference ref{c.cutoff, c.res, c.distortion, c.asymmetry, float(sr), inv};
        expectSame(c.sweep ? departure(tb, ref, count, 1.0f, swept) : departure(tb, ref, count, 1.0f, held),
                   "tbvcf at " + std::to_string(c.cutoff) + " / " + std::to_string(c.res) + " / " +
                       std::to_string(c.distortion) + " / " + std::to_string(c.asymmetry));
    }
}

TEST(LadderFilters, TB303StyleStaysBoundedAcrossItsNodesRanges)
{
    // Much distortion with some resonance drove the explicit steps to 1e34 within a hundredth
    // of a second (cutoff 500, distortion 2.5, resonance 0.5 … 0.9).
    constexpr int sr = 48000;
    const auto input = sxtest::noise(sr / 4);
    int runaways = 0, changed = 0;
    for (const float cutoff : {12.0f, 100.0f, 500.0f, 2000.0f, 10000.0f, 20000.0f})
        for (const float res : {0.0f, 0.5f, 0.9f, 1.5f, 2.0f})
            for (const float distortion : {0.0f, 1.0f, 2.5f, 4.0f})
                for (const float asymmetry : {0.0f, 0.1f, 0.5f, 0.9f, 1.0f}) {
                    TBVCF tb(sr);
                    tb->cutoff = cutoff, tb->res = res, tb->distortion = distortion,
                    tb->asymmetry = asymmetry;
                    TB303Reference ref{cutoff, res, distortion, asymmetry, float(sr), float(1.0 / sr)};
                    double top = 0.0, refTop = 0.0;
                    bool same = true;
                    for (const float x : input) {
                        const float y = tb(x), r = ref(x);
                        top = std::isfinite(y) ? std::max(top, double(std::fabs(y))) : INFINITY;
                        refTop = std::isfinite(r) ? std::max(refTop, double(std::fabs(r))) : INFINITY;
                        same = same && y == r;
                    }
                    const auto setting = [&] {
                        return " at cutoff " + std::to_string(cutoff) + ", resonance " + std::to_string(res) +
                               ", distortion " + std::to_string(distortion) + ", asymmetry " +
                               std::to_string(asymmetry);
                    };
                    if (!(top < 10.0) && ++runaways <= 5)
                        ADD_FAILURE() << "peak " << top << setting();
                    // Where the steps as written stay stable, not a sample changes.
                    if (refTop < 10.0 && !same && ++changed <= 5)
                        ADD_FAILURE() << "stable, yet not as written" << setting();
                }
    EXPECT_EQ(runaways, 0);
    EXPECT_EQ(changed, 0);
}

TEST(LadderFilters, TB303StyleClearsARunawayWhileItIsStillQuiet)
{
    // At 12 Hz any distortion makes the inner stage y2 run away within milliseconds, while the
    // first stays below 1 and the output small. Cleared at the stage limit, the bursts heard stay
    // below full scale (0.6 to 1.0 on this noise); the output limit alone would let each one grow
    // to 10 first.
    constexpr int sr = 48000;
    const auto input = sxtest::noise(sr / 4);
    struct Case {
        float res, distortion, asymmetry;
    };
    for (const Case &c : {Case{0.0f, 1.0f, 0.5f}, Case{0.9f, 2.5f, 0.1f}, Case{2.0f, 4.0f, 1.0f}}) {
        SCOPED_TRACE(testing::Message() << "resonance " << c.res << ", distortion " << c.distortion
                                        << ", asymmetry " << c.asymmetry);
        TBVCF tb(sr);
        tb->cutoff = 12.0f, tb->res = c.res, tb->distortion = c.distortion, tb->asymmetry = c.asymmetry;
        double top = 0.0;
        int cleared = 0;
        bool finite = true;
        for (const float x : input) {
            const float y = tb(x);
            finite = finite && std::isfinite(y);
            top = std::max(top, double(std::fabs(y)));
            cleared += tb->y == 0.0f && tb->y1 == 0.0f && tb->y2 == 0.0f;
        }
        EXPECT_TRUE(finite);
        EXPECT_GT(cleared, 10) << "the runaway this is about";
        EXPECT_LT(top, 1.5);
    }
}

TEST(LadderFilters, AbsurdParametersNeverLeaveAnythingButFiniteSamples)
{
    using sxtest::Parameter;
    sxtest::expectFiniteUnderAbuse<Moog>("moogladder",
                                         {{"freq", [](Moog &m) -> float & { return m->freq; }},
                                          {"res", [](Moog &m) -> float & { return m->res; }}},
                                         [] { return std::make_unique<Moog>(); });
    sxtest::expectFiniteUnderAbuse<Korg>("wpkorg35",
                                         {{"cutoff", [](Korg &m) -> float & { return m->cutoff; }},
                                          {"res", [](Korg &m) -> float & { return m->res; }},
                                          {"saturation", [](Korg &m) -> float & { return m->saturation; }}},
                                         [] { return std::make_unique<Korg>(); });
    sxtest::expectFiniteUnderAbuse<Diode>("diode",
                                          {{"freq", [](Diode &m) -> float & { return m->freq; }},
                                           {"res", [](Diode &m) -> float & { return m->res; }}},
                                          [] { return std::make_unique<Diode>(); });
    sxtest::expectFiniteUnderAbuse<TBVCF>("tbvcf",
                                          {{"cutoff", [](TBVCF &m) -> float & { return m->cutoff; }},
                                           {"res", [](TBVCF &m) -> float & { return m->res; }},
                                           {"distortion", [](TBVCF &m) -> float & { return m->distortion; }},
                                           {"asymmetry", [](TBVCF &m) -> float & { return m->asymmetry; }}},
                                          [] { return std::make_unique<TBVCF>(); });
    sxtest::expectFiniteUnderAbuse<LPF18>("lpf18",
                                          {{"cutoff", [](LPF18 &m) -> float & { return m->cutoff; }},
                                           {"res", [](LPF18 &m) -> float & { return m->res; }},
                                           {"distortion", [](LPF18 &m) -> float & { return m->distortion; }}},
                                          [] { return std::make_unique<LPF18>(); });
}

} // namespace
