/*
 * Drives the two time-based ramps and the frame-by-frame ramper through whole ramps and compares
 * what they return with values worked out by hand. The SX ramps are asked for a value at an
 * absolute sample time, and the first request after a new target fixes where the ramp starts, so
 * the tests make that request before they measure elapsed time. ParameterRamper has no clock: its
 * position is the number of getAndStep calls, and offset, taper and skew are set before the
 * startRamp they shape.
 */
#include "Sonorix/Core/ParameterRamper.hpp"
#include "Sonorix/Core/SXParameterRamp.hpp"

#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(SXLinearParameterRamp, RunsFromStartToGoalOverItsDuration)
{
    SXLinearParameterRamp ramp(0.0f);
    ramp.setDuration(100);
    EXPECT_EQ(ramp.advanceTo(5), 0.0f) << "idle";
    ramp.setTarget(1.0f);
    // The ramp starts at the first request after setTarget, not at the idle request for time 5.
    // With the start at 1000, time 1025 is 25 of 100 samples in, hence 0.25.
    EXPECT_EQ(ramp.advanceTo(1000), 0.0f) << "elapsed 0 gives the start value";
    EXPECT_FLOAT_EQ(ramp.advanceTo(1025), 0.25f);
    EXPECT_FLOAT_EQ(ramp.advanceTo(1099), 0.99f);
    EXPECT_EQ(ramp.advanceTo(1100), 1.0f) << "the goal exactly at start + duration";
    // Reaching the goal puts startTime back to 0, although this ramp began at 1000.
    EXPECT_EQ(ramp.startTime, 0);
}

TEST(SXLinearParameterRamp, EdgeCases)
{
    SXLinearParameterRamp instant(2.0f);
    instant.setTarget(3.0f);
    EXPECT_EQ(instant.advanceTo(10), 3.0f) << "duration 0 gives the goal at once";

    SXLinearParameterRamp ramp(0.0f);
    ramp.setDuration(100);
    ramp.setTarget(1.0f);
    ramp.advanceTo(0);
    ramp.advanceTo(50);
    // If this call restarted the ramp, time 60 would become the new start and give 0.5, the value
    // reached at 50, instead of 0.6.
    ramp.setTarget(1.0f);
    EXPECT_FLOAT_EQ(ramp.advanceTo(60), 0.6f) << "the same target does not restart the ramp";
    ramp.setTarget(0.0f);
    EXPECT_FLOAT_EQ(ramp.advanceTo(70), 0.6f) << "a new target ramps from the current value";
    // The ramp to 0 began at time 70 from 0.6, so at 120 half its duration has passed and half of
    // 0.6 is left.
    EXPECT_FLOAT_EQ(ramp.advanceTo(120), 0.3f);
    EXPECT_EQ(ramp.advanceTo(10), 0.0f) << "a time before the start ends the ramp at the goal";

    ramp.setImmediate(0.7f);
    EXPECT_EQ(ramp.advanceTo(11), 0.7f) << "an immediate set does not ramp";
}

TEST(SXParameterRamp, CurvesAtTheirStatedPoints)
{
    const struct {
        // Types 1 and 2 mirror each other: 1 rises exponentially and falls along a quarter sine, 2
        // does the reverse. Type 3 uses the same raised cosine both ways.
        int32_t type;
        float from, to;
        int64_t elapsed;
        // The ramp's value, not its progress: type 2 falling from 1 to 0 has made 1 % of the
        // change at elapsed 0, so it reads 1 − 0.01 = 0.99.
        double expected;
    } cases[] = {
        {1, 0, 1, 0, 0.01},                                // exponential rising: 1 % on the first sample
        {1, 0, 1, 50, 0.1},                                // 0.1^(0.5 × 2)
        {1, 1, 0, 50, 1.0 - std::sin(0.7853981633974483)}, // falling: quarter sine
        {2, 0, 1, 50, std::sin(0.7853981633974483)},       // rising: quarter sine
        {2, 1, 0, 0, 0.99},                                // falling: exponential, 1 % of the change
        {3, 0, 1, 50, 0.5},                                // raised cosine halfway
        {3, 1, 0, 25, 1.0 - (1.0 - std::cos(0.7853981633974483)) * 0.5},
        {0, 0, 1, 25, 0.25}, // linear
        {7, 0, 2, 50, 1.0},  // any other type is linear
    };
    for (const auto &c : cases) {
        SXParameterRamp ramp(c.from);
        ramp.rampType = c.type;
        ramp.setDuration(100);
        ramp.setTarget(c.to);
        // Fixes the start at 1000, from which the table's elapsed times count.
        ramp.advanceTo(1000);
        EXPECT_NEAR(ramp.advanceTo(1000 + c.elapsed), c.expected, 1e-6)
            << "type " << c.type << " at " << c.elapsed;
        EXPECT_EQ(ramp.advanceTo(1100), c.to) << "type " << c.type << " ends at the goal";
    }
    SXParameterRamp instant(0.0f);
    instant.rampType = 1;
    instant.setTarget(1.0f);
    EXPECT_EQ(instant.advanceTo(3), 1.0f) << "duration 0 gives the goal at once";
}

