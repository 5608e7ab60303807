#include "Sonorix/DSP/PhaserAutoWah.hpp"

#include "BadParameters.hpp"
#include "DSPFixture.hpp"
#include "MonoModule.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>
#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using AutoWah = sxtest::MonoModule<sp_autowah, sp_autowah_create, sp_autowah_init, sp_autowah_compute,
                                   sp_autowah_destroy>;

TEST(Registration, SlidersAndCheckBoxesAppendTheirAddresses)
{
    float a = 0, b = 0, c = 0;
    float *args[2] = {nullptr, nullptr};
    int32_t count = 7;
    sp::detail::ParameterList ui(args, count, 2);
    EXPECT_EQ(count, 0);
    ui.slider("a", &a, 1.0f, 0.0f, 2.0f, 0.1f);
    ui.checkBox("b", &b);
    ui.checkBox("c", &c); // past the capacity: ignored
    EXPECT_EQ(count, 2);
    EXPECT_EQ(args[0], &a);
    EXPECT_EQ(args[1], &b);
}

std::vector<float> noise(std::size_t count)
{
    std::vector<float> x(count);
    uint32_t state = 7;
    for (float &v : x) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    }
    return x;
}

/// Records what a generated object registers.
struct RecordingUI {
    struct Control {
        std::string label;
        float *address;
        bool checkBox;
    };
    std::vector<Control> controls;
    void slider(const char *label, float *address, float, float, float, float)
    {
        controls.push_back({label, address, false});
    }
    void checkBox(const char *label, float *address) { controls.push_back({label, address, true}); }
};

struct Phaser : sxtest::DSPFixture {
    sp_phaser *phaser = nullptr;
    void SetUp() override
    {
        DSPFixture::SetUp();
        sp_phaser_create(&phaser);
        ASSERT_EQ(sp_phaser_init(sp, phaser), SP_OK);
    }
    void TearDown() override
    {
        sp_phaser_destroy(&phaser);
        DSPFixture::TearDown();
    }
    /// Left and right outputs for the same input on both sides.
    std::pair<std::vector<float>, std::vector<float>> run(const std::vector<float> &x)
    {
        std::vector<float> left(x.size()), right(x.size());
        for (std::size_t n = 0; n < x.size(); ++n) {
            float in = x[n];
            sp_phaser_compute(sp, phaser, &in, &in, &left[n], &right[n]);
        }
        return {left, right};
    }
};

TEST_F(Phaser, RegistersItsTenParametersInOrder)
{
    EXPECT_EQ(phaser->arg_count, 10);
    RecordingUI ui;
    buildUserInterfacephaser(phaser->dsp, ui);
    const std::vector<std::string> labels{"MaxNotch1Freq", "MinNotch1Freq", "Notch width",   "NotchFreq",
                                          "VibratoMode",   "depth",         "feedback gain", "invert",
                                          "level",         "lfobpm"};
    float *const named[10] = {phaser->MaxNotch1Freq, phaser->MinNotch1Freq, phaser->Notch_width,
                              phaser->NotchFreq,     phaser->VibratoMode,   phaser->depth,
                              phaser->feedback_gain, phaser->invert,        phaser->level,
                              phaser->lfobpm};
    const float defaults[10] = {800, 100, 1000, 1.5f, 0, 1, 0, 0, 0, 30};
    ASSERT_EQ(ui.controls.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(ui.controls[i].label, labels[i]);
        EXPECT_EQ(ui.controls[i].address, phaser->args[i]) << labels[i];
        EXPECT_EQ(named[i], phaser->args[i]) << labels[i];
        EXPECT_EQ(*named[i], defaults[i]) << labels[i];
        EXPECT_EQ(ui.controls[i].checkBox, i == 4 || i == 7) << labels[i];
    }
}

