/*
 * Checks one-pole, DC-blocking and Butterworth filters by sending sines, steps and silence through
 * them and comparing levels with closed-form responses. The response functions return the expected
 * decibels; runWith turns a parameter setter into a Runner that builds a new module at a given
 * rate, so a single table can drive several filter types. Other tests keep one module running
 * while its cutoff or centre changes, to see how retuning and muting treat the stored history.
 * Levels are measured only after an initial stretch has been skipped.
 */
#include "Sonorix/DSP/Filters.hpp"

#include "MonoModule.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace {

using sxtest::MonoModule;
using Tone = MonoModule<sp_tone, sp_tone_create, sp_tone_init, sp_tone_compute, sp_tone_destroy>;
using ATone = MonoModule<sp_atone, sp_atone_create, sp_atone_init, sp_atone_compute, sp_atone_destroy>;
using DCBlock =
    MonoModule<sp_dcblock, sp_dcblock_create, sp_dcblock_init, sp_dcblock_compute, sp_dcblock_destroy>;
using ButLP = MonoModule<sp_butlp, sp_butlp_create, sp_butlp_init, sp_butlp_compute, sp_butlp_destroy>;
using ButHP = MonoModule<sp_buthp, sp_buthp_create, sp_buthp_init, sp_buthp_compute, sp_buthp_destroy>;
using ButBP = MonoModule<sp_butbp, sp_butbp_create, sp_butbp_init, sp_butbp_compute, sp_butbp_destroy>;
using ButBR = MonoModule<sp_butbr, sp_butbr_create, sp_butbr_init, sp_butbr_compute, sp_butbr_destroy>;

constexpr double kPi = std::numbers::pi;

// Takes a power ratio, hence the factor 10: 0.5 gives −3.0103 dB. A power of 0 gives minus
// infinity, which a tolerance check cannot use.
double powerToDecibels(double power)
{
    return 10.0 * std::log10(power);
}

// Closed-form responses of the designs: a one-pole low-pass with half power at its cutoff, and
// second-order Butterworth sections by the bilinear transform (cutoff prewarped).
double toneDecibels(double rate, double cutoff, double f)
{
    // Setting (1 − c)² / (1 − 2c·cos w + c²) to one half at the cutoff leads to c² − 2bc + 1 = 0
    // with this b. For 1000 Hz at 44.1 kHz b is about 1.01013 and c about 0.8674, the c2 that the
    // coefficient test expects.
    const double b = 2.0 - std::cos(2.0 * kPi * cutoff / rate);
    const double c = b - std::sqrt(b * b - 1.0); // the root of c² − 2bc + 1 inside the unit circle
    const double w = 2.0 * kPi * f / rate;
    return powerToDecibels((1.0 - c) * (1.0 - c) / (1.0 - 2.0 * c * std::cos(w) + c * c));
}

double lowPassDecibels(double rate, double cutoff, double f)
{
    // The ratio is 1 at the cutoff, giving half power. An octave up, 4000 over 2000 Hz at 48 kHz,
    // it is about 2.035 because of the tangent warping, and the level is about −12.6 dB. Both
    // frequencies must lie below half the rate.
    const double ratio = std::tan(kPi * f / rate) / std::tan(kPi * cutoff / rate);
    return powerToDecibels(1.0 / (1.0 + std::pow(ratio, 4)));
}

double highPassDecibels(double rate, double cutoff, double f)
{
    // The low-pass ratio turned upside down, so the response falls towards DC instead. f must be
    // above 0, where the divisor vanishes.
    const double ratio = std::tan(kPi * cutoff / rate) / std::tan(kPi * f / rate);
    return powerToDecibels(1.0 / (1.0 + std::pow(ratio, 4)));
}

double bandPassDecibels(double rate, double centre, double width, double f)
{
    const double c = 1.0 / std::tan(kPi * width / rate);
    // The detuning is 0 at the centre, which makes the power 1, or 0 dB, whatever the width. f has
    // to stay strictly between 0 and half the rate, since s is a divisor below.
    const double detune = 2.0 * std::cos(2.0 * kPi * f / rate) - 2.0 * std::cos(2.0 * kPi * centre / rate);
    const double s = std::sin(2.0 * kPi * f / rate);
    return powerToDecibels(1.0 / (1.0 + c * c * detune * detune / (4.0 * s * s)));
}

