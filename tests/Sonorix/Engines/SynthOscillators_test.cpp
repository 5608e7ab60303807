// The synth's wave stacks and oscillators, measured by what they hold and play.

#include "Sonorix/Engines/DrawbarsOscillator.hpp"
#include "Sonorix/Engines/EnsembleOscillator.hpp"
#include "Sonorix/Engines/FunctionTable.hpp"
#include "Sonorix/Engines/WaveStack.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using SonorixCore::DrawbarsOscillator;
using SonorixCore::EnsembleOscillator;
using SonorixCore::WaveStack;

constexpr double twoPi = 2.0 * std::numbers::pi;

// One cycle holding a whole number of periods, so its end joins its start without a jump. The
// default amplitude of 0.5 comes out of a stack as 1, because the levels hold twice the input.
std::vector<float> cosineCycle(int harmonic, double amplitude = 0.5, double offset = 0.0)
{
    std::vector<float> cycle(WaveStack::cycleLength);
    for (int i = 0; i < WaveStack::cycleLength; ++i) {
        cycle[i] = float(offset + amplitude * std::cos(twoPi * harmonic * i / WaveStack::cycleLength));
    }
    return cycle;
}

// Every level either carries the partial at twice its amplitude or holds nothing of it.
TEST(WaveStack, EachLevelKeepsThePartialsItsLengthCarriesAtTwiceTheInput)
{
    for (const int h : {1, 3, 7, 40, 100, 255, 300}) {
        WaveStack stack;
        stack.initStack(cosineCycle(h).data(), 512);
        for (int k = 0; k < WaveStack::levelCount; ++k) {
            const int n = WaveStack::cycleLength >> k;
            // Level k has 1024 >> k points and carries partials below half that number. Harmonic
            // 40 survives on level 3 (128 points, limit 64) and is gone on level 4 (64 points,
            // limit 32).
            const bool kept = k == 0 || h < (1 << (9 - k));
            for (int i = 0; i < n; ++i) {
                const double expected = kept ? std::cos(twoPi * h * i / n) : 0.0;
                ASSERT_NEAR(stack.level(k)[i], expected, 1e-5) << "h " << h << " level " << k << " i " << i;
            }
        }
    }
}

TEST(WaveStack, TheTopLevelHoldsTwiceTheMeanAndASmallerLimitRebuildsLevelZero)
{
    WaveStack stack;
    stack.initStack(cosineCycle(300, 0.5, 0.25).data(), 512);
    // Two points can carry no partial, only the mean: 0.25 in, doubled to 0.5 at both.
    EXPECT_NEAR(stack.level(9)[0], 0.5, 1e-5);
    EXPECT_NEAR(stack.level(9)[1], 0.5, 1e-5);

    stack.initStack(cosineCycle(300).data(), 200); // 300 lies above the limit
    for (int i = 0; i < WaveStack::cycleLength; ++i) {
        ASSERT_NEAR(stack.level(0)[i], 0.0, 1e-5);
    }
}

TEST(WaveStack, InterpolatesBetweenPointsAndWrapsThePhase)
{
    WaveStack stack;
    stack.initStack(cosineCycle(1).data(), 512);
    // Level 9 holds 2 points: the mean (0) at both, so use level 8's 4 points of a cosine: 1, 0, −1, 0.
    EXPECT_NEAR(stack.interp(8, 0.125f), 0.5, 1e-5);
    // Phases 1.125 and −0.875 both wrap to 0.125, halfway between the points 1 and 0.
    EXPECT_NEAR(stack.interp(8, 1.125f), 0.5, 1e-5);
    EXPECT_NEAR(stack.interp(8, -0.875f), 0.5, 1e-5);
    EXPECT_NEAR(stack.interp(8, 0.875f), 0.5, 1e-5); // between the last point and the first
    // Neither value has a usable fraction: one is not a number, the other is too large for a float
    // to hold one. The read must still give a finite value.
    EXPECT_TRUE(std::isfinite(stack.interp(0, std::nanf(""))));
    EXPECT_TRUE(std::isfinite(stack.interp(0, 1e30f)));
}

