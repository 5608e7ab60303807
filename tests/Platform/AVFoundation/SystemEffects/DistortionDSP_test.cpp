/*
 * Tests the distortion one stage at a time: decimation, rounding, ring modulation, polynomial,
 * delay and soft clipper. wetUnit() builds a unit in which the other stages are left out or too
 * weak to matter, and each test switches on the stage it is about. A pure sine goes in, and the
 * output is compared with the spectrum or the samples that the stage's formula predicts. The
 * second-long renders at 48 kHz hold whole periods of the tones involved, all multiples of 10 Hz.
 */
#include "Platform/AVFoundation/SystemEffects/DistortionDSP.hpp"
#include "SystemEffectSignals.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

using sxtest::kSampleRate;
using Settings = std::vector<std::pair<AUParameterAddress, AUValue>>;

// Fully wet, with a soft clipper too gentle to hear, so one stage at a time can be measured.
std::unique_ptr<DistortionDSP> wetUnit(const Settings &settings)
{
    auto dsp = std::make_unique<DistortionDSP>();
    dsp->prepare(kSampleRate, 2, 256);
    dsp->setParameter(DistortionDSP::finalMix, 100.0f);
    // A gain of g shapes x into tanh(g·x) / g. At −80 dB g is 0.0001, so a full-scale sample
    // changes by only a few billionths.
    dsp->setParameter(DistortionDSP::softClipGain, -80.0f);
    // Applied last, so a test can override the two values above, as the soft clipper's own test
    // does. A refused address is reported here instead of leaving a stage silently switched off.
    for (auto [address, value] : settings) {
        EXPECT_TRUE(dsp->setParameter(address, value));
    }
    return dsp;
}

TEST(DistortionDSP, FinalMixZeroPassesTheInputUntouched)
{
    DistortionDSP dsp;
    dsp.prepare(kSampleRate, 2, 256);
    // Turns the stages up to full, so a leak from the wet path into a dry output would be plain to
    // see.
    for (AUParameterAddress a :
         {DistortionDSP::delayMix, DistortionDSP::decimationMix, DistortionDSP::polynomialMix,
          DistortionDSP::ringModMix, DistortionDSP::decimation, DistortionDSP::rounding}) {
        dsp.setParameter(a, 100.0f);
    }
    dsp.setParameter(DistortionDSP::finalMix, 0.0f);
    const auto input = sxtest::sine(440.0, 0.8, 4800);
    // Exact equality, so at mix zero the input may not even pass through arithmetic that rounds.
    EXPECT_EQ(sxtest::renderThrough(dsp, input), input);
}

TEST(DistortionDSP, ItsDefaultsLeaveTheStagesOutOfTheWetPath)
{
    auto dsp = wetUnit({});
    const auto input = sxtest::sine(440.0, 0.5, 4800);
    const auto output = sxtest::renderThrough(*dsp, input);
    for (std::size_t i = 0; i < input.size(); ++i) {
        // Close but not equal: the signal does run through the wet path and its very gentle
        // clipper.
        ASSERT_NEAR(output[i], input[i], 1e-6) << "at " << i;
    }
}

// The three cases used lie on hold = 64^(decimation / 100): a third gives 4, a half gives 8, the
// whole gives 64.
struct DecimationCase {
    const char *name;
    float decimation; // percent
    double hold;      // samples per held value
};

class DistortionDecimation : public testing::TestWithParam<DecimationCase> {};

TEST_P(DistortionDecimation, HoldsEachValueForItsShareOfSamplesAndMirrorsTheTone)
{
    const DecimationCase &c = GetParam();
    auto dsp = wetUnit({{DistortionDSP::decimation, c.decimation}});
    const auto output = sxtest::renderThrough(*dsp, sxtest::sine(440.0, 0.5, 48000));

    std::size_t changes = 0;
    for (std::size_t i = 1; i < output.size(); ++i) {
        // Adds 1 wherever a sample differs from the one before it, which marks the start of a new
        // held value.
        changes += output[i] != output[i - 1];
    }
    // A hold of 8 gives about 6000 changes in 48000 samples. The 2 % leeway covers neighbouring
    // held values that happen to be equal and are counted as one.
    EXPECT_NEAR(double(output.size()) / double(changes), c.hold, 0.02 * c.hold);

    // Holding lowers the effective rate to fs / hold: the tone gains an image just below it,
    // at the strength of the hold's sinc response.
    const double rate = kSampleRate / c.hold;
    // For a hold of 8 the rate is 6000 Hz and the image lies at 5560 Hz; for 64 it is 750 Hz and
    // 310 Hz.
    const double image = rate - 440.0;
    // The gain of an average over hold samples at the image's frequency. With a hold of 8 it is
    // about 0.08, so an image of 0.04 is expected from the 0.5 sine.
    const double response = std::fabs(std::sin(std::numbers::pi * image * c.hold / kSampleRate) /
                                      (c.hold * std::sin(std::numbers::pi * image / kSampleRate)));
    EXPECT_NEAR(sxtest::magnitudeAt(output, image, kSampleRate), 0.5 * response, 0.1 * 0.5 * response);
}