double bandRejectDecibels(double rate, double centre, double width, double f)
{
    // This power and that of bandPassDecibels for the same centre and width add up to 1. Here c is
    // the tangent itself, not its reciprocal. At the centre the result is minus infinity, so table
    // entries probe beside the notch, and the notch itself is tested against an upper bound.
    const double c = std::tan(kPi * width / rate);
    const double detune = 2.0 * std::cos(2.0 * kPi * f / rate) - 2.0 * std::cos(2.0 * kPi * centre / rate);
    const double s = std::sin(2.0 * kPi * f / rate);
    return powerToDecibels(detune * detune / (detune * detune + 4.0 * c * c * s * s));
}

using Runner = std::function<std::vector<float>(int rate, std::span<const float> input)>;

// Callers name the module type explicitly, since it cannot be deduced from a lambda passed as
// std::function. The setter is captured by value, and each call constructs its own module, so a
// Runner can be reused without carrying over history.
template <class Module> Runner runWith(std::function<void(Module &)> set)
{
    return [set](int rate, std::span<const float> input) {
        Module m(rate);
        set(m);
        return m.process(input);
    };
}

// One row of the response table: the frequency is that of the test sine in Hz, and the filter's
// own tuning is hidden inside the Runner.
struct ResponseCase {
    std::string name;
    int rate;
    double frequency;
    Runner run;
    double expectedDecibels;
};

std::vector<ResponseCase> responseCases()
{
    // The settings are captured by value because the Runner outlives the call that made it.
    auto tone = [](float cutoff) { return runWith<Tone>([cutoff](Tone &m) { m->cutoff = cutoff; }); };
    auto lp = [](float cutoff) { return runWith<ButLP>([cutoff](ButLP &m) { m->cutoff = cutoff; }); };
    auto hp = [](float cutoff) { return runWith<ButHP>([cutoff](ButHP &m) { m->cutoff = cutoff; }); };
    auto bp = [](float freq, float width) {
        return runWith<ButBP>([=](ButBP &m) {
            m->freq = freq;
            m->bandwidth = width;
        });
    };
    auto br = [](float freq, float width) {
        return runWith<ButBR>([=](ButBR &m) {
            m->freq = freq;
            m->bandwidth = width;
        });
    };
    // Entries at a cutoff use the literal half-power level, which does not depend on the response
    // functions; the others take their value from the formula. The rate given to the formula has
    // to repeat the row's own rate.
    return {
        {"tone at its cutoff", 44100, 1000, tone(1000), -3.0103},
        {"tone at its cutoff, 48 kHz", 48000, 2500, tone(2500), -3.0103},
        {"tone far below cutoff", 44100, 50, tone(1000), toneDecibels(44100, 1000, 50)},
        {"tone two octaves above cutoff", 44100, 4000, tone(1000), toneDecibels(44100, 1000, 4000)},
        {"tone default cutoff, 48 kHz", 48000, 8000, tone(1000), toneDecibels(48000, 1000, 8000)},
        {"low-pass at its cutoff", 44100, 1000, lp(1000), -3.0103},
        {"low-pass an octave above", 48000, 4000, lp(2000), lowPassDecibels(48000, 2000, 4000)},
        {"low-pass in its pass band", 44100, 200, lp(2000), lowPassDecibels(44100, 2000, 200)},
        {"low-pass far above", 44100, 8000, lp(500), lowPassDecibels(44100, 500, 8000)},
        {"high-pass at its cutoff", 44100, 1000, hp(1000), -3.0103},
        {"high-pass an octave below", 48000, 500, hp(1000), highPassDecibels(48000, 1000, 500)},
        {"high-pass in its pass band", 44100, 8000, hp(500), highPassDecibels(44100, 500, 8000)},
        {"band-pass at its centre", 44100, 1000, bp(1000, 100), 0.0},
        {"band-pass beside its band", 48000, 1200, bp(1000, 100), bandPassDecibels(48000, 1000, 100, 1200)},
        {"band-pass an octave off", 44100, 2000, bp(1000, 200), bandPassDecibels(44100, 1000, 200, 2000)},
        {"band-reject beside its notch", 44100, 1300, br(1000, 400),
         bandRejectDecibels(44100, 1000, 400, 1300)},
        {"band-reject far from its notch", 48000, 100, br(1000, 400),
         bandRejectDecibels(48000, 1000, 400, 100)},
    };
}

