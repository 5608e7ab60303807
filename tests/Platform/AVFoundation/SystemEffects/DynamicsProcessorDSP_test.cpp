/*
 * Tests the dynamics processor's level curve, its meters, its timing and its report that it may be
 * skipped during silence. Most tests render a sine long enough for the detector and the gains to
 * settle and then measure only the end of the output, because the curve describes steady levels.
 * The meters are read after rendering, as they reflect the last audio processed. The last test
 * runs two units side by side, one rendering each silent cycle and one skipping those it may, and
 * demands identical output afterwards.
 */
#include "Platform/AVFoundation/SystemEffects/DynamicsProcessorDSP.hpp"
#include "SystemEffectSignals.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

using sxtest::kSampleRate;

// One point on the level curve: a steady input level and the level it must come out at, with
// settings that differ from the defaults.
struct CurveCase {
    const char *name;
    // Written in the order given; an empty list tests the defaults.
    std::vector<std::pair<AUParameterAddress, AUValue>> settings;
    double inputDecibels;
    double expectedDecibels;
};

class DynamicsProcessorCurve : public testing::TestWithParam<CurveCase> {};

// Output level of a steady sine once the detector and the gains have settled.
TEST_P(DynamicsProcessorCurve, SteadySineComesOutAtTheCurvesLevel)
{
    const CurveCase &c = GetParam();
    DynamicsProcessorDSP dsp;
    dsp.prepare(kSampleRate, 2, 256);
    for (auto [address, value] : c.settings) {
        ASSERT_TRUE(dsp.setParameter(address, value));
    }
    // Decibels become a linear amplitude: −20 dB gives 0.1 and −40 dB gives 0.01.
    const auto input = sxtest::sine(1000.0, std::pow(10.0, c.inputDecibels / 20.0), 48000);
    const auto output = sxtest::renderThrough(dsp, input);
    // The last 0.2 s of one second, long after the attack at the start.
    const auto settled = sxtest::lastFrames(output, 9600);

    EXPECT_NEAR(sxtest::amplitudeDecibels(settled), c.expectedDecibels, 0.25);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(output));
    // The meters hold linear amplitudes, so they are converted before the comparison. They must
    // agree with the curve as well as the audio does.
    EXPECT_NEAR(20.0 * std::log10(dsp.parameter(DynamicsProcessorDSP::inputAmplitude)), c.inputDecibels,
                0.25);
    EXPECT_NEAR(20.0 * std::log10(dsp.parameter(DynamicsProcessorDSP::outputAmplitude)), c.expectedDecibels,
                0.25);
}

// Threshold −20 dB and head room 5 dB unless a case says otherwise: out = −20 + 5·tanh((in + 20) / 5).
INSTANTIATE_TEST_SUITE_P(
    Levels, DynamicsProcessorCurve,
    testing::Values(CurveCase{"BelowThresholdIsUntouched", {}, -40.0, -40.0},
                    CurveCase{"AtThreshold", {}, -20.0, -20.0},
                    CurveCase{"TenAbove", {}, -10.0, -20.0 + 5.0 * std::tanh(2.0)},
                    CurveCase{"FullScaleStaysUnderTheHeadRoom", {}, 0.0, -20.0 + 5.0 * std::tanh(4.0)},
                    CurveCase{"WideHeadRoom",
                              {{DynamicsProcessorDSP::headRoom, 20.0f}},
                              -6.0,
                              -20.0 + 20.0 * std::tanh(14.0 / 20.0)},
                    CurveCase{
                        "MasterGainAfterTheCurve", {{DynamicsProcessorDSP::masterGain, 6.0f}}, -40.0, -34.0},
                    CurveCase{"ExpandsBelowItsThreshold",
                              {{DynamicsProcessorDSP::expansionThreshold, -30.0f},
                               {DynamicsProcessorDSP::expansionRatio, 3.0f}},
                              -40.0,
                              -60.0},
                    CurveCase{"RatioOneDoesNotExpand",
                              {{DynamicsProcessorDSP::expansionThreshold, -30.0f},
                               {DynamicsProcessorDSP::expansionRatio, 1.0f}},
                              -40.0,
                              -40.0}),
    [](const auto &info) { return std::string(info.param.name); });

// The reading is the change in level, not the output level: a −10 dB sine comes out near −15.2 dB,
// so the meter shows about −5.2 dB.
TEST(DynamicsProcessorDSP, CompressionAmountIsTheCompressorsGain)
{
    DynamicsProcessorDSP dsp;
    dsp.prepare(kSampleRate, 2, 256);
    // Before any audio the three meters must read exactly 0, so a client that polls them early
    // gets a defined value.
    EXPECT_EQ(dsp.parameter(DynamicsProcessorDSP::compressionAmount), 0.0f);
    EXPECT_EQ(dsp.parameter(DynamicsProcessorDSP::inputAmplitude), 0.0f);
    EXPECT_EQ(dsp.parameter(DynamicsProcessorDSP::outputAmplitude), 0.0f);

    sxtest::renderThrough(dsp, sxtest::sine(1000.0, std::pow(10.0, -10.0 / 20.0), 48000));
    EXPECT_NEAR(dsp.parameter(DynamicsProcessorDSP::compressionAmount), 5.0 * std::tanh(2.0) - 10.0, 0.25);
}