TEST_F(Phaser, LfoStartsAtSineZeroCosineOne)
{
    run({0.0f});
    EXPECT_EQ(phaser->dsp->sine[1], 0.0f);
    EXPECT_EQ(phaser->dsp->cosine[1], 1.0f);
    run(std::vector<float>(99));
    // Afterwards sine and cosine of the frame index times w.
    const double w = double(0.10472f / 44100.0f * 30.0f);
    EXPECT_NEAR(phaser->dsp->sine[1], std::sin(99 * w), 1e-5);
    EXPECT_NEAR(phaser->dsp->cosine[1], std::cos(99 * w), 1e-5);
}

TEST_F(Phaser, DryAndWetWeights)
{
    const auto x = sxtest::sine(700.0, 44100.0, 4410);
    *phaser->depth = 0.0f; // no wet part: the input at the level's gain
    *phaser->level = -6.0f;
    const auto [dry, unused] = run(x);
    for (std::size_t n = 0; n < x.size(); ++n)
        ASSERT_FLOAT_EQ(dry[n], std::pow(10.0f, -0.3f) * x[n]);

    // Depth 1 mixes half and half; vibrato is all wet, and inverted its negation.
    const auto mixed = [&](float vibrato, float invert) {
        sp_phaser_init(sp, phaser);
        *phaser->VibratoMode = vibrato;
        *phaser->invert = invert;
        return run(x).first;
    };
    const auto half = mixed(0, 0), wet = mixed(1, 0), inverted = mixed(1, 1);
    for (std::size_t n = 0; n < x.size(); ++n) {
        EXPECT_NEAR(wet[n], 2.0f * (half[n] - 0.5f * x[n]), 1e-5) << n;
        EXPECT_EQ(inverted[n], -wet[n]) << n;
    }
}

TEST_F(Phaser, QuadratureSweepsAndNoSpanWhenTheMaximumIsBelowTheMinimum)
{
    const auto x = noise(8820);
    const auto [left, right] = run(x);
    EXPECT_GT(sxtest::rms(std::span(left)), 0.0);
    EXPECT_NE(left, right) << "the channels sweep in quadrature";
    sp_phaser_init(sp, phaser);
    *phaser->MaxNotch1Freq = 50.0f; // below the minimum: raised to it
    const auto [l, r] = run(x);
    EXPECT_EQ(l, r) << "no span: both sweeps sit at the minimum";
}

TEST_F(Phaser, RunawayFeedbackAndAbsurdParametersStayFinite)
{
    const auto x = noise(1000);
    std::size_t n = 0;
    const auto step = [&] {
        float in = x[++n % x.size()], left = 0, right = 0;
        sp_phaser_compute(sp, phaser, &in, &in, &left, &right);
        return std::isfinite(right) ? left : right;
    };
    std::vector<sxtest::Parameter> parameters;
    for (int i = 0; i < 10; ++i)
        parameters.push_back({"parameter", phaser->args[i]});
    sxtest::expectFiniteUnderAbsurdParameters(parameters, step, 4410);
    *phaser->feedback_gain = 1.5f;
    for (int i = 0; i < 44100; ++i)
        ASSERT_TRUE(std::isfinite(step()));
}

TEST_F(Phaser, OneNonFiniteLfoRateLeavesItSilentOnlyWhileItLasts)
{
    // Once a NaN got into the LFO, the guard cleared every frame for good.
    const auto x = noise(44100);
    for (float bad : {std::nanf(""), INFINITY, -INFINITY}) {
        sp_phaser_init(sp, phaser);
        const double before = sxtest::rms(run(x).first);
        *phaser->lfobpm = bad;
        run({x[0]});
        *phaser->lfobpm = 30.0f;
        const auto [left, right] = run(x);
        EXPECT_TRUE(std::isfinite(phaser->dsp->sine[1]) && std::isfinite(phaser->dsp->cosine[1])) << bad;
        // The same noise through the same sweep, give or take where the LFO restarted.
        EXPECT_NEAR(sxtest::rms(left), before, 0.2 * before) << bad;
        EXPECT_NEAR(sxtest::rms(right), before, 0.2 * before) << bad;
    }
}