TEST(Filters, SineLevelFollowsTheDesignResponse)
{
    for (const auto &c : responseCases()) {
        SCOPED_TRACE(c.name);
        const auto input = sxtest::sine(c.frequency, c.rate, std::size_t(c.rate));
        const auto output = c.run(c.rate, input);
        // Skips the first tenth of a second, 4410 samples at 44.1 kHz, and compares levels over
        // the rest.
        EXPECT_NEAR(sxtest::gainDecibels(input, output, std::size_t(c.rate / 10)), c.expectedDecibels, 0.05);
    }
}

// Gain of a sine at `probe` through a band filter tuned to `from`, then, with only its centre
// moved to `to` and the signal running on, through the retuned filter.
template <class Module> std::pair<double, double> gainsAroundARetune(float width, float from, float to, double probe)
{
    constexpr int kRate = 44100;
    // The second of signal splits into four quarters of 11025 samples. Each tuning gets two: one
    // to settle, one to be measured.
    constexpr std::size_t kQuarter = kRate / 4;
    const auto input = sxtest::sine(probe, kRate, 4 * kQuarter);
    const std::span<const float> all(input);
    Module m(kRate);
    m->bandwidth = width;
    m->freq = from;
    const auto before = m.process(all.first(2 * kQuarter));
    // Only the centre is written, and the same module goes on with the next sample. A filter that
    // looked for changes in the bandwidth alone would keep its old coefficients and fail the
    // second measurement.
    m->freq = to;
    const auto after = m.process(all.subspan(2 * kQuarter));
    return {sxtest::gainDecibels(all.first(2 * kQuarter), before, kQuarter),
            sxtest::gainDecibels(all.subspan(2 * kQuarter), after, kQuarter)};
}

TEST(Filters, MovingOnlyTheCentreRetunesTheBandFilters)
{
    struct Case {
        const char *name;
        bool pass;
        float width, from, to;
        double probe;
    };
    // The band-reject probes sit 100 Hz from a notch, at 1400 against 1300 and 2600 against 2500,
    // so that the expected level stays finite.
    const Case cases[] = {
        {"band-pass up onto the probe", true, 100, 1000, 3000, 3000},
        {"band-pass down onto the probe", true, 200, 4000, 500, 500},
        {"band-pass off the probe", true, 100, 2000, 1200, 2000},
        {"band-reject beside its new notch", false, 400, 1000, 2500, 2600},
        {"band-reject away from the probe", false, 400, 1300, 5000, 1400},
    };
    constexpr double kRate = 44100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto expected = [&](float centre) {
            return c.pass ? bandPassDecibels(kRate, centre, c.width, c.probe)
                          : bandRejectDecibels(kRate, centre, c.width, c.probe);
        };
        // The filter type is a template argument and cannot follow a run-time flag, so both
        // versions are instantiated and c.pass picks the call.
        const auto [before, after] = c.pass ? gainsAroundARetune<ButBP>(c.width, c.from, c.to, c.probe)
                                            : gainsAroundARetune<ButBR>(c.width, c.from, c.to, c.probe);
        // Guards the table itself: if both tunings gave about the same level at the probe, a
        // filter that ignored the move would pass.
        ASSERT_GT(std::abs(expected(c.from) - expected(c.to)), 6.0) << "the move is audible";
        EXPECT_NEAR(before, expected(c.from), 0.05);
        EXPECT_NEAR(after, expected(c.to), 0.05);
    }
    // A notch stepped onto the probe takes it out.
    EXPECT_LT(gainsAroundARetune<ButBR>(400, 3000, 1000, 1000).second, -60.0);
}