// The step is in cycles per sample, and a level fits when step × points stays below 1. A step of
// 0.3 makes 1.2 on level 8 (4 points) and 0.6 on level 9 (2 points), so 9 is chosen. At 0.5 even
// level 9 reaches 1, and the result is levelCount, which is not a level that can be read.
TEST(WaveStack, ChoosesTheFinestLevelReadBelowOneStepPerSample)
{
    EXPECT_EQ(WaveStack::levelFor(0.0f), 0);
    EXPECT_EQ(WaveStack::levelFor(0.9f / 1024), 0);
    EXPECT_EQ(WaveStack::levelFor(1.0f / 1024), 1);
    EXPECT_EQ(WaveStack::levelFor(0.3f), 9);
    EXPECT_EQ(WaveStack::levelFor(0.5f), WaveStack::levelCount);
}

struct Stacks {
    Stacks()
    {
        SonorixCore::FunctionTable table;
        table.init(1024);
        table.sinusoid(0.5f);
        // The sinusoid has amplitude 0.5 because the stack doubles it to 1. Its table needs 1024
        // points, the length of a full cycle.
        sine.initStack(table.table.data(), 512);
    }
    WaveStack sine; // a single partial at amplitude 1 on every level
};

TEST(DrawbarsOscillator, LeavesOutHarmonicsAtHalfTheRateUntilALowerNote)
{
    Stacks stacks;
    DrawbarsOscillator drawbars;
    drawbars.init(44100, &stacks.sine);
    // A harmonic at level 0 does not move its phase either, so all must sound before a held phase
    // can be blamed on the frequency.
    drawbars.ownLevels.fill(1.0f);
    drawbars.setFrequency(2500.0f);
    for (int i = 0; i < DrawbarsOscillator::harmonicCount; ++i) {
        // 2500 × 9 = 22,500 Hz lies above 22,050 Hz.
        EXPECT_EQ(drawbars.leftOut[i], i >= 8) << i;
    }
    const float heldPhase = drawbars.phase[8];
    for (int n = 0; n < 100; ++n) {
        drawbars.getSample();
    }
    EXPECT_EQ(drawbars.phase[8], heldPhase);

    drawbars.setFrequency(1000.0f);
    // The ninth harmonic is now at 9,000 Hz, so it sounds again and goes on from the phase it was
    // held at.
    EXPECT_FALSE(drawbars.leftOut[8]);
    drawbars.getSample();
    EXPECT_NE(drawbars.phase[8], heldPhase);
}

TEST(DrawbarsOscillator, AZeroLevelHarmonicIsSilentAndKeepsItsPhase)
{
    Stacks stacks;
    DrawbarsOscillator drawbars;
    drawbars.init(48000, &stacks.sine);
    drawbars.ownLevels[1] = 1.0f; // only the second harmonic
    drawbars.setFrequency(1000.0f);
    // 480 frames at 48 kHz last 10 ms, exactly 20 periods of 2,000 Hz and 10 of 1,000 Hz, so the
    // strong tone does not leak into the measurement of the absent one.
    std::vector<float> left(480, 0.0f), right(480, 0.0f);
    for (std::size_t i = 0; i < left.size(); ++i) {
        drawbars.getSamples(&left[i], &right[i], 0.5f);
    }
    EXPECT_EQ(drawbars.phase[0], 0.0f);
    EXPECT_EQ(drawbars.phase[2], 0.0f);
    EXPECT_NEAR(sxtest::magnitudeAt(left, 2000, 48000), 0.5, 0.01);
    EXPECT_LT(sxtest::magnitudeAt(left, 1000, 48000), 1e-3);
    EXPECT_EQ(left, right);

    const float phase = drawbars.phase[1];
    float l = 0, r = 0;
    drawbars.getSamples(&l, &r, 0.0f); // a gain of 0 moves nothing
    EXPECT_EQ(drawbars.phase[1], phase);
}

struct Ensemble : ::testing::Test {
    Ensemble()
    {
        // Seeding has to come before init, which draws the start phases from this shared
        // generator; otherwise they would depend on what ran earlier.
        SonorixCore::ensembleRandom().seed(5489u);
        oscillator.init(44100, &stacks.sine);
    }
    // Declared before the oscillator, which is given a pointer to the stack. Members are destroyed
    // in reverse order, so the stack outlives its reader.
    Stacks stacks;
    EnsembleOscillator oscillator;
};