/// The power gain from x to y in each bin of averaged Hann-windowed 4096-point spectra.
std::vector<double> powerGains(const std::vector<float> &x, const std::vector<float> &y)
{
    constexpr int N = 4096;
    kiss_fftr_cfg cfg = kiss_fftr_alloc(N, 0, nullptr, nullptr);
    std::vector<double> px(N / 2 + 1, 0.0), py(N / 2 + 1, 0.0);
    std::vector<float> frame(N);
    std::vector<kiss_fft_cpx> bins(N / 2 + 1);
    const auto accumulate = [&](const std::vector<float> &s, std::size_t start, std::vector<double> &power) {
        for (int i = 0; i < N; ++i)
            frame[i] =
                s[start + i] * static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / N));
        kiss_fftr(cfg, frame.data(), bins.data());
        for (int k = 0; k <= N / 2; ++k)
            power[k] += double(bins[k].r) * bins[k].r + double(bins[k].i) * bins[k].i;
    };
    for (std::size_t start = N; start + N <= x.size(); start += N / 2) { // past the start-up
        accumulate(x, start, px);
        accumulate(y, start, py);
    }
    kiss_fftr_free(cfg);
    std::vector<double> gains(N / 2 + 1);
    for (int k = 0; k <= N / 2; ++k)
        gains[k] = py[k] / px[k];
    return gains;
}

/// The frequency of the deepest notch between 150 Hz and 3 kHz in the gain from x to y.
double deepestNotch(const std::vector<float> &x, const std::vector<float> &y, double sampleRate)
{
    const auto gains = powerGains(x, y);
    const double binWidth = sampleRate / 4096.0;
    std::size_t deepest = 0;
    for (auto k = static_cast<std::size_t>(150.0 / binWidth); k < static_cast<std::size_t>(3000.0 / binWidth);
         ++k)
        if (deepest == 0 || gains[k] < gains[deepest])
            deepest = k;
    return double(deepest) * binWidth;
}

TEST_F(Phaser, TheSweepMovesAgainAfterANonFiniteLfoRate)
{
    // After the bad value the LFO starts again from the top of its cosine: the notches go on
    // sweeping, a second later they stand elsewhere (half a turn of 30 per minute).
    const auto x = noise(3 * 4096);
    const auto rest = noise(44100 - x.size());
    const auto notchAt = [&] { return deepestNotch(x, run(x).first, sp->sample_rate); };
    for (float bad : {std::nanf(""), INFINITY, -INFINITY}) {
        sp_phaser_init(sp, phaser);
        *phaser->lfobpm = bad;
        run({x[0]});
        *phaser->lfobpm = 30.0f;
        const double early = notchAt();
        run(rest);
        const double later = notchAt();
        EXPECT_GT(std::fabs(later - early), 0.2 * early) << bad << ": the notch stays at " << early << " Hz";
    }
}

TEST_F(Phaser, FeedbackRaisesThePeaksAndDeepensTheNotches)
{
    // The sweep held still (no LFO, no span): a fixed set of notches on noise, half dry and
    // half through the all-passes. With feedback fb round them, the all-pass chain's gain
    // peaks at 1 / (1 − fb) where its loop phase is 0, so the loudest bin gains
    // (1 + 1 / (1 − fb)) / 2. The notch depth is the loudest third-octave band over the
    // quietest, 125 Hz to 8 kHz.
    const auto x = noise(44100 * 4);
    struct Response {
        double loudest, depth; // dB
    };
    const auto measure = [&](float feedback) {
        sp_phaser_init(sp, phaser);
        *phaser->lfobpm = 0.0f;
        *phaser->MinNotch1Freq = *phaser->MaxNotch1Freq = 400.0f;
        *phaser->feedback_gain = feedback;
        const auto gains = powerGains(x, run(x).first);
        const double binWidth = 44100.0 / 4096.0;
        std::vector<double> bands;
        for (double centre = 125.0; centre < 9000.0; centre *= std::cbrt(2.0)) {
            double sum = 0.0;
            int count = 0;
            for (std::size_t k = 1; k < gains.size(); ++k) {
                const double f = double(k) * binWidth;
                if (f >= centre / std::pow(2.0, 1.0 / 6.0) && f < centre * std::pow(2.0, 1.0 / 6.0)) {
                    sum += gains[k];
                    ++count;
                }
            }
            bands.push_back(sum / count);
        }
        const auto [quietest, loudestBand] = std::minmax_element(bands.begin(), bands.end());
        const auto from = gains.begin() + std::ptrdiff_t(100.0 / binWidth);
        const auto to = gains.begin() + std::ptrdiff_t(10000.0 / binWidth);
        return Response{10.0 * std::log10(*std::max_element(from, to)),
                        10.0 * std::log10(*loudestBand / *quietest)};
    };
    const Response none = measure(0.0f), half = measure(0.5f), strong = measure(0.9f);
    for (const auto &[fb, r] : {std::pair{0.0, none}, std::pair{0.5, half}, std::pair{0.9, strong}})
        EXPECT_NEAR(r.loudest, 20.0 * std::log10((1.0 + 1.0 / (1.0 - fb)) / 2.0), fb < 0.8 ? 0.3 : 1.0) << fb;
    EXPECT_GT(half.depth, none.depth + 1.0);
    EXPECT_GT(strong.depth, half.depth + 4.0);
}