TEST(Filters, BandRejectNotchesItsCentre)
{
    ButBR notch;
    notch->freq = 1000;
    notch->bandwidth = 400;
    const auto input = sxtest::sine(1000, 44100, 44100);
    const auto output = notch.process(input);
    EXPECT_LT(sxtest::gainDecibels(input, output, 4410), -60.0);
}

TEST(Filters, ToneCoefficientsPutHalfPowerAtTheCutoff)
{
    struct Case {
        int rate;
        float cutoff;
    };
    for (const Case c : {Case{44100, 100}, Case{44100, 1000}, Case{48000, 1000}, Case{48000, 12000}}) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, cutoff " + std::to_string(c.cutoff));
        Tone tone(c.rate);
        tone->cutoff = c.cutoff;
        // One sample is run so that the coefficients follow the new cutoff; read before it, they
        // would still be those from init.
        tone(0.0f);
        const double c1 = tone->c1, c2 = tone->c2;
        // The sum of 1 gives unity gain at DC, where the response is c1 / (1 − c2).
        EXPECT_FLOAT_EQ(tone->c1 + tone->c2, 1.0f);
        const double w = 2.0 * kPi * c.cutoff / c.rate;
        // The squared magnitude of a one-pole filter evaluated at the cutoff, where it has to be
        // one half.
        EXPECT_NEAR(c1 * c1 / (1.0 - 2.0 * c2 * std::cos(w) + c2 * c2), 0.5, 1e-5);
    }
    // The defaults hold the coefficients of 1 kHz from init on.
    Tone at44(44100), at48(48000);
    EXPECT_FLOAT_EQ(at44->cutoff, 1000.0f);
    EXPECT_FLOAT_EQ(at44->prev_cutoff, 1000.0f);
    EXPECT_NEAR(at44->c2, 0.8674170f, 1e-6);
    EXPECT_NEAR(at44->c1, 0.1325830f, 1e-6);
    EXPECT_NEAR(at48->c2, 0.8774694f, 1e-6);
    EXPECT_FLOAT_EQ(at44->two_pi_over_sr, float(2.0 * kPi / 44100));
}

TEST(Filters, ToneWithCutoffZeroHoldsItsLastOutput)
{
    Tone tone;
    tone.process(sxtest::sine(300, 44100, 500));
    const float last = tone->prev_out;
    // A zero here would make holding the last output indistinguishable from muting.
    ASSERT_NE(last, 0.0f);
    // At cutoff 0 the design equation has b = 1 and so c = 1: the input weight becomes 0, the
    // feedback weight 1, and the output repeats itself whatever comes in.
    tone->cutoff = 0;
    for (float y : tone.process(sxtest::sine(700, 44100, 2000))) {
        ASSERT_EQ(y, last);
    }
}

TEST(Filters, ToneComplementPassesTheEdgeAndBlocksTheStep)
{
    ATone atone;
    // A low-pass at rest answers a unit step with c1, and what remains of the input is 1 − c1 =
    // c2.
    const float first = atone(1.0f);
    EXPECT_FLOAT_EQ(first, atone->c2);
    // It falls towards 0 until single precision of y − x runs out, near 1e-7.
    float y = first;
    for (int i = 0; i < 2000; ++i) {
        const float next = atone(1.0f);
        // Equality is allowed because the output stops changing once rounding swallows the next
        // step.
        ASSERT_LE(next, y);
        y = next;
    }
    EXPECT_LT(y, 1e-6f);
}

TEST(Filters, DCBlockerResponseToAStepDecaysByItsGain)
{
    DCBlock block;
    EXPECT_FLOAT_EQ(block->gain, 0.99f);
    for (int n = 0; n < 1000; ++n) {
        const float y = block(1.0f);
        // The step passes whole at first and then shrinks by 0.99 per sample: 1, 0.99, 0.9801. The
        // tolerance shrinks with it, so late samples are held to the same relative accuracy.
        ASSERT_NEAR(y, std::pow(0.99, n), 1e-4 * std::pow(0.99, n)) << "sample " << n;
    }
    // An audible tone passes untouched while an offset is removed.
    DCBlock withOffset;
    auto input = sxtest::sine(440, 44100, 44100);
    for (float &x : input) {
        x += 0.25f;
    }
    const auto output = withOffset.process(input);
    // The second half holds 220 full cycles of 440 Hz, so the sine itself averages to zero and the
    // mean shows only what is left of the offset.
    const std::span<const float> tail(output.data() + 22050, 22050);
    EXPECT_NEAR(sxtest::mean(tail), 0.0, 1e-3);
    EXPECT_NEAR(sxtest::magnitudeAt(tail, 440, 44100), 0.5, 0.005);
}