TEST_F(Ensemble, SpreadsFourPhasesEvenlyInCentsAroundTheNote)
{
    oscillator.setPhases(4);
    // Set before setFrequency, which turns the spread into phase steps.
    oscillator.spreadCents = 25.0f;
    oscillator.setFrequency(440.0f);
    // The spread is the full width, so four phases sit at −12.5, −4.17, 4.17 and 12.5 cents. The
    // lowest is 440 × 2^(−12.5 / 1200), about 436.83 Hz.
    const double expected[] = {436.83, 438.94, 441.06, 443.19};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(oscillator.phaseStep[i] * 44100.0, expected[i], 0.005) << i;
    }
}

TEST_F(Ensemble, PansOnePhaseCentredAndTwoHardLeftAndRight)
{
    oscillator.setPhases(1);
    oscillator.setPanSpread(1.0f);
    EXPECT_FLOAT_EQ(oscillator.leftGain[0], 0.5f);
    EXPECT_FLOAT_EQ(oscillator.rightGain[0], 0.5f);

    oscillator.setPhases(2);
    oscillator.setPanSpread(1.0f);
    // Panned fully to one side, each of the two phases has gain 0.5 there and 0 on the other side.
    EXPECT_FLOAT_EQ(oscillator.leftGain[0], 0.5f);
    EXPECT_FLOAT_EQ(oscillator.rightGain[0], 0.0f);
    EXPECT_FLOAT_EQ(oscillator.leftGain[1], 0.0f);
    EXPECT_FLOAT_EQ(oscillator.rightGain[1], 0.5f);

    // Two phases of the same frequency, one a side: each side hears one at half gain.
    oscillator.spreadCents = 0.0f;
    oscillator.setFrequency(441.0f);
    std::vector<float> left(4410, 0.0f), right(4410, 0.0f);
    for (std::size_t i = 0; i < left.size(); ++i) {
        oscillator.getSamples(&left[i], &right[i], 1.0f);
    }
    EXPECT_NEAR(sxtest::magnitudeAt(left, 441, 44100), 0.5, 0.01);
    EXPECT_NEAR(sxtest::magnitudeAt(right, 441, 44100), 0.5, 0.01);
}

// The count is held to 0 to 10. With none, the pan and frequency setters must still work, and
// getSamples leaves 0.25 in place because it adds to its outputs instead of overwriting them.
TEST_F(Ensemble, ClampsThePhaseCountAndNoPhasesAddNothing)
{
    oscillator.setPhases(12);
    EXPECT_EQ(oscillator.phaseCount, 10);
    oscillator.setPhases(-3);
    EXPECT_EQ(oscillator.phaseCount, 0);
    oscillator.setPanSpread(1.0f);
    oscillator.setFrequency(440.0f);
    float left = 0.25f, right = 0.25f;
    oscillator.getSamples(&left, &right, 1.0f);
    EXPECT_EQ(left, 0.25f);
    EXPECT_EQ(right, 0.25f);
}

TEST_F(Ensemble, PhasesMoveAtGainZeroExceptThoseAtHalfTheRate)
{
    oscillator.setPhases(2);
    oscillator.spreadCents = 0.0f;
    oscillator.setFrequency(1000.0f);
    const float before = oscillator.phase[0];
    float l = 0, r = 0;
    oscillator.getSamples(&l, &r, 0.0f);
    // Unlike the drawbars, whose phases rest at gain 0, these keep running while silent.
    EXPECT_NE(oscillator.phase[0], before);

    oscillator.setFrequency(30000.0f);
    EXPECT_TRUE(oscillator.leftOut[0]);
    const float held = oscillator.phase[0];
    oscillator.getSamples(&l, &r, 1.0f);
    EXPECT_EQ(oscillator.phase[0], held);
    // Still 0 from the start: the first call added nothing at gain 0, and at 30,000 Hz both phases
    // are left out.
    EXPECT_EQ(l, 0.0f);
}

TEST_F(Ensemble, OscillatorsStartOnDifferentRandomPhases)
{
    EnsembleOscillator second;
    second.init(44100, &stacks.sine);
    // The second oscillator draws on from where the first stopped in the same random sequence, so
    // its phases differ.
    EXPECT_NE(oscillator.phase, second.phase);
    for (const float phase : second.phase) {
        EXPECT_GE(phase, 0.0f);
        EXPECT_LT(phase, 1.0f);
    }
    // Seeded alike, they start alike: the phases come from the one shared generator.
    SonorixCore::ensembleRandom().seed(5489u);
    EnsembleOscillator again;
    again.init(44100, &stacks.sine);
    EXPECT_EQ(again.phase, oscillator.phase);
}

} // namespace