TEST(DynamicsProcessorDSP, KeepsValuesAsWrittenAndUsesThemInsideItsRanges)
{
    DynamicsProcessorDSP dsp;
    dsp.prepare(kSampleRate, 2, 256);
    EXPECT_EQ(dsp.parameter(DynamicsProcessorDSP::threshold), -20.0f);
    ASSERT_TRUE(dsp.setParameter(DynamicsProcessorDSP::masterGain, 90.0f));
    EXPECT_EQ(dsp.parameter(DynamicsProcessorDSP::masterGain), 90.0f);
    // Two kinds of refusal: 7 is no parameter's address, while the compression amount exists but
    // is a meter that can only be read.
    EXPECT_FALSE(dsp.setParameter(7, 1.0f));
    EXPECT_FALSE(dsp.setParameter(DynamicsProcessorDSP::compressionAmount, 1.0f));

    // Used as +40 dB: a −60 dB sine comes out at −20 dB, which the curve leaves alone.
    const auto output = sxtest::renderThrough(dsp, sxtest::sine(1000.0, 0.001, 24000));
    EXPECT_NEAR(sxtest::amplitudeDecibels(sxtest::lastFrames(output, 4800)), -20.0, 0.25);
}

TEST(DynamicsProcessorDSP, AttackIsFasterThanRelease)
{
    DynamicsProcessorDSP dsp;
    dsp.prepare(kSampleRate, 2, 256);
    // The times are a factor of 1000 apart, so one pass shows both: the gain must drop almost at
    // once and come back only slowly.
    dsp.setParameter(DynamicsProcessorDSP::attackTime, 0.001f);
    dsp.setParameter(DynamicsProcessorDSP::releaseTime, 1.0f);
    std::vector<float> input = sxtest::sine(1000.0, 1.0, 24000);
    const auto quiet = sxtest::sine(1000.0, 0.01, 4800);
    // The loud part holds 500 whole periods, so the quiet sine joins it at a zero crossing and no
    // click disturbs the detector.
    input.insert(input.end(), quiet.begin(), quiet.end());
    // Settled, the loud part sits near −15 dB. The quiet part is at −40 dB, below the threshold,
    // and would pass unchanged if the gain had recovered; after 0.1 s of a one-second release more
    // than 10 dB of reduction must remain.
    const auto output = sxtest::renderThrough(dsp, input);

    // Loud: reduced within a few milliseconds of detector and attack.
    EXPECT_LT(sxtest::amplitudeDecibels(std::span<const float>(output).subspan(960, 480)), -12.0);
    // Quiet afterwards: the reduction lingers with a one-second release.
    EXPECT_LT(sxtest::amplitudeDecibels(sxtest::lastFrames(output, 480)), -40.0 - 10.0);
}

TEST(DynamicsProcessorDSP, SilenceStaysSilentAndClean)
{
    DynamicsProcessorDSP dsp;
    dsp.prepare(kSampleRate, 2, 256);
    // The harshest setting for silence: its level in decibels has no lower limit, so it lies
    // endlessly far below the expansion threshold, and the ratio of 50 multiplies that distance.
    dsp.setParameter(DynamicsProcessorDSP::expansionThreshold, -10.0f);
    dsp.setParameter(DynamicsProcessorDSP::expansionRatio, 50.0f);
    const auto output = sxtest::renderThrough(dsp, std::vector<float>(48000, 0.0f));
    // Exactly zero, not merely inaudible: neither the output nor the input meter may pick up a
    // residue.
    EXPECT_EQ(sxtest::peak(output), 0.0);
    EXPECT_EQ(dsp.parameter(DynamicsProcessorDSP::inputAmplitude), 0.0f);
}

} // namespace