// A pass filter muted by a non-positive cutoff picks up exactly where it stopped.
template <class Module> void expectMutedPassFilterResumes(float muting)
{
    const auto before = sxtest::sine(300, 44100, 300);
    const auto during = sxtest::sine(900, 44100, 200);
    const auto after = sxtest::sine(500, 44100, 300);
    // Both modules get the same input except for the muted stretch, which only the paused one
    // receives. The final exact match means that muted samples neither enter nor age the filter's
    // history.
    Module paused, uninterrupted;
    paused->cutoff = uninterrupted->cutoff = 2000;
    paused.process(before);
    uninterrupted.process(before);
    paused->cutoff = muting;
    for (float y : paused.process(during)) {
        ASSERT_EQ(y, 0.0f);
    }
    paused->cutoff = 2000;
    EXPECT_EQ(paused.process(after), uninterrupted.process(after));
}

TEST(Filters, ButterworthPassFiltersMuteWithoutLosingHistory)
{
    for (float muting : {0.0f, -5.0f}) {
        SCOPED_TRACE(muting);
        expectMutedPassFilterResumes<ButLP>(muting);
        expectMutedPassFilterResumes<ButHP>(muting);
    }
}

TEST(Filters, ButterworthBandFiltersWithoutBandwidthAreSilent)
{
    const auto input = sxtest::sine(1000, 44100, 1000);
    // A zero bandwidth silences the band-reject filter too, although a notch of no width might be
    // expected to pass everything. This holds for each centre tried, 0 included.
    for (float freq : {0.0f, 1000.0f, 5000.0f}) {
        ButBP bp;
        ButBR br;
        bp->freq = br->freq = freq;
        bp->bandwidth = br->bandwidth = 0;
        EXPECT_EQ(sxtest::peak(bp.process(input)), 0.0) << freq;
        EXPECT_EQ(sxtest::peak(br.process(input)), 0.0) << freq;
    }
}

TEST(Filters, DefaultsAfterInit)
{
    ButLP lp;
    ButHP hp;
    ButBP bp;
    ButBR br;
    EXPECT_EQ(lp->cutoff, 1000.0f);
    // Unlike Tone, whose remembered cutoff already matches after init, this filter starts with one
    // that differs from the 1000 Hz requested.
    EXPECT_EQ(lp->prev_cutoff, 0.0f);
    EXPECT_EQ(hp->cutoff, 1000.0f);
    EXPECT_FLOAT_EQ(lp->pi_over_sr, float(kPi / 44100));
    EXPECT_EQ(bp->freq, 1000.0f);
    EXPECT_EQ(bp->bandwidth, 10.0f);
    EXPECT_EQ(br->bandwidth, 1000.0f);
    EXPECT_FLOAT_EQ(br->two_pi_over_sr, float(2.0 * kPi / 44100));
}

TEST(Filters, SilenceStaysSilent)
{
    const std::vector<float> silence(4410, 0.0f);
    // The modules are temporaries with default settings; the table keeps their outputs, not the
    // modules.
    const std::vector<std::pair<const char *, std::vector<float>>> outputs = {
        {"tone", Tone().process(silence)},       {"atone", ATone().process(silence)},
        {"dcblock", DCBlock().process(silence)}, {"butlp", ButLP().process(silence)},
        {"buthp", ButHP().process(silence)},     {"butbp", ButBP().process(silence)},
        {"butbr", ButBR().process(silence)},
    };
    for (const auto &[name, output] : outputs) {
        // The samples must be ordinary numbers as well as zero in level, so both properties are
        // checked.
        EXPECT_TRUE(sxtest::allFiniteAndNormal(output)) << name;
        EXPECT_EQ(sxtest::peak(output), 0.0) << name;
    }
}

} // namespace