TEST(ParameterRamper, LinearRampOfHundredFrames)
{
    ParameterRamper ramper(0.0f);
    ramper.startRamp(1.0f, 100);
    for (int i = 0; i < 100; ++i) {
        // The value is read before the step, so call i gives i / 100: the hundredth call still
        // gives 0.99 and the goal first shows on the next one.
        EXPECT_NEAR(ramper.getAndStep(), i * 0.01f, 1e-6f) << i;
    }
    EXPECT_EQ(ramper.getAndStep(), 1.0f) << "idle at the goal";
}

TEST(ParameterRamper, OffsetsImmediateSetsSkewAndChanges)
{
    ParameterRamper ramper(0.0f);
    ramper.setOffset(10);
    ramper.startRamp(1.0f, 100);
    EXPECT_NEAR(ramper.getAndStep(), 0.1f, 1e-6f) << "starts 10 frames in";
    // These 89 steps and the one above make 90, the frames left of 100 after an offset of 10.
    for (int i = 1; i < 90; ++i) {
        ramper.getAndStep();
    }
    EXPECT_EQ(ramper.getAndStep(), 1.0f) << "over after 90 steps";

    ramper.setOffset(200);
    ramper.startRamp(0.0f, 100);
    EXPECT_EQ(ramper.getAndStep(), 0.0f) << "an offset past the ramp leaves it at the goal";

    ramper.startRamp(0.5f, 0);
    EXPECT_EQ(ramper.getAndStep(), 0.5f) << "0 frames sets the value at once";

    // Skew is held to the range 0 to 1, so 2 is stored as 1 and −1 as 0.
    ramper.setSkew(2.0f);
    EXPECT_EQ(ramper.getSkew(), 1.0f);
    ramper.setSkew(-1.0f);
    EXPECT_EQ(ramper.getSkew(), 0.0f);

    ParameterRamper checked(0.25f);
    checked.setOffset(0);
    checked.dezipperCheck(64);
    checked.startRamp(1.0f, 4);
    checked.dezipperCheck(64);
    EXPECT_EQ(checked.getAndStep(), 0.25f) << "no change since the last check: the ramp runs on";
    // The running ramp would give 0.25 + 0.75 / 4 = 0.4375 on its next frame; reading 0.75 shows
    // that the check dropped the ramp for the outside value.
    checked.setUIValue(0.75f);
    checked.dezipperCheck(64);
    EXPECT_EQ(checked.getAndStep(), 0.75f) << "an outside change is taken over at once";
}

TEST(ParameterRamper, TaperAndSkewShapeTheRamp)
{
    const struct {
        // Skew blends the power curve with its inverse. At x = 0.5 with taper 2 and skew 0.5 that
        // is half of 0.25 plus half of 0.2929, about 0.2714.
        float taper, skew;
        double expectedAtHalf;
    } cases[] = {
        {1.0f, 0.0f, 0.5},
        {2.0f, 0.0f, 0.25},                 // x^2
        {-2.0f, 0.0f, 0.25},                // the taper's sign is ignored
        {2.0f, 1.0f, 1.0 - std::sqrt(0.5)}, // inverse: 1 − |x − 1|^(1/2)
        {2.0f, 0.5f, 0.5 * 0.25 + 0.5 * (1.0 - std::sqrt(0.5))},
    };
    for (const auto &c : cases) {
        ParameterRamper ramper(0.0f);
        ramper.setTaper(c.taper);
        ramper.setSkew(c.skew);
        ramper.startRamp(1.0f, 100);
        for (int i = 0; i < 50; ++i) {
            ramper.getAndStep();
        }
        EXPECT_NEAR(ramper.get(), c.expectedAtHalf, 1e-6) << c.taper << " " << c.skew;
    }
}

} // namespace