namespace {

// Levels a fraction of a decibel past a threshold are shaped; as far inside, left alone.
TEST(DynamicsProcessorDSP, LevelsJustPastAThresholdAreShaped)
{
    // Each threshold is approached from both sides at 0.3 dB. Between −30 and −20 dB the processor
    // must do nothing, so the shaped cases are the outer two.
    const struct {
        const char *what;
        double inputDecibels;
        bool shaped;
    } cases[] = {{"above the threshold", -19.7, true},
                 {"below it", -20.3, false},
                 {"above the expansion threshold", -29.7, false},
                 {"below it", -30.3, true}};
    for (const auto &c : cases) {
        // Names the case in the failure message, as the checks below are shared by all four.
        SCOPED_TRACE(c.what);
        DynamicsProcessorDSP dsp;
        dsp.prepare(kSampleRate, 2, 256);
        dsp.setParameter(DynamicsProcessorDSP::expansionThreshold, -30.0f);
        dsp.setParameter(DynamicsProcessorDSP::expansionRatio, 3.0f);
        const auto output =
            sxtest::renderThrough(dsp, sxtest::sine(1000.0, std::pow(10.0, c.inputDecibels / 20.0), 24000));
        // The change from input to output in decibels, which also includes the expander; the
        // compression meter read next is needed to see the compressor by itself.
        const double change = sxtest::amplitudeDecibels(sxtest::lastFrames(output, 4800)) - c.inputDecibels;
        const double compression = dsp.parameter(DynamicsProcessorDSP::compressionAmount);
        if (!c.shaped) {
            EXPECT_EQ(compression, 0.0);
            EXPECT_NEAR(change, 0.0, 0.01);
        } else if (c.inputDecibels > -25) {
            // So close to the threshold the curve takes off very little: 0.3 dB over becomes
            // 5·tanh(0.06) = 0.29964 dB, a gain of about −0.0004 dB. That is too small to find in
            // the measured level, hence the meter.
            EXPECT_LT(compression, -1e-4) << "out = −20 + 5·tanh((in + 20) / 5)";
        } else {
            // 0.3 dB under the threshold at a ratio of 3 comes out 0.9 dB under it, a change of
            // −0.6 dB, so −0.3 leaves room for measuring error.
            EXPECT_LT(change, -0.3) << "two dB down per dB under −30";
        }
    }
}

// After a loud passage the detector and the gains take a while to settle on silence; only
// once a silent cycle left them where they were does the processor say it rests, and a unit
// that then skips the silent cycles renders the next sound to the sample as one that did not.
// A parameter written meanwhile ends the rest.
TEST(DynamicsProcessor, RestsOnSilenceOnlyOnceItsStateStopsMoving)
{
    // The first unit is the reference and renders every cycle. The second gets the same input but
    // is left alone whenever it says that it rests.
    DynamicsProcessorDSP continuous, skipping;
    for (DynamicsProcessorDSP *dsp : {&continuous, &skipping}) {
        dsp->prepare(kSampleRate, 2, 256);
        dsp->setParameter(DynamicsProcessorDSP::expansionThreshold, -30.0f);
    }
    const auto loud = sxtest::sine(1000.0, 0.5, 4800);
    // As long as the largest cycle the units were prepared for, so each call below is a single
    // cycle.
    const std::vector<float> silence(256, 0.0f);
    for (DynamicsProcessorDSP *dsp : {&continuous, &skipping}) {
        sxtest::renderThrough(*dsp, loud);
    }
    EXPECT_FALSE(skipping.restsOnSilence()) << "sound in the last cycle";
    sxtest::renderThrough(skipping, silence);
    sxtest::renderThrough(continuous, silence);
    EXPECT_FALSE(skipping.restsOnSilence()) << "the detector still falls after one silent cycle";

    int silentCycles = 1, skipped = 0;
    // Starts at 1 because both units have already rendered one silent cycle. Skipping units must
    // be asked again each time, just as a caller would do before every cycle.
    for (; silentCycles < 2000; ++silentCycles) {
        if (skipping.restsOnSilence()) {
            ++skipped;
        } else {
            sxtest::renderThrough(skipping, silence);
        }
        // The reference must put out exact zeros even while its detector is still falling, or
        // skipping a cycle would be audible.
        EXPECT_EQ(sxtest::renderThrough(continuous, silence), silence);
    }
    // Out of 1999 cycles at most 998 may have been rendered, which is a little over 5 s.
    EXPECT_GT(skipped, 1000) << "the state settles well within ten seconds";

    const auto after = sxtest::sine(440.0, 0.3, 4800);
    const auto expected = sxtest::renderThrough(continuous, after);
    const auto rendered = sxtest::renderThrough(skipping, after);
    // Compared for exact equality: had the skipped cycles still moved some state, the attack on
    // the new sound would differ in its first samples.
    EXPECT_EQ(rendered, expected);

    // The sound just rendered ended the rest, so the unit has to settle again. The bound keeps the
    // test from running forever if it never does.
    for (int i = 0; i < 2000 && !skipping.restsOnSilence(); ++i) {
        sxtest::renderThrough(skipping, silence);
    }
    // Without this the next check would prove nothing, since a unit that never rested would pass
    // it too.
    ASSERT_TRUE(skipping.restsOnSilence());
    // The gains now have a new target to move to, so the earlier finding that nothing moves no
    // longer holds.
    skipping.setParameter(DynamicsProcessorDSP::masterGain, 3.0f);
    EXPECT_FALSE(skipping.restsOnSilence()) << "a new master gain";
    // A reset must not bring the rest back by itself.
    skipping.reset();
    EXPECT_FALSE(skipping.restsOnSilence());
}

} // namespace