INSTANTIATE_TEST_SUITE_P(Amounts, DistortionDecimation,
                         testing::Values(DecimationCase{"Half", 50.0f, 8.0},
                                         DecimationCase{"Third", 100.0f / 3.0f, 4.0},
                                         DecimationCase{"Full", 100.0f, 64.0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DistortionDSP, NoDecimationLeavesNoImage)
{
    auto dsp = wetUnit({{DistortionDSP::decimation, 0.0f}});
    const auto output = sxtest::renderThrough(*dsp, sxtest::sine(440.0, 0.5, 48000));
    // 5560 Hz is where a decimation of 50 % puts its image, so an empty spot there shows that the
    // signal isn't being held.
    EXPECT_LT(sxtest::magnitudeAt(output, 6000.0 - 440.0, kSampleRate), 1e-4);
}

TEST(DistortionDSP, FullRoundingLeavesOneBit)
{
    // The 0.9 sine passes half a step on both sides, so it reaches −1 and 1 as well as 0.
    auto dsp = wetUnit({{DistortionDSP::rounding, 100.0f}});
    const auto output = sxtest::renderThrough(*dsp, sxtest::sine(440.0, 0.9, 4800));
    std::set<long> levels;
    for (float s : output) {
        // Checked before lround(), which would otherwise hide a value lying between two steps.
        ASSERT_NEAR(s, std::round(s), 1e-3);
        levels.insert(std::lround(s));
    }
    EXPECT_EQ(levels, (std::set<long>{-1, 0, 1}));
}

// Which frequencies must appear, and which must not, for one setting of the two oscillators and
// the balance between them.
struct RingCase {
    const char *name;
    float frequency1, frequency2, balance;
    std::vector<double> present; // each at a quarter of the input's amplitude × its weight
    std::vector<double> absent;
    // The share of the modulator that falls to each listed sideband: 1 if one frequency gets it
    // all, 0.5 if two share it evenly.
    double weight;
};

class DistortionRingModulator : public testing::TestWithParam<RingCase> {};

// A 1 kHz sine times a modulator at f comes out as two sidebands at 1000 ± f and no carrier.
TEST_P(DistortionRingModulator, PutsTheToneIntoSidebands)
{
    const RingCase &c = GetParam();
    auto dsp = wetUnit({{DistortionDSP::ringModMix, 100.0f},
                        {DistortionDSP::ringModFreq1, c.frequency1},
                        {DistortionDSP::ringModFreq2, c.frequency2},
                        {DistortionDSP::ringModBalance, c.balance}});
    const auto output = sxtest::renderThrough(*dsp, sxtest::sine(1000.0, 0.5, 48000));
    for (double f : c.present) {
        // The product of two sines is half the difference of two cosines, so 0.5 becomes 0.25 per
        // sideband, or 0.125 when the balance splits it.
        EXPECT_NEAR(sxtest::magnitudeAt(output, f, kSampleRate), 0.25 * c.weight, 0.01) << f << " Hz";
    }
    for (double f : c.absent) {
        EXPECT_LT(sxtest::magnitudeAt(output, f, kSampleRate), 1e-3) << f << " Hz";
    }
}

// With both oscillators at 300 Hz the balance has no effect on the level, since the two halves add
// up again. A balance at either end must silence the other oscillator's sidebands entirely.
INSTANTIATE_TEST_SUITE_P(
    Oscillators, DistortionRingModulator,
    testing::Values(
        RingCase{"BothAtOneFrequency", 300.0f, 300.0f, 50.0f, {700.0, 1300.0}, {1000.0}, 1.0},
        RingCase{"BalanceOnFirst", 300.0f, 500.0f, 0.0f, {700.0, 1300.0}, {1000.0, 500.0, 1500.0}, 1.0},
        RingCase{"BalanceOnSecond", 300.0f, 500.0f, 100.0f, {500.0, 1500.0}, {1000.0, 700.0, 1300.0}, 1.0},
        RingCase{"EvenBalance", 300.0f, 500.0f, 50.0f, {500.0, 700.0, 1300.0, 1500.0}, {1000.0}, 0.5}),
    [](const auto &info) { return std::string(info.param.name); });

// One term of the polynomial with the spectrum it makes from a 0.5 sine at 1 kHz. A magnitude of 0
// means the component must be missing.
struct PolynomialCase {
    const char *name;
    AUParameterAddress term;
    std::vector<std::pair<double, double>> components; // frequency (0 = DC), magnitude
};

class DistortionPolynomial : public testing::TestWithParam<PolynomialCase> {};

TEST_P(DistortionPolynomial, AddsTheTermsHarmonics)
{
    const PolynomialCase &c = GetParam();
    // The linear term is set to 0 because it would pass the tone itself, which would add to the
    // cubic term's share at 1 kHz.
    auto dsp = wetUnit(
        {{DistortionDSP::polynomialMix, 100.0f}, {DistortionDSP::linearTerm, 0.0f}, {c.term, 100.0f}});
    const auto output = sxtest::renderThrough(*dsp, sxtest::sine(1000.0, 0.5, 48000));
    for (auto [f, magnitude] : c.components) {
        // The constant part is read as the mean, where the sine parts cancel over whole periods.
        const double measured = f == 0.0 ? sxtest::mean(output) : sxtest::magnitudeAt(output, f, kSampleRate);
        EXPECT_NEAR(measured, magnitude, 1e-3) << f << " Hz";
    }
}

// A = 0.5: A²·sin² = A²/2 − (A²/2)·cos 2ωt; A³·sin³ = (3A³/4)·sin ωt − (A³/4)·sin 3ωt.
INSTANTIATE_TEST_SUITE_P(
    Terms, DistortionPolynomial,
    testing::Values(
        PolynomialCase{"Squared", DistortionDSP::squaredTerm, {{0.0, 0.125}, {2000.0, 0.125}, {1000.0, 0.0}}},
        PolynomialCase{
            "Cubic", DistortionDSP::cubicTerm, {{1000.0, 0.09375}, {3000.0, 0.03125}, {2000.0, 0.0}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DistortionDSP, DelayRepeatsFallBySixtyDecibelsOverTheDecay)
{
    // A delay of 10 ms is 480 samples. With a decay of 3 the 60 dB are spread over three repeats,
    // 20 dB each, so every repeat is a tenth of the one before.
    auto dsp = wetUnit(
        {{DistortionDSP::delayMix, 100.0f}, {DistortionDSP::delay, 10.0f}, {DistortionDSP::decay, 3.0f}});
    std::vector<float> impulse(2400, 0.0f);
    impulse[0] = 1.0f;
    const auto output = sxtest::renderThrough(*dsp, impulse);
    // The delay mix is full, so the impulse doesn't appear at once; the first repeat comes at full
    // height.
    EXPECT_NEAR(output[0], 0.0, 1e-6);
    EXPECT_NEAR(output[480], 1.0, 1e-4);
    EXPECT_NEAR(output[960], 0.1, 1e-4);
    EXPECT_NEAR(output[1440], 0.01, 1e-5);
}

TEST(DistortionDSP, SoftClipperBendsLoudSignalsOnly)
{
    auto dsp = wetUnit({{DistortionDSP::softClipGain, 20.0f}});
    const auto output = sxtest::renderThrough(*dsp, sxtest::sine(1000.0, 1.0, 4800));
    // With a gain of 10 the output is tanh(10·x) / 10, which can't pass 0.1 however loud the input
    // is. The small addition allows for rounding.
    EXPECT_LE(sxtest::peak(output), 0.1 + 1e-6);
    // The first sample after the zero crossing: the sine is about 0.131 there and comes out as
    // about 0.086, already well bent.
    EXPECT_NEAR(output[1], std::tanh(10.0 * std::sin(2.0 * std::numbers::pi * 1000.0 / kSampleRate)) / 10.0,
                1e-5);
}

} // namespace