TEST(AutoWah, RegistersItsThreeParametersWithTheirDefaults)
{
    AutoWah wah;
    ASSERT_EQ(wah.initResult(), SP_OK);
    EXPECT_EQ(wah->arg_count, 3);
    EXPECT_EQ(wah->level, &wah->dsp->level);
    EXPECT_EQ(wah->wah, &wah->dsp->wah);
    EXPECT_EQ(wah->wet_dry, &wah->dsp->wet_dry);
    EXPECT_EQ(*wah->level, 0.1f);
    EXPECT_EQ(*wah->wah, 0.0f);
    EXPECT_EQ(*wah->wet_dry, 100.0f);
}

TEST(AutoWah, DryPathsByTheirWeights)
{
    const auto input = sxtest::sine(440.0, 44100.0, 4410);
    struct Case {
        float wah, wetDry, gain; // output = gain × input when wah is 0
    };
    for (const Case c : {Case{0.0f, 100.0f, 1.0f}, Case{0.0f, 0.0f, 2.0f}, Case{0.0f, 50.0f, 1.5f}}) {
        AutoWah wah;
        *wah->wah = c.wah;
        *wah->wet_dry = c.wetDry;
        const auto y = wah.process(input);
        for (std::size_t n = 0; n < y.size(); ++n)
            ASSERT_EQ(y[n], c.gain * input[n]) << c.wetDry << " at " << n;
    }
}

TEST(AutoWah, FullWahIsABandPassThatOpensWithTheLevel)
{
    // Fully wet: output y − y1 of the steered resonator; a louder input moves its centre up,
    // so a high tone comes through more strongly when loud than when quiet (relative to input).
    const auto gainAt = [](double frequency, float amplitude) {
        AutoWah wah;
        *wah->wah = 1.0f;
        *wah->level = 1.0f;
        const auto x = sxtest::sine(frequency, 44100.0, 44100, amplitude);
        const auto y = wah.process(x);
        EXPECT_TRUE(std::all_of(y.begin(), y.end(), [](float v) { return std::isfinite(v); }));
        return sxtest::gainDecibels(x, y, 22050);
    };
    EXPECT_GT(gainAt(2000.0, 0.9f), gainAt(2000.0, 0.01f) + 3.0);
    EXPECT_LT(gainAt(20.0, 0.5f), gainAt(1000.0, 0.5f)) << "little passes far below the band";
}

TEST(AutoWah, AbsurdParametersLeaveItFinite)
{
    AutoWah wah;
    *wah->wah = 0.5f;
    const auto input = sxtest::sine(330.0, 44100.0, 1000, 0.8f);
    std::size_t n = 0;
    sxtest::expectFiniteUnderAbsurdParameters(
        {{"level", wah->level}, {"wah", wah->wah}, {"wet_dry", wah->wet_dry}},
        [&] { return wah(input[++n % input.size()]); }, 22050);
}

} // namespace
